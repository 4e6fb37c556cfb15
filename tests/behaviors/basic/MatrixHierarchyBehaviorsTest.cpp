// Set World Matrix and Set Local Matrix checked on the host's matrices. Parent changes and the
// placements seen in a trace are played in MatrixHierarchyScenariosTest.cpp.
#include "behaviors/basic/BasicBehaviors.h"
#include "tests/support/MathConstants.h"
#include "tests/support/TestScene.h"

#include <cmath>
#include <string>

namespace {

// Root (turned, moved, scaled) > Target > Child, and Other standing alone.
struct Hierarchy {
    TestScene scene;
    CK3dEntity* root = scene.AddEntity("Root", nullptr, MkVector(1.0f, 2.0f, 3.0f));
    CK3dEntity* target = scene.AddEntity("Target", root, MkVector(0.0f, 0.0f, 5.0f));
    CK3dEntity* child = scene.AddEntity("Child", target, MkVector(0.0f, 1.0f, 0.0f));
    CK3dEntity* other = scene.AddEntity("Other", nullptr, MkVector(4.0f, 0.0f, 0.0f));

    Hierarchy()
    {
        root->Rotate(MkVector(0.0f, 1.0f, 1.0f), 0.8f);
        root->SetScale(MkVector(2.0f, 2.0f, 2.0f));
        other->Rotate(X_AXIS, 0.4f);
    }
};

class MatrixHierarchyTest : public ::testing::Test, protected Hierarchy
{
};

// A quarter turn about Z, twice the size, at (7, 8, 9), in the row convention.
const MkMatrix GIVEN = MatrixFromAxes({0, 2, 0}, {-2, 0, 0}, {0, 0, 2}, {7, 8, 9});

TEST_F(MatrixHierarchyTest, SetWorldMatrixPlacesTheTargetInTheWorld)
{
    CKBehavior* beh = scene.AddBehavior(CreateSetWorldMatrixPrototype, target);
    scene.SetInput(beh, 0, GIVEN);
    EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
    EXPECT_TRUE(beh->IsOutputActive(0));
    ExpectNear(target->GetWorldMatrix(), GIVEN);
    EXPECT_EQ(target->GetParent(), root);
}

TEST_F(MatrixHierarchyTest, SetLocalMatrixPlacesTheTargetRelativeToItsParent)
{
    for (CK3dEntity* entity : {target, other}) {
        SCOPED_TRACE(entity->GetName());
        CKBehavior* beh = scene.AddBehavior(CreateSetLocalMatrixPrototype, entity);
        scene.SetInput(beh, 0, GIVEN);
        EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
        EXPECT_TRUE(beh->IsOutputActive(0));
        ExpectNear(entity->GetLocalMatrix(), GIVEN);
        MkMatrix world;
        Mk3DMultiplyMatrix(
            world, entity->GetParent() ? entity->GetParent()->GetWorldMatrix() : MkMatrix::Identity(), GIVEN);
        ExpectNear(entity->GetWorldMatrix(), world); // without a parent: the given matrix itself
    }
}

// Without a matrix to read, or with a source of another type that would fill only part of
// one, the target stays where it is; the behaviour still completes.
TEST_F(MatrixHierarchyTest, UnreadableMatrixAppliesNothing)
{
    CKParameterLocal* vector = scene.Context.CreateCKParameterLocal("Vector", CKPGUID_VECTOR);
    MkVector value(5.0f, 5.0f, 5.0f);
    vector->SetValue(&value);
    for (CKDLL_CREATEPROTOFUNCTION create : {CreateSetWorldMatrixPrototype, CreateSetLocalMatrixPrototype}) {
        for (CKParameter* source : {static_cast<CKParameter*>(nullptr), static_cast<CKParameter*>(vector)}) {
            SCOPED_TRACE(source ? "vector source" : "no source");
            MkMatrix before = target->GetWorldMatrix();
            CKBehavior* beh = scene.AddBehavior(create, target);
            beh->GetInputParameter(0)->SetDirectSource(source);
            EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
            EXPECT_TRUE(beh->IsOutputActive(0));
            EXPECT_FALSE(beh->IsInputActive(0));
            EXPECT_EQ(target->GetWorldMatrix(), before);
        }
    }
}

} // namespace
