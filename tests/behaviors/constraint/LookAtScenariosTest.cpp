// Look At and Look At Pos played end to end: where the turret's axes end up for each speed,
// setting and input layout, checked on the trace.
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

namespace {

const MkVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
const MkVector TURRET_SCALE(1, 2, 3); // kept through every turn

struct LookCase {
    const char* name;
    const char* behavior;
    const char* turret;   // JSON fields of the turret besides its name and scale
    const char* inputs;   // JSON
    const char* settings; // JSON
    float frameMs;
    int activations; // instances of the behaviour on the turret, all started in frame 0
    MkVector right, up, dir; // the turret's world axes after the last one
};

// Speeds are fractions (1 is "100" percent). Look At's time-based fraction is speed x frame
// time x 0.07; Look At Pos has no time scaling and no clamping.
const LookCase LOOK_CASES[] = {
    {"full speed points the axis at the point", "Look At", "{}",
     R"({"Position": [3, 0, 4], "Following Speed": 1})", R"({"Time Based": false})", 20.0f, 1,
     {0.8f, 0, -0.6f}, Y, {0.6f, 0, 0.8f}},
    // The distance to the point scales the turn's arithmetic; far and near points whose squared
    // distance would overflow or vanish are made unit first. All turn alike.
    {"half speed toward a far point turns half-way along the chord", "Look At", "{}",
     R"({"Position": [300, 0, 400], "Following Speed": "50"})", R"({"Time Based": false})", 20.0f, 1,
     {0.94868f, 0, -0.31623f}, Y, {0.31623f, 0, 0.94868f}},
    {"a point beyond the range taken with its length points the axis at it", "Look At", "{}",
     R"({"Position": [3e18, 0, 4e18], "Following Speed": 1})", R"({"Time Based": false})", 20.0f, 1,
     {0.8f, 0, -0.6f}, Y, {0.6f, 0, 0.8f}},
    {"a point whose squared distance overflows points the axis at it", "Look At", "{}",
     R"({"Position": [3e20, 0, 4e20], "Following Speed": 1})", R"({"Time Based": false})", 20.0f, 1,
     {0.8f, 0, -0.6f}, Y, {0.6f, 0, 0.8f}},
    {"a point whose squared distance underflows points the axis at it", "Look At", "{}",
     R"({"Position": [3e-23, 0, 4e-23], "Following Speed": 1})", R"({"Time Based": false})", 20.0f, 1,
     {0.8f, 0, -0.6f}, Y, {0.6f, 0, 0.8f}},
    {"a point nearer than the range taken with its length points the axis at it", "Look At", "{}",
     R"({"Position": [3e-12, 0, 4e-12], "Following Speed": 1})", R"({"Time Based": false})", 20.0f, 1,
     {0.8f, 0, -0.6f}, Y, {0.6f, 0, 0.8f}},
    {"a speed above 1 is clamped to 1", "Look At", "{}", R"({"Position": [3, 0, 4], "Following Speed": "250"})",
     R"({"Time Based": false})", 20.0f, 1, {0.8f, 0, -0.6f}, Y, {0.6f, 0, 0.8f}},
    {"-Z turns the back to the point", "Look At", "{}", R"({"Position": [3, 0, 4], "Following Speed": 1})",
     R"({"Time Based": false, "Direction": "-Z"})", 20.0f, 1, {-0.8f, 0, 0.6f}, Y, {-0.6f, 0, -0.8f}},
    {"+X points the right axis at the point", "Look At", "{}", R"({"Position": [3, 0, 4], "Following Speed": 1})",
     R"({"Time Based": false, "Direction": "X"})", 20.0f, 1, {0.6f, 0, 0.8f}, Y, {-0.8f, 0, 0.6f}},
    // The hint (world Y) stands for the right axis when Y is aligned.
    {"-Y points the feet at the point", "Look At", "{}", R"({"Position": [0, -3, 4], "Following Speed": 1})",
     R"({"Time Based": false, "Direction": 4})", 20.0f, 1, {0, 0.8f, 0.6f}, {0, 0.6f, -0.8f}, {-1, 0, 0}},
    // 0.1 x 20 ms x 0.07 = 0.14 of the chord from +Z toward (0.6, 0, 0.8): (0.084, 0, 0.972).
    {"time based scales the speed by the frame time", "Look At", "{}",
     R"({"Position": [3, 0, 4], "Following Speed": "10"})", "{}", 20.0f, 1, {0.99627f, 0, -0.08608f}, Y,
     {0.08608f, 0, 0.99627f}},
    {"time based speed is clamped to 1", "Look At", "{}", R"({"Position": [3, 0, 4], "Following Speed": "10"})",
     "{}", 200.0f, 1, {0.8f, 0, -0.6f}, Y, {0.6f, 0, 0.8f}},
    {"the point at the turret changes nothing", "Look At", R"({"position": [1, 1, 1]})",
     R"({"Position": [1, 1, 1], "Following Speed": 1})", R"({"Time Based": false})", 20.0f, 1, X, Y, Z},
    {"Position is read in the referential's frame", "Look At", "{}",
     R"({"Position": [0, 0, 10], "Referential": "Ref", "Following Speed": 1})", R"({"Time Based": false})", 20.0f,
     1, {0.89443f, 0, -0.44721f}, Y, {0.44721f, 0, 0.89443f}},
    // The only hint left is the turret's own up, parallel to the new direction: the frame is
    // carried over by the shortest turn, so the turret pitches up without spinning, and stays.
    {"straight up at full speed pitches without spinning", "Look At", "{}",
     R"({"Position": [0, 10, 0], "Following Speed": 1})", R"({"Time Based": false})", 20.0f, 1, X, -Z, Y},
    {"looking straight up the next step keeps the frame", "Look At", "{}",
     R"({"Position": [0, 10, 0], "Following Speed": 1})", R"({"Time Based": false})", 20.0f, 2, X, -Z, Y},
    // The frame is rebuilt from world Y before each roll: one quarter turn, not two.
    {"roll is not added up from step to step", "Look At", "{}", R"({"Position": [10, 0, 0], "Following Speed": 1})",
     R"({"Time Based": false, "Roll": 1.5707963})", 20.0f, 2, Y, Z, X},
    // Looking straight up the frame is built around the turret's own up, which carries the
    // previous roll: there each step adds one.
    {"roll near the vertical, one step", "Look At", R"({"dir": [0, 1, 0], "up": [0, 0, -1]})",
     R"({"Position": [0, 10, 0], "Following Speed": 1})", R"({"Time Based": false, "Roll": "0:90"})", 20.0f, 1, -Z,
     -X, Y},
    {"roll near the vertical, two steps", "Look At", R"({"dir": [0, 1, 0], "up": [0, 0, -1]})",
     R"({"Position": [0, 10, 0], "Following Speed": 1})", R"({"Time Based": false, "Roll": "0:90"})", 20.0f, 2, -X,
     Z, Y},

    {"Look At Pos at full speed", "Look At Pos", "{}", R"({"Target Position": [3, 0, 4]})", "{}", 20.0f, 1,
     {0.8f, 0, -0.6f}, Y, {0.6f, 0, 0.8f}},
    {"Look At Pos at half speed goes to the normalised midpoint", "Look At Pos", "{}",
     R"({"Target Position": [10, 0, 0], "Following Speed": "50"})", "{}", 20.0f, 1, {INV_SQRT2, 0, -INV_SQRT2}, Y,
     {INV_SQRT2, 0, INV_SQRT2}},
    // Z + 2 (X - Z) = (2, 0, -1).
    {"Look At Pos overshoots above 1 (no clamping)", "Look At Pos", "{}",
     R"({"Target Position": [10, 0, 0], "Following Speed": 2})", "{}", 20.0f, 1, {-0.44721f, 0, -0.89443f}, Y,
     {0.89443f, 0, -0.44721f}},
    {"Look At Pos has no time scaling", "Look At Pos", "{}",
     R"({"Target Position": [10, 0, 0], "Following Speed": "50"})", "{}", 200.0f, 1, {INV_SQRT2, 0, -INV_SQRT2}, Y,
     {INV_SQRT2, 0, INV_SQRT2}},
    // Its right axis would be (0, 1, 0) x (0, 1, 0): the step is skipped.
    {"Look At Pos straight up skips the step", "Look At Pos", R"({"dir": [1, 0, 0], "up": [0, 1, 0]})",
     R"({"Target Position": [0, 10, 0]})", "{}", 20.0f, 1, -Z, Y, X},
};

TEST(LookAtScenario, TurnsTheTurretAsEachCaseSays)
{
    for (const LookCase& c : LOOK_CASES) {
        SCOPED_TRACE(c.name);
        Json turret = Json::parse(c.turret);
        turret["name"] = "Turret";
        turret["scale"] = {TURRET_SCALE.x, TURRET_SCALE.y, TURRET_SCALE.z};
        Json objects = Json::array({turret, {{"name", "Ref"}, {"position", {5, 0, 0}}}});
        Json looks = Json::array();
        for (int i = 0; i < c.activations; ++i) {
            looks.push_back(StartedBehavior("look" + std::to_string(i), c.behavior, "Turret", Json::parse(c.inputs)));
            looks.back()["settings"] = Json::parse(c.settings);
        }
        Scenario s(SceneBuilder(objects, looks).Frames(2).FrameMs(c.frameMs));
        ASSERT_TRUE(s.Played()) << s.Error();
        for (int i = 0; i < c.activations; ++i) {
            std::string name = "look" + std::to_string(i);
            EXPECT_EQ(s.ResultCode(0, name), 0) << name;
            EXPECT_EQ(s.Fired(0, name), FIRED_OUT) << name;
            EXPECT_FALSE(s.Ran(1, name)) << name << ": \"In\" was not consumed";
        }
        Placement p = TracePlacement(s, 1, "Turret");
        Placement expected{Scenario::Vector(turret.value("position", Json::array({0, 0, 0}))), c.right, c.up, c.dir,
                           TURRET_SCALE};
        ExpectPlacement(p, expected);
        ExpectSoundFrame(p);
    }
}

TEST(LookAtScenario, EachActivationIsOneStep)
{
    // Started once: both turn part of the way in frame 0 and no further, whatever their speed
    // left to do.
    Scenario s(
        SceneBuilder(
            Json::parse(R"([{"name": "A"}, {"name": "B"}])"),
            Json::array({StartedBehavior("look", "Look At", "A", Json::parse(R"({"Position": [10, 0, 0]})")),
                         StartedBehavior(
                             "pos", "Look At Pos", "B",
                             Json::parse(R"({"Target Position": [10, 0, 0], "Following Speed": "10"})"))}))
            .Frames(3)
            .FrameMs(20));
    ASSERT_TRUE(s.Played()) << s.Error();
    for (const char* name : {"look", "pos"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(s.Fired(0, name), FIRED_OUT);
        EXPECT_FALSE(s.Ran(1, name));
    }
    // Partly turned, and not further after frame 0.
    for (const char* object : {"A", "B"}) {
        SCOPED_TRACE(object);
        MkVector dir = s.Axis(0, object, "dir");
        EXPECT_GT(dir.x, 0.01f);
        EXPECT_LT(dir.x, 0.5f);
        ExpectNear(s.Axis(2, object, "dir"), dir);
    }
}

// Look At saved by an older version: its inputs are the object looked at, the speed and the
// hierarchy flag, and it is told apart by having three inputs.
const char* const OLDER_LAYOUT = R"([["Object", "3D Entity"], ["Following Speed", "Percentage"],
                                     ["Hierarchy", "Boolean"]])";

