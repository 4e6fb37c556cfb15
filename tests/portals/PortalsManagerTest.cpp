// The Portals Manager's own operations on host scenes: registration at engine start and end,
// switching on and off, pause and reset, deletions, automatic portals, and the two behaviours
// where the player cannot reach (no manager, inputs changed between frames).
#include "host/CKAttributeManager.h"
#include "host/CKScene.h"
#include "portals/DebugLineKinds.h"
#include "tests/support/OcclusionScene.h"
#include "tests/support/PortalSceneBuilders.h"
#include "tests/support/TestScene.h"

#include <gtest/gtest.h>

namespace {

// The test calls the engine handlers itself, so their order is fixed here: start, clear, end. The
// id read after the start is reused to the end of the test, which works because clearing gives the
// attribute the same id again.
TEST(PortalsManager, EngineStartRegistersTheOccluderAttributeAndEndRemovesIt)
{
    CKContext context;
    PortalsManager manager(&context);
    // The constructor alone makes the manager findable by its GUID; no handler has been called
    // yet.
    EXPECT_EQ(context.GetManagerByGuid(PORTALS_MANAGER_GUID), &manager);
    EXPECT_STREQ(manager.GetName(), "Portals Manager");
    // The mask is compared for equality, so adding or dropping a callback in the manager has to be
    // matched here.
    EXPECT_EQ(manager.GetCallbackMask(),
              CKDWORD(CKMANAGER_FUNC_EngineStart | CKMANAGER_FUNC_EngineEnd | CKMANAGER_FUNC_Reset | CKMANAGER_FUNC_Pause |
                      CKMANAGER_FUNC_LoadDone | CKMANAGER_FUNC_BeforeSave | CKMANAGER_FUNC_ClearAllDone |
                      CKMANAGER_FUNC_ObjectsDeleting | CKMANAGER_FUNC_BeforeRender));

    manager.HandleEngineStart();
    CKAttributeManager* attributes = context.GetAttributeManager();
    int occluder = attributes->GetAttributeTypeByName("Occluder");
    // A negative id means there is no such attribute, the same sign that is looked for after the
    // engine end. The test stops here in that case, since the lookups below take the id.
    ASSERT_GE(occluder, 0);
    EXPECT_EQ(occluder, manager.GetOccluderAttribute());
    EXPECT_STREQ(attributes->GetAttributeDefaultValue(occluder), "0;TRUE");
    EXPECT_STREQ(attributes->GetAttributeCategory(occluder), "Optimizations");
    EXPECT_EQ(attributes->GetAttributeCompatibleClassId(occluder), CKCID_3DENTITY);
    EXPECT_EQ(attributes->GetAttributeFlags(occluder), 32u);
    CKParameterTypeDesc* structure = context.GetParameterManager()->GetParameterTypeDescription(OCCLUDER_STRUCT_GUID);
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(structure->TypeName, "OccluderStruct");
    EXPECT_EQ(structure->MemberNames, (std::vector<std::string>{"Mesh", "Active?"}));
    EXPECT_EQ(structure->MemberTypes, (std::vector<CKGUID>{CKPGUID_MESH, CKPGUID_BOOL}));
    EXPECT_TRUE(structure->Flags & 4);

    // An object given the attribute holds its default: no mesh, active.
    auto* wall = context.CreateObjectOfClass<CK3dEntity>("Wall");
    ASSERT_TRUE(wall->SetAttribute(occluder));
    CKParameterOut* value = wall->GetAttributeParameter(occluder);
    ASSERT_NE(value, nullptr);
    // The structure's value is read as an array of object ids, one per member in the order of the
    // names above: members[0] for the mesh, members[1] for the active flag. Each id names a
    // parameter that holds the real value, so reading one takes two steps.
    const CK_ID* members = static_cast<const CK_ID*>(value->GetReadDataPtr());
    auto* mesh = static_cast<CKParameter*>(context.GetObject(members[0]));
    auto* active = static_cast<CKParameter*>(context.GetObject(members[1]));
    // Both variables start at values other than the expected 0 and 1, so a GetValue that wrote
    // nothing would make the test fail.
    CK_ID meshId = 99;
    int isActive = 0;
    mesh->GetValue(&meshId);
    active->GetValue(&isActive);
    EXPECT_EQ(meshId, 0u);
    EXPECT_EQ(isActive, 1);
    EXPECT_EQ(attributes->GetGlobalAttributeListPtr(occluder).Size(), 1);

    // Clearing everything registers them again, as the engine start does.
    manager.HandleClearAllDone();
    EXPECT_EQ(attributes->GetAttributeTypeByName("Occluder"), occluder);

    manager.HandleEngineEnd();
    EXPECT_LT(attributes->GetAttributeTypeByName("Occluder"), 0);
    // The wall is asked with the id from before the removal and has to answer null, not an old
    // value.
    EXPECT_EQ(wall->GetAttributeParameter(occluder), nullptr) << "the attribute went first, with its values";
    EXPECT_EQ(context.GetParameterManager()->GetParameterTypeDescription(OCCLUDER_STRUCT_GUID), nullptr);
}

// Two rooms with a shut door between them, the camera in the first, a lamp among the
// TransPlace objects, and the pass run once: the second room and the lamp are hidden.
class ManagedRooms : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, and the three below are built from
    // World, so it has to stay first.
    PortalWorld World;
    std::vector<CKPlace*> Rooms = BuildCorridor(World, 2);
    CK3dEntity* Lamp = World.AddPortal("Lamp", MkMatrix::Identity());
    CKGroup* Lamps = static_cast<CKGroup*>(World.Context.CreateObject(CKCID_GROUP, "Lamps"));

