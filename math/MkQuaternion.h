// Unit quaternions (x, y, z, w) for orientations, with matrix conversions and Slerp.
// A rotation by angle a about unit axis n is (n sin(a/2), cos(a/2)) and turns vectors in the same
// sense as Mk3DMatrixFromRotation(n, a). Composition: q2 * q1 applies q1 first, then q2.
#pragma once

#include "math/MkMatrix.h"
#include "math/MkVector.h"

#include <cmath>

struct MkQuaternion {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    MkQuaternion() = default;
    constexpr MkQuaternion(float ix, float iy, float iz, float iw) : x(ix), y(iy), z(iz), w(iw) {}

    // No axis (MkIsRotationAxis): no rotation.
    static MkQuaternion FromRotation(const MkVector& axis, float angle)
    {
        if (!MkIsRotationAxis(axis))
            return {};
        MkVector n = ::Normalize(axis);
        float s = std::sin(angle * 0.5f);
        return {n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f)};
    }

    float SquareMagnitude() const { return x * x + y * y + z * z + w * w; }

    // A zero or non-finite quaternion becomes no rotation (0, 0, 0, 1). Components are first
    // divided by the largest, so that huge ones do not overflow the squared length and tiny ones
    // do not vanish in it (a division: the reciprocal of a denormal overflows).
    MkQuaternion& Normalize()
    {
        float largest = std::fmax(std::fmax(std::fabs(x), std::fabs(y)), std::fmax(std::fabs(z), std::fabs(w)));
        bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
        if (!(largest > 0.0f) || !finite) {
            *this = MkQuaternion();
            return *this;
        }
        x /= largest, y /= largest, z /= largest, w /= largest;
        float inv = 1.0f / std::sqrt(SquareMagnitude());
        x *= inv, y *= inv, z *= inv, w *= inv;
        return *this;
    }
};

inline bool operator==(const MkQuaternion& a, const MkQuaternion& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Hamilton product: a * b applies b first, then a.
inline MkQuaternion operator*(const MkQuaternion& a, const MkQuaternion& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline float DotProduct(const MkQuaternion& a, const MkQuaternion& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Rotation matrix of a quaternion (normalised first); row 3 is the origin.
inline void MkQuaternionToMatrix(MkMatrix& r, const MkQuaternion& quat)
{
    MkQuaternion q = quat;
    q.Normalize();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r = MkMatrix::Identity();
    r.m[0][0] = 1.0f - 2.0f * (yy + zz);
    r.m[0][1] = 2.0f * (xy + wz);
    r.m[0][2] = 2.0f * (xz - wy);
    r.m[1][0] = 2.0f * (xy - wz);
    r.m[1][1] = 1.0f - 2.0f * (xx + zz);
    r.m[1][2] = 2.0f * (yz + wx);
    r.m[2][0] = 2.0f * (xz + wy);
    r.m[2][1] = 2.0f * (yz - wx);
    r.m[2][2] = 1.0f - 2.0f * (xx + yy);
}

// Quaternion of the rotation part of a matrix; the axes are normalised first so that a scaled
// matrix gives its orientation. The result has w >= 0.
inline MkQuaternion MkQuaternionFromMatrix(const MkMatrix& a)
{
    MkVector r0 = Normalize(a.GetRow(0)), r1 = Normalize(a.GetRow(1)), r2 = Normalize(a.GetRow(2));
    float m00 = r0.x, m01 = r0.y, m02 = r0.z;
    float m10 = r1.x, m11 = r1.y, m12 = r1.z;
    float m20 = r2.x, m21 = r2.y, m22 = r2.z;
    MkQuaternion q;
    float trace = m00 + m11 + m22;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m12 - m21) / s, (m20 - m02) / s, (m01 - m10) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m20 + m02) / s, (m12 - m21) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m20 - m02) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m20 + m02) / s, (m12 + m21) / s, 0.25f * s, (m01 - m10) / s};
    }
    if (q.w < 0.0f)
        q = {-q.x, -q.y, -q.z, -q.w};
    return q.Normalize();
}

// Spherical interpolation from `from` (t = 0) to `to` (t = 1) along the shorter arc. Nearly equal
// quaternions are blended linearly and renormalised, where the arc formula loses precision.
// t outside [0, 1] extrapolates along the same arc.
inline MkQuaternion Slerp(float t, const MkQuaternion& from, const MkQuaternion& to)
{
    float cosom = DotProduct(from, to);
    MkQuaternion target = to;
    if (cosom < 0.0f) {
        cosom = -cosom;
        target = {-to.x, -to.y, -to.z, -to.w};
    }
    float k0, k1;
    if (cosom < 0.9995f) {
        float omega = std::acos(cosom);
        float sinom = std::sin(omega);
        k0 = std::sin((1.0f - t) * omega) / sinom;
        k1 = std::sin(t * omega) / sinom;
    } else {
        k0 = 1.0f - t;
        k1 = t;
    }
    MkQuaternion r(k0 * from.x + k1 * target.x, k0 * from.y + k1 * target.y, k0 * from.z + k1 * target.z,
                   k0 * from.w + k1 * target.w);
    return r.Normalize();
}
