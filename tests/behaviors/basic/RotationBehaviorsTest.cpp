// Rotate and Rotate Around, and the agreement between the math library's rotation matrices and
// the host's Rotate that Rotate Around relies on.
#include "tests/behaviors/basic/BasicBehaviorTestSupport.h"

#include <cmath>

namespace {

struct AxisAngle {
    MkVector axis;
    float angle;
};

const AxisAngle ROTATIONS[] = {
    {{0, 1, 0}, HALF_PI}, {{1, 0, 0}, 0.3f}, {{0, 0, 1}, -1.2f}, {{1, 2, 3}, 2.5f}, {{-4, 0.5f, 2}, -3.0f},
};

// Rotate Around turns the target's position with Mk3DMatrixFromRotation and its axes with the
// host's Rotate: both must turn the same way for the same axis and angle.
TEST(RotationSense, MatrixFromRotationTurnsVectorsAsHostRotateTurnsEntities)
{
    TestScene scene;
    CK3dEntity* entity = scene.AddEntity("Entity", nullptr, MkVector(5.0f, -2.0f, 1.0f));
    for (const AxisAngle& r : ROTATIONS) {
        SCOPED_TRACE(::testing::Message()
                     << "axis " << r.axis.x << "," << r.axis.y << "," << r.axis.z << " angle " << r.angle);
        entity->SetOrientation(Z_AXIS, Y_AXIS);
        entity->Rotate(r.axis, r.angle);
        MkMatrix rotation;
        Mk3DMatrixFromRotation(rotation, r.axis, r.angle);
        MkVector right, up, dir;
        Mk3DRotateVector(right, rotation, X_AXIS);
        Mk3DRotateVector(up, rotation, Y_AXIS);
        Mk3DRotateVector(dir, rotation, Z_AXIS);
        ExpectPlacement(WorldPlacement(entity), Placement{{5, -2, 1}, right, up, dir});
    }
}

// One entity at a known place with a referential turned a quarter about Y (its X axis is world
// -Z, its Z axis world +X) and standing at (10, 0, 0).
class RotationTest : public ::testing::Test
{
  protected:
    TestScene scene;
    CK3dEntity* referential = scene.AddEntity("Referential", nullptr, MkVector(10.0f, 0.0f, 0.0f));
    CK3dEntity* target = scene.AddEntity("Target");

