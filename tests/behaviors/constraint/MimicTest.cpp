// Mimic: the three channels, their speeds with and without time scaling, and what each
// channel leaves alone.
#include "behaviors/constraint/ConstraintBehaviors.h"
#include "tests/behaviors/constraint/ConstraintTestSupport.h"

namespace {

// Runs the Mimic behavior directly on a small scene and checks how far the owner's position,
// orientation and scale move toward those of the object in its first input. The fixture builds the
// owner, the model and the behavior, and turns time scaling off before each test body. Tests then
// switch channels and speeds by input index, run one or more steps and read the owner's transform
// back. Steps build on each other, because a run starts from whatever placement the last one left.
enum {
    IN_OBJECT,
    IN_COPY_POSITION,
    IN_POSITION_SPEED,
    IN_COPY_ORIENTATION,
    IN_ORIENTATION_SPEED,
    IN_COPY_SCALE,
    IN_SCALE_SPEED,
    IN_HIERARCHY,
};
enum { SET_TIME_BASED };

class MimicTest : public ::testing::Test {
protected:
    // Must stay the first member: members are initialised in declaration order, and the three
    // below are created through it.
    TestScene scene;
    CK3dEntity* target = scene.AddEntity("mimic", nullptr, MkVector(0, 0, 0));
    CK3dEntity* object = scene.AddEntity("model", nullptr, MkVector(4, 2, 0));
    CKBehavior* beh = scene.AddBehavior(CreateMimicPrototype, target);

    void SetUp() override
    {
        // A quarter turn and unequal scale factors make each channel's effect visible on an owner
        // that starts unturned at scale 1.
        object->Rotate(MkVector(0, 1, 0), PI * 0.5f);
        object->SetScale(MkVector(1, 2, 3));
        scene.SetInputObject(beh, IN_OBJECT, object);
        scene.SetLocal(beh, SET_TIME_BASED, CKBOOL(FALSE));
    }
    // Sets the copy flags only; speeds and the hierarchy input keep their earlier values.
    void Channels(CKBOOL position, CKBOOL orientation, CKBOOL scale)
    {
        scene.SetInput(beh, IN_COPY_POSITION, position);
        scene.SetInput(beh, IN_COPY_ORIENTATION, orientation);
        scene.SetInput(beh, IN_COPY_SCALE, scale);
    }
    MkVector Position() const
    {
        MkVector p;
        target->GetPosition(&p);
        return p;
    }
    MkVector Scale() const
    {
        MkVector s;
        target->GetScale(&s);
        return s;
    }
    MkQuaternion Rotation(const CK3dEntity* entity) const
    {
        MkQuaternion q;
        entity->GetQuaternion(&q);
        return q;
    }
};

// Sets no flag or speed, so it also pins the input defaults: all three channels on, each closing
// its whole gap in one step.
TEST_F(MimicTest, FullSpeedCopiesEverything)
{
    EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
    EXPECT_TRUE(beh->IsOutputActive(0));
    ExpectNear(Position(), MkVector(4, 2, 0));
    ExpectSameRotation(Rotation(target), Rotation(object));
    ExpectNear(Scale(), MkVector(1, 2, 3));
}

// For the overshoot row, the gap (4, 2, 0) doubled lands on (8, 4, 0); the gap is then (-4, -2,
// 0), and doubling that returns to the origin.
struct SpeedCase {
    const char* name;
    float speed;
    CKBOOL timeBased;
    float deltaMs;
    MkVector first, second; // positions after one and two activations
};

const SpeedCase SPEED_CASES[] = {
    {"half speed halves the gap each step", 0.5f, FALSE, 20.0f, {2, 1, 0}, {3, 1.5f, 0}},
    {"a speed of 2 overshoots (no clamping)", 2.0f, FALSE, 20.0f, {8, 4, 0}, {0, 0, 0}},
    // 2 x 10 ms x 0.07 = 1.4, clamped to 1.
    {"time based speed is clamped to 1", 2.0f, TRUE, 10.0f, {4, 2, 0}, {4, 2, 0}},
    // 1 x 5 ms x 0.07 = 0.35 of the gap.
    {"time based scales by the frame time", 1.0f, TRUE, 5.0f, {1.4f, 0.7f, 0}, {2.31f, 1.155f, 0}},
};

TEST_F(MimicTest, PositionSpeedIsAFractionOfTheGap)
{
    Channels(TRUE, FALSE, FALSE);
    for (const SpeedCase& c : SPEED_CASES) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so each must start from the origin again; the second run
        // below deliberately continues from the first.
        target->SetPosition(MkVector(0, 0, 0));
        scene.SetInput(beh, IN_POSITION_SPEED, c.speed);
        scene.SetLocal(beh, SET_TIME_BASED, c.timeBased);
        scene.Run(beh, c.deltaMs);
        ExpectNear(Position(), c.first);
        scene.Run(beh, c.deltaMs);
        ExpectNear(Position(), c.second);
    }
}

