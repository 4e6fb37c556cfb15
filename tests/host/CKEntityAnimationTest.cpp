// Entity, global and composite animations: interpolation of the key tracks, the pose given to the
// entity in its parent's frame, the parts without keys, degenerate timelines and steps.
#include "host/CKCompositeAnimation.h"
#include "host/CKContext.h"
#include "host/CKEntityAnimation.h"
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"
#include "tests/support/TestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const MkVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

MkQuaternion Turn(const MkVector& axis, float angle) { return MkQuaternion::FromRotation(axis, angle); }

// An animation over 20 frames: the position goes (0,0,0) -> (10,0,0) at frame 10 -> (10,10,0) at
// frame 20; the rotation turns a quarter about Y between frames 0 and 20; the scale goes
// (1,1,1) -> (3,1,1) between frames 10 and 20.
class AnimationTest : public ::testing::Test {
protected:
    TestScene scene;
    CKEntityAnimation* animation = scene.Context.CreateObjectOfClass<CKEntityAnimation>("walk");

    void SetUp() override
    {
        animation->SetLength(20.0f);
        animation->SetPositionKey(0, MkVector(0, 0, 0));
        animation->SetPositionKey(20, MkVector(10, 10, 0)); // added out of order: kept sorted
        animation->SetPositionKey(10, MkVector(10, 0, 0));
        animation->SetRotationKey(0, MkQuaternion());
        animation->SetRotationKey(20, Turn(Y, PI / 2));
        animation->SetScaleKey(10, MkVector(1, 1, 1));
        animation->SetScaleKey(20, MkVector(3, 1, 1));
    }
};

struct PoseCase {
    const char* name;
    float frame;
    MkVector position;
    float turn; // about Y
    MkVector scale;
};

const PoseCase POSE_CASES[] = {
    {"before the first keys each part is held", -5, {0, 0, 0}, 0, {1, 1, 1}},
    {"on the first key", 0, {0, 0, 0}, 0, {1, 1, 1}},
    {"between keys positions are linear", 5, {5, 0, 0}, PI / 8, {1, 1, 1}},
    // The scale track starts at frame 10: before it, its first key is held.
    {"each part follows its own keys", 15, {10, 5, 0}, 3 * PI / 8, {2, 1, 1}},
    {"after the last keys each part is held", 30, {10, 10, 0}, PI / 2, {3, 1, 1}},
};

TEST_F(AnimationTest, PartsAreInterpolatedAndHeldOutsideTheirKeys)
{
    for (const PoseCase& c : POSE_CASES) {
        SCOPED_TRACE(c.name);
        MkVector position, scale;
        MkQuaternion rotation;
        CKDWORD parts = animation->GetPose(c.frame, &position, &rotation, &scale);
        EXPECT_EQ(parts, CKEntityAnimation::POSE_POSITION | CKEntityAnimation::POSE_ROTATION |
                             CKEntityAnimation::POSE_SCALE);
        ExpectNear(position, c.position);
        ExpectSameRotation(rotation, Turn(Y, c.turn)); // slerp turns at a constant rate
        ExpectNear(scale, c.scale);
    }
}

TEST(EntityAnimation, RotationsTakeTheShorterArc)
{
    // 350 degrees about Y is -10 degrees: halfway from 0 is -5 degrees, not 175. The second key
    // is written as the quaternion of the other sign too.
    CKContext context;
    auto* animation = context.CreateObjectOfClass<CKEntityAnimation>("a");
    animation->SetRotationKey(0, MkQuaternion());
    MkQuaternion late = Turn(Y, 350 * PI / 180);
    animation->SetRotationKey(10, MkQuaternion(-late.x, -late.y, -late.z, -late.w));
    MkQuaternion half;
    animation->GetPose(5, nullptr, &half, nullptr);
    ExpectSameRotation(half, Turn(Y, -5 * PI / 180));
}

TEST_F(AnimationTest, StepPosesTheEntityInItsTurnedAndUnevenlyScaledParent)
{
    // The parent is turned a quarter about Z, scaled (2, 1, 0.5) and moved: the keys are in its
    // frame, so the entity's world placement is the pose carried through the parent's matrix.
    CK3dEntity* parent = scene.AddEntity("parent", nullptr, MkVector(5, 0, 0));
    parent->Rotate(Z, PI / 2);
    parent->SetScale(MkVector(2, 1, 0.5f));
    CK3dEntity* walker = scene.AddEntity("walker", parent);
    CK3dEntity* hat = scene.AddEntity("hat", walker, MkVector(0, 1, 0));
    animation->SetEntity(walker);
    EXPECT_EQ(animation->GetEntity(), walker);

    animation->SetStep(0.75f, 0); // frame 15
    EXPECT_FLOAT_EQ(animation->GetStep(), 0.75f);
    MkMatrix pose;
    MkQuaternionToMatrix(pose, Turn(Y, 3 * PI / 8));
    pose.SetRow(0, pose.GetRow(0) * 2.0f);
    pose.SetRow(3, MkVector(10, 5, 0));
    ExpectNear(walker->GetLocalMatrix(), pose);
    MkMatrix world;
    Mk3DMultiplyMatrix(world, parent->GetWorldMatrix(), pose);
    ExpectNear(walker->GetWorldMatrix(), world);
    // Its children are carried along.
    MkVector hatPosition, expected;
    hat->GetPosition(&hatPosition);
    Mk3DMultiplyMatrixVector(expected, world, MkVector(0, 1, 0));
    ExpectNear(hatPosition, expected);
}

