// The usable range of entity placements and the unit axes they keep, shared by the placement
// code and the world-matrix cache (CK3dEntity.h and .cpp, CK3dEntityWorldCache.cpp); the rule is
// described in CK3dEntity.h.
#pragma once

#include "math/MkMatrix.h"
#include "math/MkVector.h"

#include <cmath>

// A row the host keeps in a placement: the sum of its components' sizes below 1e19 (NaN
// fails), so that its squared length, and the scales, unit axes and distances derived from it,
// are finite. A sum rather than each size: it takes no branch.
inline constexpr float USABLE_LIMIT = 1e19f;

inline bool IsUsableRow(const MkVector& v)
{
    return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z) < USABLE_LIMIT;
}

// The three axis rows at once, tested without a branch between them.
inline bool AreUsableAxisRows(const MkVector rows[3])
{
    bool usable = IsUsableRow(rows[0]);
    usable &= IsUsableRow(rows[1]);
    usable &= IsUsableRow(rows[2]);
    return usable;
}

inline bool IsUsablePlacement(const MkMatrix& m)
{
    float sizes[4];
    for (int i = 0; i < 4; ++i)
        sizes[i] = std::fabs(m.m[i][0]) + std::fabs(m.m[i][1]) + std::fabs(m.m[i][2]);
    return (sizes[0] < USABLE_LIMIT) & (sizes[1] < USABLE_LIMIT) & (sizes[2] < USABLE_LIMIT) &
           (sizes[3] < USABLE_LIMIT);
}

// r = a x b as Mk3DMultiplyMatrix gives it (r distinct from a and b), and whether r is usable,
// judged from each row as it is computed: reading r back right after writing it would wait for
// the stores to land.
inline bool MultiplyIfUsable(MkMatrix& r, const MkMatrix& a, const MkMatrix& b)
{
    bool usable = true;
    for (int i = 0; i < 4; ++i) {
        float x = b.m[i][0] * a.m[0][0] + b.m[i][1] * a.m[1][0] + b.m[i][2] * a.m[2][0];
        float y = b.m[i][0] * a.m[0][1] + b.m[i][1] * a.m[1][1] + b.m[i][2] * a.m[2][1];
        float z = b.m[i][0] * a.m[0][2] + b.m[i][1] * a.m[1][2] + b.m[i][2] * a.m[2][2];
        if (i == 3) { // the position picks up a's translation
            x += a.m[3][0];
            y += a.m[3][1];
            z += a.m[3][2];
        }
        r.m[i][0] = x;
        r.m[i][1] = y;
        r.m[i][2] = z;
        r.m[i][3] = i == 3 ? 1.0f : 0.0f;
        usable &= IsUsableRow(MkVector(x, y, z));
    }
    return usable;
}

// Brings an axis to unit length, or answers false when it has none. A squared length that
// overflows is refused too: its unit vector would come out zero. Callers usually pass axes they
// normalised in single precision, a few units in the last place off. Those within 4e-7 of unit
// squared length (2e-7 in length, under two units in the last place: nearly every axis a caller
// normalised, or crossed from two it normalised) are kept as they are: the axis is then written
// without waiting for its own length, which only the branch reads. Near-unit ones further off (s = 1 + e with |e| < 1e-4) are scaled by 1.5 - s/2, which
// is 1/sqrt(s) = 1 - e/2 + 3e^2/8 - ... to within 4e-9, below float precision, with no square
// root or division.
inline bool MakeUnitAxis(MkVector& axis)
{
    float squared = axis.SquareMagnitude();
    if (!(squared > 1e-24f) || !std::isfinite(squared))
        return false;
    float off = std::fabs(squared - 1.0f);
    if (off < 4e-7f)
        return true;
    axis *= off < 1e-4f ? 1.5f - 0.5f * squared : 1.0f / std::sqrt(squared);
    return true;
}
