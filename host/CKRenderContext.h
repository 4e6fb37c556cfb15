// CKRenderContext: a view onto the scene (a camera and a viewport in pixels). The player has one
// and hands it to the managers before each render. Screen coordinates are pixels, (0, 0) at the
// top left, x to the right and y downward; depth runs from 0 at the near plane to 1 at the far.
#pragma once

#include "host/CKObject.h"
#include "math/MkMatrix.h"
#include "math/MkVector.h"

class CK3dEntity;
class CKCamera;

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
};
