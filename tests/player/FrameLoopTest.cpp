// The frame loop: activations, running order, outputs, link delays, delay-0 reruns and
// behaviours that ask to run again.
#include "player/app/FramePlayer.h"
#include "tests/player/ProbeBehavior.h"

#include <gtest/gtest.h>

namespace {

enum { IN, LOOP_IN };
enum { OUT, LOOP_OUT };

// Runs per frame of one probe over `frames` frames.
std::vector<int> RunsPerFrame(ProbeScene& probes, int probe, int frames)
{
    FramePlayer player(probes.Context, probes.TheScene, frames);
    std::vector<int> runs;
    for (int f = 0; f < frames; ++f) {
        player.PlayFrame();
        runs.push_back(player.GetBehaviorFrame(probe).Runs);
    }
    return runs;
}

} // namespace

TEST(FrameLoop, StartActivatesOnceAndEveryFrameEachFrame)
{
    ProbeScene probes;
    int once = probes.Add("once");
    int always = probes.Add("always");
    probes.TheScene.Start.push_back({once, IN});
    probes.TheScene.EveryFrame.push_back({always, IN});
    FramePlayer player(probes.Context, probes.TheScene, 3);
    for (int f = 0; f < 3; ++f)
        player.PlayFrame();
    EXPECT_EQ(probes.Calls(once), 1);
    EXPECT_EQ(probes.Calls(always), 3);
    EXPECT_EQ(player.GetCounters().Calls, 4);
}

TEST(FrameLoop, FiredOutputsAreRecordedThenCleared)
{
    ProbeScene probes;
    int both = probes.Add("both", 3);
    probes.TheScene.Start.push_back({both, IN});
    FramePlayer player(probes.Context, probes.TheScene, 1);
    player.PlayFrame();
    EXPECT_TRUE(player.HasFired(both, OUT));
    EXPECT_TRUE(player.HasFired(both, LOOP_OUT));
    // The player read the outputs and cleared them on the behaviour.
    EXPECT_FALSE(probes.TheScene.Behaviors[both].Behavior->IsOutputActive(OUT));
    EXPECT_FALSE(probes.TheScene.Behaviors[both].Behavior->IsOutputActive(LOOP_OUT));
}

TEST(FrameLoop, LinksDeliverAfterTheirDelay)
{
    struct DelayCase {
        const char* name;
        int delay;
        std::vector<int> runs; // of the linked behaviour, frames 0..4
    };
    const DelayCase cases[] = {
        {"default delay of one frame", 1, {0, 1, 0, 0, 0}},
        {"three frames later", 3, {0, 0, 0, 1, 0}},
        {"delay past the last frame never arrives", 9, {0, 0, 0, 0, 0}},
    };
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeScene probes;
        int source = probes.Add("source");
        int target = probes.Add("target", 0);
        probes.TheScene.Start.push_back({source, IN});
        probes.Link(source, OUT, target, IN, c.delay);
        EXPECT_EQ(RunsPerFrame(probes, target, 5), c.runs);
    }
}

TEST(FrameLoop, DelayZeroReachesLaterBehavioursInTheirTurnAndEarlierOnesAgain)
{
    // first -> second is forward in the running order; third -> first goes back to a
    // behaviour whose turn has passed, which runs a second time in the same frame.
    ProbeScene probes;
    int first = probes.Add("first");
    int second = probes.Add("second");
    int third = probes.Add("third");
    probes.TheScene.Start.push_back({first, IN});
    probes.TheScene.Start.push_back({third, IN});
    probes.Link(first, OUT, second, IN, 0);
    probes.Link(third, OUT, first, LOOP_IN, 0);
    FramePlayer player(probes.Context, probes.TheScene, 1);
    player.PlayFrame();
    EXPECT_EQ(player.GetBehaviorFrame(first).Runs, 2);
    // second is reached twice: in its own turn, then again by first's rerun.
    EXPECT_EQ(player.GetBehaviorFrame(second).Runs, 2);
    EXPECT_EQ(player.GetBehaviorFrame(third).Runs, 1);
}

TEST(FrameLoop, DelayZeroLoopRunsTwiceAFrameAndCarriesOver)
{
    // A behaviour feeding itself with delay 0 would never end a frame: it runs twice, and the
    // input activated by the second call is still active when the next frame starts.
    ProbeScene probes;
    int loop = probes.Add("loop", 2);
    probes.TheScene.Start.push_back({loop, IN});
    probes.Link(loop, LOOP_OUT, loop, LOOP_IN, 0);
    EXPECT_EQ(RunsPerFrame(probes, loop, 3), (std::vector<int>{2, 2, 2}));
    EXPECT_TRUE(probes.TheScene.Behaviors[loop].Behavior->IsInputActive(LOOP_IN));
}

TEST(FrameLoop, RunNextFrameKeepsABehaviourRunningWithoutInputs)
{
    ProbeScene probes;
    int self = probes.Add("self", 0, BEHAVIOR_RUN_NEXT_FRAME);
    probes.TheScene.Start.push_back({self, IN});
    FramePlayer player(probes.Context, probes.TheScene, 4);
    player.PlayFrame();
    player.PlayFrame();
    EXPECT_EQ(player.GetBehaviorFrame(self).Runs, 1);
    EXPECT_EQ(player.GetBehaviorFrame(self).Result, BEHAVIOR_RUN_NEXT_FRAME);
    probes.SetResult(self, BEHAVIOR_OK); // done: no more calls after this one
    player.PlayFrame();
    player.PlayFrame();
    EXPECT_EQ(player.GetBehaviorFrame(self).Runs, 0);
    EXPECT_EQ(probes.Calls(self), 3);
    EXPECT_EQ(player.GetCounters().Results[PlayCounters::RESULT_RUN_NEXT_FRAME], 2);
    EXPECT_EQ(player.GetCounters().Results[PlayCounters::RESULT_OK], 1);
}

TEST(FrameLoop, FrameTimesAreUsedInTurn)
{
    ProbeScene probes;
    probes.TheScene.FrameTimes = {10.0f, 0.0f, 5.0f};
    FramePlayer player(probes.Context, probes.TheScene, 4);
    const float expected[] = {10.0f, 0.0f, 5.0f, 10.0f};
    for (float dt : expected) {
        player.PlayFrame();
        EXPECT_EQ(player.GetDeltaTime(), dt);
    }
    EXPECT_DOUBLE_EQ(player.GetTimeMs(), 25.0);
}

TEST(FrameLoop, ABehaviourDeletedWhilePlayingIsSkipped)
{
    ProbeScene probes;
    int gone = probes.Add("gone");
    probes.TheScene.EveryFrame.push_back({gone, IN});
    FramePlayer player(probes.Context, probes.TheScene, 2);
    player.PlayFrame();
    probes.Context.DestroyObject(probes.TheScene.Behaviors[gone].Behavior);
    player.PlayFrame();
    EXPECT_EQ(player.GetBehaviorFrame(gone).Runs, 0);
    EXPECT_EQ(player.GetCounters().Calls, 1);
}