TEST(LookAtScenario, TheOlderLayoutLooksAtAnObjectOrTheOrigin)
{
    struct {
        const char* name;
        const char* turretPosition;
        const char* object; // JSON: a name or null
        MkVector right, dir;
    } cases[] = {
        {"at the object's position", "[0, 0, 0]", R"("Target")", {0.8f, 0, -0.6f}, {0.6f, 0, 0.8f}},
        {"no object: at the world origin", "[0, 0, 5]", "null", -X, -Z},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json objects = Json::parse(R"([{"name": "Turret", "position": )" + std::string(c.turretPosition) +
                                   R"(}, {"name": "Target", "position": [3, 0, 4]}])");
        Json look = Json::parse(R"({"name": "look", "behavior": "Look At", "owner": "Turret", "start": ["In"],
            "settings": {"Time Based": false}, "input_layout": )" + std::string(OLDER_LAYOUT) + R"(,
            "inputs": {"Object": )" + c.object + R"(, "Following Speed": 1}})");
        Scenario s(SceneBuilder(objects, Json::array({look})).FrameMs(20));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.Fired(0, "look"), FIRED_OUT);
        Placement p = TracePlacement(s, 0, "Turret");
        ExpectNear(p.right, c.right);
        ExpectNear(p.up, Y);
        ExpectNear(p.dir, c.dir);
    }
}

