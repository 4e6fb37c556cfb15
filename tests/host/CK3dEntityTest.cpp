// 3D entities: placement in frames, hierarchy and keep-children, caches, visibility.
#include "host/CK3dEntity.h"
#include "host/CKContext.h"
#include "host/CKFlatEntity.h"
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"
#include "tests/support/TestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {


// A parent turned a quarter turn about Y and moved, with one child; and a referential.
class EntityTest : public ::testing::Test {
protected:
    TestScene scene;
    CK3dEntity* parent = scene.AddEntity("parent", nullptr, MkVector(10, 0, 0));
    CK3dEntity* child = scene.AddEntity("child", parent, MkVector(0, 0, 1));
    CK3dEntity* ref = scene.AddEntity("ref", nullptr, MkVector(0, 5, 0));

    void SetUp() override
    {
        parent->Rotate(MkVector(0, 1, 0), PI / 2, nullptr, FALSE);
        ref->Rotate(MkVector(0, 1, 0), PI / 2, nullptr, FALSE);
    }
    static MkVector WorldPosition(const CK3dEntity* e)
    {
        MkVector p;
        e->GetPosition(&p);
        return p;
    }
};

TEST_F(EntityTest, ChildFollowsParentFrame)
{
    // The child's local (0, 0, 1) lies along the parent's Z axis, which the quarter turn about Y
    // has swung onto world +X.
    ExpectNear(WorldPosition(child), MkVector(11, 0, 0));
    MkVector inParent;
    child->GetPosition(&inParent, parent);
    ExpectNear(inParent, MkVector(0, 0, 1));
}

TEST_F(EntityTest, SetPositionInReferentialFrame)
{
    CK3dEntity* e = scene.AddEntity("e");
    e->SetPosition(MkVector(1, 0, 0), ref, FALSE);
    // ref's X axis is world -Z after the quarter turn.
    ExpectNear(WorldPosition(e), MkVector(0, 5, -1));
    MkVector back;
    e->GetPosition(&back, ref);
    ExpectNear(back, MkVector(1, 0, 0));
}

// A root is placed on its own path (its local position is its world position); an entity with
// a parent through the general one. Both must land on the same point of a nested referential
// that is turned and scaled unevenly, and a root refuses a point out of the usable range there.
TEST_F(EntityTest, RootPlacedInNestedReferentialLandsWhereAChildDoes)
{
    CK3dEntity* frame = scene.AddEntity("frame", ref, MkVector(1, 2, 3));
    frame->Rotate(MkVector(1, 0, 0), -0.4f, nullptr, FALSE);
    frame->SetScale(MkVector(2.0f, 0.5f, 1.5f));
    CK3dEntity* root = scene.AddEntity("root", nullptr, MkVector(4, 4, 4));
    child->SetPosition(MkVector(0.3f, -1.0f, 2.0f), frame, FALSE);
    root->SetPosition(MkVector(0.3f, -1.0f, 2.0f), frame, FALSE);
    ExpectNear(WorldPosition(root), WorldPosition(child));
    MkVector back;
    root->GetPosition(&back, frame);
    ExpectNear(back, MkVector(0.3f, -1.0f, 2.0f));

    MkVector before = WorldPosition(root);
    root->SetPosition(MkVector(0, 1e20f, 0), frame, FALSE);
    EXPECT_EQ(WorldPosition(root), before) << "out of the usable range: refused, the root stays";
}

TEST_F(EntityTest, TranslateAlongReferentialAxes)
{
    CK3dEntity* e = scene.AddEntity("e", nullptr, MkVector(1, 1, 1));
    e->Translate(MkVector(0, 0, 2), ref, FALSE);
    ExpectNear(WorldPosition(e), MkVector(3, 1, 1));
    e->Translate(MkVector(0, 0, 2), nullptr, FALSE);
    ExpectNear(WorldPosition(e), MkVector(3, 1, 3));
}

struct KeepCase {
    const char* name;
    void (*change)(CK3dEntity* parent, CKBOOL keep);
};

