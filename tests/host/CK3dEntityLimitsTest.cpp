// The range of placements the host keeps: a change that would take its entity out of it is
// dropped, and an entity whose world matrix would leave it otherwise keeps its last usable
// one, so that no matrix, scale or axis ever becomes infinite.
#include "host/CK3dEntity.h"
#include "tests/support/MathExpect.h"
#include "tests/support/TestScene.h"

#include <cmath>
#include <functional>

namespace {

bool IsUsable(const MkMatrix& m)
{
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(m.GetRow(i).SquareMagnitude()))
            return false;
    return IsFinite(m);
}

// Parent (scaled by 1e6) > Entity > Child at (0, 1e6, 0), and Loose at (0, 0, 1e15): each
// level multiplies, so values that are fine alone overflow further down. The usable range ends
// where squared lengths overflow, about 1.8e19.
struct Chain {
    TestScene scene;
    CK3dEntity* parent = scene.AddEntity("Parent");
    CK3dEntity* entity = scene.AddEntity("Entity", parent);
    CK3dEntity* child = scene.AddEntity("Child", entity, MkVector(0.0f, 1e6f, 0.0f));
    CK3dEntity* loose = scene.AddEntity("Loose", nullptr, MkVector(0.0f, 0.0f, 1e15f));

    Chain() { parent->SetScale(MkVector(1e6f, 1e6f, 1e6f)); }
};

struct LimitCase {
    const char* name;
    std::function<void(Chain&)> change;
    bool applied;
};

const LimitCase LIMIT_CASES[] = {
    {"scale whose square overflows", [](Chain& c) { c.entity->SetScale(MkVector(1e20f, 1, 1)); }, false},
    {"scale overflowing in the world", [](Chain& c) { c.entity->SetScale(MkVector(1e14f, 1, 1)); }, false},
    {"scale leaving a child in place", [](Chain& c) { c.entity->SetScale(MkVector(1, 1e8f, 1), TRUE); },
     true},
    {"position overflowing in the world",
     [](Chain& c) { c.entity->SetPosition(MkVector(0, 0, 1e14f), c.parent); }, false},
    {"translation beyond the range", [](Chain& c) { c.loose->Translate(MkVector(0, 0, 3e38f)); }, false},
    // Translate checks the local position only: the world matrix stays as it was.
    {"translation beyond the range in the world only",
     [](Chain& c) { c.entity->Translate(MkVector(0, 0, 1e14f), c.parent); }, true},
    {"largest floats as a matrix",
     [](Chain& c) {
         c.loose->SetLocalMatrix(MatrixFromAxes({3e38f, 0, 0}, {0, 1, 0}, {0, 0, 1}));
     },
     false},
    {"re-parenting that would carry the entity out of range",
     [](Chain& c) { c.loose->SetParent(c.parent, FALSE); }, false},
    {"re-parenting that keeps the world placement", [](Chain& c) { c.loose->SetParent(c.parent, TRUE); },
     true},
    {"an ordinary scale", [](Chain& c) { c.entity->SetScale(MkVector(2, 3, 4)); }, true},
};

TEST(CK3dEntityLimits, ChangesLeavingTheUsableRangeAreDropped)
{
    for (const LimitCase& c : LIMIT_CASES) {
        SCOPED_TRACE(c.name);
        Chain chain;
        CK3dEntity* all[] = {chain.parent, chain.entity, chain.child, chain.loose};
        MkMatrix worldBefore[4], localBefore[4];
        for (int i = 0; i < 4; ++i) {
            worldBefore[i] = all[i]->GetWorldMatrix();
            localBefore[i] = all[i]->GetLocalMatrix();
        }
        ASSERT_EQ(chain.child->GetWorldMatrix().GetRow(3).y, 1e12f) << "the chain is built as meant";
        c.change(chain);
        bool changed = false;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(all[i]->GetName());
            EXPECT_TRUE(IsUsable(all[i]->GetLocalMatrix()));
            EXPECT_TRUE(IsUsable(all[i]->GetWorldMatrix()));
            MkVector scale;
            all[i]->GetScale(&scale, FALSE);
            EXPECT_TRUE(IsFinite(scale));
            changed = changed || all[i]->GetWorldMatrix() != worldBefore[i] ||
                      all[i]->GetLocalMatrix() != localBefore[i];
        }
        EXPECT_EQ(changed, c.applied);
    }
}

TEST(CK3dEntityLimits, EntitiesCarriedOutOfRangeKeepTheirLastWorldMatrix)
{
    Chain chain;
    MkMatrix childBefore = chain.child->GetWorldMatrix();
    // The child at (0, 1e6, 0) of an entity whose Y axis becomes 1e14 long would stand at 1e20.
    chain.entity->SetScale(MkVector(1.0f, 1e8f, 1.0f));
    MkVector scale;
    chain.entity->GetScale(&scale, FALSE);
    ExpectNear(scale, MkVector(1e6f, 1e14f, 1e6f), 1e9f); // the change itself is made
    EXPECT_EQ(chain.child->GetWorldMatrix(), childBefore);
    EXPECT_EQ(chain.child->GetLocalMatrix().GetRow(3), MkVector(0.0f, 1e6f, 0.0f));

    // Back in range, the child follows again.
    chain.entity->SetScale(MkVector(1.0f, 2.0f, 1.0f));
    MkVector position;
    chain.child->GetPosition(&position);
    ExpectNear(position, MkVector(0.0f, 2e12f, 0.0f), 1e6f);
}

// Deleting an entity hands its children to its parent where they stand. Under this parent
// (axes 1e-10 and 1e10 long) the child can neither keep its world placement (its local
// position would be 1e20) nor its local matrix (its world position would be 1e20): it becomes
// a root where it stands.
TEST(CK3dEntityLimits, ChildrenOfADeletedEntityFindAPlace)
{
    TestScene scene;
    CK3dEntity* grandparent = scene.AddEntity("Grandparent");
    grandparent->SetScale(MkVector(1e-10f, 1e10f, 1.0f));
    CK3dEntity* parent = scene.AddEntity("Parent", grandparent);
    parent->SetScale(MkVector(1e10f, 1e-10f, 1.0f));
    CK3dEntity* child = scene.AddEntity("Child", parent, MkVector(1e10f, 1e10f, 0.0f));
    MkVector before;
    child->GetPosition(&before);
    ASSERT_EQ(child->GetLocalMatrix().GetRow(3), MkVector(1e10f, 1e10f, 0.0f))
        << "the scene is built as meant";

    ASSERT_EQ(scene.Context.DestroyObject(parent), CK_OK);
    EXPECT_EQ(child->GetParent(), nullptr);
    MkVector after;
    child->GetPosition(&after);
    ExpectNear(after, before, 1e4f);
}

} // namespace
