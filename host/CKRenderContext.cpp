// CKRenderContext: view camera, viewport and projection to the screen.
#include "host/CKRenderContext.h"

#include "host/CKCamera.h"
#include "host/CKContext.h"
#include "host/CKScene.h"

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
    // Sizes below 1 become 1, which keeps the division by Height in the aspect ratio defined.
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
        // The id is mutable so that const getters can make the entity on first use, and make it
        // again if it was deleted.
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

namespace {

// Without a camera the viewpoint sees through a default lens (a new camera's).
constexpr float DEFAULT_FOV = 0.9f, DEFAULT_NEAR = 0.1f, DEFAULT_FAR = 1000.0f;

} // namespace

void CKRenderContext::GetProjection(MkMatrix& projection) const
{
    float aspect = static_cast<float>(Width) / static_cast<float>(Height);
    if (CKCamera* camera = GetViewCamera()) {
        camera->ComputeProjection(projection, aspect);
        return;
    }
    const float fov = DEFAULT_FOV, nearPlane = DEFAULT_NEAR, farPlane = DEFAULT_FAR;
    // The field of view spans the width. At 640 by 480, xScale is 1/tan(0.45), about 2.07, and the
    // y scale about 2.76; times half the viewport (320 and 240) both give about 662 pixels, so
    // shapes keep their proportions.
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
    // Dividing by a w near zero would blow up, and a negative w would mirror points behind the eye
    // onto the screen.
    if (clip.w <= 1e-6f) {
        *screen = MkVector(Width * 0.5f, Height * 0.5f, 0.0f);
        return false;
    }
    float inv = 1.0f / clip.w;
    // Maps -1..1 to pixels, with y flipped because screen y runs downward: at 640 by 480, 0.5 on
    // both axes gives x = 480 and y = 120.
    screen->x = (clip.x * inv * 0.5f + 0.5f) * static_cast<float>(Width);
    screen->y = (0.5f - clip.y * inv * 0.5f) * static_cast<float>(Height);
    screen->z = clip.z * inv;
    return true;
}

void CKRenderContext::BeginRender()
{
    DebugLines.clear();
    const CKCamera* camera = GetViewCamera();
    const MkMatrix& world = GetViewpoint()->GetWorldMatrix();
    float nearPlane = camera ? camera->GetNearDistance() : DEFAULT_NEAR;
    float farPlane = camera ? camera->GetFarDistance() : DEFAULT_FAR;
    float fov = camera ? camera->GetFieldOfView() : DEFAULT_FOV;
    Frustum = MkFrustum(world.GetRow(3), world.GetRow(0), world.GetRow(1), world.GetRow(2), nearPlane, farPlane, fov,
                        static_cast<float>(Width) / static_cast<float>(Height));
}

bool CKRenderContext::IsSphereOutOfView(const MkVector& centre, float radius) const
{
    // Plane distances are positive on the outer side, so one plane further away than the radius
    // settles it. A sphere that just touches a plane, or lies off a corner without clearing a
    // single plane, counts as in view.
    for (const MkPlane& plane : Frustum.Planes)
        if (plane.Classify(centre) > radius)
            return true;
    return false;
}

const XObjectArray& CKRenderContext::GetRootEntities() const
{
    CKContext* context = GetCKContext();
    if (RootsEpoch == context->GetChangeEpochs().Hierarchy())
        return Roots;
    // Callers hold a reference to this same array, so a rebuild changes the list under anyone
    // still walking it.
    Roots.Clear();
    const CKScene* scene = context->GetCurrentScene();
    for (CK_ID id : context->GetObjectsListByClassID(CKCID_3DENTITY)) {
        auto* entity = static_cast<const CK3dEntity*>(context->GetObject(id));
        if (entity && !entity->GetParent() && scene->IsObjectHere(entity))
            Roots.PushBack(id);
    }
    RootsEpoch = context->GetChangeEpochs().Hierarchy();
    return Roots;
}