    void SetUp() override
    {
        // The lamp joins the group and the group becomes input 2 before the render, so that the
        // pass run below already sees it.
        Lamps->AddObject(Lamp);
        World.SetInputObject(2, Lamps);
        CK3dEntity* door = nullptr;
        // GetPortal returns the place on the other side and writes the entity of the link through
        // its second argument. Link 0 of the first room is the door to the second, and making that
        // entity inactive in the scene shuts it.
        Rooms[0]->GetPortal(0, &door);
        door->SetActiveInCurrentScene(FALSE);
        World.Manager->HandleBeforeRender(World.View);
        // The starting state is asserted because the tests below look for things being shown
        // again. If the room or the lamp had never been hidden, those checks would prove nothing.
        ASSERT_FALSE(Rooms[1]->IsVisible());
        ASSERT_FALSE(Lamp->IsVisible());
        ASSERT_FALSE(Rooms[0]->GetClipRect().IsNull());
    }

    // A crate behind a wall (an occluder) in the first room, hidden by the occlusion of one more
    // render: an object the manager has to show again.
    CK3dObject* HideACrateBehindAWall()
    {
        CK3dObject* wall = World.Context.CreateObjectOfClass<CK3dObject>("Wall");
        wall->SetMesh(QuadMesh(World.Context));
        // Wall and crate share x and y. The wall's centre is at 2.5 along z and the crate's at
        // 3.5, one unit further, and the crate's scale of 0.3 against 1.5 keeps it well inside the
        // wall's outline.
        wall->SetWorldMatrix(AlignedMatrix(MkVector(0, 1, 2.5f), MkVector(1.5f, 1.5f, 1)));
        // Setting the attribute is enough to make an occluder, since its default value is already
        // active.
        wall->SetAttribute(World.Manager->GetOccluderAttribute());
        CK3dObject* crate = World.Context.CreateObjectOfClass<CK3dObject>("Crate");
        crate->SetMesh(BoxMesh(World.Context));
        crate->SetWorldMatrix(AlignedMatrix(MkVector(0, 1, 3.5f), MkVector(0.3f, 0.3f, 0.3f)));
        World.Context.GetCurrentScene()->AddObjectToScene(wall);
        World.Context.GetCurrentScene()->AddObjectToScene(crate);
        World.Manager->HandleBeforeRender(World.View);
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one. A caller therefore gets the crate even when this check fails.
        EXPECT_EQ(crate->GetVisibility(), VISIBILITY_HIDE);
        return crate;
    }
};

