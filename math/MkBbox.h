// Axis-aligned boxes given by their two corners Min and Max. A box with Min above Max on some
// axis is empty (the default box is empty, so merging points into it grows it from nothing).
#pragma once

#include "math/MkMatrix.h"
#include "math/MkVector.h"

#include <cfloat>

struct MkBbox {
    MkVector Min{FLT_MAX, FLT_MAX, FLT_MAX};
    MkVector Max{-FLT_MAX, -FLT_MAX, -FLT_MAX};

    MkBbox() = default;
    MkBbox(const MkVector& min, const MkVector& max) : Min(min), Max(max) {}

    bool IsValid() const { return Min.x <= Max.x && Min.y <= Max.y && Min.z <= Max.z; }
    MkVector GetCenter() const { return (Min + Max) * 0.5f; }
    MkVector GetSize() const { return Max - Min; }
    void Reset() { *this = MkBbox(); }

    void Merge(const MkVector& p)
    {
        for (int i = 0; i < 3; ++i) {
            Min[i] = p[i] < Min[i] ? p[i] : Min[i];
            Max[i] = p[i] > Max[i] ? p[i] : Max[i];
        }
    }
    void Merge(const MkBbox& b)
    {
        if (b.IsValid()) {
            Merge(b.Min);
            Merge(b.Max);
        }
    }
    bool VectorIn(const MkVector& p) const
    {
        return p.x >= Min.x && p.x <= Max.x && p.y >= Min.y && p.y <= Max.y && p.z >= Min.z && p.z <= Max.z;
    }
    MkVector GetCorner(int i) const
    {
        return {(i & 1) ? Max.x : Min.x, (i & 2) ? Max.y : Min.y, (i & 4) ? Max.z : Min.z};
    }
    // The box (in another frame) holding the eight corners of b transformed by m.
    void TransformFrom(const MkBbox& b, const MkMatrix& m)
    {
        Reset();
        if (!b.IsValid())
            return;
        for (int i = 0; i < 8; ++i) {
            MkVector p;
            Mk3DMultiplyMatrixVector(p, m, b.GetCorner(i));
            Merge(p);
        }
    }
};

// Whether the point lies in the box, both bounds included (what MkBbox::VectorIn answers). An
// empty box holds no point, a box of one point holds that point, and a point with a NaN
// coordinate lies in no box.
inline bool PointInBox(const MkBbox& box, const MkVector& point)
{
    return box.Min.x <= point.x && point.x <= box.Max.x && box.Min.y <= point.y && point.y <= box.Max.y &&
           box.Min.z <= point.z && point.z <= box.Max.z;
}

namespace MkIntersect {
// Non-zero when the two boxes overlap or touch; empty boxes overlap nothing.
inline int AABBAABB(const MkBbox& a, const MkBbox& b)
{
    if (!a.IsValid() || !b.IsValid())
        return 0;
    return a.Min.x <= b.Max.x && b.Min.x <= a.Max.x && a.Min.y <= b.Max.y && b.Min.y <= a.Max.y &&
           a.Min.z <= b.Max.z && b.Min.z <= a.Max.z;
}
} // namespace MkIntersect
