// View frusta and the projection of boxes to the screen.
#pragma once

#include "math/MkBbox.h"
#include "math/MkMatrix.h"
#include "math/MkPlane.h"
#include "math/MkRect.h"
#include "math/MkVector.h"

#include <cmath>

// Clip flags of a projected point, set when it lies outside that side of the view volume.
enum MKCLIP_FLAGS {
    MKCLIP_LEFT = 0x01,
    MKCLIP_RIGHT = 0x02,
    MKCLIP_TOP = 0x04,
    MKCLIP_BOTTOM = 0x08,
    MKCLIP_FRONT = 0x10, // in front of the near plane (too close)
    MKCLIP_BACK = 0x20,  // beyond the far plane
    MKCLIP_ALL = 0x3F,
};

// A viewing pyramid cut by the near and far planes. The field of view is horizontal, in radians;
// the aspect ratio is width / height. The six planes' normals point out of the volume.
struct MkFrustum {
    enum { PLANE_NEAR, PLANE_FAR, PLANE_LEFT, PLANE_RIGHT, PLANE_TOP, PLANE_BOTTOM, PLANE_COUNT };

    MkVector Origin, Right, Up, Dir;
    float NearPlane = 1.0f, FarPlane = 100.0f, Fov = 1.0f, AspectRatio = 1.0f;
    MkPlane Planes[PLANE_COUNT];

    MkFrustum() = default;
    MkFrustum(const MkVector& origin, const MkVector& right, const MkVector& up, const MkVector& dir, float nearPlane,
              float farPlane, float fov, float aspectRatio)
        : Origin(origin), Right(Normalize(right)), Up(Normalize(up)), Dir(Normalize(dir)), NearPlane(nearPlane),
          FarPlane(farPlane), Fov(fov), AspectRatio(aspectRatio)
    {
        Update();
    }

    void Update()
    {
        float tx = std::tan(Fov * 0.5f);
        float ty = AspectRatio > 0.0f ? tx / AspectRatio : tx;
        Planes[PLANE_NEAR].Create(-Dir, Origin + Dir * NearPlane);
        Planes[PLANE_FAR].Create(Dir, Origin + Dir * FarPlane);
        // Side planes contain the eye; their normals lean outward from the view direction.
        Planes[PLANE_LEFT].Create(-Right - Dir * tx, Origin);
        Planes[PLANE_RIGHT].Create(Right - Dir * tx, Origin);
        Planes[PLANE_TOP].Create(Up - Dir * ty, Origin);
        Planes[PLANE_BOTTOM].Create(-Up - Dir * ty, Origin);
    }

    // Outside when the point is on the positive side of some plane.
    bool IsInside(const MkVector& p) const
    {
        for (const MkPlane& plane : Planes)
            if (plane.Classify(p) > 0.0f)
                return false;
        return true;
    }
    // Conservative: false only when the whole box lies outside one plane.
    bool IsBoxVisible(const MkBbox& box) const
    {
        if (!box.IsValid())
            return false;
        for (const MkPlane& plane : Planes) {
            bool allOut = true;
            for (int i = 0; i < 8 && allOut; ++i)
                allOut = plane.Classify(box.GetCorner(i)) > 0.0f;
            if (allOut)
                return false;
        }
        return true;
    }
};

// Projects box through m, a projection times a world-to-view matrix producing clip coordinates
// (x, y in [-w, w], z in [0, w] inside the view). orFlags receives the union of the corners'
// MKCLIP_FLAGS and andFlags their intersection. extents receives the screen bounds of the
// projected box in the units of screen (x right, y down); when a corner lies behind the eye
// the bounds cannot be computed and extents is the whole of screen. Returns non-zero when some
// part of the box may be in view (andFlags is 0).
inline int MkTransformBox2D(const MkMatrix& m, const MkBbox& box, const MkRect& screen, MkRect& extents,
                            unsigned int& orFlags, unsigned int& andFlags)
{
    orFlags = 0;
    andFlags = MKCLIP_ALL;
    extents = MkRect(1e30f, 1e30f, -1e30f, -1e30f);
    if (!box.IsValid()) {
        extents = MkRect();
        return 0;
    }
    bool behindEye = false;
    for (int i = 0; i < 8; ++i) {
        MkVector4 c;
        Mk3DMultiplyMatrixVector4(c, m, box.GetCorner(i));
        unsigned int flags = 0;
        if (c.x < -c.w)
            flags |= MKCLIP_LEFT;
        if (c.x > c.w)
            flags |= MKCLIP_RIGHT;
        if (c.y > c.w)
            flags |= MKCLIP_TOP;
        if (c.y < -c.w)
            flags |= MKCLIP_BOTTOM;
        if (c.z < 0.0f)
            flags |= MKCLIP_FRONT;
        if (c.z > c.w)
            flags |= MKCLIP_BACK;
        orFlags |= flags;
        andFlags &= flags;
        if (c.w <= 1e-6f) {
            behindEye = true;
            continue;
        }
        float sx = screen.left + (c.x / c.w * 0.5f + 0.5f) * screen.GetWidth();
        float sy = screen.top + (0.5f - c.y / c.w * 0.5f) * screen.GetHeight();
        extents.left = sx < extents.left ? sx : extents.left;
        extents.right = sx > extents.right ? sx : extents.right;
        extents.top = sy < extents.top ? sy : extents.top;
        extents.bottom = sy > extents.bottom ? sy : extents.bottom;
    }
    if (behindEye)
        extents = screen;
    return andFlags == 0;
}
