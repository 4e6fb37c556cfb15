// CKCamera: a 3D entity that looks along its +Z axis, with its up along +Y.
// The projection maps the horizontal field of view onto the width of the view: a point of the
// camera's frame (x, y, z) lands at clip coordinates
//     (x / tan(fov/2), y * aspect / tan(fov/2), (z - near) * far / (far - near), z)
// with aspect = width / height, so that x/w and y/w span [-1, 1] across the view and the depth
// z/w spans [0, 1] from the near to the far plane.
#pragma once

#include "host/CK3dEntity.h"

class CKCamera : public CK3dEntity {
public:
    static constexpr CK_CLASSID ClassId = CKCID_CAMERA;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // Horizontal field of view in radians, kept within (0, pi).
    float GetFieldOfView() const { return Fov; }
    void SetFieldOfView(float fov);
    float GetNearDistance() const { return Near; }
    float GetFarDistance() const { return Far; }
    // near > 0 and far > near are kept: a value that breaks them is refused.
    void SetNearDistance(float distance);
    void SetFarDistance(float distance);
    // Aspect ratio as width and height (1 by 1 when not positive).
    void SetAspectRatio(int width, int height);
    void GetAspectRatio(int& width, int& height) const
    {
        width = AspectWidth;
        height = AspectHeight;
    }
    float GetAspect() const { return static_cast<float>(AspectWidth) / static_cast<float>(AspectHeight); }
    // The projection matrix of the header comment, with this camera's aspect ratio.
    void GetProjection(MkMatrix& projection) const;
    void ComputeProjection(MkMatrix& projection, float aspect) const;

protected:
    friend class CKContext;
    using CK3dEntity::CK3dEntity;

private:
    float Fov = 0.9f;
    float Near = 0.1f;
    float Far = 1000.0f;
    int AspectWidth = 4;
    int AspectHeight = 3;
};