TEST_F(ManagedRooms, SwitchingOffShowsThePlacesButNotTheTransPlaceObjects)
{
    // Switching off acts at once: the second room is visible before another render takes place.
    World.Manager->SetActive(0);
    EXPECT_TRUE(Rooms[0]->IsVisible());
    EXPECT_TRUE(Rooms[1]->IsVisible());
    EXPECT_FALSE(Lamp->IsVisible());
    EXPECT_FALSE(Rooms[0]->GetClipRect().IsNull()) << "clip rectangles are left as they are";
    // The door is still shut, so a pass that did its work here would hide the second room again.
    World.Manager->HandleBeforeRender(World.View);
    EXPECT_TRUE(Rooms[1]->IsVisible()) << "off: the pass does nothing";
}

TEST_F(ManagedRooms, PauseShowsEverythingOnlyWhileActive)
{
    // This needs the manager still active, because the crate is hidden by a render.
    CK3dObject* occluded = HideACrateBehindAWall();

    // Switched off (which shows the places), and the far room hidden again by the scene since.
    World.Manager->SetActive(0);
    // Switching off has just shown this room, so it is hidden by hand to give the pause something
    // it could wrongly show.
    Rooms[1]->SetVisibility(VISIBILITY_HIDE_HIERARCHY);
    World.Manager->HandlePause();
    EXPECT_FALSE(Rooms[1]->IsVisible());
    EXPECT_FALSE(occluded->IsVisible()) << "switched off, a pause changes nothing";

    // No render comes between switching on and the pause, so what is shown below was hidden
    // earlier. That includes the room hidden by the test itself, which the pause shows as well.
    World.Manager->SetActive(1);
    World.Manager->HandlePause();
    EXPECT_TRUE(Rooms[1]->IsVisible());
    EXPECT_TRUE(Lamp->IsVisible());
    EXPECT_TRUE(Rooms[0]->GetClipRect().IsNull());
    EXPECT_TRUE(occluded->IsVisible());
    EXPECT_EQ(PortalsManagerProbe(*World.Manager).OccludedObjects().Size(), 0);
}

TEST_F(ManagedRooms, ResetPausesThenForgetsTheBehaviourAndItsSettings)
{
    auto* cameras = static_cast<CKGroup*>(World.Context.CreateObject(CKCID_GROUP, "Cameras"));
    cameras->AddObject(World.View->GetViewCamera());
    // Three settings get values other than null or 0, so that their return to null and 0 below can
    // be seen. Fields not named in the braces take their defaults.
    World.Manager->Configure({.DebugCameras = cameras, .ControllingBehavior = World.Management, .TraversalDepth = 3});
    World.Manager->HandleReset();
    // The pause inside the reset has to come before the manager goes inactive, since a pause while
    // switched off changes nothing.
    EXPECT_TRUE(Rooms[1]->IsVisible());
    EXPECT_EQ(World.Manager->IsActive(), 0);
    EXPECT_EQ(World.Manager->GetSettings().TraversalDepth, 0);
    EXPECT_EQ(World.Manager->GetSettings().DebugCameras, nullptr);
    EXPECT_EQ(World.Manager->GetSettings().ControllingBehavior, nullptr);
    EXPECT_EQ(PortalsManagerProbe(*World.Manager).TransPlaceGroup(), nullptr);
}

TEST_F(ManagedRooms, ThePassSeesLinksMadeAndUndoneBetweenPasses)
{
    // The link is made without an entity, so there is nothing to shut, and the second room is
    // reached although the door stays inactive. No handler is told of the change; the next render
    // finds it.
    Rooms[0]->LinkPortal(Rooms[1]); // an archway beside the shut door
    World.Manager->HandleBeforeRender(World.View);
    EXPECT_TRUE(Rooms[1]->IsVisible());
    Rooms[0]->UnLinkPortal(Rooms[1]);
    World.Manager->HandleBeforeRender(World.View);
    EXPECT_FALSE(Rooms[1]->IsVisible());
}

