// Characters and their parts: membership by id, rest placements and the preparation for a
// global animation.
#include "host/CKCharacter.h"
#include "host/CKCharacterPart.h"
#include "host/CKContext.h"
#include "tests/support/MathExpect.h"

#include <gtest/gtest.h>

namespace {

// A character with an arm and a hand below the arm, the character turned and unevenly scaled.
class CharacterTest : public ::testing::Test {
protected:
    CKContext context;
    CKCharacter* body = context.CreateObjectOfClass<CKCharacter>("body");
    CKCharacterPart* arm = context.CreateObjectOfClass<CKCharacterPart>("arm");
    CKCharacterPart* hand = context.CreateObjectOfClass<CKCharacterPart>("hand");

    void SetUp() override
    {
        body->Rotate(MkVector(0, 1, 0), 0.8f);
        body->SetScale(MkVector(1, 2, 3));
        arm->SetParent(body, FALSE);
        arm->SetPosition(MkVector(1, 0, 0), body);
        hand->SetParent(arm, FALSE);
        hand->SetPosition(MkVector(0, -1, 0), arm);
        ASSERT_TRUE(body->AddPart(arm));
        ASSERT_TRUE(body->AddPart(hand));
    }
};

TEST_F(CharacterTest, PartsKnowTheirCharacterAndLeaveItWhenDeleted)
{
    EXPECT_TRUE(CKIsChildClassOf(arm, CKCID_3DOBJECT));
    EXPECT_TRUE(CKIsChildClassOf(body, CKCID_3DENTITY));
    EXPECT_EQ(arm->GetCharacter(), body);
    ASSERT_EQ(body->GetPartCount(), 2);
    EXPECT_EQ(body->GetPart(0), arm);
    EXPECT_EQ(body->GetPart(2), nullptr);
    EXPECT_FALSE(body->AddPart(nullptr));

    // A part joins one character at a time.
    auto* other = context.CreateObjectOfClass<CKCharacter>("other");
    EXPECT_TRUE(other->AddPart(hand));
    EXPECT_EQ(hand->GetCharacter(), other);
    EXPECT_EQ(body->GetPartCount(), 1);

    context.DestroyObject(arm);
    EXPECT_EQ(body->GetPartCount(), 0);
    context.DestroyObject(other);
    EXPECT_EQ(hand->GetCharacter(), nullptr);
}

TEST_F(CharacterTest, PreparingPutsEveryPartBackAtRest)
{
    MkMatrix armRest = arm->GetLocalMatrix(), handRest = hand->GetLocalMatrix();
    MkMatrix handWorld = hand->GetWorldMatrix();
    // Scripts move the parts about.
    arm->Rotate(MkVector(1, 0, 0), 1.0f, nullptr, FALSE);
    hand->Translate(MkVector(0, 5, 0));
    hand->SetScale(MkVector(2, 2, 2));
    body->PrepareForGlobalAnimation(0);
    ExpectNear(arm->GetLocalMatrix(), armRest);
    ExpectNear(hand->GetLocalMatrix(), handRest);
    ExpectNear(hand->GetWorldMatrix(), handWorld);

    // Joining again takes the placement of the moment as the new rest.
    arm->Translate(MkVector(0, 0, 1), body);
    MkMatrix moved = arm->GetLocalMatrix();
    body->AddPart(arm);
    EXPECT_EQ(body->GetPartCount(), 2) << "a part already there keeps its one place";
    body->PrepareForGlobalAnimation(0);
    ExpectNear(arm->GetLocalMatrix(), moved);
}

} // namespace
