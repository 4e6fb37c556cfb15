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
