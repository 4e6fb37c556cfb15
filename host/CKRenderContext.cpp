// CKRenderContext: view camera, viewport and projection to the screen.
#include "host/CKRenderContext.h"

#include "host/CKCamera.h"
#include "host/CKContext.h"

#include <cmath>

CKRenderContext::CKRenderContext(CKContext* context, const char* name) : CKObject(context, name) {}

void CKRenderContext::PreDelete()
{
    if (CKObject* viewpoint = GetCKContext()->GetObject(Viewpoint))
        GetCKContext()->DestroyObject(viewpoint);
    Viewpoint = 0;
}

void CKRenderContext::Resize(int width, int height)
{
    Width = width > 0 ? width : 1;
    Height = height > 0 ? height : 1;
}

CKCamera* CKRenderContext::GetViewCamera() const
{
    CKObject* object = GetCKContext()->GetObject(Camera);
    return object && CKIsChildClassOf(object, CKCID_CAMERA) ? static_cast<CKCamera*>(object) : nullptr;
}

void CKRenderContext::AttachViewCamera(CKCamera* camera) { Camera = camera ? camera->GetID() : 0; }

CK3dEntity* CKRenderContext::ViewpointEntity() const
{
    CKObject* object = GetCKContext()->GetObject(Viewpoint);
    if (!object) {
        // Unnamed, so that it stays out of scene listings and traces.
        object = GetCKContext()->CreateObject(CKCID_3DENTITY, nullptr);
        Viewpoint = object->GetID();
    }
    return static_cast<CK3dEntity*>(object);
}

CK3dEntity* CKRenderContext::GetViewpoint() const
{
    if (CKCamera* camera = GetViewCamera())
        return camera;
    return ViewpointEntity();
}

void CKRenderContext::GetProjection(MkMatrix& projection) const
{
    float aspect = static_cast<float>(Width) / static_cast<float>(Height);
    if (CKCamera* camera = GetViewCamera()) {
        camera->ComputeProjection(projection, aspect);
        return;
    }
    // Without a camera the viewpoint sees through a default lens (a new camera's).
    const float fov = 0.9f, nearPlane = 0.1f, farPlane = 1000.0f;
    float xScale = 1.0f / std::tan(fov * 0.5f);
    projection = MkMatrix();
    projection.m[0][0] = xScale;
    projection.m[1][1] = xScale * aspect;
    projection.m[2][2] = farPlane / (farPlane - nearPlane);
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -nearPlane * farPlane / (farPlane - nearPlane);
}

void CKRenderContext::GetViewProjection(MkMatrix& viewProjection) const
{
    MkMatrix projection;
    GetProjection(projection);
    Mk3DMultiplyMatrix4(viewProjection, projection, GetViewpoint()->GetInverseWorldMatrix());
}

bool CKRenderContext::ProjectToScreen(MkVector* screen, const MkVector& point, CK3dEntity* ref) const
{
    if (!screen)
        return false;
    MkVector world = point;
    if (ref)
        ref->Transform(&world, point, nullptr);
    MkMatrix viewProjection;
    GetViewProjection(viewProjection);
    MkVector4 clip;
    Mk3DMultiplyMatrixVector4(clip, viewProjection, world);
    if (clip.w <= 1e-6f) {
        *screen = MkVector(Width * 0.5f, Height * 0.5f, 0.0f);
        return false;
    }
    float inv = 1.0f / clip.w;
    screen->x = (clip.x * inv * 0.5f + 0.5f) * static_cast<float>(Width);
    screen->y = (0.5f - clip.y * inv * 0.5f) * static_cast<float>(Height);
    screen->z = clip.z * inv;
    return true;
}