const KeepCase KEEP_CASES[] = {
    {"SetPosition", [](CK3dEntity* p, CKBOOL keep) { p->SetPosition(MkVector(-3, 2, 7), nullptr, keep); }},
    {"Translate", [](CK3dEntity* p, CKBOOL keep) { p->Translate(MkVector(1, 2, 3), nullptr, keep); }},
    {"Rotate", [](CK3dEntity* p, CKBOOL keep) { p->Rotate(MkVector(1, 0, 0), 0.7f, nullptr, keep); }},
    {"SetScale", [](CK3dEntity* p, CKBOOL keep) { p->SetScale(MkVector(2, 3, 4), keep, TRUE); }},
    {"AddScale", [](CK3dEntity* p, CKBOOL keep) { p->AddScale(MkVector(0.5f, 2, 2), keep, TRUE); }},
    {"SetOrientation",
     [](CK3dEntity* p, CKBOOL keep) { p->SetOrientation(MkVector(1, 0, 0), MkVector(0, 1, 0), nullptr, nullptr, keep); }},
    {"SetQuaternion",
     [](CK3dEntity* p, CKBOOL keep) {
         p->SetQuaternion(MkQuaternion::FromRotation(MkVector(0, 0, 1), 1.0f), nullptr, keep, TRUE);
     }},
    {"SetWorldMatrix",
     [](CK3dEntity* p, CKBOOL keep) {
         MkMatrix m;
         Mk3DMatrixFromEulerAngles(m, 0.1f, 0.2f, 0.3f);
         m.SetRow(3, MkVector(4, 4, 4));
         p->SetWorldMatrix(m, keep);
     }},
    {"SetLocalMatrix",
     [](CK3dEntity* p, CKBOOL keep) {
         MkMatrix m = MkMatrix::Identity();
         m.SetRow(3, MkVector(-1, -1, -1));
         p->SetLocalMatrix(m, keep);
     }},
};

TEST_F(EntityTest, KeepChildrenKeepsTheirWorldMatrix)
{
    for (const KeepCase& c : KEEP_CASES) {
        SCOPED_TRACE(c.name);
        MkMatrix before = child->GetWorldMatrix();
        c.change(parent, TRUE);
        ExpectNear(child->GetWorldMatrix(), before, 1e-3f);
    }
}

TEST_F(EntityTest, WithoutKeepChildrenTheyKeepTheirLocalMatrix)
{
    for (const KeepCase& c : KEEP_CASES) {
        SCOPED_TRACE(c.name);
        MkMatrix local = child->GetLocalMatrix();
        c.change(parent, FALSE);
        ExpectNear(child->GetLocalMatrix(), local, 1e-4f);
        MkMatrix expected;
        Mk3DMultiplyMatrix(expected, parent->GetWorldMatrix(), local);
        ExpectNear(child->GetWorldMatrix(), expected, 1e-3f);
    }
}

TEST_F(EntityTest, RotateTurnsAboutOwnPositionInReferentialFrame)
{
    CK3dEntity* e = scene.AddEntity("e", nullptr, MkVector(2, 3, 4));
    // ref's Z axis is world +X: the entity turns a quarter turn about world X.
    e->Rotate(MkVector(0, 0, 1), PI / 2, ref, FALSE);
    ExpectNear(WorldPosition(e), MkVector(2, 3, 4));
    MkVector dir, up, right;
    e->GetOrientation(&dir, &up, &right);
    MkMatrix expected;
    Mk3DMatrixFromRotation(expected, MkVector(1, 0, 0), PI / 2);
    ExpectNear(up, expected.GetRow(1));
    ExpectNear(dir, expected.GetRow(2));
    e->Rotate(MkVector(0, 0, 0), 1.0f, nullptr, FALSE); // zero axis: nothing turns
    MkVector upAfter;
    e->GetOrientation(nullptr, &upAfter, nullptr);
    ExpectNear(upAfter, expected.GetRow(1));
}

TEST_F(EntityTest, OrientationAxesOfAnyLengthAreStoredAsUnitAxesAtTheScale)
{
    // Axes a caller normalised in single precision are a few units in the last place off; others
    // are plainly not unit. Either way the rows come out at the scale's lengths to float precision.
    CK3dEntity* e = scene.AddEntity("e");
    e->SetScale(MkVector(2, 3, 4), FALSE, TRUE);
    for (float length : {1.0f, 1.0000001f, 0.9999999f, 1.0000002f, 1.0000004f, 0.9999996f, 1.00002f, 0.99997f, 1.01f,
                         1000.0f, 1e-3f}) {
        SCOPED_TRACE(length);
        MkVector dir = Normalize(MkVector(1, 2, 2)) * length, up = Normalize(MkVector(0, 1, -1)) * length;
        MkVector right = CrossProduct(up, dir);
        e->SetOrientation(dir, up, &right, nullptr, FALSE);
        const MkMatrix& m = e->GetWorldMatrix();
        EXPECT_NEAR(m.GetRow(0).Magnitude() / 2.0f, 1.0f, 3e-7f);
        EXPECT_NEAR(m.GetRow(1).Magnitude() / 3.0f, 1.0f, 3e-7f);
        EXPECT_NEAR(m.GetRow(2).Magnitude() / 4.0f, 1.0f, 3e-7f);
        ExpectNear(m.GetRow(2) * 0.25f, Normalize(MkVector(1, 2, 2)), 1e-6f);
    }
}