TEST_F(ManagedRooms, DeletedObjectsAreForgotten)
{
    PortalsManagerProbe probe(*World.Manager);
    CK3dObject* occluded = HideACrateBehindAWall();
    ASSERT_EQ(probe.OccludedObjects().Size(), 1);
    // The test calls no handler here: destroying the object through the context is enough for the
    // manager to drop it from its list.
    World.Context.DestroyObject(occluded);
    EXPECT_EQ(probe.OccludedObjects().Size(), 0);

    // The debug cameras' group goes: the settings keep the rest.
    auto* cameras = static_cast<CKGroup*>(World.Context.CreateObject(CKCID_GROUP, "Cameras"));
    World.Manager->Configure({.DebugCameras = cameras, .ControllingBehavior = World.Management, .TraversalDepth = 2});
    World.Context.DestroyObject(cameras);
    EXPECT_EQ(World.Manager->GetSettings().DebugCameras, nullptr);
    EXPECT_EQ(World.Manager->GetSettings().ControllingBehavior, World.Management);
    EXPECT_EQ(World.Manager->GetSettings().TraversalDepth, 2);
    // The depth of 2 is not named here, so the settings handed over carry its default for the
    // render below.
    World.Manager->Configure({.ControllingBehavior = World.Management});

    // The behaviour the pass reads and writes goes: the pass runs on without it.
    World.Context.DestroyObject(World.Management);
    EXPECT_EQ(World.Manager->GetSettings().ControllingBehavior, nullptr);
    // The result is the same as after SetUp: the door is still shut, so the first room is shown
    // and the second hidden, with no behaviour set.
    World.Manager->HandleBeforeRender(World.View);
    EXPECT_TRUE(Rooms[0]->IsVisible());
    EXPECT_FALSE(Rooms[1]->IsVisible());

    // A deleted door no longer links the rooms; a deleted room leaves no link behind.
    World.Context.DestroyObject(Rooms[1]);
    EXPECT_EQ(Rooms[0]->GetPortalCount(), 0);
}

// A render that is explained says which cameras the pass traversed from: the render's camera,
// or each camera of the debug group in order (other members passed over), and none when off.
TEST_F(ManagedRooms, TheExplainedRenderNamesTheCamerasThePassUsed)
{
    // Runs one render and returns its lines of the camera kind. BeginRender comes first so that
    // each call sees its own render: the second call below expects two lines, not three with the
    // one from the first.
    auto passCameras = [&] {
        World.View->BeginRender();
        World.Manager->HandleBeforeRender(World.View);
        std::vector<CKDebugLine> found;
        for (const CKDebugLine& line : World.View->GetDebugLines())
            if (line.Kind == DEBUG_LINE_PASS_CAMERA)
                found.push_back(line);
        return found;
    };
    World.View->EnableDebugLines(TRUE);
    CKCamera* eye = World.View->GetViewCamera();
    ASSERT_NE(eye, nullptr);
    std::vector<CKDebugLine> lines = passCameras();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Object, eye->GetID());
    MkVector start;
    // The point lies at the near distance straight ahead on the camera's own z axis, carried into
    // world space. The line runs to it from the camera's position, which is row 3 of its world
    // matrix.
    eye->Transform(&start, MkVector(0, 0, eye->GetNearDistance()), nullptr);
    EXPECT_EQ(lines[0].A, eye->GetWorldMatrix().GetRow(3));
    EXPECT_EQ(lines[0].B, start) << "the point the pass starts from";

    CKCamera* first = World.AddCamera("First", MkVector(0.5f, 1, 0.5f), MkVector(0, 0, 1));
    CKCamera* second = World.AddCamera("Second", MkVector(0.5f, 1, 4.5f), MkVector(0, 0, -1));
    auto* cameras = static_cast<CKGroup*>(World.Context.CreateObject(CKCID_GROUP, "Cameras"));
    cameras->AddObject(first);
    // The lamp stands between the two cameras, so passing over it must neither end the walk
    // through the group nor leave a line of its own.
    cameras->AddObject(Lamp); // not a camera
    cameras->AddObject(second);
    World.Manager->Configure({.DebugCameras = cameras, .ControllingBehavior = World.Management});
    lines = passCameras();
    // Two lines, not three: once a debug group is set, the render's own camera is no longer one
    // the pass starts from.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Object, first->GetID());
    EXPECT_EQ(lines[1].Object, second->GetID());

    World.Manager->SetActive(0);
    EXPECT_TRUE(passCameras().empty());
}

