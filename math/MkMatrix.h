// 4x4 matrices in the host's row-vector convention, and the functions that build and combine them.
//
// Rows 0..2 are the X (right), Y (up) and Z (direction) axes, row 3 the position:
//     p' = p.x * row0 + p.y * row1 + p.z * row2 + row3
// Mk3DMultiplyMatrix(r, a, b) gives the transform that applies b first, then a:
//     r[i][j] = sum_k b[i][k] * a[k][j]
// Rotations turn by the left-hand rule: looking from the tip of the axis toward the origin, a
// positive angle turns clockwise (about +Y, +Z swings toward +X). Angles are radians.
#pragma once

#include "math/MkVector.h"

#include <cmath>

struct MkMatrix {
    float m[4][4] = {};

    float* operator[](int row) { return m[row]; }
    const float* operator[](int row) const { return m[row]; }

    MkVector GetRow(int row) const { return {m[row][0], m[row][1], m[row][2]}; }
    void SetRow(int row, const MkVector& v)
    {
        m[row][0] = v.x;
        m[row][1] = v.y;
        m[row][2] = v.z;
    }

    static const MkMatrix& Identity()
    {
        static const MkMatrix identity = [] {
            MkMatrix r;
            for (int i = 0; i < 4; ++i)
                r.m[i][i] = 1.0f;
            return r;
        }();
        return identity;
    }
};

inline bool operator==(const MkMatrix& a, const MkMatrix& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (a.m[i][j] != b.m[i][j])
                return false;
    return true;
}
inline bool operator!=(const MkMatrix& a, const MkMatrix& b) { return !(a == b); }

inline bool IsFinite(const MkMatrix& a)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(a.m[i][j]))
                return false;
    return true;
}

inline void Mk3DMatrixIdentity(MkMatrix& r) { r = MkMatrix::Identity(); }

// An axis shorter than 1e-12, or not finite, names no direction: rotations about it are none.
// The host's Rotate uses the same rule, so that both agree on what turns.
inline bool MkIsRotationAxis(const MkVector& axis)
{
    float squared = axis.SquareMagnitude();
    return squared > 1e-24f && std::isfinite(squared);
}

// Rotation by angle about axis (normalised here; no axis: the identity).
inline void Mk3DMatrixFromRotation(MkMatrix& r, const MkVector& axis, float angle)
{
    r = MkMatrix::Identity();
    if (!MkIsRotationAxis(axis))
        return;
    MkVector n = Normalize(axis);
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    // Row i is the image of basis vector e_i: v' = v c + (n x v) s + n (n.v) t.
    r.m[0][0] = t * n.x * n.x + c;
    r.m[0][1] = t * n.x * n.y + s * n.z;
    r.m[0][2] = t * n.x * n.z - s * n.y;
    r.m[1][0] = t * n.y * n.x - s * n.z;
    r.m[1][1] = t * n.y * n.y + c;
    r.m[1][2] = t * n.y * n.z + s * n.x;
    r.m[2][0] = t * n.z * n.x + s * n.y;
    r.m[2][1] = t * n.z * n.y - s * n.x;
    r.m[2][2] = t * n.z * n.z + c;
}

// 3x3 part only, row 3 and column 3 as the identity's.
inline void Mk3DMultiplyMatrix(MkMatrix& r, const MkMatrix& a, const MkMatrix& b)
{
    MkMatrix t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            t.m[i][j] = b.m[i][0] * a.m[0][j] + b.m[i][1] * a.m[1][j] + b.m[i][2] * a.m[2][j];
    // b's rows are directions except row 3, which is a point and picks up a's translation.
    t.m[3][0] += a.m[3][0];
    t.m[3][1] += a.m[3][1];
    t.m[3][2] += a.m[3][2];
    t.m[0][3] = t.m[1][3] = t.m[2][3] = 0.0f;
    t.m[3][3] = 1.0f;
    r = t;
}

// The full 4x4 product (projections): r[i][j] = sum_k b[i][k] * a[k][j] over all four k.
inline void Mk3DMultiplyMatrix4(MkMatrix& r, const MkMatrix& a, const MkMatrix& b)
{
    MkMatrix t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t.m[i][j] = b.m[i][0] * a.m[0][j] + b.m[i][1] * a.m[1][j] + b.m[i][2] * a.m[2][j] +
                        b.m[i][3] * a.m[3][j];
    r = t;
}

