// Set Position and Translate, called directly: frames, children, repeated activations, presets
// and the order in which each fires "Out" relative to the target check.
#include "behaviors/basic/BasicBehaviors.h"
#include "host/CKGroup.h"
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"
#include "tests/support/TestScene.h"

#include <gtest/gtest.h>

namespace {

// The values double as input indices: they go straight into SetInput, SetInputObject and
// ClearInput, so their order must match the order of the behaviours' inputs. Being unscoped, they
// also convert to int in the loops that clear the inputs.
enum { POSITION, REFERENTIAL, HIERARCHY }; // the same indices for both behaviours

// One target with one child, and a referential turned a quarter turn about Y.
class PositionBehaviorsTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the scene has to stay first: the entities
    // below are created through it, and the child needs the target to exist already.
    TestScene scene;
    CK3dEntity* target = scene.AddEntity("target", nullptr, MkVector(5, 0, 0));
    // The offset is relative to the target, so the child starts at (5, 1, 0) in the world; that is
    // where it must remain when children are left in place.
    CK3dEntity* child = scene.AddEntity("child", target, MkVector(0, 1, 0));
    CK3dEntity* referential = scene.AddEntity("referential", nullptr, MkVector(0, 0, 10));

    void SetUp() override { referential->Rotate(MkVector(0, 1, 0), PI / 2, nullptr, FALSE); }
    // Gives the world position, also for a child: with its parent at (1, 2, 3) and a local offset
    // of (0, 1, 0), the child reads as (1, 3, 3).
    static MkVector At(const CK3dEntity* e)
    {
        MkVector p;
        e->GetPosition(&p);
        return p;
    }
};

struct MoveCase {
    const char* name;
    CKDLL_CREATEPROTOFUNCTION create;
    MkVector vector;
    bool useReferential;
    CKBOOL hierarchy;
    int activations;
    // Both results are world positions after the last activation, not after the first.
    MkVector targetAfter;
    MkVector childAfter;
};

// Set Position uses the referential's origin and axes: (0, 0, 10) plus one unit along world -Z is
// (0, 0, 9). Translate uses its axes alone: (5, 0, 0) plus the same unit is (5, 0, -1), with the
// origin playing no part. Repetition separates the two as well: Translate goes from 5 to 6 to 7,
// while Set Position lands on the same point again.
const MoveCase MOVE_CASES[] = {
    {"Set Position with children following", CreateSetPositionPrototype, {1, 2, 3}, false, TRUE, 1, {1, 2, 3}, {1, 3, 3}},
    {"Set Position with children left in place", CreateSetPositionPrototype, {1, 2, 3}, false, FALSE, 1, {1, 2, 3}, {5, 1, 0}},
    {"Set Position twice stays put", CreateSetPositionPrototype, {1, 2, 3}, false, TRUE, 2, {1, 2, 3}, {1, 3, 3}},
    // The referential's X axis is world -Z after its quarter turn, its origin (0, 0, 10).
    {"Set Position in a referential's frame", CreateSetPositionPrototype, {1, 0, 0}, true, TRUE, 1, {0, 0, 9}, {0, 1, 9}},
    {"Translate by zero", CreateTranslatePrototype, {0, 0, 0}, false, TRUE, 1, {5, 0, 0}, {5, 1, 0}},
    {"Translate twice adds up", CreateTranslatePrototype, {1, 0, 0}, false, TRUE, 2, {7, 0, 0}, {7, 1, 0}},
    {"Translate along the referential's X", CreateTranslatePrototype, {1, 0, 0}, true, TRUE, 1, {5, 0, -1}, {5, 1, -1}},
    {"Translate with children left in place", CreateTranslatePrototype, {0, 0, 4}, false, FALSE, 1, {5, 0, 4}, {5, 1, 0}},
};