TEST_F(MimicTest, OrientationAloneKeepsTheTargetsScale)
{
    Channels(FALSE, TRUE, FALSE);
    // Differs from both the default scale and the model's, so either one leaking in would show.
    target->SetScale(MkVector(5, 5, 5));
    scene.SetInput(beh, IN_ORIENTATION_SPEED, 0.5f);
    scene.Run(beh);
    // Half of a quarter turn about Y.
    ExpectSameRotation(Rotation(target), MkQuaternion::FromRotation(MkVector(0, 1, 0), PI * 0.25f));
    ExpectNear(Scale(), MkVector(5, 5, 5));
    ExpectNear(Position(), MkVector(0, 0, 0));
}

TEST_F(MimicTest, ScaleAloneLeavesPlacementAlone)
{
    Channels(FALSE, FALSE, TRUE);
    scene.Run(beh);
    ExpectNear(Scale(), MkVector(1, 2, 3));
    ExpectNear(Position(), MkVector(0, 0, 0));
    ExpectSameRotation(Rotation(target), MkQuaternion());
}

TEST_F(MimicTest, HierarchyOffLeavesTheChildrenInPlace)
{
    // The target is scaled, so that a channel that carried the children for a moment would show.
    target->SetScale(MkVector(2, 2, 2));
    CK3dEntity* child = scene.AddEntity("child", nullptr, MkVector(1, 0, 1));
    // The child keeps its world position (1, 0, 1) when attached, which makes it (0.5, 0, 0.5) in
    // the frame of the owner scaled by 2.
    child->SetParent(target, TRUE);
    scene.SetInput(beh, IN_HIERARCHY, CKBOOL(FALSE));
    scene.Run(beh);
    ExpectNear(child->GetWorldMatrix().GetRow(3), MkVector(1, 0, 1));
    Frame f = WorldAxes(child);
    ExpectNear(f.Dir, MkVector(0, 0, 1));
    // With the hierarchy the child is carried: its placement relative to the target stays.
    target->SetPosition(MkVector(0, 0, 0));
    target->SetQuaternion(MkQuaternion(), nullptr, FALSE, FALSE);
    // Taken after the reset, as the reference for the carried child. The owner's scale is not
    // reset and already equals the model's, so the next run only moves and turns it.
    MkMatrix local = child->GetLocalMatrix();
    scene.SetInput(beh, IN_HIERARCHY, CKBOOL(TRUE));
    scene.Run(beh);
    ExpectNear(child->GetLocalMatrix(), local);
    ExpectNear(Position(), MkVector(4, 2, 0));
}

TEST_F(MimicTest, WithoutAnObjectNothingChanges)
{
    scene.SetInputObject(beh, IN_OBJECT, nullptr);
    EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
    EXPECT_TRUE(beh->IsOutputActive(0));
    ExpectNear(Position(), MkVector(0, 0, 0));
    ExpectNear(Scale(), MkVector(1, 1, 1));
    // A missing owner, unlike a missing object, changes the return code, yet the output still
    // fires.
    beh->SetOwner(nullptr);
    EXPECT_EQ(scene.Run(beh), BEHAVIOR_NO_OWNER);
    EXPECT_TRUE(beh->IsOutputActive(0));
}

} // namespace