TEST(EntityAnimation, PartsWithoutKeysStayAsTheEntityHasThem)
{
    // Only rotation keys: the position and the uneven scale are the entity's own, even under a
    // turned parent.
    TestScene scene;
    CK3dEntity* parent = scene.AddEntity("parent");
    parent->Rotate(X, 0.5f);
    CK3dEntity* e = scene.AddEntity("e", parent, MkVector(1, 2, 3));
    e->SetScale(MkVector(1, 2, 3));
    auto* animation = scene.Context.CreateObjectOfClass<CKEntityAnimation>("turn");
    animation->SetLength(10);
    animation->SetEntity(e);
    animation->SetRotationKey(0, MkQuaternion());
    animation->SetRotationKey(10, Turn(Y, 2 * PI / 3));
    animation->SetStep(0.5f, 0);
    MkMatrix expected;
    MkQuaternionToMatrix(expected, Turn(Y, PI / 3));
    expected.SetRow(1, expected.GetRow(1) * 2.0f);
    expected.SetRow(2, expected.GetRow(2) * 3.0f);
    expected.SetRow(3, MkVector(1, 2, 3));
    ExpectNear(e->GetLocalMatrix(), expected);

    // Only position keys: the turn just given and the scale stay.
    animation->ClearKeys();
    animation->SetPositionKey(0, MkVector(4, 4, 4));
    animation->SetStep(0.0f, 0);
    expected.SetRow(3, MkVector(4, 4, 4));
    ExpectNear(e->GetLocalMatrix(), expected);
}

TEST(EntityAnimation, AnEntityScaledToZeroGrowsBackWithItsAxes)
{
    // Scale keys alone from 0 to 1: the axes the entity had before it vanished are kept.
    TestScene scene;
    CK3dEntity* e = scene.AddEntity("e");
    e->Rotate(Y, PI / 2);
    MkVector dirBefore, rightBefore;
    e->GetOrientation(&dirBefore, nullptr, &rightBefore);
    auto* animation = scene.Context.CreateObjectOfClass<CKEntityAnimation>("grow");
    animation->SetLength(1);
    animation->SetEntity(e);
    animation->SetScaleKey(0, MkVector(0, 0, 0));
    animation->SetScaleKey(1, MkVector(1, 1, 1));
    animation->SetStep(0.0f, 0);
    animation->SetStep(1.0f, 0);
    MkVector dir, up, right;
    e->GetOrientation(&dir, &up, &right);
    ExpectNear(dir, dirBefore);
    ExpectNear(right, rightBefore);
    EXPECT_GT(std::fabs(dirBefore.x), 0.99f) << "the test needs a turned entity";
}

