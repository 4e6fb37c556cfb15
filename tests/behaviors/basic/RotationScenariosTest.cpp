// Rotate and Rotate Around played end to end and checked on the trace.
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

namespace {

struct RotationCase {
    const char* name;
    MkVector start;     // the target's position; it starts with the identity orientation
    const char* inputs; // JSON
    Placement expected;
};

// One behaviour on a target at the case's start, beside a referential standing at (10, 0, 0)
// turned a quarter about Y (its X axis is world -Z, its Z axis world +X).
void ExpectRotation(const char* behavior, const RotationCase& c)
{
    SCOPED_TRACE(c.name);
    Json objects =
        Json::parse(R"([{"name": "Referential", "position": [10, 0, 0], "euler": [0, 1.5707963, 0]}])");
    objects.push_back({{"name", "Target"}, {"position", {c.start.x, c.start.y, c.start.z}}});
    Scenario s(SceneBuilder(objects,
                            Json::array({StartedBehavior("b", behavior, "Target", Json::parse(c.inputs))})));
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_EQ(s.ResultCode(0, "b"), 0);
    EXPECT_EQ(s.Fired(0, "b"), FIRED_OUT);
    ExpectPlacement(TracePlacement(s, 0, "Target"), c.expected);
}

const RotationCase ROTATE_CASES[] = {
    {"angle 0 changes nothing",
     {1, 2, 3},
     R"({"Angle Of Rotation": "0:0"})",
     {{1, 2, 3}, X_AXIS, Y_AXIS, Z_AXIS}},
    {"quarter turn about Y keeps the position",
     {1, 2, 3},
     R"({"Angle Of Rotation": "0:90"})",
     {{1, 2, 3}, {0, 0, -1}, Y_AXIS, X_AXIS}},
    {"default angle is two degrees",
     {0, 0, 0},
     "{}",
     {{0, 0, 0}, {0.99939083f, 0, -0.0348995f}, Y_AXIS, {0.0348995f, 0, 0.99939083f}}},
    {"an angle without source turns by 0.01 radian",
     {0, 0, 0},
     R"({"Angle Of Rotation": null})",
     {{0, 0, 0}, {0.99995f, 0, -0.0099998f}, Y_AXIS, {0.0099998f, 0, 0.99995f}}},
    // The referential's X axis is world -Z: a quarter turn about it takes X to -Y.
    {"axis in the referential's frame",
     {1, 2, 3},
     R"({"Axis Of Rotation": [1, 0, 0], "Angle Of Rotation": 1.5707963, "Referential": "Referential"})",
     {{1, 2, 3}, {0, -1, 0}, X_AXIS, Z_AXIS}},
    {"zero axis turns nothing",
     {1, 2, 3},
     R"({"Axis Of Rotation": "0,0,0", "Angle Of Rotation": "0:90"})",
     {{1, 2, 3}, X_AXIS, Y_AXIS, Z_AXIS}},
};

TEST(RotateScenario, TurnsTheTargetAboutItsOwnPosition)
{
    for (const RotationCase& c : ROTATE_CASES)
        ExpectRotation("Rotate", c);
}

const RotationCase ROTATE_AROUND_CASES[] = {
    {"angle 0 changes nothing",
     {2, 0, 0},
     R"({"Angle Of Rotation": "0:0"})",
     {{2, 0, 0}, X_AXIS, Y_AXIS, Z_AXIS}},
    {"quarter turn about Y, orientation kept",
     {2, 0, 0},
     R"({"Angle Of Rotation": "0:90"})",
     {{0, 0, -2}, X_AXIS, Y_AXIS, Z_AXIS}},
    {"quarter turn about Y, turning with it",
     {2, 0, 0},
     R"({"Angle Of Rotation": "0:90", "Keep Orientation": false})",
     {{0, 0, -2}, {0, 0, -1}, Y_AXIS, X_AXIS}},
    {"a target at the centre stays there",
     {0, 0, 0},
     R"({"Angle Of Rotation": "0:90", "Keep Orientation": false})",
     {{0, 0, 0}, {0, 0, -1}, Y_AXIS, X_AXIS}},
    {"points on the axis stay",
     {0, 7, 0},
     R"({"Angle Of Rotation": "0:90"})",
     {{0, 7, 0}, X_AXIS, Y_AXIS, Z_AXIS}},
    {"an angle without source turns nothing",
     {2, 0, 0},
     R"({"Angle Of Rotation": null, "Keep Orientation": "FALSE"})",
     {{2, 0, 0}, X_AXIS, Y_AXIS, Z_AXIS}},
    // About the referential's Z axis (world +X) through its origin (10, 0, 0): world Y goes to Z.
    {"about the referential's origin and axis",
     {10, 2, 0},
     R"({"Axis Of Rotation": [0, 0, 1], "Angle Of Rotation": "0:90", "Referential": "Referential",
         "Keep Orientation": false})",
     {{10, 0, 2}, X_AXIS, Z_AXIS, {0, -1, 0}}},
};

TEST(RotateAroundScenario, MovesTheTargetAlongACircle)
{
    for (const RotationCase& c : ROTATE_AROUND_CASES)
        ExpectRotation("Rotate Around", c);
}

struct AxisAngle {
    MkVector axis;
    float angle;
};

const AxisAngle ROTATIONS[] = {
    {{0, 1, 0}, HALF_PI}, {{1, 0, 0}, 0.3f}, {{0, 0, 1}, -1.2f}, {{1, 2, 3}, 2.5f}, {{-4, 0.5f, 2}, -3.0f},
};