    void SetUp() override { referential->Rotate(Y_AXIS, HALF_PI); }
};

struct RotationCase {
    const char* name;
    MkVector start;
    std::vector<TextInput> inputs;
    Placement expected;
};

const RotationCase ROTATE_CASES[] = {
    {"angle 0 changes nothing",
     {1, 2, 3},
     {{"Angle Of Rotation", "0:0"}},
     {{1, 2, 3}, X_AXIS, Y_AXIS, Z_AXIS}},
    {"quarter turn about Y keeps the position",
     {1, 2, 3},
     {{"Angle Of Rotation", "0:90"}},
     {{1, 2, 3}, {0, 0, -1}, Y_AXIS, X_AXIS}},
    {"default angle is two degrees",
     {0, 0, 0},
     {},
     {{0, 0, 0}, {0.99939083f, 0, -0.0348995f}, Y_AXIS, {0.0348995f, 0, 0.99939083f}}},
    {"unreadable angle turns by 0.01 radian",
     {0, 0, 0},
     {{"Angle Of Rotation", nullptr}},
     {{0, 0, 0}, {0.99995f, 0, -0.0099998f}, Y_AXIS, {0.0099998f, 0, 0.99995f}}},
    // The referential's X axis is world -Z: a quarter turn about it takes X to -Y.
    {"axis in the referential's frame",
     {1, 2, 3},
     {{"Axis Of Rotation", "1,0,0"}, {"Angle Of Rotation", "0:90"}, {"Referential", "Referential"}},
     {{1, 2, 3}, {0, -1, 0}, X_AXIS, Z_AXIS}},
    {"zero axis turns nothing",
     {1, 2, 3},
     {{"Axis Of Rotation", "0,0,0"}, {"Angle Of Rotation", "0:90"}},
     {{1, 2, 3}, X_AXIS, Y_AXIS, Z_AXIS}},
};

TEST_F(RotationTest, RotateTurnsTheTargetAboutItsOwnPosition)
{
    for (const RotationCase& c : ROTATE_CASES) {
        SCOPED_TRACE(c.name);
        target->SetOrientation(Z_AXIS, Y_AXIS);
        target->SetPosition(c.start);
        CKBehavior* beh = scene.AddBehavior(CreateRotatePrototype, target);
        SetInputs(beh, c.inputs);
        EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
        EXPECT_TRUE(beh->IsOutputActive(0));
        ExpectPlacement(WorldPlacement(target), c.expected);
    }
}

const RotationCase ROTATE_AROUND_CASES[] = {
    {"angle 0 changes nothing",
     {2, 0, 0},
     {{"Angle Of Rotation", "0:0"}},
     {{2, 0, 0}, X_AXIS, Y_AXIS, Z_AXIS}},
    {"quarter turn about Y, orientation kept",
     {2, 0, 0},
     {{"Angle Of Rotation", "0:90"}},
     {{0, 0, -2}, X_AXIS, Y_AXIS, Z_AXIS}},
    {"quarter turn about Y, turning with it",
     {2, 0, 0},
     {{"Angle Of Rotation", "0:90"}, {"Keep Orientation", "FALSE"}},
     {{0, 0, -2}, {0, 0, -1}, Y_AXIS, X_AXIS}},
    {"a target at the centre stays there",
     {0, 0, 0},
     {{"Angle Of Rotation", "0:90"}, {"Keep Orientation", "FALSE"}},
     {{0, 0, 0}, {0, 0, -1}, Y_AXIS, X_AXIS}},
    {"points on the axis stay",
     {0, 7, 0},
     {{"Angle Of Rotation", "0:90"}},
     {{0, 7, 0}, X_AXIS, Y_AXIS, Z_AXIS}},
    {"unreadable angle turns nothing",
     {2, 0, 0},
     {{"Angle Of Rotation", nullptr}, {"Keep Orientation", "FALSE"}},
     {{2, 0, 0}, X_AXIS, Y_AXIS, Z_AXIS}},
    // About the referential's Z axis (world +X) through its origin (10, 0, 0): world Y goes to Z.
    {"about the referential's origin and axis",
     {10, 2, 0},
     {{"Axis Of Rotation", "0,0,1"},
      {"Angle Of Rotation", "0:90"},
      {"Referential", "Referential"},
      {"Keep Orientation", "FALSE"}},
     {{10, 0, 2}, X_AXIS, Z_AXIS, {0, -1, 0}}},
};

TEST_F(RotationTest, RotateAroundMovesTheTargetAlongACircle)
{
    for (const RotationCase& c : ROTATE_AROUND_CASES) {
        SCOPED_TRACE(c.name);
        target->SetOrientation(Z_AXIS, Y_AXIS);
        target->SetPosition(c.start);
        CKBehavior* beh = scene.AddBehavior(CreateRotateAroundPrototype, target);
        SetInputs(beh, c.inputs);
        EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
        EXPECT_TRUE(beh->IsOutputActive(0));
        ExpectPlacement(WorldPlacement(target), c.expected);
    }
}

// Turning back by the opposite angle returns the target; the distance to the centre never
// changes; and with "Keep Orientation" FALSE the centre stays at the same place in the target's
// own frame, which holds only if the position and the axes turn the same way.
TEST_F(RotationTest, RotateAroundKeepsTheCentreWhereTheTargetSeesIt)
{
    CK3dEntity* parent = scene.AddEntity("Parent", nullptr, MkVector(-3.0f, 1.0f, 2.0f));
    parent->Rotate(MkVector(1.0f, -1.0f, 0.5f), 0.9f);
    target->SetParent(parent);
    for (CK3dEntity* centre : {static_cast<CK3dEntity*>(nullptr), referential}) {
        for (const AxisAngle& r : ROTATIONS) {
            for (CKBOOL keepOrientation : {TRUE, FALSE}) {
                SCOPED_TRACE(::testing::Message() << (centre ? "referential" : "world") << " angle "
                                                  << r.angle << (keepOrientation ? " keeping" : " turning"));
                target->SetPosition(MkVector(4.0f, 5.0f, -6.0f));
                target->SetOrientation(MkVector(0.2f, 0.3f, 0.9f), Y_AXIS);
                Placement start = WorldPlacement(target);
                MkVector centreSeen, centreSeenAfter, offset;
                target->InverseTransform(&centreSeen, MkVector(), centre);
                target->GetPosition(&offset, centre);

                CKBehavior* beh = scene.AddBehavior(CreateRotateAroundPrototype, target);
                scene.SetInput(beh, 0, r.axis);
                scene.SetInput(beh, 1, r.angle);
                scene.SetInputObject(beh, 2, centre);
                scene.SetInput(beh, 3, keepOrientation);
                scene.Run(beh);

                MkVector offsetAfter;
                target->GetPosition(&offsetAfter, centre);
                EXPECT_NEAR(offsetAfter.Magnitude(), offset.Magnitude(), 1e-4f);
                Placement turned = WorldPlacement(target);
                if (keepOrientation) {
                    ExpectNear(turned.dir, start.dir);
                    ExpectNear(turned.up, start.up);
                } else {
                    target->InverseTransform(&centreSeenAfter, MkVector(), centre);
                    ExpectNear(centreSeenAfter, centreSeen, 1e-4f);
                }

                scene.SetInput(beh, 1, -r.angle);
                scene.Run(beh);
                ExpectPlacement(WorldPlacement(target), start, 1e-4f);
            }
        }
    }
}

} // namespace