TEST(LookAtScenario, HierarchyCarriesTheChildrenOrLeavesThemInPlace)
{
    // The child stands 2 ahead of the turret. Turning to look along -X carries it to (-2, 0, 0)
    // with "Hierarchy" on; with it off the child stays where it is in the world.
    for (bool hierarchy : {true, false}) {
        SCOPED_TRACE(hierarchy ? "hierarchy" : "no hierarchy");
        Json objects = Json::parse(R"([{"name": "Turret", "scale": [1, 2, 3]},
                                       {"name": "Child", "parent": "Turret", "position": [0, 0, 0.6666667]}])");
        Json inputs = {{"Position", {-10, 0, 0}}, {"Following Speed", 1}, {"Hierarchy", hierarchy}};
        Scenario s(SceneBuilder(objects, Json::array({EveryFrameBehavior("look", "Look At", "Turret", inputs,
                                                                         {{"Time Based", false}})}))
                       .FrameMs(20));
        ASSERT_TRUE(s.Played()) << s.Error();
        ExpectNear(s.Position(0, "Child"), hierarchy ? MkVector(-2, 0, 0) : MkVector(0, 0, 2));
        ExpectNear(s.Axis(0, "Turret", "dir"), -X);
        ExpectNear(s.Scale(0, "Turret"), MkVector(1, 2, 3));
    }
}

TEST(LookAtScenario, WithoutATargetLookAtConsumesNothingAndLookAtPosStillFires)
{
    Scenario s(SceneBuilder(
                   Json::array(),
                   Json::array({StartedBehavior("look", "Look At", "", {{"Position", {1, 0, 0}}}),
                                StartedBehavior("pos", "Look At Pos", "", {{"Target Position", {1, 0, 0}}})}))
                   .Frames(2)
                   .FrameMs(20));
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_EQ(s.ResultCode(0, "look"), BEHAVIOR_NO_OWNER);
    EXPECT_EQ(s.Fired(0, "look"), FIRED_NOTHING);
    EXPECT_EQ(s.ResultCode(1, "look"), BEHAVIOR_NO_OWNER) << "\"In\" is still active, so it runs again";
    EXPECT_EQ(s.ResultCode(0, "pos"), BEHAVIOR_NO_OWNER);
    EXPECT_EQ(s.Fired(0, "pos"), FIRED_OUT);
    EXPECT_FALSE(s.Ran(1, "pos"));
}

} // namespace