// The centre as the target sees it: its offset along the target's unit axes.
MkVector SeenFrom(const Placement& p, const MkVector& centre)
{
    MkVector offset = centre - p.position;
    return {DotProduct(offset, p.right), DotProduct(offset, p.up), DotProduct(offset, p.dir)};
}

// A target under a turned parent, and its untouched twin. "there" turns the target around the
// world origin or the referential's origin in frame 0, and "back" turns it by the opposite angle
// in frame 1. The distance to the centre never changes; with "Keep Orientation" the axes do not
// either; without it the centre stays where the target sees it, which holds only if the
// position and the axes turn the same way; and turning back returns the target.
TEST(RotateAroundScenario, KeepsTheDistanceAndTheCentreWhereTheTargetSeesIt)
{
    const Json objects = Json::parse(R"([
        {"name": "Referential", "position": [10, 0, 0], "euler": [0, 1.5707963, 0]},
        {"name": "Parent", "position": [-3, 1, 2], "euler": [0.4, -0.6, 0.3]},
        {"name": "Target", "parent": "Parent", "position": [4, 5, -6], "dir": [0.2, 0.3, 0.9],
         "up": [0, 1, 0]},
        {"name": "Twin", "parent": "Parent", "position": [4, 5, -6], "dir": [0.2, 0.3, 0.9],
         "up": [0, 1, 0]}
    ])");
    const Json links = Json::parse(R"([{"from": "there.Out", "to": "back.In"}])");
    for (const char* referential : {"", "Referential"}) {
        for (const AxisAngle& r : ROTATIONS) {
            for (bool keepOrientation : {true, false}) {
                SCOPED_TRACE(::testing::Message()
                             << (*referential ? "referential" : "world") << ", angle " << r.angle
                             << (keepOrientation ? ", keeping" : ", turning"));
                Json inputs = {{"Axis Of Rotation", {r.axis.x, r.axis.y, r.axis.z}},
                               {"Angle Of Rotation", r.angle},
                               {"Referential", *referential ? Json(referential) : Json()},
                               {"Keep Orientation", keepOrientation}};
                Json there = StartedBehavior("there", "Rotate Around", "Target", inputs);
                inputs["Angle Of Rotation"] = -r.angle;
                Json back = {
                    {"name", "back"}, {"behavior", "Rotate Around"}, {"owner", "Target"}, {"inputs", inputs}};
                Scenario s(SceneBuilder(objects, Json::array({there, back})).Frames(2).Links(links));
                ASSERT_TRUE(s.Played()) << s.Error();
                ASSERT_TRUE(s.Ran(0, "there") && s.Ran(1, "back"));

                MkVector centre = *referential ? s.Position(0, "Referential") : MkVector();
                Placement start = TracePlacement(s, 0, "Twin"), turned = TracePlacement(s, 0, "Target");
                EXPECT_NEAR((turned.position - centre).Magnitude(), (start.position - centre).Magnitude(),
                            1e-4f);
                if (keepOrientation) {
                    ExpectNear(turned.dir, start.dir);
                    ExpectNear(turned.up, start.up);
                } else {
                    ExpectNear(SeenFrom(turned, centre), SeenFrom(start, centre), 1e-4f);
                }
                ExpectPlacement(TracePlacement(s, 1, "Target"), start, 1e-4f);
            }
        }
    }
}

// Twelve steps of 30 degrees, one per frame, go once round the centre and back to the start; on
// the way the target stays at the same distance, and keeps its orientation or turns with it.
TEST(RotateAroundScenario, TwelveStepsOfThirtyDegreesMakeAFullCircle)
{
    const Json objects = Json::parse(R"([
        {"name": "Centre", "position": [1, 0, 1], "euler": [0.3, 0, 0]},
        {"name": "Target", "position": [4, 2, 1], "euler": [0, 0.5, 0]}
    ])");
    for (bool keepOrientation : {true, false}) {
        SCOPED_TRACE(keepOrientation ? "keeping" : "turning");
        Json circle = {{"name", "circle"},
                       {"behavior", "Rotate Around"},
                       {"owner", "Target"},
                       {"inputs",
                        {{"Angle Of Rotation", "0:30"},
                         {"Referential", "Centre"},
                         {"Keep Orientation", keepOrientation}}},
                       {"every_frame", {"In"}}};
        Scenario before(SceneBuilder(objects, Json::array()));
        Scenario s(SceneBuilder(objects, Json::array({circle})).Frames(12));
        ASSERT_TRUE(s.Played()) << s.Error();
        ASSERT_TRUE(before.Played()) << before.Error();
        Placement start = TracePlacement(before, 0, "Target");
        MkVector centre = before.Position(0, "Centre");
        float radius = (start.position - centre).Magnitude();
        for (int frame = 0; frame < 12; ++frame) {
            SCOPED_TRACE(::testing::Message() << "frame " << frame);
            Placement p = TracePlacement(s, frame, "Target");
            EXPECT_NEAR((p.position - centre).Magnitude(), radius, 1e-4f);
            if (keepOrientation)
                ExpectPlacement(p, {p.position, start.right, start.up, start.dir});
            else
                ExpectNear(SeenFrom(p, centre), SeenFrom(start, centre), 1e-4f);
        }
        ExpectPlacement(TracePlacement(s, 11, "Target"), start, 1e-4f);
        EXPECT_GT((TracePlacement(s, 5, "Target").position - start.position).Magnitude(), radius)
            << "half way round, the target is across the circle";
    }
}

} // namespace