TEST_F(EntityTest, OrientationKeepsScaleAndQuaternionFlagDecides)
{
    CK3dEntity* e = scene.AddEntity("e");
    e->SetScale(MkVector(2, 3, 4), FALSE, TRUE);
    e->SetOrientation(MkVector(1, 0, 0), MkVector(0, 1, 0), nullptr, nullptr, FALSE);
    MkVector scale, dir, up, right;
    e->GetScale(&scale, TRUE);
    ExpectNear(scale, MkVector(2, 3, 4));
    e->GetOrientation(&dir, &up, &right);
    ExpectNear(dir, MkVector(1, 0, 0));
    // right = up x dir
    ExpectNear(right, MkVector(0, 0, -1));

    MkQuaternion q = MkQuaternion::FromRotation(MkVector(0, 1, 0), 0.3f);
    e->SetQuaternion(q, nullptr, FALSE, TRUE);
    e->GetScale(&scale, TRUE);
    ExpectNear(scale, MkVector(2, 3, 4));
    MkQuaternion back;
    e->GetQuaternion(&back);
    ExpectSameRotation(back, q);
    e->SetQuaternion(q, nullptr, FALSE, FALSE);
    e->GetScale(&scale, TRUE);
    ExpectNear(scale, MkVector(1, 1, 1));
}

TEST_F(EntityTest, OrientationInReferentialFrame)
{
    CK3dEntity* e = scene.AddEntity("e", parent);
    e->SetOrientation(MkVector(0, 0, 1), MkVector(0, 1, 0), nullptr, ref, FALSE);
    MkVector dir;
    e->GetOrientation(&dir, nullptr, nullptr);
    // ref's Z is world X
    ExpectNear(dir, MkVector(1, 0, 0));
    e->GetOrientation(&dir, nullptr, nullptr, ref);
    ExpectNear(dir, MkVector(0, 0, 1));
}

// Referentials whose world matrices are no rotations, built from their local rows. An
// orientation given in them is turned by their rotation (world dir axis, up made perpendicular
// to it, right = up x dir) and comes out a rotation, pointing where it was asked to.
struct ScaledReferentialCase {
    const char* name;
    MkVector dir, up;               // given in the referential
    MkVector right, newUp, newDir;  // the target's world axes
};