TEST(PortalsManager, AutomaticPortalsAreMadeOncePerPairThatTouches)
{
    PortalWorld world;
    // A and B 0.05 apart along x; C 0.2 beyond B; D 0.05 beyond A along z, far from B.
    CKPlace* a = world.AddPlace("A", MkVector(0, 0, 0), MkVector(1, 1, 1));
    CKPlace* b = world.AddPlace("B", MkVector(2.05f, 0, 0), MkVector(1, 1, 1));
    world.AddPlace("C", MkVector(4.25f, 0, 0), MkVector(1, 1, 1));
    CKPlace* d = world.AddPlace("D", MkVector(-0.5f, 0, 2.05f), MkVector(1, 1, 1));
    world.Manager->AutoCreatePortals();
    std::vector<std::string> made;
    for (CK_ID id : world.Context.GetObjectsListByClassID(CKCID_3DENTITY))
        if (std::string name = world.Context.GetObject(id)->GetName(); name.rfind("Portal ", 0) == 0)
            made.push_back(name);
    // Each pair appears once, under one order of its names: there is no "Portal B-A". C gets none,
    // because its gap of 0.2 to B is too wide.
    EXPECT_EQ(made, (std::vector<std::string>{"Portal A-B", "Portal A-D"}));
    auto* portal = static_cast<CK3dEntity*>(world.Context.GetObjectByName("Portal A-B"));
    EXPECT_TRUE(portal->GetEntityFlags() & ENTITY_FLAG_PORTAL);
    EXPECT_TRUE(portal->IsActiveInCurrentScene());
    EXPECT_TRUE(world.Context.GetCurrentScene()->IsObjectHere(portal));
    EXPECT_TRUE(world.Context.GetCurrentLevel()->IsObjectHere(portal));
    // The gap between the boxes, the whole face high and deep.
    MkVector position, scale;
    portal->GetPosition(&position);
    portal->GetScale(&scale);
    // The gap runs from 1 to 1.05, so its middle is 1.025 and its half width 0.025. The scale is a
    // half extent, like the sizes of the places, which makes the full height of 2 a scale of 1.
    EXPECT_NEAR(position.x, 1.025f, 1e-5f);
    EXPECT_NEAR(scale.x, 0.025f, 1e-5f);
    EXPECT_NEAR(scale.y, 1.0f, 1e-5f);
    CK3dEntity* through = nullptr;
    EXPECT_EQ(a->GetPortal(0, &through), b);
    EXPECT_EQ(through, portal);
    EXPECT_EQ(b->GetPortal(0), a) << "the link is a doorway both ways";
    EXPECT_EQ(d->GetPortalCount(), 1);

    world.Manager->AutoCreatePortals();
    // The two links are A-B and A-D. A run that did not look for existing links would add to them.
    EXPECT_EQ(a->GetPortalCount(), 2) << "a second run finds the pairs linked";
}

TEST(PortalBehaviors, WithoutAManagerPortalManagementFailsAtOnce)
{
    TestScene scene;
    CKBehavior* beh = scene.AddBehavior(CreatePortalManagementPrototype, nullptr);
    // The error comes back from the run itself, and the input left active shows that the behaviour
    // stopped before using it up.
    EXPECT_EQ(scene.Run(beh), BEHAVIOR_GENERIC_ERROR);
    EXPECT_FALSE(beh->IsOutputActive(0));
    EXPECT_TRUE(beh->IsInputActive(0)) << "nothing is consumed";
}

