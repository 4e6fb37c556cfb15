// CKRenderContext: a view onto the scene (a camera and a viewport in pixels). The player has one
// and hands it to the managers before each render. Screen coordinates are pixels, (0, 0) at the
// top left, x to the right and y downward; depth runs from 0 at the near plane to 1 at the far.
#pragma once

#include "host/CKObject.h"
#include "host/XArray.h"
#include "math/MkFrustum.h"
#include "math/MkMatrix.h"
#include "math/MkVector.h"

#include <vector>

class CK3dEntity;
class CKCamera;

// A line a manager adds while a render is worked out (CKRenderContext::AddDebugLine).
struct CKDebugLine {
    MkVector A, B; // world coordinates
    // What the line shows: a number the manager that added it gives its meaning to (the Portals
    // Manager's kinds are in portals/DebugLineKinds.h); the host only keeps it.
    CKDWORD Kind = 0;
    CK_ID Object = 0; // the object the line is about (an occluder), or 0
    CK_ID Cause = 0;  // what the line says did something to Object, or 0
};

class CKRenderContext : public CKObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_RENDERCONTEXT;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // Width and height in pixels (at least 1).
    void Resize(int width, int height);
    int GetWidth() const { return Width; }
    int GetHeight() const { return Height; }

    // The camera drawn from, or null when none is attached (or it was deleted).
    CKCamera* GetViewCamera() const;
    void AttachViewCamera(CKCamera* camera);
    // The entity viewed from: the camera when there is one, otherwise a viewpoint entity of the
    // render context (at the origin, looking along +Z, unless moved).
    CK3dEntity* GetViewpoint() const;

    // The camera's projection with the viewport's aspect ratio; the identity without a camera.
    void GetProjection(MkMatrix& projection) const;
    // Projection times the world-to-camera matrix: world points to clip coordinates.
    void GetViewProjection(MkMatrix& viewProjection) const;
    // Projects a point given in the frame of ref (world when null) to screen coordinates:
    // x, y in pixels and z the depth. Returns false (and gives the viewport's centre) when the
    // point is at or behind the eye.
    bool ProjectToScreen(MkVector* screen, const MkVector& point, CK3dEntity* ref = nullptr) const;

    // --- One render ---------------------------------------------------------------------------
    // Called by the host as a render begins, before the managers hear of it
    // (CKContext::NotifyBeforeRender): the view frustum is taken from the viewpoint as it stands
    // then, and the last render's debug lines are dropped.
    void BeginRender();
    // The viewpoint's frustum (its lens, this context's aspect ratio) as of the last BeginRender.
    const MkFrustum& GetViewFrustum() const { return Frustum; }
    // Whether a sphere lies wholly outside one side of that frustum.
    bool IsSphereOutOfView(const MkVector& centre, float radius) const;

    // The 3D entities without a parent that take part in the current scene, by id, in the order
    // they were made: where a walk over everything drawn starts. Kept from call to call, and
    // made again after an entity is made or deleted, changes parent, or joins or leaves the scene.
    const XObjectArray& GetRootEntities() const;

    // --- Lines that explain a render ----------------------------------------------------------
    // While enabled, managers may add world lines as they work a render out, each of a kind of
    // their own;
    // they are kept until the next render begins. Disabled (the default), adding does nothing,
    // so that renders nobody looks at pay nothing.
    void EnableDebugLines(CKBOOL enable) { DebugLinesEnabled = enable != 0; }
    CKBOOL AreDebugLinesEnabled() const { return DebugLinesEnabled ? TRUE : FALSE; }
    void AddDebugLine(CKDWORD kind, const MkVector& a, const MkVector& b, const CKObject* about = nullptr,
                      const CKObject* cause = nullptr)
    {
        if (DebugLinesEnabled)
            DebugLines.push_back({a, b, kind, about ? about->GetID() : 0, cause ? cause->GetID() : 0});
    }
    const std::vector<CKDebugLine>& GetDebugLines() const { return DebugLines; }

protected:
    friend class CKContext;
    CKRenderContext(CKContext* context, const char* name);
    void PreDelete() override;

private:
    CK3dEntity* ViewpointEntity() const;

    int Width = 640;
    int Height = 480;
    CK_ID Camera = 0;
    mutable CK_ID Viewpoint = 0;
    MkFrustum Frustum;
    mutable XObjectArray Roots;
    mutable uint64_t RootsEpoch = 0; // the context's Hierarchy epoch when Roots was made
    bool DebugLinesEnabled = false;
    std::vector<CKDebugLine> DebugLines;
};
