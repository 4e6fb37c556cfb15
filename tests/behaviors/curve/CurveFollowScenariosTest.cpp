// Curve Follow played end to end: the frame clock's counts and steps, the curve that carries its
// follower as it moves, children kept or carried, and even speed along a curve of any shape.
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

namespace {

Json StraightTrack()
{
    return CurveObject("Track", {{0, 0, 0}, {9, 0, 0}});
}

// Curve Follow on the frame clock ("Time Based" off), started in frame 0; a null progression
// curve leaves the identity.
Json FrameFollow(const Json& velocity, const Json& progression = nullptr)
{
    Json b = StartedBehavior("follow", "Curve Follow", "Mover",
                             {{"Curve to cover", "Track"}, {"Velocity", velocity}});
    if (!progression.is_null())
        b["inputs"]["Progression Curve"] = progression;
    b["settings"] = {{"Time Based", false}};
    return b;
}

struct FrameCase {
    const char* name;
    Json velocity;
    int result;                 // of the "In" call
    std::vector<float> placed;  // x of the mover after each call, from the "In" call on
    std::vector<float> reached; // "Progression" of each "Loop In" call
    Json progression = nullptr; // the progression curve, when not the identity
};

const FrameCase FRAME_CASES[] = {
    {"Velocity 10: In at the start, nine Loop In calls, the ninth ends",
     10.0f,
     0,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
     {1 / 9.f, 2 / 9.f, 3 / 9.f, 4 / 9.f, 5 / 9.f, 6 / 9.f, 7 / 9.f, 8 / 9.f, 1}},
    {"Velocity 3.7: two steps of one half", 3.7f, 0, {0, 4.5f, 9}, {0.5f, 1}},
    // Less than two frames leaves no step in between: its one Loop In call goes to the end.
    {"Velocity 1.5: straight to the end", 1.5f, 0, {0, 9}, {1}},
    // Steps of a quarter, each placing at 9 times the curve's y: 0.1, 0.2, 0.6, 1.
    {"Velocity 5 through a progression curve", 5.0f, 0, {0, 0.9f, 1.8f, 5.4f, 9}, {0.25f, 0.5f, 0.75f, 1},
     EASING_PROGRESSION},
    {"Velocity 0 is refused", 0.0f, 0xA008, {}, {}},
    {"a negative Velocity is refused", -1.0f, 0xA008, {}, {}},
};

TEST(CurveFollowScenario, TheFrameClockCountsItsRunInCalls)
{
    for (const FrameCase& c : FRAME_CASES) {
        SCOPED_TRACE(c.name);
        Json mover = {{"name", "Mover"}, {"position", {5, 5, 5}}};
        Scenario s(SceneBuilder(Json::array({StraightTrack(), mover}),
                                Json::array({FrameFollow(c.velocity, c.progression)}))
                       .Frames(12)
                       .FrameMs(16.0f)
                       .LoopBack("follow"));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.ResultCode(0, "follow"), c.result);
        if (c.placed.empty()) {
            EXPECT_EQ(s.Fired(0, "follow"), FIRED_NOTHING);
            ExpectNear(s.Position(0, "Mover"), MkVector(5, 5, 5));
            EXPECT_FALSE(s.Ran(1, "follow"));
            continue;
        }
        // The "In" call places without writing the outputs.
        EXPECT_TRUE(s.Behavior(0, "follow")["outputs"].empty()) << s.Behavior(0, "follow").dump();
        for (size_t call = 0; call < c.placed.size(); ++call) {
            SCOPED_TRACE("call " + std::to_string(call));
            ExpectNear(s.Position(call, "Mover"), MkVector(c.placed[call], 0, 0), 1e-4f);
            bool last = call + 1 == c.placed.size();
            EXPECT_EQ(s.Fired(call, "follow"), last ? FIRED_OUT : FIRED_LOOP_OUT);
            if (call > 0) {
                EXPECT_NEAR(OutputNumber(s, call, "follow", "Progression"), c.reached[call - 1], 1e-5f);
            }
        }
        EXPECT_FALSE(s.Ran(c.placed.size(), "follow"));
    }
}

