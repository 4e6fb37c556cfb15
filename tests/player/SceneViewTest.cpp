// The view of the scene that every output reads: which entities it holds, their keys, colours
// and indices over a run, and what it says hides an entity.
#include "host/CK3dEntity.h"
#include "host/CKContext.h"
#include "math/MkMatrix.h"
#include "player/view/SceneView.h"
#include "tests/support/MathExpect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool Same(Rgb a, Rgb b) { return a.R == b.R && a.G == b.G && a.B == b.B; }

std::vector<std::string> Keys(const SceneView& view)
{
    std::vector<std::string> keys;
    for (const ViewEntity& entity : view.GetEntities())
        keys.push_back(entity.Entity ? entity.Key : "(" + entity.Key + ")");
    return keys;
}

} // namespace

// Named entities in the order they were made; host-internal ones (no name) stay out. A name
// already taken is told apart by the id, for the whole run: deleting the first "Crate" frees
// neither its key nor its index and colour.
TEST(SceneView, KeysColoursAndIndicesHoldForTheWholeRun)
{
    CKContext context;
    SceneView view(context, nullptr);
    CK3dEntity* crate = context.CreateObjectOfClass<CK3dEntity>("Crate");
    context.CreateObjectOfClass<CK3dEntity>(nullptr);
    context.CreateObjectOfClass<CK3dEntity>("Lamp");
    CK3dEntity* second = context.CreateObjectOfClass<CK3dEntity>("Crate");
    view.Refresh();
    const std::string secondKey = "Crate#" + std::to_string(second->GetID());
    EXPECT_EQ(Keys(view), (std::vector<std::string>{"Crate", "Lamp", secondKey}));

    CK_ID crateId = crate->GetID();
    context.DestroyObject(crate);
    CK3dEntity* third = context.CreateObjectOfClass<CK3dEntity>("Crate");
    CK3dEntity* bell = context.CreateObjectOfClass<CK3dEntity>("Bell");
    view.Refresh();
    const std::string thirdKey = "Crate#" + std::to_string(third->GetID());
    EXPECT_EQ(Keys(view), (std::vector<std::string>{"(Crate)", "Lamp", secondKey, thirdKey, "Bell"}));
    EXPECT_EQ(view.IndexOf(crateId), 0) << "a deleted entity keeps its index";
    EXPECT_EQ(view.IndexOf(second), 2);
    EXPECT_EQ(view.IndexOf(static_cast<const CK3dEntity*>(nullptr)), -1);
    for (int i = 0; i < view.GetCount(); ++i)
        EXPECT_TRUE(Same(view.Get(i).Color, PaletteColor(i))) << view.Get(i).Key;
    EXPECT_FALSE(Same(view.Get(view.IndexOf(bell)).Color, view.Get(0).Color));
}

// What hides an entity: itself when hidden, else the nearest ancestor hidden with its hierarchy
// (a plain hidden ancestor hides only itself).
TEST(SceneView, NamesWhatHidesAnEntity)
{
    CKContext context;
    SceneView view(context, nullptr);
    CK3dEntity* top = context.CreateObjectOfClass<CK3dEntity>("Top");
    CK3dEntity* middle = context.CreateObjectOfClass<CK3dEntity>("Middle");
    CK3dEntity* leaf = context.CreateObjectOfClass<CK3dEntity>("Leaf");
    middle->SetParent(top);
    leaf->SetParent(middle);
    view.Refresh();
    struct HidingCase {
        const char* name;
        int topMode, middleMode, leafMode;
        EntityState state;
        const CK3dEntity* hider;
    };
    const HidingCase CASES[] = {
        {"all shown: drawn", VISIBILITY_SHOW, VISIBILITY_SHOW, VISIBILITY_SHOW, STATE_DRAWN, nullptr},
        {"hidden itself", VISIBILITY_SHOW, VISIBILITY_SHOW, VISIBILITY_HIDE, STATE_HIDDEN, leaf},
        {"a hidden parent hides only itself", VISIBILITY_SHOW, VISIBILITY_HIDE, VISIBILITY_SHOW, STATE_DRAWN, nullptr},
        {"nearest ancestor hidden with hierarchy", VISIBILITY_HIDE_HIERARCHY, VISIBILITY_HIDE_HIERARCHY,
         VISIBILITY_SHOW, STATE_HIDDEN, middle},
        {"grandparent hidden with hierarchy", VISIBILITY_HIDE_HIERARCHY, VISIBILITY_SHOW, VISIBILITY_SHOW,
         STATE_HIDDEN, top},
        {"its own hiding comes first", VISIBILITY_HIDE_HIERARCHY, VISIBILITY_SHOW, VISIBILITY_HIDE, STATE_HIDDEN,
         leaf},
    };
    for (const HidingCase& c : CASES) {
        SCOPED_TRACE(c.name);
        top->SetVisibility(c.topMode);
        middle->SetVisibility(c.middleMode);
        leaf->SetVisibility(c.leafMode);
        int hider = -2;
        EXPECT_EQ(view.GetState(*leaf, hider), c.state);
        EXPECT_EQ(hider, view.IndexOf(c.hider));
    }
}

// An axis scaled to nothing leaves the world matrix without its direction: the view flags it,
// and the unit axes still give the direction it had, in a turned, unevenly scaled, nested frame.
TEST(SceneView, UnitAxesKeepTheDirectionOfAnAxisScaledToNothing)
{
    CKContext context;
    CK3dEntity* parent = context.CreateObjectOfClass<CK3dEntity>("Parent");
    CK3dEntity* child = context.CreateObjectOfClass<CK3dEntity>("Child");
    child->SetParent(parent);
    parent->SetOrientation(Normalize(MkVector(1.0f, 0.0f, 1.0f)), MkVector(0.0f, 1.0f, 0.0f));
    parent->SetScale(MkVector(2.0f, 0.5f, 3.0f));
    child->SetOrientation(MkVector(0.0f, 0.0f, 1.0f), Normalize(MkVector(1.0f, 1.0f, 0.0f)), nullptr, parent);
    MkVector right, up, dir;
    SceneView::GetUnitAxes(*child, right, up, dir);
    EXPECT_FALSE(SceneView::HasFlatAxis(child->GetWorldMatrix()));

    child->SetScale(MkVector(0.0f, 1.5f, 1.0f));
    EXPECT_TRUE(SceneView::HasFlatAxis(child->GetWorldMatrix()));
    MkVector flatRight, flatUp, flatDir;
    SceneView::GetUnitAxes(*child, flatRight, flatUp, flatDir);
    ExpectNear(flatRight, right);
    ExpectNear(flatUp, up);
    ExpectNear(flatDir, dir);
    EXPECT_NEAR(flatRight.Magnitude(), 1.0f, 1e-5f);
    ExpectNear(SceneView::GetOwnScale(*child), MkVector(0.0f, 1.5f, 1.0f));
}