constexpr float C45 = 0.70710678f;      // cos 45 = sin 45
const float INV_SQRT10 = 1.0f / std::sqrt(10.0f);
const ScaledReferentialCase SCALED_REFERENTIAL_CASES[] = {
    // Turned 45 degrees about Y and scaled (3, 1, 1): its rotation takes (1, 0, 1) to +X.
    {"turned and unevenly scaled", {1, 0, 1}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    // Turned a quarter about X and scaled (1, 1, 5), under a parent turned a quarter about Y
    // and scaled (3, 1, 1): its world axes lie along -Z (right), +X (up) and -Y (dir).
    {"nested under an unevenly scaled parent", {1, 0, 1}, {0, 1, 0}, {0, C45, -C45}, {1, 0, 0}, {0, -C45, -C45}},
    // Turned 45 degrees about Y under a parent scaled (3, 1, 1): its world X and Z axes,
    // (3, 0, -1) and (3, 0, 1) over sqrt 2, are not perpendicular. Its Z axis is kept.
    {"sheared by its parent", {0, 0, 1}, {0, 1, 0}, {INV_SQRT10, 0, -3 * INV_SQRT10}, {0, 1, 0},
     {3 * INV_SQRT10, 0, INV_SQRT10}},
};

TEST_F(EntityTest, OrientationInScaledReferentialIsTurnedNotStretched)
{
    CK3dEntity* scaled = scene.AddEntity("scaled");
    scaled->SetLocalMatrix(MatrixFromAxes({3 * C45, 0, -3 * C45}, {0, 1, 0}, {C45, 0, C45}));
    CK3dEntity* outer = scene.AddEntity("outer", nullptr, MkVector(0, 4, 0));
    outer->SetLocalMatrix(MatrixFromAxes({0, 0, -3}, {0, 1, 0}, {1, 0, 0}, {0, 4, 0}));
    CK3dEntity* nested = scene.AddEntity("nested", outer);
    nested->SetLocalMatrix(MatrixFromAxes({1, 0, 0}, {0, 0, 1}, {0, -5, 0}, {1, 0, 0}));
    CK3dEntity* stretch = scene.AddEntity("stretch");
    stretch->SetLocalMatrix(MatrixFromAxes({3, 0, 0}, {0, 1, 0}, {0, 0, 1}));
    CK3dEntity* sheared = scene.AddEntity("sheared", stretch);
    sheared->SetLocalMatrix(MatrixFromAxes({C45, 0, -C45}, {0, 1, 0}, {C45, 0, C45}));
    CK3dEntity* referentials[] = {scaled, nested, sheared};

    for (size_t i = 0; i < std::size(SCALED_REFERENTIAL_CASES); ++i) {
        const ScaledReferentialCase& c = SCALED_REFERENTIAL_CASES[i];
        SCOPED_TRACE(c.name);
        // The target hangs from the turned parent and has a scale of its own, which it keeps.
        CK3dEntity* e = scene.AddEntity("e", parent);
        e->SetScale(MkVector(2, 3, 4), FALSE, TRUE);
        e->SetOrientation(c.dir, c.up, nullptr, referentials[i], FALSE);
        MkVector right, up, dir, scale;
        e->GetOrientation(&dir, &up, &right);
        ExpectNear(right, c.right);
        ExpectNear(up, c.newUp);
        ExpectNear(dir, c.newDir);
        e->GetScale(&scale, TRUE);
        ExpectNear(scale, MkVector(2, 3, 4));
        // Read back in the referential: the unit axes that were given.
        e->GetOrientation(&dir, &up, nullptr, referentials[i]);
        ExpectNear(dir, Normalize(c.dir));
        ExpectNear(up, Normalize(c.up));

        // A quaternion in the referential comes back as itself, and sets the same world axes as
        // the orientation it stands for.
        MkQuaternion q = MkQuaternion::FromRotation(MkVector(0, 1, 0), PI / 4), back;
        e->SetQuaternion(q, referentials[i], FALSE, TRUE);
        e->GetQuaternion(&back, referentials[i]);
        ExpectSameRotation(back, q);
        MkVector quaternionDir;
        e->GetOrientation(&quaternionDir, nullptr, nullptr);
        e->SetOrientation(MkVector(C45, 0, C45), MkVector(0, 1, 0), nullptr, referentials[i], FALSE);
        e->GetOrientation(&dir, nullptr, nullptr);
        ExpectNear(quaternionDir, dir);
    }
}

TEST_F(EntityTest, ScaleCanGrowBackFromZero)
{
    CK3dEntity* e = scene.AddEntity("e");
    e->Rotate(MkVector(0, 0, 1), PI / 2, nullptr, FALSE);
    e->SetScale(MkVector(0, 1, 1), FALSE, TRUE);
    e->SetScale(MkVector(2, 1, 1), FALSE, TRUE);
    MkVector right;
    e->GetOrientation(nullptr, nullptr, &right);
    // the X axis keeps its direction through a zero scale
    ExpectNear(right, MkVector(0, 1, 0));
    e->AddScale(MkVector(2, 2, 2), FALSE, TRUE);
    MkVector scale;
    e->GetScale(&scale, TRUE);
    ExpectNear(scale, MkVector(4, 2, 2));
}

TEST_F(EntityTest, WorldScaleIncludesParents)
{
    parent->SetScale(MkVector(2, 2, 2), FALSE, TRUE);
    MkVector scale;
    child->GetScale(&scale, FALSE);
    ExpectNear(scale, MkVector(2, 2, 2));
    child->SetScale(MkVector(1, 1, 1), FALSE, FALSE);
    child->GetScale(&scale, FALSE);
    ExpectNear(scale, MkVector(1, 1, 1));
    child->GetScale(&scale, TRUE);
    ExpectNear(scale, MkVector(0.5f, 0.5f, 0.5f));
}

TEST_F(EntityTest, TransformAndInverseTransformBetweenFrames)
{
    MkVector p;
    child->Transform(&p, MkVector(0, 0, 1), nullptr);
    ExpectNear(p, MkVector(12, 0, 0));
    child->Transform(&p, MkVector(0, 0, 1), parent);
    ExpectNear(p, MkVector(0, 0, 2));
    MkVector back;
    child->InverseTransform(&back, MkVector(12, 0, 0), nullptr);
    ExpectNear(back, MkVector(0, 0, 1));
    child->InverseTransform(&back, MkVector(0, 0, 2), parent);
    ExpectNear(back, MkVector(0, 0, 1));
}

TEST_F(EntityTest, SetParentKeepsWorldPlacementOrLocalMatrix)
{
    CK3dEntity* e = scene.AddEntity("e", nullptr, MkVector(1, 2, 3));
    EXPECT_TRUE(e->SetParent(parent, TRUE));
    ExpectNear(WorldPosition(e), MkVector(1, 2, 3));
    EXPECT_EQ(e->GetParent(), parent);
    EXPECT_EQ(parent->GetChildCount(), 2);
    EXPECT_TRUE(e->SetParent(nullptr, FALSE)); // keeps the local matrix: it jumps
    EXPECT_EQ(parent->GetChildCount(), 1);
    MkVector local = e->GetLocalMatrix().GetRow(3);
    ExpectNear(WorldPosition(e), local);
}

TEST_F(EntityTest, HierarchyRefusesCyclesAndNullChild)
{
    CK3dEntity* grandchild = scene.AddEntity("grandchild", child);
    EXPECT_FALSE(parent->SetParent(grandchild, TRUE));
    EXPECT_FALSE(parent->SetParent(parent, TRUE));
    EXPECT_EQ(parent->GetParent(), nullptr);
    EXPECT_FALSE(parent->AddChild(nullptr, TRUE));
    EXPECT_EQ(parent->GetChildCount(), 1);
    EXPECT_TRUE(ref->AddChild(child, TRUE));
    EXPECT_EQ(child->GetParent(), ref);
    EXPECT_EQ(grandchild->GetParent(), child);
}

TEST_F(EntityTest, DeletingAParentKeepsChildrenInPlace)
{
    CK3dEntity* grandchild = scene.AddEntity("grandchild", child, MkVector(0, 1, 0));
    MkMatrix before = grandchild->GetWorldMatrix();
    CK_ID childId = child->GetID();
    EXPECT_EQ(CKDestroyObject(child), CK_OK);
    EXPECT_EQ(scene.Context.GetObject(childId), nullptr);
    EXPECT_EQ(grandchild->GetParent(), parent);
    ExpectNear(grandchild->GetWorldMatrix(), before);
}

TEST_F(EntityTest, CachedWorldMatrixFollowsChangesUpTheChain)
{
    CK3dEntity* grandchild = scene.AddEntity("grandchild", child, MkVector(0, 1, 0));
    MkMatrix first = grandchild->GetWorldMatrix();
    // A move elsewhere leaves the cached matrix as it is; a move of any ancestor is seen.
    ref->Translate(MkVector(0, 1, 0), nullptr, FALSE);
    ExpectNear(grandchild->GetWorldMatrix(), first);
    parent->Translate(MkVector(0, 100, 0), nullptr, FALSE);
    ExpectNear(grandchild->GetWorldMatrix().GetRow(3), first.GetRow(3) + MkVector(0, 100, 0));
    // The child turns a quarter about its own Z (world +X): its Y axis, and the grandchild one
    // unit along it, swing from world +Y to world -Z or +Z.
    child->Rotate(MkVector(0, 0, 1), PI / 2, child, FALSE);
    MkVector offset = grandchild->GetWorldMatrix().GetRow(3) - (first.GetRow(3) + MkVector(0, 99, 0));
    ExpectNear(MkVector(offset.x, offset.y, std::fabs(offset.z)), MkVector(0, 0, 1));
}

TEST_F(EntityTest, NonFiniteAndDegenerateChangesAreDropped)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MkMatrix before = child->GetWorldMatrix();
    child->SetPosition(MkVector(nan, 0, 0), nullptr, FALSE);
    child->Translate(MkVector(inf, 0, 0), nullptr, FALSE);
    child->Rotate(MkVector(0, 1, 0), nan, nullptr, FALSE);
    child->SetOrientation(MkVector(0, 0, 0), MkVector(0, 1, 0), nullptr, nullptr, FALSE);
    child->SetOrientation(MkVector(0, 1, 0), MkVector(0, 1, 0), nullptr, nullptr, FALSE);
    child->SetScale(MkVector(nan, 1, 1), FALSE, TRUE);
    child->SetQuaternion(MkQuaternion(nan, 0, 0, 1), nullptr, FALSE, TRUE);
    MkMatrix bad = MkMatrix::Identity();
    bad.m[0][0] = inf;
    child->SetWorldMatrix(bad, FALSE);
    ExpectNear(child->GetWorldMatrix(), before);

    // Under a parent scaled to zero nothing can be placed in the world: the change is dropped.
    parent->SetScale(MkVector(0, 0, 0), FALSE, TRUE);
    MkMatrix local = child->GetLocalMatrix();
    child->SetPosition(MkVector(1, 2, 3), nullptr, FALSE);
    EXPECT_EQ(child->GetLocalMatrix(), local);
    EXPECT_TRUE(IsFinite(child->GetWorldMatrix()));
    EXPECT_TRUE(IsFinite(child->GetInverseWorldMatrix()));
}