TEST_F(PositionBehaviorsTest, MovesInFramesWithOrWithoutChildren)
{
    for (const MoveCase& c : MOVE_CASES) {
        SCOPED_TRACE(c.name);
        // A new scene per row, laid out like the fixture's, because a move made by one row would
        // otherwise shift the starting point of the next.
        TestScene fresh;
        CK3dEntity* t = fresh.AddEntity("target", nullptr, MkVector(5, 0, 0));
        CK3dEntity* ch = fresh.AddEntity("child", t, MkVector(0, 1, 0));
        CK3dEntity* ref = fresh.AddEntity("referential", nullptr, MkVector(0, 0, 10));
        ref->Rotate(MkVector(0, 1, 0), PI / 2, nullptr, FALSE);
        CKBehavior* beh = fresh.AddBehavior(c.create, t);
        fresh.SetInput(beh, POSITION, c.vector);
        fresh.SetInputObject(beh, REFERENTIAL, c.useReferential ? ref : nullptr);
        fresh.SetInput(beh, HIERARCHY, c.hierarchy);
        for (int i = 0; i < c.activations; ++i) {
            EXPECT_EQ(fresh.Run(beh), BEHAVIOR_OK);
            EXPECT_TRUE(beh->IsOutputActive(0));
            EXPECT_FALSE(beh->IsInputActive(0));
        }
        ExpectNear(At(t), c.targetAfter);
        ExpectNear(At(ch), c.childAfter);
    }
}

TEST_F(PositionBehaviorsTest, WithoutTargetSetPositionFiresAndTranslateDoesNot)
{
    CKBehavior* setPosition = scene.AddBehavior(CreateSetPositionPrototype, nullptr);
    // Both behaviours return the same code here, so the state of the output and the input is what
    // tells them apart: Set Position has fired and consumed its input despite the missing target,
    // Translate has done neither.
    EXPECT_EQ(scene.Run(setPosition), BEHAVIOR_NO_OWNER);
    EXPECT_TRUE(setPosition->IsOutputActive(0));
    EXPECT_FALSE(setPosition->IsInputActive(0));

    CKBehavior* translate = scene.AddBehavior(CreateTranslatePrototype, nullptr);
    EXPECT_EQ(scene.Run(translate), BEHAVIOR_NO_OWNER);
    EXPECT_FALSE(translate->IsOutputActive(0));
    EXPECT_TRUE(translate->IsInputActive(0)) << "nothing is consumed";

    // A target that is not a 3D entity counts as no target.
    CKBehavior* onGroup = scene.AddBehavior(CreateTranslatePrototype, scene.Context.CreateObjectOfClass<CKGroup>("g"));
    EXPECT_EQ(scene.Run(onGroup), BEHAVIOR_NO_OWNER);
}

TEST_F(PositionBehaviorsTest, UnreadableParametersKeepTheirPresets)
{
    // No vector: the origin for Set Position, no move for Translate; no "Hierarchy": TRUE.
    CKBehavior* setPosition = scene.AddBehavior(CreateSetPositionPrototype, target);
    for (int i : {POSITION, REFERENTIAL, HIERARCHY})
        scene.ClearInput(setPosition, i);
    EXPECT_EQ(scene.Run(setPosition), BEHAVIOR_OK);
    // The target started at (5, 0, 0), so reaching the origin proves that the preset was applied
    // and not that the run was skipped.
    ExpectNear(At(target), MkVector(0, 0, 0));
    // the child followed: Hierarchy defaulted to TRUE
    ExpectNear(At(child), MkVector(0, 1, 0));

    // This depends on the run above, which left the target at the origin: "no move" therefore
    // means (0, 0, 0) below, not the fixture's (5, 0, 0).
    CKBehavior* translate = scene.AddBehavior(CreateTranslatePrototype, target);
    for (int i : {POSITION, REFERENTIAL, HIERARCHY})
        scene.ClearInput(translate, i);
    EXPECT_EQ(scene.Run(translate), BEHAVIOR_OK);
    ExpectNear(At(target), MkVector(0, 0, 0));
}

TEST_F(PositionBehaviorsTest, DeletedReferentialMeansWorld)
{
    CKBehavior* beh = scene.AddBehavior(CreateSetPositionPrototype, target);
    scene.SetInput(beh, POSITION, MkVector(1, 2, 3));
    scene.SetInputObject(beh, REFERENTIAL, referential);
    // Deleted only after it was set as the input, so the behaviour runs with a reference to an
    // object that has gone. Were its frame still applied, (1, 2, 3) would end at (3, 2, 9).
    CKDestroyObject(referential);
    EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
    ExpectNear(At(target), MkVector(1, 2, 3));
}

} // namespace
