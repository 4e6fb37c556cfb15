// The animation behaviours called directly on a host context, for what a scene file cannot
// express: a saved step that is no number, inputs retyped to larger types, and composite
// animations whose members are gone or pose no character part.
#include "behaviors/animation/AnimationBehaviors.h"
#include "host/CKCharacter.h"
#include "host/CKCharacterPart.h"
#include "host/CKCompositeAnimation.h"
#include "host/CKEntityAnimation.h"
#include "tests/support/MathExpect.h"
#include "tests/support/TestScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

enum { ON, OFF };
enum { ANIMATION, DURATION, CURVE, LOOP };

// One entity animation sliding a box from x = 0 to x = 10 over 10 frames.
class PlayerTest : public ::testing::Test {
protected:
    TestScene scene;
    CK3dEntity* box = scene.AddEntity("box");
    CKEntityAnimation* slide = scene.Context.CreateObjectOfClass<CKEntityAnimation>("slide");
    CKBehavior* play = scene.AddBehavior(CreatePlayAnimation3dEntityPrototype, box);

    void SetUp() override
    {
        slide->SetEntity(box);
        slide->SetLength(10);
        slide->SetPositionKey(0, MkVector(0, 0, 0));
        slide->SetPositionKey(10, MkVector(10, 0, 0));
        scene.SetInputObject(play, ANIMATION, slide);
    }
    float Progression() const
    {
        float progression = -1.0f;
        play->GetOutputParameterValue(0, &progression);
        return progression;
    }
    // One frame of a playing behaviour: no input is active.
    int Continue(float deltaMs)
    {
        play->ActivateOutput(0, FALSE);
        return play->Execute(deltaMs);
    }
};

TEST_F(PlayerTest, ASavedStepThatIsNoNumberStartsOver)
{
    scene.SetLocal(play, 0, std::nanf(""));
    EXPECT_EQ(Continue(1000.0f), BEHAVIOR_RUN_NEXT_FRAME);
    EXPECT_FLOAT_EQ(Progression(), 0.2f);
    EXPECT_FLOAT_EQ(slide->GetStep(), 0.2f);
    MkVector position;
    box->GetPosition(&position);
    ExpectNear(position, MkVector(2, 0, 0));
}

TEST_F(PlayerTest, InputsRetypedToLargerTypesAreReadWithoutOverrun)
{
    // A saved layout may give "Duration" and "Loop" any type. Read as the host converts them,
    // only their leading bytes count: the identity matrix's first number makes 1 ms, and a
    // vector's x makes "Loop". Run under the sanitizers, this shows nothing is written past the
    // behaviour's own values.
    play->GetInputParameter(DURATION)->SetGUID(CKPGUID_MATRIX, TRUE);
    play->GetInputParameter(LOOP)->SetGUID(CKPGUID_VECTOR, TRUE);
    scene.SetInput(play, LOOP, MkVector(0, 7, 7)); // x = 0: no loop
    EXPECT_EQ(scene.Run(play, 0.5f, ON), BEHAVIOR_RUN_NEXT_FRAME);
    EXPECT_EQ(Continue(0.5f), BEHAVIOR_RUN_NEXT_FRAME);
    EXPECT_FLOAT_EQ(Progression(), 0.5f);
    EXPECT_EQ(Continue(0.75f), BEHAVIOR_OK) << "past the end without a loop";
    EXPECT_TRUE(play->IsOutputActive(0));
    EXPECT_FLOAT_EQ(Progression(), 1.0f);
}

TEST(GlobalPlayer, TheResetSkipsAnimationsThatAreGoneOrPoseNoPart)
{
    // The composite's animations pose: a part of A, an entity that is no part, a part whose
    // entity is deleted, a part of B. A and B go to the origin; the rest is passed over.
    TestScene scene;
    CKContext& context = scene.Context;
    auto* a = context.CreateObjectOfClass<CKCharacter>("A");
    auto* b = context.CreateObjectOfClass<CKCharacter>("B");
    a->SetPosition(MkVector(5, 0, 0));
    a->Rotate(MkVector(0, 1, 0), 1.0f);
    b->SetPosition(MkVector(0, 0, 5));
    auto* aArm = context.CreateObjectOfClass<CKCharacterPart>("aArm");
    auto* bArm = context.CreateObjectOfClass<CKCharacterPart>("bArm");
    auto* gone = context.CreateObjectOfClass<CKCharacterPart>("gone");
    aArm->SetParent(a, FALSE);
    bArm->SetParent(b, FALSE);
    a->AddPart(aArm);
    a->AddPart(gone);
    b->AddPart(bArm);
    CK3dEntity* prop = scene.AddEntity("prop", nullptr, MkVector(1, 1, 1));
    auto* composite = context.CreateObjectOfClass<CKCompositeAnimation>("all");
    for (CK3dEntity* entity : {static_cast<CK3dEntity*>(aArm), prop, static_cast<CK3dEntity*>(gone),
                               static_cast<CK3dEntity*>(bArm)}) {
        auto* animation = context.CreateObjectOfClass<CKEntityAnimation>(entity->GetName());
        animation->SetEntity(entity);
        composite->AddAnimation(animation);
    }
    context.DestroyObject(gone);

    CKBehavior* play = scene.AddBehavior(CreatePlayGlobalAnimationPrototype, nullptr);
    scene.SetInputObject(play, ANIMATION, composite);
    EXPECT_EQ(scene.Run(play, 16.0f, ON), BEHAVIOR_RUN_NEXT_FRAME);
    ExpectNear(a->GetWorldMatrix(), MkMatrix::Identity());
    ExpectNear(b->GetWorldMatrix(), MkMatrix::Identity());
    MkVector propPosition;
    prop->GetPosition(&propPosition);
    ExpectNear(propPosition, MkVector(1, 1, 1));
    EXPECT_FLOAT_EQ(composite->GetStep(), 0.0f);
}

} // namespace