// A point: r = v.x*row0 + v.y*row1 + v.z*row2 + row3.
inline void Mk3DMultiplyMatrixVector(MkVector& r, const MkMatrix& m, const MkVector& v)
{
    MkVector t(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
               v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
               v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]);
    r = t;
}

// A homogeneous point (x, y, z, 1) through all four columns, for projections.
inline void Mk3DMultiplyMatrixVector4(MkVector4& r, const MkMatrix& m, const MkVector& v)
{
    MkVector4 t;
    for (int j = 0; j < 4; ++j)
        t[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + m.m[3][j];
    r = t;
}

// A direction: as Mk3DMultiplyMatrixVector without row 3.
inline void Mk3DRotateVector(MkVector& r, const MkMatrix& m, const MkVector& v)
{
    MkVector t(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
               v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
               v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
    r = t;
}

inline void Mk3DTransposeMatrix(MkMatrix& r, const MkMatrix& a)
{
    MkMatrix t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t.m[i][j] = a.m[j][i];
    r = t;
}

// Inverse of an affine matrix (column 3 taken as 0, 0, 0, 1). Returns false and leaves r as it
// was when the 3x3 part is singular (an axis scaled to zero): there is no inverse to give.
inline bool Mk3DInverseMatrix(MkMatrix& r, const MkMatrix& a)
{
    const float(*m)[4] = a.m;
    float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    if (!(std::fabs(det) > 1e-30f) || !std::isfinite(det))
        return false;
    float inv = 1.0f / det;
    MkMatrix t;
    t.m[0][0] = c00 * inv;
    t.m[1][0] = c01 * inv;
    t.m[2][0] = c02 * inv;
    t.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
    t.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
    t.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
    t.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
    t.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
    t.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    for (int j = 0; j < 3; ++j)
        t.m[3][j] = -(m[3][0] * t.m[0][j] + m[3][1] * t.m[1][j] + m[3][2] * t.m[2][j]);
    t.m[3][3] = 1.0f;
    r = t;
    return true;
}

// Euler angles x, y, z (radians): the matrix turns about X first, then Y, then Z, each about the
// fixed world axes (v' = v Rx Ry Rz in row-vector terms).
inline void Mk3DMatrixFromEulerAngles(MkMatrix& r, float x, float y, float z)
{
    float cx = std::cos(x), sx = std::sin(x);
    float cy = std::cos(y), sy = std::sin(y);
    float cz = std::cos(z), sz = std::sin(z);
    r = MkMatrix::Identity();
    r.m[0][0] = cy * cz;
    r.m[0][1] = cy * sz;
    r.m[0][2] = -sy;
    r.m[1][0] = sx * sy * cz - cx * sz;
    r.m[1][1] = sx * sy * sz + cx * cz;
    r.m[1][2] = sx * cy;
    r.m[2][0] = cx * sy * cz + sx * sz;
    r.m[2][1] = cx * sy * sz - sx * cz;
    r.m[2][2] = cx * cy;
}

// Inverse of Mk3DMatrixFromEulerAngles for a pure rotation: y in [-pi/2, pi/2], x and z in
// [-pi, pi]. At y = +-pi/2 (gimbal lock) only x - z (or x + z) is defined: z is given as 0.
// Axes are normalised first, so a scaled matrix gives the angles of its rotation.
inline void Mk3DMatrixToEulerAngles(const MkMatrix& a, float* x, float* y, float* z)
{
    MkVector r0 = Normalize(a.GetRow(0)), r1 = Normalize(a.GetRow(1)), r2 = Normalize(a.GetRow(2));
    float sy = -r0.z;
    sy = sy > 1.0f ? 1.0f : (sy < -1.0f ? -1.0f : sy);
    float ay = std::asin(sy);
    float ax, az;
    if (std::fabs(sy) < 0.99999f) {
        ax = std::atan2(r1.z, r2.z);
        az = std::atan2(r0.y, r0.x);
    } else {
        az = 0.0f;
        // With cy = 0: row 1 = (sx sy, cx, 0), so x comes from the y column.
        ax = std::atan2(sy * r1.x, r1.y);
    }
    if (x)
        *x = ax;
    if (y)
        *y = ay;
    if (z)
        *z = az;
}
