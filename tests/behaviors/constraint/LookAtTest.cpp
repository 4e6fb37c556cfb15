// Look At and Look At Pos: where the chosen axis ends up, speeds and their time scaling, the
// referential, the older input layout, looking straight up, roll, scale and children.
#include "behaviors/constraint/ConstraintBehaviors.h"
#include "behaviors/constraint/OrientTowards.h"
#include "tests/behaviors/constraint/ConstraintTestSupport.h"

namespace {

enum { IN_POSITION, IN_REFERENTIAL, IN_SPEED, IN_HIERARCHY };
enum { SET_TIME_BASED, SET_DIRECTION, SET_ROLL };
enum { POS_IN_TARGET_POSITION, POS_IN_SPEED, POS_IN_HIERARCHY };

const MkVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
const float S = 0.70710678f;

// The world direction of a signed axis of the entity.
MkVector SignedAxis(const CK3dEntity* entity, int axis)
{
    Frame f = WorldAxes(entity);
    MkVector v = axis <= 2 ? f.Right : (axis <= 4 ? f.Up : f.Dir);
    return axis % 2 ? v : -v;
}

class LookAtTest : public ::testing::Test {
protected:
    TestScene scene;
    CK3dEntity* entity = scene.AddEntity("turret");
    CKBehavior* beh = scene.AddBehavior(CreateLookAtPrototype, entity);

