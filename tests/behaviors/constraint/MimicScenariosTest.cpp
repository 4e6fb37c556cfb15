// Mimic played end to end: the three channels, their speeds with and without time scaling,
// and what each channel leaves alone, checked on the trace.
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

namespace {

// The model is at (4, 2, 0), turned a quarter about Y (its dir is world +X, its right world
// -Z) and scaled (1, 2, 3); the mimic starts at the origin, unturned, at `mimicScale`.
Json Objects(const MkVector& mimicScale = MkVector(1, 1, 1))
{
    return Json::array({{{"name", "Mimic"}, {"scale", {mimicScale.x, mimicScale.y, mimicScale.z}}},
                        {{"name", "Model"}, {"position", {4, 2, 0}}, {"euler", {0, 1.5707963, 0}}, {"scale", {1, 2, 3}}}});
}

Json MimicBehavior(Json inputs, bool timeBased)
{
    inputs["Object"] = "Model";
    return EveryFrameBehavior("mimic", "Mimic", "Mimic", inputs, {{"Time Based", timeBased}});
}

TEST(MimicScenario, AtFullSpeedCopiesPositionOrientationAndScale)
{
    // Without time base at speed 1, or with the defaults (speeds 100, "Time Based") at any frame
    // time from about 14.3 ms: 0.07 x 16 = 1.12, clamped to 1.
    for (bool timeBased : {false, true}) {
        SCOPED_TRACE(timeBased ? "defaults at 16 ms" : "speeds 1 without time base");
        Scenario s(
            SceneBuilder(Objects(), Json::array({MimicBehavior(Json::object(), timeBased)})).FrameMs(16.0f));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.ResultCode(0, "mimic"), 0);
        EXPECT_EQ(s.Fired(0, "mimic"), FIRED_OUT);
        ExpectPlacement(TracePlacement(s, 0, "Mimic"), TracePlacement(s, 0, "Model"));
    }
}

struct SpeedCase {
    const char* name;
    const char* speed; // JSON: a fraction, or text in percent
    bool timeBased;
    float frameMs;
    MkVector first, second; // positions after one and two activations
};

const SpeedCase SPEED_CASES[] = {
    {"half speed halves the gap each step", "0.5", false, 20.0f, {2, 1, 0}, {3, 1.5f, 0}},
    {"a speed of 2 overshoots (no clamping)", "2", false, 20.0f, {8, 4, 0}, {0, 0, 0}},
    // 2 x 10 ms x 0.07 = 1.4, clamped to 1.
    {"time based speed is clamped to 1", R"("200")", true, 10.0f, {4, 2, 0}, {4, 2, 0}},
    // 1 x 5 ms x 0.07 = 0.35 of the gap.
    {"time based scales by the frame time", R"("100")", true, 5.0f, {1.4f, 0.7f, 0}, {2.31f, 1.155f, 0}},
};

TEST(MimicScenario, PositionSpeedIsAFractionOfTheGap)
{
    for (const SpeedCase& c : SPEED_CASES) {
        SCOPED_TRACE(c.name);
        Json inputs = {{"Copy Orientation", false}, {"Copy Scale", false}, {"Position Speed", Json::parse(c.speed)}};
        Scenario s(SceneBuilder(Objects(), Json::array({MimicBehavior(inputs, c.timeBased)}))
                       .Frames(2)
                       .FrameMs(c.frameMs));
        ASSERT_TRUE(s.Played()) << s.Error();
        ExpectPlacement(TracePlacement(s, 0, "Mimic"), {c.first, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}});
        ExpectNear(s.Position(1, "Mimic"), c.second);
    }
}

TEST(MimicScenario, EachChannelLeavesTheOthersAlone)
{
    struct {
        const char* name;
        Json inputs;
        Placement expected; // of the mimic, which starts scaled (5, 5, 5)
    } cases[] = {
        // Half of the quarter turn about Y, by slerp; the scale stays the mimic's own.
        {"orientation alone at half speed",
         {{"Copy Position", false}, {"Copy Scale", false}, {"Orientation Speed", 0.5}},
         {{0, 0, 0}, {INV_SQRT2, 0, -INV_SQRT2}, {0, 1, 0}, {INV_SQRT2, 0, INV_SQRT2}, {5, 5, 5}}},
        {"scale alone",
         {{"Copy Position", false}, {"Copy Orientation", false}},
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}}},
        {"scale at a quarter speed",
         {{"Copy Position", false}, {"Copy Orientation", false}, {"Scale Speed", "25"}},
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 4.25f, 4.5f}}},
        {"position alone", {{"Copy Orientation", false}, {"Copy Scale", false}}, {{4, 2, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5}}},
        {"nothing copied", {{"Copy Position", false}, {"Copy Orientation", false}, {"Copy Scale", false}},
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s(SceneBuilder(Objects(MkVector(5, 5, 5)), Json::array({MimicBehavior(c.inputs, false)}))
                       .FrameMs(20));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.Fired(0, "mimic"), FIRED_OUT);
        ExpectPlacement(TracePlacement(s, 0, "Mimic"), c.expected);
    }
}

TEST(MimicScenario, HierarchyCarriesTheChildrenOrLeavesThemInPlace)
{
    // The mimic is scaled 2, so that a channel that carried the children for a moment would
    // show. The child stands at (1, 0, 1) in the world, (0.5, 0, 0.5) in the mimic's frame.
    for (bool hierarchy : {true, false}) {
        SCOPED_TRACE(hierarchy ? "hierarchy" : "no hierarchy");
        Json objects = Objects(MkVector(2, 2, 2));
        objects.push_back({{"name", "Child"}, {"parent", "Mimic"}, {"position", {0.5, 0, 0.5}}});
        Scenario s(SceneBuilder(objects, Json::array({MimicBehavior({{"Hierarchy", hierarchy}}, false)}))
                       .FrameMs(20));
        ASSERT_TRUE(s.Played()) << s.Error();
        ExpectPlacement(TracePlacement(s, 0, "Mimic"), TracePlacement(s, 0, "Model"));
        Placement child = TracePlacement(s, 0, "Child");
        if (hierarchy) {
            // Carried: (0.5, 0, 0.5) in the model's frame, its right -Z scaled 1 and dir +X scaled 3.
            ExpectNear(child.position, MkVector(5.5f, 2, -0.5f));
            ExpectNear(child.dir, MkVector(1, 0, 0));
        } else {
            ExpectNear(child.position, MkVector(1, 0, 1));
            ExpectNear(child.dir, MkVector(0, 0, 1));
            ExpectNear(child.right, MkVector(1, 0, 0));
        }
    }
}

TEST(MimicScenario, WithoutAnObjectOrATargetNothingChangesAndOutFires)
{
    Scenario s(SceneBuilder(Objects(),
                            Json::array({StartedBehavior("alone", "Mimic", "Mimic", {{"Object", nullptr}}),
                                         StartedBehavior("orphan", "Mimic", "", {{"Object", "Model"}})}))
                   .Frames(2)
                   .FrameMs(20));
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_EQ(s.ResultCode(0, "alone"), 0);
    EXPECT_EQ(s.Fired(0, "alone"), FIRED_OUT);
    ExpectPlacement(TracePlacement(s, 0, "Mimic"), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}});
    EXPECT_EQ(s.ResultCode(0, "orphan"), BEHAVIOR_NO_OWNER);
    EXPECT_EQ(s.Fired(0, "orphan"), FIRED_OUT);
    EXPECT_FALSE(s.Ran(1, "orphan"));
    EXPECT_FALSE(s.Ran(1, "alone"));
}

} // namespace