TEST_F(AnimationTest, DegenerateStepsAndTimelines)
{
    CK3dEntity* e = scene.AddEntity("e");
    animation->SetEntity(e);
    struct Case {
        const char* name;
        float length;
        float step;
        MkVector position; // where the entity stands after the step
        float storedStep;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Each case starts where the one before left the animation and the entity.
    const Case cases[] = {
        {"a step below 0 shows the first keys", 20, -3.0f, {0, 0, 0}, -3.0f},
        {"a step above 1 shows the last keys", 20, 7.0f, {10, 10, 0}, 7.0f},
        // step x length overflows to an infinite frame, past every key.
        {"a huge step shows the last keys", 20, 3e38f, {10, 10, 0}, 3e38f},
        {"length 0: every step shows frame 0", 0, 0.9f, {0, 0, 0}, 0.9f},
        {"a step that is no number is refused", 20, std::nanf(""), {0, 0, 0}, 0.9f},
        {"an infinite step is refused", 20, inf, {0, 0, 0}, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        animation->SetLength(c.length);
        animation->SetStep(c.step, 0);
        MkVector position;
        e->GetPosition(&position);
        ExpectNear(position, c.position);
        EXPECT_FLOAT_EQ(animation->GetStep(), c.storedStep);
        EXPECT_TRUE(IsFinite(e->GetWorldMatrix().GetRow(0)));
    }
}

TEST(EntityAnimation, BadKeysAndLengthsAreRefused)
{
    CKContext context;
    auto* animation = context.CreateObjectOfClass<CKEntityAnimation>("a");
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(animation->SetLength(-1));
    EXPECT_FALSE(animation->SetLength(nan));
    EXPECT_FALSE(animation->SetLength(inf));
    EXPECT_FLOAT_EQ(animation->GetLength(), 0.0f);
    EXPECT_FALSE(animation->SetPositionKey(nan, MkVector()));
    EXPECT_FALSE(animation->SetPositionKey(0, MkVector(inf, 0, 0)));
    EXPECT_FALSE(animation->SetScaleKey(0, MkVector(0, nan, 0)));
    EXPECT_FALSE(animation->SetRotationKey(0, MkQuaternion(0, 0, 0, 0)));
    EXPECT_FALSE(animation->SetRotationKey(0, MkQuaternion(0, nan, 0, 1)));
    EXPECT_EQ(animation->GetPositionKeyCount() + animation->GetRotationKeyCount() + animation->GetScaleKeyCount(), 0);
    EXPECT_EQ(animation->GetPose(0, nullptr, nullptr, nullptr), 0u);

    // A key at a frame that has one replaces it; rotations are stored normalised.
    EXPECT_TRUE(animation->SetPositionKey(2, MkVector(1, 0, 0)));
    EXPECT_TRUE(animation->SetPositionKey(2, MkVector(2, 0, 0)));
    EXPECT_EQ(animation->GetPositionKeyCount(), 1);
    EXPECT_TRUE(animation->SetRotationKey(0, MkQuaternion(0, 0, 0, 5)));
    MkVector position;
    MkQuaternion rotation;
    animation->GetPose(2, &position, &rotation, nullptr);
    ExpectNear(position, MkVector(2, 0, 0));
    ExpectSameRotation(rotation, MkQuaternion());
}

TEST_F(AnimationTest, WithoutKeysOrEntityAStepOnlyRemembersItself)
{
    CK3dEntity* e = scene.AddEntity("e", nullptr, MkVector(1, 2, 3));
    animation->SetEntity(e);
    animation->ClearKeys();
    animation->SetStep(0.5f, 0);
    MkVector position;
    e->GetPosition(&position);
    ExpectNear(position, MkVector(1, 2, 3));
    EXPECT_FLOAT_EQ(animation->GetStep(), 0.5f);

    scene.Context.DestroyObject(e);
    EXPECT_EQ(animation->GetEntity(), nullptr);
    animation->SetStep(0.25f, 0); // nothing to pose, and no crash
    EXPECT_FLOAT_EQ(animation->GetStep(), 0.25f);
}

TEST(CompositeAnimation, PlaysEachAnimationAtItsStepAndForgetsDeletedOnes)
{
    TestScene scene;
    CK3dEntity* a = scene.AddEntity("a");
    CK3dEntity* b = scene.AddEntity("b");
    auto* composite = scene.Context.CreateObjectOfClass<CKCompositeAnimation>("both");
    CKEntityAnimation* animations[2];
    CK3dEntity* entities[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        animations[i] = scene.Context.CreateObjectOfClass<CKEntityAnimation>(i ? "moveB" : "moveA");
        animations[i]->SetLength(4);
        animations[i]->SetEntity(entities[i]);
        animations[i]->SetPositionKey(0, MkVector());
        animations[i]->SetPositionKey(4, MkVector(4, 0, 0) * static_cast<float>(i + 1));
        EXPECT_TRUE(composite->AddAnimation(animations[i]));
    }
    EXPECT_FALSE(composite->AddAnimation(animations[0])) << "once only";
    EXPECT_FALSE(composite->AddAnimation(nullptr));
    EXPECT_TRUE(CKIsChildClassOf(composite, CKCID_GLOBALANIMATION));
    ASSERT_EQ(composite->GetAnimationCount(), 2);
    EXPECT_EQ(composite->GetAnimation(1), animations[1]);
    EXPECT_EQ(composite->GetAnimation(2), nullptr);

    CKGlobalAnimation* global = composite; // the module sets the step through the base class
    global->SetStep(0.25f);
    EXPECT_FLOAT_EQ(composite->GetStep(), 0.25f);
    MkVector pa, pb;
    a->GetPosition(&pa);
    b->GetPosition(&pb);
    ExpectNear(pa, MkVector(1, 0, 0));
    ExpectNear(pb, MkVector(2, 0, 0));
    EXPECT_FLOAT_EQ(animations[1]->GetStep(), 0.25f);

    global->SetStep(std::nanf(""));
    EXPECT_FLOAT_EQ(composite->GetStep(), 0.25f);

    scene.Context.DestroyObject(animations[0]);
    ASSERT_EQ(composite->GetAnimationCount(), 1);
    EXPECT_EQ(composite->GetAnimation(0), animations[1]);
    global->SetStep(1.0f);
    b->GetPosition(&pb);
    ExpectNear(pb, MkVector(8, 0, 0));
}

TEST(GlobalAnimation, APlainOneKeepsItsStepAndPosesNothing)
{
    CKContext context;
    auto* global = context.CreateObjectOfClass<CKGlobalAnimation>("g");
    EXPECT_FALSE(CKIsChildClassOf(global, CKCID_COMPOSITEANIMATION));
    global->SetStep(0.4f);
    EXPECT_FLOAT_EQ(global->GetStep(), 0.4f);
    EXPECT_EQ(context.CreateObject(CKCID_ANIMATION, "abstract"), nullptr);
}

} // namespace
