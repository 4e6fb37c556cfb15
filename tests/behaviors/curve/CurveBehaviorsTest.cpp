// What the player cannot show of the curve and movement behaviours, called directly: calls with
// no input active, the reset message, and the objects Add Control Point makes.
#include "behaviors/curve/CurveBehaviors.h"
#include "behaviors/movement/MovementBehaviors.h"
#include "tests/support/MathExpect.h"
#include "tests/support/TestScene.h"

namespace {

// Each test gets its own scene with a mover standing off a two-point track that runs from (0,0,0)
// to (10,0,0), so that any placement on the curve shows up as a change from (1,2,3). The scene is
// declared first because the initializers of the mover and the track use it.
class CurveBehaviorTest : public ::testing::Test
{
  protected:
    TestScene scene;
    CK3dEntity* mover = scene.AddEntity("mover", nullptr, MkVector(1, 2, 3));
    CKCurve* track = scene.Context.CreateObjectOfClass<CKCurve>("track");

    void SetUp() override
    {
        for (float x : {0.0f, 10.0f}) {
            auto* point = scene.Context.CreateObjectOfClass<CKCurvePoint>("point");
            point->SetPosition(MkVector(x, 0, 0));
            track->AddControlPoint(point);
        }
    }
    MkVector Where() const
    {
        MkVector p;
        mover->GetPosition(&p);
        return p;
    }
    // Runs the behaviour with no input active.
    int RunIdle(CKBehavior* beh)
    {
        // Execute is called directly here, so inputs left on by an earlier run must be cleared
        // first.
        for (int i = 0; i < beh->GetInputCount(); ++i)
            beh->ActivateInput(i, FALSE);
        return beh->Execute(16.0f);
    }
};

TEST_F(CurveBehaviorTest, TheFrameClocksOnNoInput)
{
    // Curve Follow's does nothing at all.
    CKBehavior* follow = scene.AddBehavior(CreateCurveFollowPrototype, mover, 0x10005);
    // The frame-clock function is put in by hand so that the call below reaches it.
    follow->SetFunction(RunCurveFollowFrames);
    scene.SetInputObject(follow, 0, track);
    EXPECT_EQ(RunIdle(follow), BEHAVIOR_OK);
    ExpectNear(Where(), MkVector(1, 2, 3));
    EXPECT_FALSE(follow->IsOutputActive(0) || follow->IsOutputActive(1));

    // Move To's advances one step once a run has started, "Loop In" or not.
    CKBehavior* move = scene.AddBehavior(CreateMoveToPrototype, mover, 0x10005);
    move->SetFunction(RunMoveToFrames);
    // The third input is retyped to an integer, so that the 2 set below is read as a number of
    // frames.
    move->GetInputParameter(2)->SetGUID(CKPGUID_INT, TRUE, "Number of Frame");
    scene.SetInput(move, 0, MkVector(5, 2, 3));
    scene.SetInput(move, 2, 2);
    ASSERT_EQ(scene.Run(move, 16.0f, 0), BEHAVIOR_OK);
    ExpectNear(Where(), MkVector(1, 2, 3));
    EXPECT_EQ(RunIdle(move), BEHAVIOR_OK);
    // One of two steps from x = 1 to x = 5 has been made: 1 + 4 / 2 = 3.
    ExpectNear(Where(), MkVector(3, 2, 3));
    EXPECT_TRUE(move->IsOutputActive(1));
}

TEST_F(CurveBehaviorTest, PositionOnCurveForgetsItsUpOnResetOnly)
{
    CKBehavior* place = scene.AddBehavior(CreatePositionOnCurvePrototype, mover);
    MkVector up;
    for (int message : {MESSAGE_LOAD, MESSAGE_SETTINGS_EDITED}) {
        place->CallCallbackFunction(message);
        place->GetLocalParameterValue(0, &up);
        ExpectNear(up, MkVector(0, 1, 0));
    }
    // Reset goes last: its value stays in the local and would spoil the checks for the other
    // messages.
    place->CallCallbackFunction(MESSAGE_RESET);
    place->GetLocalParameterValue(0, &up);
    ExpectNear(up, MkVector(99, 0, 0));
}

TEST_F(CurveBehaviorTest, AddControlPointMakesDynamicPointsWhenAsked)
{
    for (CKBOOL dynamic : {TRUE, FALSE}) {
        SCOPED_TRACE(dynamic ? "Dynamic" : "not Dynamic");
        CKBehavior* add = scene.AddBehavior(CreateAddControlPointPrototype, track);
        scene.SetLocal(add, 0, dynamic);
        ASSERT_EQ(scene.Run(add), BEHAVIOR_OK);
        // Both passes add to the same track, and with the index input untouched the new point
        // lands at the end: third in the first pass, fourth in the second.
        CKCurvePoint* point = track->GetControlPoint(track->GetControlPointCount() - 1);
        ASSERT_NE(point, nullptr);
        EXPECT_STREQ(point->GetName(), "X");
        EXPECT_EQ(point->IsDynamic(), dynamic != FALSE);
        EXPECT_EQ(add->GetOutputParameter(0)->GetValueObject(), point);
    }
}

} // namespace