TEST(PortalBehaviors, PortalManagementHandsItsInputsOverOnEveryRun)
{
    PortalWorld world;
    std::vector<CKPlace*> rooms = BuildCorridor(world, 4);
    CKBehavior* beh = world.Management;
    // The manager starts off and with default settings, so what is found below was put there by
    // the behaviour's own run.
    world.Manager->SetActive(0);
    world.Manager->Configure(PortalSettings());
    // One frame: activate an input, execute the behaviour, then render. The render has to come
    // last, as the list of places in output 1 is filled by the pass and not by Execute. The result
    // returned is that of Execute.
    auto run = [&](int input) {
        beh->ActivateInput(input, TRUE);
        int result = beh->Execute(16.0f);
        world.Manager->HandleBeforeRender(world.View);
        return result;
    };
    EXPECT_EQ(run(0), BEHAVIOR_RUN_NEXT_FRAME);
    EXPECT_EQ(world.Manager->GetSettings().ControllingBehavior, beh);
    EXPECT_EQ(world.Output(1).Size(), 4);

    int depth = 2;
    beh->GetInputParameter(1)->EnsureOwnSource()->SetValue(&depth);
    // No input is activated this time. The behaviour asked to run again on the next frame, and
    // such a run also hands over the changed parameter.
    EXPECT_EQ(beh->Execute(16.0f), BEHAVIOR_RUN_NEXT_FRAME);
    EXPECT_EQ(world.Manager->GetSettings().TraversalDepth, 2);
    world.Manager->HandleBeforeRender(world.View);
    // The depth counts the camera's own room: with 2, the first two rooms of the corridor are
    // listed and the third is hidden.
    EXPECT_EQ(world.Output(1).Size(), 2) << "the next render uses the new depth";
    EXPECT_FALSE(rooms[2]->IsVisible());

    // Input 1 switches the manager off, and the result no longer asks for another frame. The last
    // room, beyond the depth of 2, is visible again because switching off shows the places.
    EXPECT_EQ(run(1), BEHAVIOR_OK);
    EXPECT_EQ(world.Manager->IsActive(), 0);
    EXPECT_TRUE(rooms[3]->IsVisible());
}

TEST(PortalBehaviors, SetPortalFlagsItsTargetEvenWhenThePlacesAreWrong)
{
    PortalWorld world;
    CKPlace* a = world.AddPlace("A", MkVector(0, 0, 0), MkVector(1, 1, 1));
    CK3dEntity* door = world.AddPortal("Door", MkMatrix::Identity());
    // The flags are cleared first, so that the portal flag found at the end can only have come
    // from the behaviour.
    door->SetEntityFlags(0);
    CKBehaviorPrototype* prototype = nullptr;
    ASSERT_EQ(CreateSetPortalPrototype(&prototype), CK_OK);
    // The test owns the prototype from here and frees it when it ends; CreateBehavior is given the
    // plain pointer.
    std::unique_ptr<CKBehaviorPrototype> owned(prototype);
    CKBehavior* beh = world.Context.CreateBehavior(prototype);
    beh->SetOwner(door);
    CK_ID id = a->GetID();
    beh->GetInputParameter(0)->EnsureOwnSource()->SetValue(&id);
    // Both place inputs name A. A place cannot be linked to itself, and this is the error the run
    // reports.
    beh->GetInputParameter(1)->EnsureOwnSource()->SetValue(&id);
    beh->ActivateInput(0, TRUE);
    EXPECT_EQ(beh->Execute(16.0f), BEHAVIOR_PARAMETER_ERROR);
    EXPECT_TRUE(door->GetEntityFlags() & ENTITY_FLAG_PORTAL);
    // The error stops the link but not the rest: the door is flagged and the output activated all
    // the same.
    EXPECT_TRUE(beh->IsOutputActive(0));
    EXPECT_EQ(a->GetPortalCount(), 0);
}

TEST(PortalPass, AGridOfOpenLinksShowsEveryRoomOnce)
{
    // 32 x 32 rooms linked without entities: the walk over routes would never end.
    PortalWorld world;
    std::vector<CKPlace*> rooms = BuildGrid(world, 32, 32, false);
    world.Manager->HandleBeforeRender(world.View);
    XObjectArray& rendered = world.Output(1);
    ASSERT_EQ(rendered.Size(), 32 * 32);
    // The ids are sorted in a copy, because the order of the original list is checked below.
    // Sorting puts equal ids side by side, so finding no equal neighbours among 1024 entries means
    // 1024 different rooms.
    std::vector<CK_ID> sorted(rendered.begin(), rendered.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "each listed once";
    EXPECT_EQ(rendered[0], rooms[0]->GetID()) << "the camera's room first";
    // The walk goes down its first link as far as it can: along the first row.
    EXPECT_EQ(rendered[1], rooms[1]->GetID());
    for (CKPlace* room : rooms) {
        EXPECT_TRUE(room->IsVisible());
        // Links without an entity do not narrow the view, so even the room furthest from the
        // camera keeps the full rectangle.
        EXPECT_TRUE(room->GetClipRect() == MkRect(0, 0, 1, 1));
    }
}

} // namespace
