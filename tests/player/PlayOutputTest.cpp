// Outputs behind PlayScene's one interface: an output of the test's own, given in the request,
// is opened before anything plays, fed every frame and finished after the last, beside the
// built-in ones, and it sees the same view of the scene as the trace does.
#include "host/CKContext.h"
#include "player/app/Play.h"
#include "player/view/SceneView.h"
#include "tests/support/TestPaths.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A track that "extend" gives one more point, named "X", every frame.
const char* const GROWING_TRACK = R"({
  "kinemora_scene": 1,
  "frames": 3,
  "objects": [
    { "name": "Track", "class": "Curve", "points": [ { "position": [0, 0, 0] }, { "position": [1, 0, 0] } ] }
  ],
  "behaviors": [
    { "name": "extend", "behavior": "Add Control Point", "owner": "Track",
      "inputs": { "Position": [2, 0, 1], "Prior Point Index": -1 }, "every_frame": ["In"] }
  ]
})";

// Writes down what it is asked to do and the view's keys after each frame; it can fail to open
// or to finish, and it can delete the first point "extend" made once a frame has played.
class RecordingOutput : public PlayOutput {
public:
    bool FailOpen = false, FailFinish = false;
    int DeleteFirstPointAfter = -1; // frame
    int StartCount = 0;             // entities in the view when opened
    std::vector<std::string> Calls;
    std::vector<std::vector<std::string>> Keys; // per frame: the keys of the entities still there

    bool Open(PlaySession& session, std::string& error) override
    {
        Calls.push_back("open, frames " + std::to_string(session.Frames));
        session.View.Refresh();
        StartCount = session.View.GetCount();
        if (FailOpen)
            error = "kinemora: --record: nowhere to record";
        return !FailOpen;
    }
    void BeforeFrame(PlaySession&, int frame) override { Calls.push_back("before " + std::to_string(frame)); }
    void AfterFrame(PlaySession& session) override
    {
        int frame = session.Player.GetFramesPlayed() - 1;
        Calls.push_back("after " + std::to_string(frame));
        session.View.Refresh();
        Keys.emplace_back();
        for (const ViewEntity& entity : session.View.GetEntities())
            if (entity.Entity)
                Keys.back().push_back(entity.Key);
        if (frame == DeleteFirstPointAfter) {
            int first = -1;
            for (int i = 0; i < session.View.GetCount() && first < 0; ++i)
                if (session.View.Get(i).Key == "X")
                    first = i;
            ASSERT_GE(first, 0) << "no point X made yet";
            session.Context.DestroyObject(session.View.Get(first).Id);
        }
    }
    bool Finish(PlaySession&, PlayStats& stats, std::string& failure) override
    {
        Calls.push_back("finish");
        if (FailFinish) {
            failure = OutputFailure("record", "the void", "no room");
            return false;
        }
        stats.Outputs.push_back("record of " + std::to_string(Keys.size()) + " frames");
        return true;
    }
};

PlayResult Play(RecordingOutput& output)
{
    PlayRequest request;
    request.SceneText = GROWING_TRACK;
    request.SceneName = "track.json";
    request.ModulePath = TestModulePath();
    request.Trace = TraceTarget::Memory;
    request.Outputs.push_back(&output);
    return PlayScene(request);
}

// The trace's object keys, frame by frame.
std::vector<std::vector<std::string>> TraceKeys(const std::string& trace)
{
    std::vector<std::vector<std::string>> keys;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        nlohmann::json record = nlohmann::json::parse(line);
        keys.emplace_back();
        for (const auto& [key, value] : record["objects"].items())
            keys.back().push_back(key);
    }
    return keys;
}

} // namespace

TEST(PlayOutput, IsOpenedFedEveryFrameAndFinishedBesideTheBuiltInOnes)
{
    RecordingOutput output;
    PlayResult result = Play(output);
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    const std::vector<std::string> expected = {"open, frames 3", "before 0", "after 0", "before 1", "after 1",
                                               "before 2", "after 2", "finish"};
    EXPECT_EQ(output.Calls, expected);
    EXPECT_EQ(result.Stats.Outputs, std::vector<std::string>{"record of 3 frames"});
    EXPECT_GT(output.StartCount, 0);
    EXPECT_EQ(result.Stats.Objects, output.StartCount) << "the summary counts the entities of the view it opened on";
    // The trace keys its objects as the view does; nlohmann's objects list keys sorted.
    std::vector<std::vector<std::string>> sorted = output.Keys;
    for (std::vector<std::string>& frame : sorted)
        std::sort(frame.begin(), frame.end());
    EXPECT_EQ(TraceKeys(result.Trace), sorted);
}

// Entities that join or leave while the scene plays keep their keys: with the first "X" deleted
// after frame 1, the second stays "X#<id>" and the third is told apart too, in the view and in
// the trace alike.
TEST(PlayOutput, SeesEntitiesJoinAndLeaveUnderKeysTheyKeep)
{
    RecordingOutput output;
    output.DeleteFirstPointAfter = 1;
    PlayResult result = Play(output);
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    ASSERT_EQ(output.Keys.size(), 3u);
    ASSERT_EQ(output.Keys[1].size(), output.Keys[0].size() + 1) << "each frame makes a point";
    const std::string second = output.Keys[1].back();
    EXPECT_EQ(second.rfind("X#", 0), 0u) << second;
    const std::vector<std::string>& last = output.Keys[2];
    EXPECT_EQ(std::count(last.begin(), last.end(), "X"), 0) << "the first X is gone, and its key with it";
    EXPECT_EQ(std::count(last.begin(), last.end(), second), 1) << second << " keeps its key";
    EXPECT_EQ(last.back().rfind("X#", 0), 0u) << "a point made after the first X left: " << last.back();
    nlohmann::json finalRecord =
        nlohmann::json::parse(result.Trace.substr(result.Trace.rfind('\n', result.Trace.size() - 2) + 1));
    EXPECT_FALSE(finalRecord["objects"].contains("X"));
    EXPECT_TRUE(finalRecord["objects"].contains(second));
}

// An output that cannot open stops the run as a usage error, before anything plays; one that
// fails at the end is named on its line, and the others still finish.
TEST(PlayOutput, FailsToOpenAsAUsageErrorAndToFinishWithItsLine)
{
    RecordingOutput closed;
    closed.FailOpen = true;
    PlayResult refused = Play(closed);
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_EQ(refused.Error, "kinemora: --record: nowhere to record");
    EXPECT_EQ(closed.Calls, std::vector<std::string>{"open, frames 3"}) << "nothing played";
    EXPECT_TRUE(refused.Trace.empty());

    RecordingOutput full;
    full.FailFinish = true;
    PlayResult failed = Play(full);
    EXPECT_EQ(failed.ExitCode, 1);
    EXPECT_EQ(failed.Error, "kinemora: writing the record to the void failed: no room");
    EXPECT_EQ(TraceKeys(failed.Trace).size(), 3u) << "the trace was written all the same";
}
