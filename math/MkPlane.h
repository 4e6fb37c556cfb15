// Planes n.p + d = 0 with a unit normal; the positive side is the side the normal points to.
#pragma once

#include "math/MkBbox.h"
#include "math/MkMatrix.h"
#include "math/MkVector.h"

#include <cmath>

struct MkPlane {
    MkVector Normal;
    float D = 0.0f;

    MkPlane() = default;
    MkPlane(const MkVector& normal, float d) : Normal(normal), D(d) {}

    // Plane through point with the given normal (normalised here; zero normal: zero plane).
    void Create(const MkVector& normal, const MkVector& point)
    {
        Normal = ::Normalize(normal);
        D = -DotProduct(Normal, point);
    }
    // Plane through three points; the normal is (b - a) x (c - a), so a, b, c clockwise seen
    // from the positive side in the left-handed frame. Collinear points give the zero plane.
    void Create(const MkVector& a, const MkVector& b, const MkVector& c)
    {
        Create(CrossProduct(b - a, c - a), a);
    }

    // Signed distance of a point (positive on the normal's side).
    float Classify(const MkVector& p) const { return DotProduct(Normal, p) + D; }
    float Distance(const MkVector& p) const { return Classify(p); }
    bool IsValid() const { return Normal.SquareMagnitude() > 0.0f; }
};

// Where a box lies with respect to a plane: when it lies wholly on one side, the signed distance
// of its corner nearest the plane (positive on the normal's side, negative on the other); 0 when
// it touches or crosses the plane. An empty box (Min above Max) lies on the positive side of
// every plane, as far as can be: nothing is ever behind it.
inline float PlaneBoxSide(const MkPlane& plane, const MkBbox& box)
{
    MkVector nearCorner, farCorner;
    for (int i = 0; i < 3; ++i) {
        bool rising = plane.Normal[i] >= 0.0f;
        nearCorner[i] = rising ? box.Min[i] : box.Max[i];
        farCorner[i] = rising ? box.Max[i] : box.Min[i];
    }
    float nearDistance = plane.Classify(nearCorner);
    if (nearDistance > 0.0f)
        return nearDistance;
    float farDistance = plane.Classify(farCorner);
    if (farDistance < 0.0f)
        return farDistance;
    return 0.0f;
}

// The same for a box given in a local frame, with that frame's world matrix: the box is the
// parallelepiped the matrix makes of it, so a turned, unevenly scaled or sheared frame is
// measured along its own axes. An empty local box gives 0, as if it crossed the plane.
inline float PlaneOrientedBoxSide(const MkPlane& plane, const MkBbox& localBox, const MkMatrix& world)
{
    MkVector half = (localBox.Max - localBox.Min) * 0.5f;
    MkVector centre;
    Mk3DMultiplyMatrixVector(centre, world, (localBox.Max + localBox.Min) * 0.5f);
    // The box's axes are the world matrix's rows, scaled by the half sizes.
    float extent = std::fabs(DotProduct(plane.Normal, world.GetRow(0) * half.x)) +
                   std::fabs(DotProduct(plane.Normal, world.GetRow(1) * half.y)) +
                   std::fabs(DotProduct(plane.Normal, world.GetRow(2) * half.z));
    float distance = plane.Classify(centre);
    if (extent < distance)
        return distance - extent;
    if (extent < -distance)
        return distance + extent;
    return 0.0f;
}
