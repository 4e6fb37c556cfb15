// Scenes with occluders built directly in a host context, with a Portals Manager and a render
// context whose camera stands at the origin looking along +z: for the occlusion tests and the
// culling benchmark.
#pragma once

#include "host/CK3dEntity.h"
#include "host/CK3dObject.h"
#include "host/CKAttributeManager.h"
#include "host/CKCamera.h"
#include "host/CKContext.h"
#include "host/CKMesh.h"
#include "host/CKParameter.h"
#include "host/CKRenderContext.h"
#include "host/CKScene.h"
#include "portals/PortalsManager.h"
#include "tests/support/Placement.h"

#include <initializer_list>
#include <string>
#include <vector>

// A mesh of the given corners and triangles (three indices each).
inline CKMesh* MakeMesh(CKContext& context, const char* name, const std::vector<MkVector>& positions,
                        const std::vector<int>& faces)
{
    auto* mesh = context.CreateObjectOfClass<CKMesh>(name);
    mesh->SetVertexCount(static_cast<int>(positions.size()));
    for (size_t i = 0; i < positions.size(); ++i)
        mesh->SetVertexPosition(static_cast<int>(i), positions[i]);
    mesh->SetFaceCount(static_cast<int>(faces.size() / 3));
    for (size_t f = 0; f < faces.size() / 3; ++f)
        mesh->SetFaceVertexIndex(static_cast<int>(f), faces[f * 3], faces[f * 3 + 1], faces[f * 3 + 2]);
    return mesh;
}

// The square -1..1 in z = 0 as two triangles, facing -z: corners bottom left, top left, top
// right, bottom right.
inline CKMesh* QuadMesh(CKContext& context, const char* name = "quad")
{
    return MakeMesh(context, name, {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}, {0, 1, 2, 0, 2, 3});
}

// The cube -1..1 on its eight corners (corner i has x, y, z = +1 where bit 0, 1, 2 is set),
// twelve triangles facing out.
inline CKMesh* BoxMesh(CKContext& context, const char* name = "box")
{
    std::vector<MkVector> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
    return MakeMesh(context, name, corners,
                    {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                     2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5});
}

class OcclusionWorld {
public:
    CKContext Context;
    PortalsManager* Manager = new PortalsManager(&Context);
    CKRenderContext* View = Context.CreateObjectOfClass<CKRenderContext>("view");
    CKCamera* Eye = Context.CreateObjectOfClass<CKCamera>("eye");
    CKMesh* Quad = QuadMesh(Context);
    CKMesh* Box = BoxMesh(Context);

    OcclusionWorld()
    {
        Manager->HandleEngineStart();
        View->Resize(640, 480);
        Eye->SetFieldOfView(1.2f);
        Eye->SetFarDistance(10000.0f);
        View->AttachViewCamera(Eye);
        Context.GetCurrentScene()->AddObjectToScene(Eye);
    }
    ~OcclusionWorld() { delete Manager; }
    OcclusionWorld(const OcclusionWorld&) = delete;
    OcclusionWorld& operator=(const OcclusionWorld&) = delete;

    // A 3dObject of the scene, placed by its world matrix (or, under a parent, its local one).
    CK3dObject* AddObject(const std::string& name, CKMesh* mesh, const MkMatrix& placement,
                          CK3dEntity* parent = nullptr)
    {
        auto* object = Context.CreateObjectOfClass<CK3dObject>(name.c_str());
        object->SetMesh(mesh);
        if (parent) {
            object->SetParent(parent, FALSE);
            object->SetLocalMatrix(placement);
        } else {
            object->SetWorldMatrix(placement);
        }
        Context.GetCurrentScene()->AddObjectToScene(object);
        return object;
    }
    // The same object made an occluder, its attribute at its default ("0;TRUE": its own mesh).
    CK3dObject* AddOccluder(const std::string& name, CKMesh* mesh, const MkMatrix& placement,
                            CK3dEntity* parent = nullptr)
    {
        CK3dObject* occluder = AddObject(name, mesh, placement, parent);
        occluder->SetAttribute(Manager->GetOccluderAttribute());
        return occluder;
    }
    // Sets the occluder's attribute, in the text syntax: "mesh;active".
    void SetOccluderValue(CK3dEntity* occluder, const char* text)
    {
        occluder->GetAttributeParameter(Manager->GetOccluderAttribute())->SetStringValue(text);
    }

    // One render of the view, as the host makes it.
    void Render() { Context.NotifyBeforeRender(View); }
};
