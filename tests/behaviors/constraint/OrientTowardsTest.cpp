// OrientTowards on its own: which axis turns, how far, how the frame is rebuilt from the hint,
// the no-hint marker, roll, scale, out-of-range axes and the frames it must never break.
#include "behaviors/constraint/OrientTowards.h"
#include "tests/support/MathConstants.h"
#include "tests/support/TestScene.h"

#include <limits>
#include <string>

namespace {

const MkVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
const float NAN_F = std::numeric_limits<float>::quiet_NaN();
const float INF_F = std::numeric_limits<float>::infinity();

struct OrientCase {
    const char* name;
    MkVector startDir, startUp; // the entity's world frame before the call
    MkVector wanted;
    int axis;
    MkVector hint;
    float speed;
    MkVector right, up, dir; // expected world frame after the call
    MkVector result;
};

const OrientCase ORIENT_CASES[] = {
    {"+Z at full speed points dir at the direction", Z, Y, X, AXIS_POSITIVE_Z, Y, 1.0f, -Z, Y, X, Y},
    {"-Z turns the back toward the direction", Z, Y, X, AXIS_NEGATIVE_Z, Y, 1.0f, Z, Y, -X, Y},
    {"+X builds dir = right x hint, up = dir x right", Z, Y, Z, AXIS_POSITIVE_X, Y, 1.0f, Z, Y, -X, Y},
    {"-X faces the direction with its left", Z, Y, X, AXIS_NEGATIVE_X, Y, 1.0f, -X, Y, -Z, Y},
    // For Y the hint stands for the right axis, and the result is the new right.
    {"+Y takes the hint as right", Z, Y, Z, AXIS_POSITIVE_Y, X, 1.0f, X, Z, -Y, X},
    {"-Y points down the direction", Z, Y, -Z, AXIS_NEGATIVE_Y, X, 1.0f, X, Z, -Y, X},
    {"speed 0 keeps the axis and levels the rest", Z, MkVector(INV_SQRT2, INV_SQRT2, 0), X, AXIS_POSITIVE_Z, Y,
     0.0f, X, Y, Z, Y},
    {"speed 0.5 turns half-way along the chord", Z, Y, X, AXIS_POSITIVE_Z, Y, 0.5f,
     MkVector(INV_SQRT2, 0, -INV_SQRT2), Y, MkVector(INV_SQRT2, 0, INV_SQRT2), Y},
    // Halved to (0.5, 1, 0.5): the built up leans less than the raw hint would make it.
    {"the hint's x and z are halved before use", Z, Y, X, AXIS_POSITIVE_Z, MkVector(1, 1, 1), 1.0f,
     MkVector(0, 0.4472136f, -0.8944272f), MkVector(0, 0.8944272f, 0.4472136f), X, MkVector(0, 0.8944272f, 0.4472136f)},
    // x = 4 halves to 2 > 1.5: no hint. For Z the entity's own up (-X here) replaces it.
    {"no-hint marker uses the entity's up for Z", Z, -X, Y, AXIS_POSITIVE_Z, MkVector(4, 1, 0), 1.0f, -Z, -X, Y, -X},
    // For Y the world X axis replaces it, whatever the entity's frame.
    {"no-hint marker uses world X for Y", X, Z, Z, AXIS_POSITIVE_Y, MkVector(4, 1, 0), 1.0f, X, Z, -Y, X},
};

TEST(OrientTowards, TurnsTheSelectedAxisAndRebuildsTheFrameFromTheHint)
{
    for (const OrientCase& c : ORIENT_CASES) {
        SCOPED_TRACE(c.name);
        TestScene scene;
        CK3dEntity* entity = scene.AddEntity("entity", nullptr, MkVector(1, 2, 3));
        Orient(entity, c.startDir, c.startUp);
        MkVector result = OrientTowards(entity, c.wanted, c.axis, 0.0f, c.hint, c.speed, FALSE, FALSE);
        ExpectAxes(WorldPlacement(entity), c.right, c.up, c.dir);
        ExpectNear(result, c.result);
        ExpectNear(entity->GetWorldMatrix().GetRow(3), MkVector(1, 2, 3)); // turns in place
    }
}

TEST(OrientTowards, ADirectionGivenWithItsLengthTurnsAsTheUnitOne)
{
    // Each case again with the direction scaled by a length that is handed over with it: the
    // frame must be the one the unit direction gives, part-way turns and negative axes included.
    for (const OrientCase& c : ORIENT_CASES) {
        for (float length : {0.25f, 5.0f, 3e7f}) {
            SCOPED_TRACE(std::string(c.name) + ", length " + std::to_string(length));
            TestScene scene;
            CK3dEntity* entity = scene.AddEntity("entity", nullptr, MkVector(1, 2, 3));
            Orient(entity, c.startDir, c.startUp);
            MkVector result =
                OrientTowards(entity, c.wanted * length, c.axis, 0.0f, c.hint, c.speed, FALSE, FALSE, length);
            ExpectAxes(WorldPlacement(entity), c.right, c.up, c.dir);
            ExpectNear(result, c.result);
        }
    }
}

TEST(OrientTowards, RollTurnsAboutTheAlignedAxisAfterTheFrameIsBuilt)
{
    TestScene scene;
    CK3dEntity* entity = scene.AddEntity("entity");
    // A quarter turn about the new dir (X): up swings from Y to Z (the host's sense: about +X,
    // +Y swings toward +Z).
    OrientTowards(entity, X, AXIS_POSITIVE_Z, PI * 0.5f, Y, 1.0f, FALSE, FALSE);
    ExpectAxes(WorldPlacement(entity), Y, Z, X);
    // The frame is rebuilt from the hint before each roll, so rolls do not add up.
    OrientTowards(entity, X, AXIS_POSITIVE_Z, PI * 0.5f, Y, 1.0f, FALSE, FALSE);
    ExpectAxes(WorldPlacement(entity), Y, Z, X);
}

TEST(OrientTowards, AxisOutOfRangeTurnsNothingAndReturnsTheHalvedHint)
{
    for (int axis : {0, 7, -1}) {
        SCOPED_TRACE(axis);
        TestScene scene;
        CK3dEntity* entity = scene.AddEntity("entity");
        Orient(entity, X, Y);
        entity->SetScale(MkVector(1, 2, 3));
        MkVector result = OrientTowards(entity, Z, axis, 1.0f, MkVector(1, 2, 3), 1.0f, FALSE, FALSE);
        ExpectNear(result, MkVector(0.5f, 2.0f, 1.5f));
        ExpectAxes(WorldPlacement(entity), -Z, Y, X);
        MkVector scale;
        entity->GetScale(&scale);
        ExpectNear(scale, MkVector(1, 2, 3));
    }
}

TEST(OrientTowards, KeepsTheScale)
{
    for (MkVector start : {MkVector(2, 2, 2), MkVector(1, 2, 3)}) {
        TestScene scene;
        CK3dEntity* entity = scene.AddEntity("entity");
        entity->SetScale(start);
        OrientTowards(entity, MkVector(1, 1, 0) * INV_SQRT2, AXIS_POSITIVE_Z, 0.3f, Y, 1.0f, FALSE, FALSE);
        MkVector scale;
        entity->GetScale(&scale);
        ExpectNear(scale, start);
        ExpectNear(WorldPlacement(entity).dir, MkVector(INV_SQRT2, INV_SQRT2, 0));
    }
}

TEST(OrientTowards, KeepChildrenLeavesTheChildrenInPlace)
{
    TestScene scene;
    CK3dEntity* entity = scene.AddEntity("entity");
    CK3dEntity* child = scene.AddEntity("child", entity, MkVector(0, 0, 5));
    OrientTowards(entity, X, AXIS_POSITIVE_Z, 0.0f, Y, 1.0f, TRUE, FALSE);
    ExpectNear(child->GetWorldMatrix().GetRow(3), MkVector(0, 0, 5));
    // Without keepChildren the child is carried: a half turn about Y takes it to -Z.
    OrientTowards(entity, -X, AXIS_POSITIVE_Z, 0.0f, Y, 1.0f, FALSE, FALSE);
    ExpectNear(child->GetWorldMatrix().GetRow(3), MkVector(0, 0, -5));
}

// The cases where the frame's cross products vanish or the inputs have no direction. The axis
// must still go where it is asked to when that is defined, the frame must stay orthonormal and
// finite, and the entity must not spin about the aligned axis.
struct DegenerateCase {
    const char* name;
    MkVector startDir, startUp;
    MkVector wanted;
    int axis;
    MkVector hint;
    float speed;
    MkVector right, up, dir;
};

const DegenerateCase DEGENERATE_CASES[] = {
    // Straight up from upright, hint = the current up: the entity pitches back, right stays.
    {"blended axis parallel to the hint", Z, Y, Y, AXIS_POSITIVE_Z, Y, 1.0f, X, -Z, Y},
    {"blended axis opposite to the hint", Z, Y, -Y, AXIS_POSITIVE_Z, Y, 1.0f, X, Z, -Y},
    {"parallel for an X alignment", Z, Y, Y, AXIS_POSITIVE_X, Y, 1.0f, Y, -X, Z},
    {"parallel for a Y alignment", Z, Y, X, AXIS_POSITIVE_Y, X, 1.0f, -Y, X, Z},
    {"zero hint", Z, Y, X, AXIS_POSITIVE_Z, MkVector(0, 0, 0), 1.0f, -Z, Y, X},
    {"non-finite hint", Z, Y, X, AXIS_POSITIVE_Z, MkVector(NAN_F, 1, 0), 1.0f, -Z, Y, X},
    // A half turn with a parallel hint: about the current up, which stays.
    {"half turn with the hint along it", Z, Y, -Z, AXIS_POSITIVE_Z, Z, 1.0f, -X, Y, -Z},
    // The blend cancels out: nothing to turn toward, the orientation stays.
    {"zero blended axis", Z, Y, -Z, AXIS_POSITIVE_Z, Y, 0.5f, X, Y, Z},
    {"non-finite direction", Z, Y, MkVector(NAN_F, 0, 1), AXIS_POSITIVE_Z, Y, 1.0f, X, Y, Z},
    {"infinite direction", Z, Y, MkVector(INF_F, 0, 0), AXIS_POSITIVE_Z, Y, 1.0f, X, Y, Z},
    {"non-finite speed", Z, Y, X, AXIS_POSITIVE_Z, Y, NAN_F, X, Y, Z},
    // A huge speed still has a direction: far past the point, along wanted - cur.
    {"huge speed", Z, Y, X, AXIS_POSITIVE_Z, Y, 1e30f, MkVector(-INV_SQRT2, 0, -INV_SQRT2), Y,
     MkVector(INV_SQRT2, 0, -INV_SQRT2)},
};

TEST(OrientTowards, DegenerateFramesStayOrthonormalAndKeepTheScale)
{
    for (const DegenerateCase& c : DEGENERATE_CASES) {
        SCOPED_TRACE(c.name);
        TestScene scene;
        CK3dEntity* entity = scene.AddEntity("entity");
        Orient(entity, c.startDir, c.startUp);
        entity->SetScale(MkVector(1, 2, 3));
        MkVector result = OrientTowards(entity, c.wanted, c.axis, 0.25f, c.hint, c.speed, FALSE, FALSE);
        EXPECT_TRUE(IsFinite(result));
        EXPECT_NEAR(result.Magnitude(), 1.0f, 1e-4f);
        ExpectSoundFrame(entity);
        MkVector scale;
        entity->GetScale(&scale);
        ExpectNear(scale, MkVector(1, 2, 3));
    }
}

TEST(OrientTowards, DegenerateFramesGiveTheExpectedAxes)
{
    for (const DegenerateCase& c : DEGENERATE_CASES) {
        SCOPED_TRACE(c.name);
        TestScene scene;
        CK3dEntity* entity = scene.AddEntity("entity");
        Orient(entity, c.startDir, c.startUp);
        OrientTowards(entity, c.wanted, c.axis, 0.0f, c.hint, c.speed, FALSE, FALSE);
        ExpectAxes(WorldPlacement(entity), c.right, c.up, c.dir);
    }
}

TEST(OrientTowards, RollOnAnEntityScaledToZeroAlongTheAxisStillTurnsIt)
{
    TestScene scene;
    CK3dEntity* entity = scene.AddEntity("entity");
    entity->SetScale(MkVector(1, 1, 0));
    OrientTowards(entity, X, AXIS_POSITIVE_Z, PI * 0.5f, Y, 1.0f, FALSE, FALSE);
    ASSERT_TRUE(IsFinite(entity->GetWorldMatrix()));
    ExpectAxes(WorldPlacement(entity), Y, Z, X);
}

} // namespace
