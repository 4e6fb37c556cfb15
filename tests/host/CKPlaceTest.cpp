// Places and their portal links, fitting a portal between two places, attributes, the level
// and scene, and clearing a context.
#include "host/CKAttributeManager.h"
#include "host/CKBaseManager.h"
#include "host/CKContext.h"
#include "host/CKGroup.h"
#include "host/CKMesh.h"
#include "host/CKParameter.h"
#include "host/CKPlace.h"
#include "host/CKScene.h"
#include "tests/support/MathExpect.h"

#include <gtest/gtest.h>

namespace {

// A place whose box is centre +- half: a mesh spanning -1..1, scaled and moved there.
CKPlace* AddPlace(CKContext& context, const char* name, const MkVector& centre, const MkVector& half)
{
    // Two opposite corners are enough to give the mesh its box, so it has no faces. Scale and
    // position then do the rest: half (1, 1, 1) at centre (2, 0, 0) spans 1 to 3 in x and -1 to 1
    // in y and z.
    auto* mesh = context.CreateObjectOfClass<CKMesh>("cube");
    mesh->SetVertexCount(2);
    mesh->SetVertexPosition(0, MkVector(-1, -1, -1));
    mesh->SetVertexPosition(1, MkVector(1, 1, 1));
    auto* place = context.CreateObjectOfClass<CKPlace>(name);
    place->SetMesh(mesh);
    place->SetScale(half);
    place->SetPosition(centre);
    return place;
}

TEST(CKPlace, LinksAreDoorwaysBothWaysAndNeverTwice)
{
    CKContext context;
    CKPlace* a = AddPlace(context, "A", MkVector(), MkVector(1, 1, 1));
    CKPlace* b = AddPlace(context, "B", MkVector(2, 0, 0), MkVector(1, 1, 1));
    CKPlace* c = AddPlace(context, "C", MkVector(4, 0, 0), MkVector(1, 1, 1));
    auto* door = context.CreateObjectOfClass<CK3dEntity>("Door");

    EXPECT_EQ(a->LinkPortal(b, door), CK_OK);
    EXPECT_EQ(a->LinkPortal(b, door), CK_OK); // again: nothing new
    // FALSE makes the link one way: b lists c, but c gets no link back. The calls above leave that
    // argument out and link both places.
    EXPECT_EQ(b->LinkPortal(c, nullptr, FALSE), CK_OK);
    EXPECT_EQ(a->LinkPortal(nullptr, door), CKERR_INVALIDPARAMETER) << "toward no place";
    EXPECT_EQ(a->LinkPortal(a, door), CKERR_INVALIDPARAMETER) << "toward itself";

    // Still one link after four calls on a: the repeat returned CK_OK without adding, and the two
    // refused calls added nothing.
    ASSERT_EQ(a->GetPortalCount(), 1);
    CK3dEntity* through = nullptr;
    EXPECT_EQ(a->GetPortal(0, &through), b);
    EXPECT_EQ(through, door);
    // Links are listed in the order they were made: first the way back from a's call, then b's own
    // link to c.
    ASSERT_EQ(b->GetPortalCount(), 2);
    EXPECT_EQ(b->GetPortal(0, &through), a);
    EXPECT_EQ(b->GetPortal(1, &through), c);
    // The call before left the door in this variable, so null here shows that GetPortal writes the
    // entity even when the link has none.
    EXPECT_EQ(through, nullptr) << "an opening without an entity";
    EXPECT_EQ(c->GetPortalCount(), 0) << "one way only";
    EXPECT_EQ(a->GetPortal(5, &through), nullptr);
    EXPECT_EQ(through, nullptr);

    // A deleted door is no opening any more; a deleted place leaves no link toward it.
    context.DestroyObject(door);
    EXPECT_EQ(a->GetPortalCount(), 0);
    // The link to c stays although its entity is null: an opening made without an entity differs
    // from one whose entity was deleted.
    EXPECT_EQ(b->GetPortalCount(), 1);
    context.DestroyObject(c);
    EXPECT_EQ(b->GetPortalCount(), 0);
}

TEST(CKPlace, FitPortalCoversTheRegionTwoPlacesShare)
{
    // A always spans -1 to 1. On each axis the region lies between the larger of the two lows and
    // the smaller of the two highs, swapped when there is a gap. With B at x 2.05, B starts at
    // 1.05 and A ends at 1, giving 1 to 1.05; with B at y 0.5, the shared part is -0.5 to 1.
    struct {
        const char* name;
        MkVector centreB;
        bool fits;
        MkVector low, high; // the region
    } cases[] = {
        {"0.05 apart: the gap", {2.05f, 0.5f, 0}, true, {1, -0.5f, -1}, {1.05f, 1, 1}},
        {"touching: a flat region", {2, 0, 0}, true, {1, -1, -1}, {1, 1, 1}},
        {"overlapping: the overlap", {1.5f, 0, 1}, true, {0.5f, -1, 0}, {1, 1, 1}},
        {"0.2 apart: none", {2.2f, 0, 0}, false, {}, {}},
        {"0.05 apart on two axes: the corner gap", {2.05f, 2.05f, 0}, true, {1, 1, -1}, {1.05f, 1.05f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKContext context;
        CKPlace* a = AddPlace(context, "A", MkVector(), MkVector(1, 1, 1));
        CKPlace* b = AddPlace(context, "B", c.centreB, MkVector(1, 1, 1));
        MkMatrix m;
        // A mismatch ends the test here, since the matrix means something only when a portal fits.
        ASSERT_EQ(a->FitPortal(b, &m) != 0, c.fits);
        // A null matrix is accepted when only the answer is wanted.
        EXPECT_EQ(b->FitPortal(a, nullptr) != 0, c.fits) << "either way round";
        if (!c.fits)
            continue;
        // The cube -1..1 maps onto the region.
        MkVector low, high;
        // Checking both corners fixes scale and position together. For the 0.05 gap, x is scaled
        // by 0.025 about 1.025, so -1 lands on 1 and 1 on 1.05; for touching places the x scale is
        // 0 and both corners land on 1.
        Mk3DMultiplyMatrixVector(low, m, MkVector(-1, -1, -1));
        Mk3DMultiplyMatrixVector(high, m, MkVector(1, 1, 1));
        ExpectNear(low, c.low, 1e-5f);
        ExpectNear(high, c.high, 1e-5f);
    }
}

TEST(CKAttributeManager, ObjectsCarryTheirOwnValuesUntilTheyOrTheTypeGo)
{
    CKContext context;
    CKAttributeManager* attributes = context.GetAttributeManager();
    // The last argument is the class an object must belong to for carrying the attribute; the
    // group below is refused by it. A negative result means that no type was registered.
    int shiny = attributes->RegisterNewAttributeType("Shiny", CKPGUID_FLOAT, CKCID_3DENTITY);
    ASSERT_GE(shiny, 0);
    EXPECT_EQ(attributes->RegisterNewAttributeType("Shiny", CKPGUID_INT), shiny) << "the same name: the same type";
    // The second registration asked for an int, yet the type keeps the float it was first given.
    EXPECT_EQ(attributes->GetAttributeParameterGUID(shiny), CKPGUID_FLOAT);
    EXPECT_LT(attributes->RegisterNewAttributeType("Odd", CKGUID(1, 2)), 0) << "an unknown parameter type";
    // The default is given as text and set before any object carries the attribute, so a's new
    // value reads back as 0.5.
    attributes->SetAttributeDefaultValue(shiny, "0.5");

    auto* a = context.CreateObjectOfClass<CK3dEntity>("A");
    auto* b = context.CreateObjectOfClass<CK3dEntity>("B");
    auto* group = context.CreateObjectOfClass<CKGroup>("G");
    ASSERT_TRUE(a->SetAttribute(shiny));
    ASSERT_TRUE(b->SetAttribute(shiny));
    EXPECT_FALSE(a->SetAttribute(shiny)) << "already carried";
    EXPECT_FALSE(group->SetAttribute(shiny)) << "a group is no 3D entity";
    float value = 0;
    a->GetAttributeParameter(shiny)->GetValue(&value);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_NE(a->GetAttributeParameter(shiny), b->GetAttributeParameter(shiny));

    // The scene's list holds those of the current scene only.
    context.GetCurrentScene()->AddObjectToScene(b);
    // Both a and b carry the attribute, but only b was added to the scene, so the two lists differ
    // by a.
    EXPECT_EQ(attributes->GetGlobalAttributeListPtr(shiny).Size(), 2);
    ASSERT_EQ(attributes->GetAttributeListPtr(shiny).Size(), 1);
    EXPECT_EQ(attributes->GetAttributeListPtr(shiny)[0], b);

    // The id is taken before the deletion, because the parameter's pointer can't be used
    // afterwards while an id can still be looked up.
    CK_ID parameter = a->GetAttributeParameter(shiny)->GetID();
    context.DestroyObject(a);
    EXPECT_EQ(context.GetObject(parameter), nullptr) << "its value goes with it";
    ASSERT_EQ(attributes->GetGlobalAttributeListPtr(shiny).Size(), 1);

    // b still carries the attribute at this point, so unregistering the type also has to take it
    // off its carriers.
    EXPECT_EQ(attributes->UnRegisterAttribute(shiny), CK_OK);
    EXPECT_FALSE(b->HasAttribute(shiny));
    EXPECT_EQ(attributes->GetGlobalAttributeListPtr(shiny).Size(), 0);
    EXPECT_LT(attributes->GetAttributeTypeByName("Shiny"), 0);
}

// Records what a manager is told during a clear: how many objects were reported deleted, how often
// the end was announced, and how many objects were left at that moment.
class ClearProbe : public CKBaseManager {
public:
    explicit ClearProbe(CKContext* context) : CKBaseManager(context, CKGUID(7, 7), "probe")
    {
        context->RegisterNewManager(this);
    }
    int HandleObjectsDeleting(CK_ID*, int count) override
    {
        // Adds up the counts, so the total holds whether the deletions come in one call or
        // several.
        Deleted += count;
        return 0;
    }
    int HandleClearAllDone() override
    {
        ObjectsLeft = Context->GetObjectsCount();
        ++Cleared;
        return 0;
    }
    CKDWORD GetCallbackMask() override { return CKMANAGER_FUNC_ObjectsDeleting | CKMANAGER_FUNC_ClearAllDone; }
    // ObjectsLeft starts at -1 so that a 0 can only come from the callback.
    int Deleted = 0, Cleared = 0, ObjectsLeft = -1;
};

TEST(CKContext, ClearAllDeletesEveryObjectThenTellsTheManagers)
{
    CKContext context;
    ClearProbe probe(&context);
    CKPlace* a = AddPlace(context, "A", MkVector(), MkVector(1, 1, 1));
    context.CreateObjectOfClass<CK3dEntity>("Child")->SetParent(a);
    // An input and the source it owns, made after it: the source goes with its input.
    context.CreateCKParameterIn("In", CKPGUID_FLOAT)->EnsureOwnSource();
    // Asking for the scene makes it exist before the count below, so it is among the objects to be
    // deleted.
    context.GetCurrentScene();
    int objects = context.GetObjectsCount();
    context.ClearAll();
    EXPECT_EQ(probe.Cleared, 1);
    EXPECT_EQ(probe.ObjectsLeft, 0);
    // Equal totals mean no object is missed or reported twice, including the source that goes with
    // its input.
    EXPECT_EQ(probe.Deleted, objects);
    // This call makes the new scene, so it has to come before the count of 1 below.
    EXPECT_NE(context.GetCurrentScene(), nullptr);
    EXPECT_EQ(context.GetObjectsCount(), 1) << "a new scene, made when asked for";
}

} // namespace
