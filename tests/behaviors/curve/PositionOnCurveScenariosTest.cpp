// Position On Curve played end to end: where the entity is placed, how "Follow" turns it along
// the curve for each axis, how "Bank" tilts it on a bend, and directions that name no axis.
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

namespace {

const MkVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

// A straight track along +x, and a bend: along +x, then round toward +z (to the left).
Json StraightTrack()
{
    return CurveObject("Track", {{0, 0, 0}, {10, 0, 0}});
}
Json Bend()
{
    return CurveObject("Track", {{0, 0, 0}, {5, 0, 0}, {5, 0, 5}});
}

struct PlaceCase {
    const char* name;
    Json inputs; // besides "Curve"
    Json settings;
    Placement expected;
};

const Json NONE = Json::object();

const PlaceCase PLACE_CASES[] = {
    {"defaults put the entity at the middle, unturned", NONE, NONE, {{5, 0, 0}, X, Y, Z}},
    {"Follow along +x turns +Z along the track",
     {{"Progression", 0.25}, {"Follow", true}},
     NONE,
     {{2.5f, 0, 0}, {0, 0, -1}, Y, X}},
    {"-Z turns the back along the track",
     {{"Progression", 0.25}, {"Follow", true}, {"Direction", "-Z"}},
     NONE,
     {{2.5f, 0, 0}, {0, 0, 1}, Y, {-1, 0, 0}}},
    {"+X lays the right axis along the track",
     {{"Progression", 0.25}, {"Follow", true}, {"Direction", "X"}},
     NONE,
     {{2.5f, 0, 0}, X, Y, Z}},
    // The sign of a Vector direction is not read: (0, -2, 0) is +Y, whose frame is built around
    // the hint as right axis.
    {"a Vector direction picks its first non-zero axis, positive",
     {{"Follow", true}, {"Direction", {{"type", "Vector"}, {"value", {0, -2, 0}}}}},
     NONE,
     {{5, 0, 0}, Y, X, {0, 0, -1}}},
    {"a zero Vector direction places and turns nothing",
     {{"Follow", true}, {"Bank", true}, {"Direction", {{"type", "Vector"}, {"value", {0, 0, 0}}}}},
     NONE,
     {{5, 0, 0}, X, Y, Z}},
    {"a selector outside 1 to 6 places and turns nothing",
     {{"Follow", true}, {"Direction", {{"type", "Integer"}, {"value", 9}}}},
     NONE,
     {{5, 0, 0}, X, Y, Z}},
    {"Bank on a straight track tilts nothing", {{"Bank", true}}, NONE, {{5, 0, 0}, X, Y, Z}},
    // +Z along +x, then a quarter turn about it; rebuilt from the hint each time, not added up.
    {"Roll turns about the aligned axis",
     {{"Progression", 0.25}, {"Follow", true}},
     {{"Roll", "0:90"}},
     {{2.5f, 0, 0}, Y, Z, X}},
    {"Roll without Follow does nothing",
     {{"Progression", 0.25}},
     {{"Roll", "0:90"}},
     {{2.5f, 0, 0}, X, Y, Z}},
};

TEST(PositionOnCurveScenario, PlacesAndTurnsAsEachCaseSays)
{
    for (const PlaceCase& c : PLACE_CASES) {
        SCOPED_TRACE(c.name);
        Json inputs = c.inputs;
        inputs["Curve"] = "Track";
        // Run twice: the stored up hint handed back gives the same frame again.
        Json place = StartedBehavior("place", "Position On Curve", "Cart", inputs);
        place["every_frame"] = {"In"};
        place["settings"] = c.settings;
        Scenario s(SceneBuilder(Json::array({StraightTrack(), {{"name", "Cart"}, {"scale", {1, 2, 3}}}}),
                                Json::array({place}))
                       .Frames(2));
        ASSERT_TRUE(s.Played()) << s.Error();
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(s.ResultCode(frame, "place"), 0);
            EXPECT_EQ(s.Fired(frame, "place"), FIRED_OUT);
            Placement expected = c.expected;
            expected.scale = MkVector(1, 2, 3);
            ExpectPlacement(TracePlacement(s, frame, "Cart"), expected, 1e-3f);
        }
    }
}

