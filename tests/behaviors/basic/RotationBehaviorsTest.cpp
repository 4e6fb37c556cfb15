// The agreement between the math library's rotation matrices and the host's Rotate that Rotate
// Around relies on. RotationScenariosTest.cpp plays Rotate and Rotate Around themselves.
#include "behaviors/basic/BasicBehaviors.h"
#include "tests/support/MathConstants.h"
#include "tests/support/TestScene.h"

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

} // namespace
