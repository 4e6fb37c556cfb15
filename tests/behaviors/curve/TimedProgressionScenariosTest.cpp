// The timed progression played end to end with both of its behaviours: the frame-by-frame
// protocol of the time and millisecond clocks, restarts, and the clock each saved layout gets.
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

namespace {

// A straight track 9 long along +x, so that a value v puts a follower at x = 9 v.
Json StraightTrack()
{
    return CurveObject("Track", {{0, 0, 0}, {9, 0, 0}});
}

struct Step {
    float progression, value;
    std::vector<std::string> fired;
};

struct ProtocolCase {
    const char* name;
    Json behavior; // named "run", on the entity "Mover" at the origin
    float frameMs;
    std::vector<Step> steps; // one per frame; the x the mover reaches is 9 or 10 times the value
    float distance;          // the full run's length along x
    bool outputsOnOut;       // whether the call that fires "Out" writes the outputs
};

std::vector<ProtocolCase> ProtocolCases()
{
    return {
        {"Move To, 1000 ms in 250 ms frames: Out comes with the first call past the end",
         {{"behavior", "Move To"}, {"inputs", {{"Destination Point", {10, 0, 0}}, {"Duration", 1000}}}},
         250.0f,
         {{0.25f, 0.25f, FIRED_LOOP_OUT},
          {0.5f, 0.5f, FIRED_LOOP_OUT},
          {0.75f, 0.75f, FIRED_LOOP_OUT},
          {1, 1, FIRED_LOOP_OUT},
          {1, 1, FIRED_OUT}},
         10.0f,
         false},
        {"Curve Follow, the default 3 s in 1000 ms frames through a progression curve",
         {{"behavior", "Curve Follow"},
          {"inputs", {{"Curve to cover", "Track"}, {"Progression Curve", EASING_PROGRESSION}}}},
         1000.0f,
         {{1 / 3.0f, 0.4f / 3, FIRED_LOOP_OUT},
          {2 / 3.0f, 0.2f + 1.6f / 6, FIRED_LOOP_OUT},
          {1, 1, FIRED_LOOP_OUT},
          {1, 1, FIRED_OUT}},
         9.0f,
         true},
        // An old behaviour that still counts whole milliseconds: 16.7 ms frames add 16 each.
        {"the millisecond clock drops the fractions of a millisecond",
         {{"behavior", "Move To"},
          {"version", 0x10000},
          {"inputs",
           {{"Destination Point", {10, 0, 0}}, {"Duration (ms)", {{"type", "Integer"}, {"value", 40}}}}}},
         16.7f,
         {{0.4f, 0.4f, FIRED_LOOP_OUT}, {0.8f, 0.8f, FIRED_LOOP_OUT}, {1, 1, FIRED_OUT}},
         10.0f,
         false},
        {"the time clock keeps the fractions",
         {{"behavior", "Move To"}, {"inputs", {{"Destination Point", {10, 0, 0}}, {"Duration", 40}}}},
         16.7f,
         {{0.4175f, 0.4175f, FIRED_LOOP_OUT}, {0.835f, 0.835f, FIRED_LOOP_OUT}, {1, 1, FIRED_OUT}},
         10.0f,
         false},
        // The frame clock's "In" call measures and moves nothing; each call after it moves by
        // the curve's rise over one step: from 0 to 0.2 of the way, then to the end.
        {"Move To counting 2 frames through a progression curve: 2, then 10",
         {{"behavior", "Move To"},
          {"settings", {{"Time Based", false}}},
          {"inputs",
           {{"Destination Point", {10, 0, 0}},
            {"Number of Frame", 2},
            {"Progression Curve", EASING_PROGRESSION}}}},
         16.0f,
         {{0, 0, FIRED_LOOP_OUT}, {0.5f, 0.2f, FIRED_LOOP_OUT}, {1, 1, FIRED_OUT}},
         10.0f,
         true},
        // 0 / 0 on the first call: complete, and not past the end yet.
        {"a zero duration on frames of no time is complete at once",
         {{"behavior", "Curve Follow"}, {"inputs", {{"Curve to cover", "Track"}, {"Duration", 0}}}},
         0.0f,
         {{1, 1, FIRED_LOOP_OUT}, {1, 1, FIRED_LOOP_OUT}},
         9.0f,
         true},
    };
}

TEST(TimedProgressionScenario, EachCallAdvancesOneFrameAndOutEndsTheRun)
{
    for (const ProtocolCase& c : ProtocolCases()) {
        SCOPED_TRACE(c.name);
        Json run = c.behavior;
        run["name"] = "run";
        run["owner"] = "Mover";
        run["start"] = {"In"};
        int frames = static_cast<int>(c.steps.size()) + 1;
        Scenario s(SceneBuilder(Json::array({StraightTrack(), {{"name", "Mover"}}}), Json::array({run}))
                       .Frames(frames)
                       .FrameMs(c.frameMs)
                       .LoopBack("run"));
        ASSERT_TRUE(s.Played()) << s.Error();
        float lastProgression = 0.0f, lastValue = 0.0f;
        for (size_t frame = 0; frame < c.steps.size(); ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const Step& step = c.steps[frame];
            EXPECT_EQ(s.ResultCode(frame, "run"), 0);
            EXPECT_EQ(s.Fired(frame, "run"), step.fired);
            bool written = step.fired == FIRED_LOOP_OUT || c.outputsOnOut;
            float progression = written ? step.progression : lastProgression;
            float value = written ? step.value : lastValue;
            EXPECT_NEAR(OutputNumber(s, frame, "run", "Progression"), progression, 1e-5f);
            EXPECT_NEAR(OutputNumber(s, frame, "run", "Value"), value, 1e-5f);
            lastProgression = progression;
            lastValue = value;
            ExpectNear(s.Position(frame, "Mover"), MkVector(c.distance * step.value, 0, 0), 1e-4f);
        }
        if (c.steps.back().fired == FIRED_OUT) {
            EXPECT_FALSE(s.Ran(frames - 1, "run")) << "nothing feeds it after Out";
        }
    }
}

TEST(TimedProgressionScenario, InRestartsTheRunEvenWithLoopInActive)
{
    // Each Loop Out also reaches "In" two frames later, when "Loop In" is active too: the run
    // starts again from the mover's place then (5 in frame 2, after 500 of 1000 ms; 6.25 in
    // frame 3).
    Json move =
        StartedBehavior("move", "Move To", "Mover", {{"Destination Point", {10, 0, 0}}, {"Duration", 1000}});
    Scenario s(SceneBuilder(Json::array({{{"name", "Mover"}}}), Json::array({move}))
                   .Frames(4)
                   .FrameMs(250.0f)
                   .LoopBack("move")
                   .Link("move.Loop Out", "move.In", 2));
    ASSERT_TRUE(s.Played()) << s.Error();
    ExpectNear(s.Position(1, "Mover"), MkVector(5, 0, 0));
    ExpectNear(s.Position(2, "Mover"), MkVector(6.25f, 0, 0));
    EXPECT_NEAR(OutputNumber(s, 2, "move", "Progression"), 0.25f, 1e-6f);
    ExpectNear(s.Position(3, "Mover"), MkVector(6.25f + 0.25f * 3.75f, 0, 0));
}

TEST(TimedProgressionScenario, LoopInAfterOutEndsAgainAtOnce)
{
    // "Out" feeds "Loop In": every call after the end fires "Out" again and leaves the mover at
    // the end, whichever clock counts.
    struct {
        const char* name;
        Json behavior; // named "run", on the entity "Mover" at the origin
        int firstOut;  // the frame of the first "Out"
        float endX;
        bool progressionHeld; // "Progression" stays at 1 (the frame clock adds up its steps)
    } cases[] = {
        {"Curve Follow, 500 ms in 250 ms frames",
         {{"behavior", "Curve Follow"}, {"inputs", {{"Curve to cover", "Track"}, {"Duration", 500}}}},
         2,
         9.0f,
         true},
        {"Move To counting 2 frames, its count used up",
         {{"behavior", "Move To"},
          {"settings", {{"Time Based", false}}},
          {"inputs", {{"Destination Point", {10, 0, 0}}, {"Number of Frame", 2}}}},
         2,
         10.0f,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json run = StartedBehavior("run", c.behavior["behavior"], "Mover", c.behavior["inputs"]);
        if (c.behavior.contains("settings"))
            run["settings"] = c.behavior["settings"];
        Scenario s(SceneBuilder(Json::array({StraightTrack(), {{"name", "Mover"}}}), Json::array({run}))
                       .Frames(5)
                       .FrameMs(250.0f)
                       .LoopBack("run")
                       .Link("run.Out", "run.Loop In"));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.Fired(c.firstOut - 1, "run"), FIRED_LOOP_OUT);
        for (int frame = c.firstOut; frame < 5; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            EXPECT_EQ(s.Fired(frame, "run"), FIRED_OUT);
            EXPECT_EQ(OutputNumber(s, frame, "run", "Value"), 1.0f);
            if (c.progressionHeld) {
                EXPECT_EQ(OutputNumber(s, frame, "run", "Progression"), 1.0f);
            }
            ExpectNear(s.Position(frame, "Mover"), MkVector(c.endX, 0, 0));
        }
    }
}

TEST(TimedProgressionScenario, SavedLayoutsKeepOrUpgradeTheirClock)
{
    struct Case {
        const char* name;
        Json behavior;
        std::vector<std::string> inputs; // as the loader reports them once loaded
    };
    const Case cases[] = {
        {"an old Curve Follow with an integer duration keeps counting milliseconds",
         {{"behavior", "Curve Follow"},
          {"version", 0x10000},
          {"inputs", {{"Duration", {{"type", "Integer"}, {"value", 1}}}}}},
         {"Curve to cover", "Duration (ms)", "Progression Curve", "Hierarchy"}},
        {"an old Curve Follow whose duration is a Time is upgraded",
         {{"behavior", "Curve Follow"},
          {"version", 0x10000},
          {"inputs", {{"Duration", {{"type", "Time"}, {"value", 1}}}}}},
         {"Curve to cover", "Duration", "Progression Curve", "Hierarchy"}},
        {"a new Move To names its duration Duration",
         {{"behavior", "Move To"}},
         {"Destination Point", "Destination Referential", "Duration", "Progression Curve", "Hierarchy"}},
        {"Time Based off makes Move To count frames",
         {{"behavior", "Move To"}, {"settings", {{"Time Based", false}}}},
         {"Destination Point", "Destination Referential", "Number of Frame", "Progression Curve",
          "Hierarchy"}},
        {"Time Based off makes Curve Follow count frames",
         {{"behavior", "Curve Follow"}, {"settings", {{"Time Based", false}}}},
         {"Curve to cover", "Velocity", "Progression Curve", "Hierarchy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json behavior = c.behavior;
        behavior["name"] = "b";
        behavior["owner"] = "Mover";
        EXPECT_EQ(ReportedInputNames(Json::array({{{"name", "Mover"}}}), behavior), c.inputs);
    }
}

} // namespace
