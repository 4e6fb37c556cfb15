// Scenes of places and portals built directly in a host context, with a Portals Manager and a
// "Portal Management" behaviour driving it: random small graphs for the differential test,
// grids of rooms and a corridor for the tests and the benchmarks.
#pragma once

#include "behaviors/portals/PortalBehaviors.h"
#include "host/CKBehaviorPrototype.h"
#include "host/CKCamera.h"
#include "host/CKContext.h"
#include "host/CKGroup.h"
#include "host/CKMesh.h"
#include "host/CKPlace.h"
#include "host/CKRenderContext.h"
#include "portals/PortalsManager.h"
#include "tests/support/Placement.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

// The cube -1..1 as a mesh (its box is all the pass reads of it).
inline CKMesh* CubeMesh(CKContext& context)
{
    auto* mesh = static_cast<CKMesh*>(context.CreateObject(CKCID_MESH, "cube"));
    mesh->SetVertexCount(8);
    for (int i = 0; i < 8; ++i)
        mesh->SetVertexPosition(i, MkVector(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f));
    return mesh;
}

// A context with a Portals Manager switched on, a "Portal Management" behaviour controlling it
// (its outputs are where the pass writes), and a player render context.
class PortalWorld {
public:
    CKContext Context;
    PortalsManager* Manager = new PortalsManager(&Context);
    CKBehavior* Management = nullptr;
    CKRenderContext* View = static_cast<CKRenderContext*>(Context.CreateObject(CKCID_RENDERCONTEXT));
    CKMesh* Cube = CubeMesh(Context);

    PortalWorld()
    {
        Manager->HandleEngineStart();
        CKBehaviorPrototype* prototype = nullptr;
        CreatePortalManagementPrototype(&prototype);
        Prototype.reset(prototype);
        Management = Context.CreateBehavior(prototype, "management");
        Context.SetPlayerRenderContext(View);
        Manager->Configure({.ControllingBehavior = Management});
        Manager->SetActive(1);
    }
    ~PortalWorld() { delete Manager; }
    PortalWorld(const PortalWorld&) = delete;
    PortalWorld& operator=(const PortalWorld&) = delete;

    // A place whose box is centre +- half.
    CKPlace* AddPlace(const std::string& name, const MkVector& centre, const MkVector& half)
    {
        auto* place = static_cast<CKPlace*>(Context.CreateObject(CKCID_PLACE, name.c_str()));
        place->SetMesh(Cube);
        place->SetWorldMatrix(AlignedMatrix(centre, half));
        return place;
    }
    // A portal entity without a mesh (the cube -1..1 of its frame), placed by its world matrix.
    CK3dEntity* AddPortal(const std::string& name, const MkMatrix& world, CK3dEntity* parent = nullptr)
    {
        auto* portal = static_cast<CK3dEntity*>(Context.CreateObject(CKCID_3DENTITY, name.c_str()));
        if (parent)
            portal->SetParent(parent, FALSE);
        portal->SetWorldMatrix(world);
        portal->SetEntityFlags(portal->GetEntityFlags() | ENTITY_FLAG_PORTAL);
        return portal;
    }
    CKCamera* AddCamera(const std::string& name, const MkVector& position, const MkVector& dir, float fov = 1.2f)
    {
        auto* camera = static_cast<CKCamera*>(Context.CreateObject(CKCID_CAMERA, name.c_str()));
        camera->SetPosition(position);
        MkVector up = std::fabs(dir.y) > 0.95f * dir.Magnitude() ? MkVector(0, 0, 1) : MkVector(0, 1, 0);
        camera->SetOrientation(dir, up);
        camera->SetFieldOfView(fov);
        return camera;
    }
    void SetInputObject(int index, CKObject* object)
    {
        CK_ID id = object ? object->GetID() : 0;
        Management->GetInputParameter(index)->EnsureOwnSource()->SetValue(&id);
    }
    XObjectArray& Output(int index)
    {
        return **static_cast<XObjectArray**>(Management->GetOutputParameter(index)->GetDataPointer());
    }

private:
    std::unique_ptr<CKBehaviorPrototype> Prototype;
};

// A w x h grid of rooms in the xz plane, each `size` wide and 3 high, linked to its neighbours
// through doorways: portal entities the size of a door in the shared wall, or links without
// an entity (always open). The camera stands in the middle of room (0, 0) looking down the
// first row, a little toward the second: through the row's doors, and the side doors beyond.
inline std::vector<CKPlace*> BuildGrid(PortalWorld& world, int w, int h, bool doors, float size = 4.0f)
{
    std::vector<CKPlace*> rooms;
    for (int z = 0; z < h; ++z)
        for (int x = 0; x < w; ++x)
            rooms.push_back(world.AddPlace("Room" + std::to_string(x) + "_" + std::to_string(z),
                                           MkVector((x + 0.5f) * size, 1.5f, (z + 0.5f) * size),
                                           MkVector(size * 0.5f, 1.5f, size * 0.5f)));
    auto link = [&](CKPlace* a, CKPlace* b, const MkVector& doorCentre, bool alongX) {
        CK3dEntity* door = nullptr;
        if (doors) {
            // A door 1 wide and 2 high, 0.1 thick, in the wall between the rooms.
            MkVector half = alongX ? MkVector(0.05f, 1.0f, 0.5f) : MkVector(0.5f, 1.0f, 0.05f);
            door = world.AddPortal(std::string("Door ") + a->GetName() + "-" + b->GetName(),
                                   AlignedMatrix(doorCentre, half));
        }
        a->LinkPortal(b, door);
    };
    for (int z = 0; z < h; ++z)
        for (int x = 0; x < w; ++x) {
            CKPlace* room = rooms[z * w + x];
            if (x + 1 < w)
                link(room, rooms[z * w + x + 1], MkVector((x + 1) * size, 1.0f, (z + 0.5f) * size), true);
            if (z + 1 < h)
                link(room, rooms[(z + 1) * w + x], MkVector((x + 0.5f) * size, 1.0f, (z + 1) * size), false);
        }
    world.View->AttachViewCamera(world.AddCamera("Eye", MkVector(size * 0.5f, 1.2f, size * 0.5f), MkVector(1, 0, 0.2f)));
    return rooms;
}