TEST(CurveFollowScenario, AMovingCurveCarriesItsFollower)
{
    // The track slides along +z by 1 each frame and is turned a quarter about y: the mover stays
    // on it, at the progression of its run.
    Json track = CurveObject("Track", {{0, 0, 0}, {9, 0, 0}}, {{"euler", {0, HALF_PI, 0}}});
    Json slide = {{"name", "slide"},
                  {"behavior", "Translate"},
                  {"owner", "Track"},
                  {"inputs", {{"Translate Vector", {0, 0, 1}}}},
                  {"every_frame", {"In"}}};
    Json follow =
        StartedBehavior("follow", "Curve Follow", "Mover", {{"Curve to cover", "Track"}, {"Duration", 1000}});
    Scenario s(SceneBuilder(Json::array({track, {{"name", "Mover"}}}), Json::array({slide, follow}))
                   .Frames(4)
                   .FrameMs(250.0f)
                   .LoopBack("follow"));
    ASSERT_TRUE(s.Played()) << s.Error();
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        Placement track = TracePlacement(s, frame, "Track");
        ExpectNear(track.position, MkVector(0, 0, frame + 1.0f));
        ExpectNear(s.Position(frame, "Mover"), track.position + track.right * (9.0f * 0.25f * (frame + 1)),
                   1e-4f);
    }
    EXPECT_GT(std::fabs(TracePlacement(s, 0, "Track").right.z), 0.99f) << "the track is turned";
}

TEST(CurveFollowScenario, HierarchyDecidesWhetherChildrenFollow)
{
    for (bool hierarchy : {true, false}) {
        SCOPED_TRACE(hierarchy ? "Hierarchy TRUE" : "Hierarchy FALSE");
        Json follow =
            StartedBehavior("follow", "Curve Follow", "Mover",
                            {{"Curve to cover", "Track"}, {"Duration", 1000}, {"Hierarchy", hierarchy}});
        Json objects = Json::array({StraightTrack(),
                                    {{"name", "Mover"}, {"position", {0, 0, 0}}},
                                    {{"name", "Rider"}, {"parent", "Mover"}, {"position", {0, 1, 0}}}});
        Scenario s(SceneBuilder(objects, Json::array({follow})).Frames(2).FrameMs(500.0f).LoopBack("follow"));
        ASSERT_TRUE(s.Played()) << s.Error();
        ExpectNear(s.Position(1, "Mover"), MkVector(9, 0, 0));
        ExpectNear(s.Position(1, "Rider"), hierarchy ? MkVector(9, 1, 0) : MkVector(0, 1, 0));
    }
}

TEST(CurveFollowScenario, EqualStepsCoverEqualDistancesOnAnUnevenCurve)
{
    // Points bunched and far apart, off a straight line, on a curve scaled unevenly: 400 equal
    // frames cover equal distances in the world (the steps are short enough for the straight
    // line between two frames to measure the curve between them).
    Json track =
        CurveObject("Track", {{0, 0, 0}, {0.5f, 0, 0.3f}, {1, 0.5f, 0}, {8, 1, 4}, {8.3f, 0, 4}, {14, 2, -3}},
                    {{"scale", {2, 1, 0.5f}}, {"steps", 200}});
    Json follow =
        StartedBehavior("follow", "Curve Follow", "Mover", {{"Curve to cover", "Track"}, {"Duration", 1000}});
    Scenario s(SceneBuilder(Json::array({track, {{"name", "Mover"}}}), Json::array({follow}))
                   .Frames(400)
                   .FrameMs(2.5f)
                   .LoopBack("follow"));
    ASSERT_TRUE(s.Played()) << s.Error();
    std::vector<float> steps;
    for (int frame = 1; frame < 400; ++frame)
        steps.push_back(Magnitude(s.Position(frame, "Mover") - s.Position(frame - 1, "Mover")));
    float mean = 0.0f;
    for (float d : steps)
        mean += d / steps.size();
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_NEAR(steps[i], mean, mean * 0.02f) << "step " << i + 1;
}

} // namespace