    void Configure(const MkVector& point, float speed, CKBOOL timeBased, int axis = AXIS_POSITIVE_Z, float roll = 0.0f)
    {
        scene.SetInput(beh, IN_POSITION, point);
        scene.SetInput(beh, IN_SPEED, speed);
        scene.SetLocal(beh, SET_TIME_BASED, timeBased);
        scene.SetLocal(beh, SET_DIRECTION, axis);
        scene.SetLocal(beh, SET_ROLL, roll);
    }
};

struct LookAtCase {
    const char* name;
    MkVector point;
    float speed;
    CKBOOL timeBased;
    float deltaMs;
    int axis;
    MkVector expected; // the world direction of the chosen signed axis afterwards
};

const LookAtCase LOOK_AT_CASES[] = {
    {"full speed points the axis at the point", {3, 0, 4}, 1.0f, FALSE, 20.0f, AXIS_POSITIVE_Z, {0.6f, 0, 0.8f}},
    {"a speed above 1 is clamped to 1", {3, 0, 4}, 2.5f, FALSE, 20.0f, AXIS_POSITIVE_Z, {0.6f, 0, 0.8f}},
    {"-Z turns the back to the point", {3, 0, 4}, 1.0f, FALSE, 20.0f, AXIS_NEGATIVE_Z, {0.6f, 0, 0.8f}},
    {"+X points the right at the point", {3, 0, 4}, 1.0f, FALSE, 20.0f, AXIS_POSITIVE_X, {0.6f, 0, 0.8f}},
    {"-Y points the feet at the point", {0, -3, 4}, 1.0f, FALSE, 20.0f, AXIS_NEGATIVE_Y, {0, -0.6f, 0.8f}},
    // 0.1 x 20 ms x 0.07 = 0.14 of the chord from +Z toward (0.6, 0, 0.8).
    {"time based scales the speed by the frame time", {3, 0, 4}, 0.1f, TRUE, 20.0f, AXIS_POSITIVE_Z,
     Normalize(MkVector(0.084f, 0, 0.972f))},
    {"time based speed is clamped to 1", {3, 0, 4}, 0.1f, TRUE, 200.0f, AXIS_POSITIVE_Z, {0.6f, 0, 0.8f}},
    {"the point at the entity changes nothing", {0, 0, 0}, 1.0f, FALSE, 20.0f, AXIS_POSITIVE_Z, Z},
};

TEST_F(LookAtTest, TurnsTheChosenAxisTowardThePoint)
{
    for (const LookAtCase& c : LOOK_AT_CASES) {
        SCOPED_TRACE(c.name);
        Orient(entity, Z, Y);
        Configure(c.point, c.speed, c.timeBased, c.axis);
        EXPECT_EQ(scene.Run(beh, c.deltaMs), BEHAVIOR_OK);
        EXPECT_TRUE(beh->IsOutputActive(0));
        EXPECT_FALSE(beh->IsInputActive(0));
        ExpectNear(SignedAxis(entity, c.axis), c.expected);
        ExpectSoundFrame(entity);
    }
}

TEST_F(LookAtTest, ReadsThePositionInTheReferentialFrame)
{
    CK3dEntity* referential = scene.AddEntity("referential", nullptr, MkVector(5, 0, 0));
    Configure(MkVector(0, 0, 10), 1.0f, FALSE);
    scene.SetInputObject(beh, IN_REFERENTIAL, referential);
    scene.Run(beh);
    ExpectNear(WorldAxes(entity).Dir, Normalize(MkVector(5, 0, 10)));
}

TEST_F(LookAtTest, StraightUpAtFullSpeedPitchesWithoutSpinning)
{
    // An upright entity looking at a point above it: the only hint left is its own up, which
    // is parallel to the new direction.
    Configure(MkVector(0, 10, 0), 1.0f, FALSE);
    scene.Run(beh);
    ExpectSoundFrame(entity);
    ExpectAxes(entity, X, -Z, Y);
    // Looking up, the next steps keep the frame.
    scene.Run(beh);
    ExpectAxes(entity, X, -Z, Y);
}

TEST_F(LookAtTest, RollIsRebuiltEachStepExceptNearTheVertical)
{
    Configure(MkVector(10, 0, 0), 1.0f, FALSE, AXIS_POSITIVE_Z, PI * 0.5f);
    scene.Run(beh);
    scene.Run(beh);
    ExpectAxes(entity, Y, Z, X); // one quarter turn about the dir, not two
    // Looking straight up the frame is built around the entity's own up, which carries the
    // previous roll: each step adds one.
    Orient(entity, Y, -Z);
    Configure(MkVector(0, 10, 0), 1.0f, FALSE, AXIS_POSITIVE_Z, PI * 0.5f);
    scene.Run(beh);
    ExpectAxes(entity, -Z, -X, Y);
    scene.Run(beh);
    ExpectAxes(entity, -X, Z, Y);
}

TEST_F(LookAtTest, OlderLayoutLooksAtAnObjectOrTheOrigin)
{
    // The older layout has no "Position": the object looked at comes first.
    CKParameterIn* removed = beh->RemoveInputParameter(IN_POSITION);
    ASSERT_NE(removed, nullptr);
    CKDestroyObject(removed);
    ASSERT_EQ(beh->GetInputParameterCount(), 3);
    CK3dEntity* object = scene.AddEntity("object", nullptr, MkVector(3, 0, 4));
    scene.SetInputObject(beh, 0, object);
    scene.SetInput(beh, 1, 1.0f);
    scene.SetLocal(beh, SET_TIME_BASED, FALSE);
    scene.Run(beh);
    ExpectNear(WorldAxes(entity).Dir, MkVector(0.6f, 0, 0.8f));

    scene.SetInputObject(beh, 0, nullptr);
    entity->SetPosition(MkVector(0, 0, 5));
    scene.Run(beh);
    ExpectNear(WorldAxes(entity).Dir, -Z);
}

TEST_F(LookAtTest, KeepsScaleAndHonoursHierarchy)
{
    entity->SetScale(MkVector(1, 2, 3));
    CK3dEntity* child = scene.AddEntity("child", nullptr, MkVector(0, 0, 2));
    child->SetParent(entity, TRUE);
    // "Hierarchy" on (the default): the child turns with the entity, from +Z to -X.
    Configure(MkVector(-10, 0, 0), 1.0f, FALSE);
    scene.Run(beh);
    ExpectNear(child->GetWorldMatrix().GetRow(3), MkVector(-2, 0, 0));
    // Off: the child stays where it is in the world.
    scene.SetInput(beh, IN_HIERARCHY, CKBOOL(FALSE));
    Configure(MkVector(3, 0, 4), 1.0f, FALSE);
    scene.Run(beh);
    ExpectNear(child->GetWorldMatrix().GetRow(3), MkVector(-2, 0, 0));
    MkVector scale;
    entity->GetScale(&scale);
    ExpectNear(scale, MkVector(1, 2, 3));
}

TEST_F(LookAtTest, WithoutATargetNothingIsConsumedOrFired)
{
    beh->SetOwner(nullptr);
    EXPECT_EQ(scene.Run(beh), BEHAVIOR_NO_OWNER);
    EXPECT_TRUE(beh->IsInputActive(0));
    EXPECT_FALSE(beh->IsOutputActive(0));
}

class LookAtPosTest : public ::testing::Test {
protected:
    TestScene scene;
    CK3dEntity* entity = scene.AddEntity("turret");
    CKBehavior* beh = scene.AddBehavior(CreateLookAtPosPrototype, entity);
};

TEST_F(LookAtPosTest, TurnsZTowardThePointByTheSpeed)
{
    struct {
        const char* name;
        MkVector point;
        float speed;
        MkVector dir;
    } cases[] = {
        {"full speed", {3, 0, 4}, 1.0f, {0.6f, 0, 0.8f}},
        {"half speed goes to the normalised midpoint", {10, 0, 0}, 0.5f, {S, 0, S}},
        {"a speed above 1 overshoots (no clamping)", {10, 0, 0}, 2.0f, {2.0f, 0, -1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Orient(entity, Z, Y);
        entity->SetScale(MkVector(1, 2, 3));
        scene.SetInput(beh, POS_IN_TARGET_POSITION, c.point);
        scene.SetInput(beh, POS_IN_SPEED, c.speed);
        EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
        ExpectNear(WorldAxes(entity).Dir, Normalize(c.dir));
        ExpectNear(WorldAxes(entity).Right, Normalize(CrossProduct(Y, c.dir)));
        MkVector scale;
        entity->GetScale(&scale);
        ExpectNear(scale, MkVector(1, 2, 3));
    }
}

TEST_F(LookAtPosTest, ADirectionAlongWorldYSkipsTheStep)
{
    Orient(entity, X, Y);
    scene.SetInput(beh, POS_IN_TARGET_POSITION, MkVector(0, 10, 0));
    scene.SetInput(beh, POS_IN_SPEED, 1.0f);
    EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
    EXPECT_TRUE(beh->IsOutputActive(0));
    ExpectAxes(entity, -Z, Y, X);
    ExpectSoundFrame(entity);
}

TEST_F(LookAtPosTest, FiresEvenWithoutATarget)
{
    beh->SetOwner(nullptr);
    EXPECT_EQ(scene.Run(beh), BEHAVIOR_NO_OWNER);
    EXPECT_TRUE(beh->IsOutputActive(0));
    EXPECT_FALSE(beh->IsInputActive(0));
}

} // namespace
