// Placement caches of 3D entities: world matrices of roots and of children after changes,
// inverses, reparenting, and the scale kept beside the axes.
#include "host/CK3dEntity.h"
#include "host/CKContext.h"
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"
#include "tests/support/TurnedFrames.h"

namespace {


// The world matrix computed from scratch, up the parent chain.
MkMatrix WorldFromScratch(const CK3dEntity* entity)
{
    MkMatrix world = entity->GetLocalMatrix();
    for (const CK3dEntity* p = entity->GetParent(); p; p = p->GetParent())
        Mk3DMultiplyMatrix(world, p->GetLocalMatrix(), world);
    return world;
}

class EntityCacheTest : public ::testing::Test {
protected:
    CKContext context;
    CK3dEntity* root = context.CreateObjectOfClass<CK3dEntity>("root");
    CK3dEntity* child = context.CreateObjectOfClass<CK3dEntity>("child");
    CK3dEntity* grandchild = context.CreateObjectOfClass<CK3dEntity>("grandchild");

    void SetUp() override
    {
        child->SetParent(root);
        grandchild->SetParent(child);
        child->SetPosition(MkVector(0, 0, 2), root);
        grandchild->SetPosition(MkVector(1, 0, 0), child);
    }
    void ExpectCachesRight()
    {
        for (CK3dEntity* e : {root, child, grandchild}) {
            SCOPED_TRACE(e->GetName());
            ExpectNear(e->GetWorldMatrix(), WorldFromScratch(e));
            MkMatrix product;
            Mk3DMultiplyMatrix(product, e->GetWorldMatrix(), e->GetInverseWorldMatrix());
            ExpectNear(product, MkMatrix::Identity());
            MkVector rows(e->GetLocalMatrix().GetRow(0).Magnitude(), e->GetLocalMatrix().GetRow(1).Magnitude(),
                          e->GetLocalMatrix().GetRow(2).Magnitude());
            MkVector scale;
            e->GetScale(&scale, TRUE);
            ExpectNear(scale, rows);
        }
    }
};

TEST_F(EntityCacheTest, EveryChangeReachesTheWorldMatricesBelow)
{
    ExpectCachesRight();
    // Each step is checked after the next change too, so that a stale cache read between two
    // changes would show.
    root->SetPosition(MkVector(5, 0, 0));
    ExpectCachesRight();
    root->Rotate(MkVector(0, 1, 0), HALF_PI);
    root->SetScale(MkVector(2, 3, 4));
    ExpectCachesRight();
    child->SetOrientation(MkVector(1, 0, 0), MkVector(0, 1, 0));
    root->Translate(MkVector(0, 1, 0));
    ExpectCachesRight();
    root->AddScale(MkVector(0.5f, 1, 1));
    grandchild->SetScale(MkVector(3, 3, 3));
    ExpectCachesRight();
    MkMatrix skewed = MatrixFromAxes({1, 1, 0}, {0, 2, 0}, {0, 0, 3}, {1, 2, 3});
    root->SetLocalMatrix(skewed);
    ExpectCachesRight();
    child->SetWorldMatrix(MatrixFromAxes({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {4, 4, 4}));
    ExpectCachesRight();
    ExpectNear(child->GetWorldMatrix(), MatrixFromAxes({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {4, 4, 4}));
}

TEST_F(EntityCacheTest, ReparentingKeepsWorldPlacementBothWays)
{
    root->SetPosition(MkVector(1, 2, 3));
    root->Rotate(MkVector(1, 0, 0), 0.5f);
    MkMatrix world = grandchild->GetWorldMatrix();
    grandchild->SetParent(nullptr, TRUE); // becomes a root
    ExpectNear(grandchild->GetWorldMatrix(), world);
    root->Translate(MkVector(10, 0, 0));
    ExpectNear(grandchild->GetWorldMatrix(), world);
    grandchild->SetParent(root, TRUE); // a child again
    ExpectNear(grandchild->GetWorldMatrix(), world);
    root->Translate(MkVector(-10, 0, 0));
    world.m[3][0] -= 10.0f;
    ExpectNear(grandchild->GetWorldMatrix(), world);
    ExpectCachesRight();
}

// A fresh entity placed as a root, turned and unevenly scaled, then taken through a history of
// parents without being asked for its inverse (except where the case says so). Whichever it is
// asked for first, the inverse or the world matrix, must be right, and must follow what moves
// after.
struct FirstQueryCase {
    const char* name;
    void (*history)(CK3dEntity* entity, CK3dEntity* nested);
    bool endsUnderNested; // otherwise it ends a root, where it was placed
};
const FirstQueryCase FIRST_QUERY_CASES[] = {
    {"a root that never had a parent", [](CK3dEntity*, CK3dEntity*) {}, false},
    {"a root again, its local matrix kept",
     [](CK3dEntity* e, CK3dEntity* nested) {
         e->SetParent(nested, FALSE);
         e->SetParent(nullptr, FALSE);
     },
     false},
    {"a root again, its world placement kept",
     [](CK3dEntity* e, CK3dEntity* nested) {
         e->SetParent(nested, TRUE);
         e->SetParent(nullptr, TRUE);
     },
     false},
    {"under the nested parent", [](CK3dEntity* e, CK3dEntity* nested) { e->SetParent(nested, FALSE); }, true},
    {"under the nested parent after another parent and a root's life",
     [](CK3dEntity* e, CK3dEntity* nested) {
         e->SetParent(nested->GetParent(), FALSE);
         e->SetParent(nullptr, FALSE);
         nested->AddChild(e, FALSE);
     },
     true},
    {"under the nested parent, its inverse asked for while a root",
     [](CK3dEntity* e, CK3dEntity* nested) {
         e->GetInverseWorldMatrix();
         e->SetParent(nested, FALSE);
     },
     true},
};

TEST_F(EntityCacheTest, FirstQueriesAfterAnyHistoryOfParents)
{
    // The chain root > child > grandchild, the root turned and unevenly scaled, the child placed
    // and turned again in its frame.
    TurnScaleAndNest(root, child);
    // Where every fresh entity is placed: right = up x dir, at the scale (1.5, 0.5, 2).
    const MkMatrix placed = MatrixFromAxes(MkVector(0.8f, 0, -0.6f) * 1.5f, MkVector(0, 1, 0) * 0.5f,
                                           MkVector(0.6f, 0, 0.8f) * 2.0f, MkVector(-2, 4, 1));
    for (bool inverseFirst : {true, false})
        for (const FirstQueryCase& c : FIRST_QUERY_CASES) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(inverseFirst ? "inverse asked first" : "world matrix asked first");
            CK3dEntity* e = context.CreateObjectOfClass<CK3dEntity>(c.name);
            e->SetPosition(MkVector(-2, 4, 1));
            e->SetOrientation(MkVector(0.6f, 0, 0.8f), MkVector(0, 1, 0));
            e->SetScale(MkVector(1.5f, 0.5f, 2));
            c.history(e, grandchild);
            ASSERT_EQ(e->GetParent(), c.endsUnderNested ? grandchild : nullptr);
            // Every history leaves the local matrix at `placed`, or (world placement kept both
            // ways) back at it as a root.
            MkMatrix expected = placed;
            if (c.endsUnderNested)
                Mk3DMultiplyMatrix(expected, WorldFromScratch(grandchild), placed);
            MkMatrix product;
            if (inverseFirst) {
                Mk3DMultiplyMatrix(product, expected, e->GetInverseWorldMatrix());
                ExpectNear(product, MkMatrix::Identity());
            }
            ExpectNear(e->GetWorldMatrix(), expected);
            Mk3DMultiplyMatrix(product, expected, e->GetInverseWorldMatrix());
            ExpectNear(product, MkMatrix::Identity());

            // The top of the chain turns and the entity moves: both answers follow.
            root->Rotate(MkVector(1, 0, 0), 0.7f);
            e->Translate(MkVector(0, 0, 3));
            expected = WorldFromScratch(e);
            ExpectNear(e->GetWorldMatrix(), expected);
            Mk3DMultiplyMatrix(product, expected, e->GetInverseWorldMatrix());
            ExpectNear(product, MkMatrix::Identity());
            EXPECT_EQ(CKDestroyObject(e), CK_OK);
        }
}

TEST_F(EntityCacheTest, WritingBackTheSameScaleChangesNothing)
{
    root->SetScale(MkVector(2, 2, 2));
    child->SetParent(root, TRUE);
    MkMatrix before = child->GetWorldMatrix();
    MkVector scale;
    root->GetScale(&scale, TRUE);
    root->SetScale(scale, FALSE, TRUE);
    ExpectNear(child->GetWorldMatrix(), before);
    root->SetScale(MkVector(1, 1, 1), FALSE, TRUE);
    EXPECT_NEAR(child->GetWorldMatrix().GetRow(3).z, 2.0f, 1e-5f) << "the child is carried by a real change";
}

} // namespace

namespace {

// Turns and scales of a root are stored directly; they keep to the usable range all the same.
TEST(EntityCacheLimits, DirectChangesOfARootStayInTheUsableRange)
{
    CKContext context;
    CK3dEntity* root = context.CreateObjectOfClass<CK3dEntity>("root");
    root->SetScale(MkVector(8e18f, 1, 1)); // along X its row sums to 8e18: usable
    MkMatrix before = root->GetLocalMatrix();
    // Turned toward the diagonal, the same length would sum to about 1.4e19.
    MkVector diagonal = Normalize(MkVector(1, 1, 1));
    MkVector up = Normalize(CrossProduct(diagonal, MkVector(0, 0, 1)));
    MkVector dir = CrossProduct(diagonal, up);
    root->SetOrientation(dir, up, &diagonal);
    ExpectNear(root->GetLocalMatrix(), before);
    root->SetScale(MkVector(1e20f, 1, 1));
    root->SetScale(MkVector(NAN, 1, 1));
    ExpectNear(root->GetLocalMatrix(), before);
    MkVector scale;
    root->GetScale(&scale);
    ExpectNear(scale, MkVector(8e18f, 1, 1), 1e12f);
    // An ordinary turn of an ordinary root goes through.
    root->SetScale(MkVector(2, 2, 2));
    root->SetOrientation(dir, up, &diagonal);
    ExpectNear(root->GetWorldMatrix().GetRow(0), diagonal * 2.0f);
}

} // namespace
