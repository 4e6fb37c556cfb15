// Move To played end to end: the destination in a referential that drags it along, the older
// layout without a referential, and the frame clock's relative steps.
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

namespace {

// Builds the behaviour under the fixed name "move" on "Mover"; LoopBack and the lookups of results
// below depend on that name. The clock setting is written only when timeBased is false, so
// otherwise the behaviour keeps its own default.
Json MoveTo(const Json& inputs, bool timeBased = true)
{
    Json b = StartedBehavior("move", "Move To", "Mover", inputs);
    if (!timeBased)
        b["settings"] = {{"Time Based", false}};
    return b;
}

TEST(MoveToScenario, TheDestinationFollowsItsReferential)
{
    struct Case {
        const char* name;
        MkVector point;
        MkVector at; // the destination relative to Ref's place (Ref looks along +x)
    };
    // Ref looks along +x, so its local Z axis is the world's +x: the point (0, 0, 1) ends up at
    // (1, 0, 0) from Ref's place.
    const Case cases[] = {
        {"the zero point is the referential itself", {0, 0, 0}, {0, 0, 0}},
        {"(0, 0, 1) is one unit along the referential's Z", {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ref drifts along +z by 1 a frame, after the mover has moved in that frame.
        Json objects =
            Json::array({{{"name", "Mover"}},
                         {{"name", "Ref"}, {"position", {4, 0, 0}}, {"dir", {1, 0, 0}}, {"up", {0, 1, 0}}}});
        Json drift = {{"name", "drift"},
                      {"behavior", "Translate"},
                      {"owner", "Ref"},
                      {"inputs", {{"Translate Vector", {0, 0, 1}}}},
                      {"every_frame", {"In"}}};
        Json move = MoveTo({{"Destination Point", {c.point.x, c.point.y, c.point.z}},
                            {"Destination Referential", "Ref"},
                            {"Duration", 1000}});
        // The move is listed ahead of the drift, and the expected positions need it to run first
        // in each frame: otherwise the destination would already be one unit further along +z.
        Scenario s(
            SceneBuilder(objects, Json::array({move, drift})).Frames(4).FrameMs(250.0f).LoopBack("move"));
        ASSERT_TRUE(s.Played()) << s.Error();
        for (int frame = 0; frame < 4; ++frame) {
            SCOPED_TRACE(frame);
            // At this frame's call Ref had drifted `frame` units; the start stays at the origin.
            MkVector destination = MkVector(4, 0, static_cast<float>(frame)) + c.at;
            // The way covered after frame n is (n + 1) quarters, applied to where the destination
            // is now and not to where it was at the start. For the zero point in frame 2, Ref is
            // at (4, 0, 2) and three quarters of that is (3, 0, 1.5).
            ExpectNear(s.Position(frame, "Mover"), destination * (0.25f * (frame + 1)), 1e-4f);
        }
    }
}

TEST(MoveToScenario, AnOlderLayoutWithoutReferentialReadsItsDurationSecond)
{
    Json move = MoveTo({{"Destination Point", {8, 0, 0}}, {"Duration", 1000}});
    // This layout has no "Destination Referential", so the duration sits at index 1 and index 2
    // holds the progression curve. The value is given under "Duration" although the slot is
    // declared "Duration (ms)"; 1000 has to reach it for 500 ms to cover half of the 8 units.
    move["input_layout"] =
        Json::array({Json::array({"Destination Point", "Vector"}), Json::array({"Duration (ms)", "Time"}),
                     Json::array({"Progression Curve", "2D Curve"}), Json::array({"Hierarchy", "Boolean"})});
    Scenario s(SceneBuilder(Json::array({{{"name", "Mover"}}}), Json::array({move}))
                   .Frames(2)
                   .FrameMs(500.0f)
                   .LoopBack("move"));
    ASSERT_TRUE(s.Played()) << s.Error();
    ExpectNear(s.Position(0, "Mover"), MkVector(4, 0, 0));
    ExpectNear(s.Position(1, "Mover"), MkVector(8, 0, 0));
}

TEST(MoveToScenario, TheFrameClockMeasuresAtInThenStepsRelatively)
{
    // Four frames to (8, 0, 4) in Ref's frame (Ref at (0, 0, 10) looking along -z, so its +x
    // is the world's -x); another behaviour pushes the mover along +y by 1 each frame too.
    Json objects =
        Json::array({{{"name", "Mover"}, {"position", {2, 0, 0}}},
                     {{"name", "Ref"}, {"position", {0, 0, 10}}, {"dir", {0, 0, -1}}, {"up", {0, 1, 0}}}});
    Json move =
        MoveTo({{"Destination Point", {8, 0, 4}}, {"Destination Referential", "Ref"}, {"Number of Frame", 4}},
               false);
    Json push = {{"name", "push"},
                 {"behavior", "Translate"},
                 {"owner", "Mover"},
                 {"inputs", {{"Translate Vector", {0, 1, 0}}}},
                 {"every_frame", {"In"}}};
    // Six frames: one for the "In" call that measures, four for the steps, and one more to show
    // that the run has stopped.
    Scenario s(SceneBuilder(objects, Json::array({move, push})).Frames(6).FrameMs(16.0f).LoopBack("move"));
    ASSERT_TRUE(s.Played()) << s.Error();
    // In Ref's frame the mover starts at (-2, 0, 10): the displacement is (10, 0, -6), which is
    // (-10, 0, 6) in the world, a quarter per call after the "In" call.
    EXPECT_EQ(s.Fired(0, "move"), FIRED_LOOP_OUT);
    EXPECT_EQ(OutputNumber(s, 0, "move", "Progression"), 0.0f);
    ExpectNear(s.Position(0, "Mover"), MkVector(2, 1, 0));
    for (int call = 1; call <= 4; ++call) {
        SCOPED_TRACE(call);
        // The frame clock fires "Out" in the very call that makes the last step, with no extra
        // call past the end.
        EXPECT_EQ(s.Fired(call, "move"), call == 4 ? FIRED_OUT : FIRED_LOOP_OUT);
        EXPECT_NEAR(OutputNumber(s, call, "move", "Progression"), 0.25f * call, 1e-6f);
        // The y part shows that the steps are relative: a move to absolute positions would undo
        // the pushes, while here they add up. After call 2 the mover is at (-3, 3, 3): two steps
        // of (-2.5, 0, 1.5) from (2, 0, 0), and three pushes of 1.
        ExpectNear(s.Position(call, "Mover"), MkVector(2 - 2.5f * call, call + 1.0f, 1.5f * call), 1e-4f);
    }
    EXPECT_FALSE(s.Ran(5, "move"));
}

TEST(MoveToScenario, AFrameCountOfZeroOrLessIsRefused)
{
    // Zero and a negative count must take the same path: an error code, no output fired and the
    // mover left where it was.
    for (int frames : {0, -3}) {
        SCOPED_TRACE(frames);
        Json move = MoveTo({{"Destination Point", {8, 0, 0}}, {"Number of Frame", frames}}, false);
        Scenario s(SceneBuilder(Json::array({{{"name", "Mover"}}}), Json::array({move}))
                       .Frames(3)
                       .FrameMs(16.0f)
                       .LoopBack("move"));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.ResultCode(0, "move"), 0xA008);
        EXPECT_EQ(s.Fired(0, "move"), FIRED_NOTHING);
        EXPECT_FALSE(s.Ran(1, "move")) << "\"In\" is consumed and nothing else is fed";
        ExpectNear(s.Position(2, "Mover"), MkVector(0, 0, 0));
    }
}

TEST(MoveToScenario, HierarchyDecidesWhetherChildrenFollow)
{
    // Both clocks are tried with each hierarchy value, since each has its own function to move the
    // entity.
    for (bool hierarchy : {true, false}) {
        for (bool timeBased : {true, false}) {
            SCOPED_TRACE(std::string(hierarchy ? "Hierarchy TRUE" : "Hierarchy FALSE") +
                         (timeBased ? ", time clock" : ", frame clock"));
            Json inputs = {{"Destination Point", {6, 0, 0}}, {"Hierarchy", hierarchy}};
            inputs[timeBased ? "Duration" : "Number of Frame"] = timeBased ? Json(500) : Json(2);
            Json objects = Json::array(
                {{{"name", "Mover"}}, {{"name", "Rider"}, {"parent", "Mover"}, {"position", {0, 1, 0}}}});
            // Frame 2 is the first in which both clocks have finished. The time clock reaches 500
            // of 500 ms in frame 1 and fires "Out" in frame 2; the frame clock measures in frame 0
            // and steps in frames 1 and 2.
            Scenario s(SceneBuilder(objects, Json::array({MoveTo(inputs, timeBased)}))
                           .Frames(3)
                           .FrameMs(250.0f)
                           .LoopBack("move"));
            ASSERT_TRUE(s.Played()) << s.Error();
            ExpectNear(s.Position(2, "Mover"), MkVector(6, 0, 0));
            // Without the hierarchy the rider keeps its world position although its parent moves 6
            // units away.
            ExpectNear(s.Position(2, "Rider"), hierarchy ? MkVector(6, 1, 0) : MkVector(0, 1, 0));
        }
    }
}

TEST(MoveToScenario, WithoutATargetNothingIsConsumed)
{
    Json move = StartedBehavior("move", "Move To", "", {{"Destination Point", {8, 0, 0}}});
    // The scene holds no objects at all, so the behaviour has nothing to move.
    Scenario s(SceneBuilder(Json::array(), Json::array({move})).Frames(2).FrameMs(16.0f).LoopBack("move"));
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_EQ(s.ResultCode(0, "move"), BEHAVIOR_NO_OWNER);
    // No "Loop Out" fired in frame 0, so LoopBack cannot be what runs it again. A refused frame
    // count differs: there "In" is consumed and frame 1 has no run.
    EXPECT_EQ(s.ResultCode(1, "move"), BEHAVIOR_NO_OWNER) << "\"In\" stays active";
    EXPECT_EQ(s.Fired(0, "move"), FIRED_NOTHING);
}

} // namespace
