// Planes n.p + d = 0 with a unit normal; the positive side is the side the normal points to.
#pragma once

#include "math/MkVector.h"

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