TEST(PositionOnCurveScenario, ThePointIsTakenInTheWorldFromATurnedScaledNestedCurve)
{
    Json objects =
        Json::array({{{"name", "Base"}, {"position", {1, 2, 3}}, {"euler", {0, 0.6f, 0}}},
                     CurveObject("Track", {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}},
                                 {{"parent", "Base"}, {"scale", {2, 1, 0.5f}}, {"euler", {0.3f, 0, 0}}}),
                     {{"name", "Cart"}}});
    Json place =
        StartedBehavior("place", "Position On Curve", "Cart", {{"Curve", "Track"}, {"Progression", 0}});
    Json end = StartedBehavior("end", "Position On Curve", "Cart2", {{"Curve", "Track"}, {"Progression", 1}});
    objects.push_back({{"name", "Cart2"}});
    Scenario s(SceneBuilder(objects, Json::array({place, end})));
    ASSERT_TRUE(s.Played()) << s.Error();
    ExpectNear(s.Position(0, "Cart"), s.Position(0, "Track.0"));
    ExpectNear(s.Position(0, "Cart2"), s.Position(0, "Track.2"));
}

// The tilt of the cart about its own Z axis after its activations: the angle its up axis has
// turned from world Y.
float BankAngle(const Scenario& s, int frame)
{
    Placement p = TracePlacement(s, frame, "Cart");
    return std::atan2(-p.up.x, p.up.y);
}

TEST(PositionOnCurveScenario, BankWithoutFollowAddsItsTiltAtEachActivation)
{
    // A bend to the right (from +x round toward -z): the turn's cross product points up, along
    // the declared up hint, and is square to the (99, 0, 0) that a reset leaves, which tilts the
    // other way.
    Json bend = CurveObject("Track", {{0, 0, 0}, {5, 0, 0}, {5, 0, -5}});
    float firstTilt[2] = {};
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "after a reset" : "the declared up hint");
        Json place = StartedBehavior("place", "Position On Curve", "Cart",
                                     {{"Curve", "Track"}, {"Progression", 0.5}, {"Bank", true}});
        place["every_frame"] = {"In"};
        if (reset)
            place["locals"] = {{"0", {99, 0, 0}}};
        Scenario s(SceneBuilder(Json::array({bend, {{"name", "Cart"}}}), Json::array({place})).Frames(2));
        ASSERT_TRUE(s.Played()) << s.Error();
        float first = BankAngle(s, 0), second = BankAngle(s, 1);
        EXPECT_GT(std::fabs(first), 0.05f) << "a bend tilts";
        EXPECT_NEAR(second, 2.0f * first, 1e-4f) << "the same tilt again";
        ExpectNear(TracePlacement(s, 1, "Cart").dir, Z, 1e-4f);
        firstTilt[reset] = first;
    }
    EXPECT_NEAR(firstTilt[1], -firstTilt[0], 1e-5f);
}

TEST(PositionOnCurveScenario, BankWithFollowDoesNotAddUp)
{
    Json place =
        StartedBehavior("place", "Position On Curve", "Cart",
                        {{"Curve", "Track"}, {"Progression", 0.5}, {"Bank", true}, {"Follow", true}});
    place["every_frame"] = {"In"};
    Scenario s(SceneBuilder(Json::array({Bend(), {{"name", "Cart"}}}), Json::array({place})).Frames(3));
    ASSERT_TRUE(s.Played()) << s.Error();
    Placement first = TracePlacement(s, 0, "Cart");
    ExpectPlacement(TracePlacement(s, 2, "Cart"), first, 1e-3f);
    // Along the bend (between +x and +z), tilted off the vertical.
    EXPECT_GT(first.dir.x, 0.5f);
    EXPECT_GT(first.dir.z, 0.5f);
    EXPECT_LT(first.up.y, 0.999f) << "banked";
    ExpectSoundFrame(first);
}

TEST(PositionOnCurveScenario, WithoutTargetOrCurveOutFiresAndNothingMoves)
{
    Json noTarget = StartedBehavior("noTarget", "Position On Curve", "", {{"Curve", "Track"}});
    Json noCurve = StartedBehavior("noCurve", "Position On Curve", "Cart", {{"Curve", nullptr}});
    Scenario s(SceneBuilder(Json::array({StraightTrack(), {{"name", "Cart"}, {"position", {1, 2, 3}}}}),
                            Json::array({noTarget, noCurve}))
                   .Frames(2));
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_EQ(s.ResultCode(0, "noTarget"), BEHAVIOR_NO_OWNER);
    EXPECT_EQ(s.ResultCode(0, "noCurve"), 0xA008);
    EXPECT_EQ(s.Fired(0, "noTarget"), FIRED_OUT);
    EXPECT_EQ(s.Fired(0, "noCurve"), FIRED_OUT);
    EXPECT_FALSE(s.Ran(1, "noCurve")) << "\"In\" is consumed";
    ExpectNear(s.Position(1, "Cart"), MkVector(1, 2, 3));
}

} // namespace