// A null referential is the world, not the parent's frame: for a child of the parent (at
// (10, 0, 0), turned a quarter about Y, so that world +X is its +Z and world +Z its -X), values
// given in the world land in the local matrix converted to the parent's frame.
TEST_F(EntityTest, NullReferentialMeansWorldNotParent)
{
    child->SetPosition(MkVector(11, 2, 0), nullptr, FALSE);
    ExpectNear(child->GetLocalMatrix().GetRow(3), MkVector(0, 2, 1));
    child->Translate(MkVector(0, 0, 1), nullptr, FALSE);
    ExpectNear(child->GetLocalMatrix().GetRow(3), MkVector(-1, 2, 1));
    child->SetOrientation(MkVector(1, 0, 0), MkVector(0, 1, 0), nullptr, nullptr, FALSE);
    ExpectNear(child->GetLocalMatrix().GetRow(2), MkVector(0, 0, 1));
    ExpectNear(child->GetLocalMatrix().GetRow(0), MkVector(1, 0, 0));
    MkVector point;
    child->Transform(&point, MkVector(0, 0, 1), nullptr); // the child's dir is world +X
    ExpectNear(point, MkVector(12, 2, 1));
}

TEST_F(EntityTest, VisibilityModes)
{
    CK3dEntity* grandchild = scene.AddEntity("grandchild", child);
    EXPECT_TRUE(grandchild->IsDrawn());
    parent->SetVisibility(VISIBILITY_HIDE);
    EXPECT_FALSE(parent->IsVisible());
    EXPECT_TRUE(grandchild->IsDrawn()) << "mode 0 hides the object alone";
    parent->SetVisibility(VISIBILITY_HIDE_HIERARCHY);
    EXPECT_FALSE(grandchild->IsDrawn());
    EXPECT_TRUE(grandchild->IsVisible());
    EXPECT_TRUE(grandchild->IsHiddenByParent());
    parent->SetVisibility(VISIBILITY_SHOW);
    EXPECT_TRUE(grandchild->IsDrawn());
    parent->SetVisibility(7); // unknown mode: ignored
    EXPECT_TRUE(parent->IsVisible());
}

TEST_F(EntityTest, FlatEntitySizeAndBox)
{
    CKFlatEntity* flat = scene.AddFlatEntity("flat", MkVector2(4, 2));
    EXPECT_TRUE(CKIsChildClassOf(flat, CKCID_3DENTITY));
    flat->SetSize(MkVector2(std::numeric_limits<float>::quiet_NaN(), 1));
    ExpectNear(flat->GetSize(), MkVector2(4, 2));
    flat->SetPosition(MkVector(1, 0, 0), nullptr, FALSE);
    MkBbox box = flat->GetOwnBox(FALSE);
    ExpectNear(box.Min, MkVector(-1, -1, 0));
    ExpectNear(box.Max, MkVector(3, 1, 0));
    MkBbox hierarchy = parent->GetHierarchyBox();
    // entities without geometry count by their position
    ExpectNear(hierarchy.Min, MkVector(10, 0, 0));
    ExpectNear(hierarchy.Max, MkVector(11, 0, 0));
}

} // namespace
