// Keep At Constant Distance: the move toward the wanted distance, attenuation and its time
// scaling, the referential, both input layouts, and the value of "Position" read through the
// parameter that feeds it.
#include "behaviors/constraint/ConstraintBehaviors.h"
#include "tests/behaviors/constraint/ConstraintTestSupport.h"

namespace {

enum { IN_POSITION, IN_REFERENTIAL, IN_DISTANCE, IN_ATTENUATION, IN_HIERARCHY };
enum { SET_TIME_BASED };

struct KeepCase {
    const char* name;
    MkVector start;
    MkVector point;
    float distance;
    float attenuation;
    CKBOOL timeBased;
    float deltaMs;
    MkVector end;
};

const KeepCase KEEP_CASES[] = {
    {"too far: lands at the distance", {0, 0, 10}, {0, 0, 0}, 4.0f, 0.0f, FALSE, 20.0f, {0, 0, 4}},
    {"attenuation 1 closes half the gap", {0, 0, 10}, {0, 0, 0}, 4.0f, 1.0f, FALSE, 20.0f, {0, 0, 7}},
    {"too close: pushed back", {0, 0, 2}, {0, 0, 0}, 4.0f, 0.0f, FALSE, 20.0f, {0, 0, 4}},
    {"off axis keeps the line through the point", {3, 4, 0}, {0, 0, 0}, 10.0f, 0.0f, FALSE, 20.0f, {6, 8, 0}},
    // Closer than 0.001 the entity leaves along world Z: by 0.001 - 5.
    {"at the point: leaves along -Z", {1, 1, 1}, {1, 1, 1}, 5.0f, 0.0f, FALSE, 20.0f, {1, 1, -3.999f}},
    {"negative attenuation counts as 0", {0, 0, 10}, {0, 0, 0}, 4.0f, -3.0f, FALSE, 20.0f, {0, 0, 4}},
    // 10 / (10 ms x 0.1) = 10: a step closes 1/11 of the gap of 6.
    {"time based divides the attenuation by the frame", {0, 0, 10}, {0, 0, 0}, 4.0f, 10.0f, TRUE, 10.0f,
     {0, 0, 10.0f - 6.0f / 11.0f}},
    {"time based with no frame time does not move", {0, 0, 10}, {0, 0, 0}, 4.0f, 0.0f, TRUE, 0.0f, {0, 0, 10}},
};

class KeepTest : public ::testing::Test {
protected:
    TestScene scene;
    CK3dEntity* entity = scene.AddEntity("follower");
    CKBehavior* beh = scene.AddBehavior(CreateKeepAtConstantDistancePrototype, entity);
};

TEST_F(KeepTest, MovesAlongTheLineTowardTheDistance)
{
    for (const KeepCase& c : KEEP_CASES) {
        SCOPED_TRACE(c.name);
        entity->SetPosition(c.start);
        scene.SetInput(beh, IN_POSITION, c.point);
        scene.SetInput(beh, IN_DISTANCE, c.distance);
        scene.SetInput(beh, IN_ATTENUATION, c.attenuation);
        scene.SetLocal(beh, SET_TIME_BASED, c.timeBased);
        EXPECT_EQ(scene.Run(beh, c.deltaMs), BEHAVIOR_OK);
        EXPECT_TRUE(beh->IsOutputActive(0));
        MkVector position;
        entity->GetPosition(&position);
        ExpectNear(position, c.end);
        ExpectAxes(entity, MkVector(1, 0, 0), MkVector(0, 1, 0), MkVector(0, 0, 1)); // never turns
    }
}

TEST_F(KeepTest, AReferentialGivesThePointItsFrame)
{
    CK3dEntity* referential = scene.AddEntity("leader", nullptr, MkVector(0, 0, -1));
    referential->Rotate(MkVector(0, 1, 0), PI * 0.5f); // its X now points along world -Z
    scene.SetInputObject(beh, IN_REFERENTIAL, referential);
    scene.SetInput(beh, IN_DISTANCE, 4.0f);
    scene.SetLocal(beh, SET_TIME_BASED, CKBOOL(FALSE));
    // A zero position: the referential's own position.
    entity->SetPosition(MkVector(0, 0, 9));
    scene.SetInput(beh, IN_POSITION, MkVector(0, 0, 0));
    scene.Run(beh);
    MkVector position;
    entity->GetPosition(&position);
    ExpectNear(position, MkVector(0, 0, 3));
    // (1, 0, 0) in its frame is (0, 0, -2) in the world.
    scene.SetInput(beh, IN_POSITION, MkVector(1, 0, 0));
    scene.Run(beh);
    entity->GetPosition(&position);
    ExpectNear(position, MkVector(0, 0, 2));
}

TEST_F(KeepTest, OlderLayoutWithoutPositionKeepsAwayFromTheReferential)
{
    CKParameterIn* removed = beh->RemoveInputParameter(IN_POSITION);
    ASSERT_NE(removed, nullptr);
    CKDestroyObject(removed);
    CK3dEntity* leader = scene.AddEntity("leader", nullptr, MkVector(2, 0, 0));
    scene.SetInputObject(beh, 0, leader);
    scene.SetInput(beh, 1, 3.0f);
    scene.SetInput(beh, 2, 0.0f);
    scene.SetLocal(beh, SET_TIME_BASED, CKBOOL(FALSE));
    entity->SetPosition(MkVector(12, 0, 0));
    scene.Run(beh);
    MkVector position;
    entity->GetPosition(&position);
    ExpectNear(position, MkVector(5, 0, 0));
}

TEST_F(KeepTest, PositionIsReadThroughInputsThatShareItsValue)
{
    // Another behaviour's input holds the point; ours shares it through a middle input.
    CKBehavior* other = scene.AddBehavior(CreateKeepAtConstantDistancePrototype, nullptr);
    CKBehavior* middle = scene.AddBehavior(CreateKeepAtConstantDistancePrototype, nullptr);
    scene.SetInput(other, IN_POSITION, MkVector(0, 5, 0));
    ASSERT_EQ(middle->GetInputParameter(IN_POSITION)->ShareSourceWith(other->GetInputParameter(IN_POSITION)), CK_OK);
    ASSERT_EQ(beh->GetInputParameter(IN_POSITION)->ShareSourceWith(middle->GetInputParameter(IN_POSITION)), CK_OK);
    scene.SetInput(beh, IN_DISTANCE, 4.0f);
    scene.SetLocal(beh, SET_TIME_BASED, CKBOOL(FALSE));
    entity->SetPosition(MkVector(0, 15, 0));
    scene.Run(beh);
    MkVector position;
    entity->GetPosition(&position);
    ExpectNear(position, MkVector(0, 9, 0));

    // Nothing at the end of the chain: the point is the origin.
    other->GetInputParameter(IN_POSITION)->SetDirectSource(nullptr);
    scene.Run(beh);
    entity->GetPosition(&position);
    ExpectNear(position, MkVector(0, 4, 0));
}

TEST_F(KeepTest, APositionFedByAnotherTypeIsNoPoint)
{
    // A matrix's bytes are no vector (and would not fit one): the point stays the origin.
    CKParameterLocal* matrix = scene.Context.CreateCKParameterLocal("matrix", CKPGUID_MATRIX);
    MkMatrix m = MkMatrix::Identity();
    m.SetRow(0, MkVector(0, 0, 7));
    matrix->SetValue(&m);
    beh->GetInputParameter(IN_POSITION)->SetDirectSource(matrix);
    scene.SetInput(beh, IN_DISTANCE, 4.0f);
    scene.SetLocal(beh, SET_TIME_BASED, CKBOOL(FALSE));
    entity->SetPosition(MkVector(0, 0, 10));
    scene.Run(beh);
    MkVector position;
    entity->GetPosition(&position);
    ExpectNear(position, MkVector(0, 0, 4));
}

TEST_F(KeepTest, HierarchyOffLeavesTheChildrenInPlace)
{
    CK3dEntity* child = scene.AddEntity("child", entity, MkVector(1, 0, 0));
    entity->SetPosition(MkVector(0, 0, 10));
    child->SetPosition(MkVector(1, 0, 10));
    scene.SetInput(beh, IN_DISTANCE, 4.0f);
    scene.SetInput(beh, IN_HIERARCHY, CKBOOL(FALSE));
    scene.SetLocal(beh, SET_TIME_BASED, CKBOOL(FALSE));
    scene.Run(beh);
    ExpectNear(child->GetWorldMatrix().GetRow(3), MkVector(1, 0, 10));
    scene.SetInput(beh, IN_HIERARCHY, CKBOOL(TRUE));
    scene.SetInput(beh, IN_DISTANCE, 2.0f);
    scene.Run(beh);
    ExpectNear(child->GetWorldMatrix().GetRow(3), MkVector(1, 0, 8));
}

TEST_F(KeepTest, WithoutATargetOutStillFires)
{
    beh->SetOwner(nullptr);
    EXPECT_EQ(scene.Run(beh), BEHAVIOR_NO_OWNER);
    EXPECT_TRUE(beh->IsOutputActive(0));
}

} // namespace