// `count` rooms in a row along +z, each 4 long, linked through doors 1 wide in the middle of
// the walls between them; the camera stands in the first looking down the corridor.
inline std::vector<CKPlace*> BuildCorridor(PortalWorld& world, int count)
{
    std::vector<CKPlace*> rooms;
    for (int i = 0; i < count; ++i)
        rooms.push_back(world.AddPlace("Cell" + std::to_string(i), MkVector(0, 1.5f, i * 4.0f + 2.0f),
                                       MkVector(2.0f, 1.5f, 2.0f)));
    for (int i = 0; i + 1 < count; ++i) {
        MkMatrix door = AlignedMatrix(MkVector(0, 1.0f, (i + 1) * 4.0f), MkVector(0.5f, 1.0f, 0.05f));
        rooms[i]->LinkPortal(rooms[i + 1], world.AddPortal("Door" + std::to_string(i), door));
    }
    CKCamera* eye = world.AddCamera("Eye", MkVector(0, 1.0f, 0.5f), MkVector(0, 0, 1), 1.0f);
    eye->SetFarDistance(count * 4.0f + 100.0f);
    world.View->AttachViewCamera(eye);
    return rooms;
}

// One door of a strip scene: what it spans across the view, in world units in the plane z
// (x to the right, y up), flat along z.
struct StripDoor {
    float Left, Bottom, Right, Top;
};

// Places S0 .. S<stages> in a row along +z, the camera in S0 at the origin looking down +z.
// Between each place and the next stand the doors of one stage, in the plane z = `z(stage)`:
// every route takes one door of each stage, so there are as many routes as the product of the
// stages' door counts, and the rectangles they are seen through are as many as the distinct
// intersections of one door of each stage.
inline std::vector<CKPlace*> BuildStrips(PortalWorld& world, const std::vector<std::vector<StripDoor>>& stages,
                                         const std::vector<float>& planes)
{
    std::vector<CKPlace*> places;
    float z = -1.0f;
    for (size_t i = 0; i <= stages.size(); ++i) {
        float end = i < stages.size() ? planes[i] : z + 4.0f;
        places.push_back(world.AddPlace("S" + std::to_string(i), MkVector(0, 0, (z + end) * 0.5f),
                                        MkVector(50.0f, 50.0f, (end - z) * 0.5f)));
        z = end;
    }
    for (size_t s = 0; s < stages.size(); ++s)
        for (size_t d = 0; d < stages[s].size(); ++d) {
            const StripDoor& door = stages[s][d];
            MkMatrix m = MkMatrix::Identity();
            m.SetRow(0, MkVector((door.Right - door.Left) * 0.5f, 0, 0));
            m.SetRow(1, MkVector(0, (door.Top - door.Bottom) * 0.5f, 0));
            m.SetRow(2, MkVector(0, 0, 0));
            m.SetRow(3, MkVector((door.Left + door.Right) * 0.5f, (door.Bottom + door.Top) * 0.5f, planes[s]));
            places[s]->LinkPortal(places[s + 1],
                                  world.AddPortal("Door" + std::to_string(s) + "_" + std::to_string(d), m));
        }
    CKCamera* eye = world.AddCamera("Eye", MkVector(0, 0, 0), MkVector(0, 0, 1), 1.2f);
    eye->SetNearDistance(0.1f);
    eye->SetFarDistance(1000.0f);
    world.View->AttachViewCamera(eye);
    return places;
}

// The strip scene that multiplies rectangles: four stages of `perStage` doors each, every
// stage narrowing one edge of the view (left, top, right, then bottom) by a different amount
// per door, the narrowest door first. The routes through door i, j, k, l are seen through
// perStage^4 different rectangles, none holding another that came before it.
inline std::vector<CKPlace*> BuildAdversarialStrips(PortalWorld& world, int perStage)
{
    std::vector<std::vector<StripDoor>> stages(4);
    std::vector<float> planes = {2.0f, 3.0f, 4.0f, 5.0f};
    for (int s = 0; s < 4; ++s) {
        float far = 0.7f * planes[s] * 2.0f;      // well past the edges of the view
        for (int i = 0; i < perStage; ++i) {
            // Across the view, a little less up and down (the view is wider than high).
            float share = 0.1f + 0.8f * static_cast<float>(i) / perStage;
            float reach = 0.7f * planes[s] * share, reachUp = 0.5f * planes[s] * share;
            switch (s) {
            case 0: stages[s].push_back({-reach, -far, far, far}); break;   // its left edge
            case 1: stages[s].push_back({-far, -far, far, reachUp}); break; // its top edge
            case 2: stages[s].push_back({-far, -far, reach, far}); break;   // its right edge
            default: stages[s].push_back({-far, -reachUp, far, far}); break; // its bottom edge
            }
        }
    }
    return BuildStrips(world, stages, planes);
}
