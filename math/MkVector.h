// Vectors of the math layer: MkVector (3D), MkVector2 and MkVector4, small inline value types.
#pragma once

#include <cmath>

struct MkVector2 {
    float x = 0.0f, y = 0.0f;

    MkVector2() = default;
    constexpr MkVector2(float ix, float iy) : x(ix), y(iy) {}
    float& operator[](int i) { return i == 0 ? x : y; }
    const float& operator[](int i) const { return i == 0 ? x : y; }
};

inline bool operator==(const MkVector2& a, const MkVector2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const MkVector2& a, const MkVector2& b) { return !(a == b); }
inline MkVector2 operator+(const MkVector2& a, const MkVector2& b) { return {a.x + b.x, a.y + b.y}; }
inline MkVector2 operator-(const MkVector2& a, const MkVector2& b) { return {a.x - b.x, a.y - b.y}; }
inline MkVector2 operator*(const MkVector2& a, float s) { return {a.x * s, a.y * s}; }

struct MkVector {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    MkVector() = default;
    constexpr MkVector(float ix, float iy, float iz) : x(ix), y(iy), z(iz) {}
    explicit constexpr MkVector(float f) : x(f), y(f), z(f) {}

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    const float& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    MkVector& operator+=(const MkVector& v) { x += v.x; y += v.y; z += v.z; return *this; }
    MkVector& operator-=(const MkVector& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    MkVector& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // Division is multiplication by the reciprocal, as the behaviours expect.
    MkVector& operator/=(float s) { return *this *= 1.0f / s; }

    float SquareMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SquareMagnitude()); }

    // Scales to unit length in place. A zero-length vector is left unchanged (still zero):
    // callers that need a direction must test for it.
    MkVector& Normalize()
    {
        float length = Magnitude();
        if (length > 0.0f)
            *this *= 1.0f / length;
        return *this;
    }

    static const MkVector& axis0() { static const MkVector v(0.0f, 0.0f, 0.0f); return v; }
    static const MkVector& axis1() { static const MkVector v(1.0f, 1.0f, 1.0f); return v; }
    static const MkVector& axisX() { static const MkVector v(1.0f, 0.0f, 0.0f); return v; }
    static const MkVector& axisY() { static const MkVector v(0.0f, 1.0f, 0.0f); return v; }
    static const MkVector& axisZ() { static const MkVector v(0.0f, 0.0f, 1.0f); return v; }
};

inline bool operator==(const MkVector& a, const MkVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const MkVector& a, const MkVector& b) { return !(a == b); }
inline MkVector operator+(const MkVector& a, const MkVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline MkVector operator-(const MkVector& a, const MkVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline MkVector operator-(const MkVector& a) { return {-a.x, -a.y, -a.z}; }
inline MkVector operator*(const MkVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline MkVector operator*(float s, const MkVector& a) { return {a.x * s, a.y * s, a.z * s}; }
inline MkVector operator/(const MkVector& a, float s) { return a * (1.0f / s); }

inline float DotProduct(const MkVector& a, const MkVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// a x b = (a.y*b.z - a.z*b.y, a.z*b.x - a.x*b.z, a.x*b.y - a.y*b.x); in the host's left-handed
// frame X x Y = Z, so right = up x dir.
inline MkVector CrossProduct(const MkVector& a, const MkVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float Magnitude(const MkVector& v) { return v.Magnitude(); }
inline float SquareMagnitude(const MkVector& v) { return v.SquareMagnitude(); }

// Normalised copy: each component divided by the length. Zero length: the zero vector.
inline MkVector Normalize(const MkVector& v)
{
    MkVector r = v;
    return r.Normalize();
}

inline bool IsFinite(const MkVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Unit vector of v into unit; false, leaving unit as it was, when v has no direction (zero or
// not finite). Any other length works: a vector whose squared length would overflow or vanish
// (huge, tiny, even denormal) is first divided by its largest component (a division, since the
// reciprocal of a denormal overflows).
inline bool MkUnitVector(const MkVector& v, MkVector& unit)
{
    float squared = v.SquareMagnitude();
    if (squared == 1.0f) {
        unit = v;
        return true;
    }
    if (squared > 1e-30f && squared < 1e30f) { // the usual case (NaN fails both tests)
        unit = v * (1.0f / std::sqrt(squared));
        return true;
    }
    if (!IsFinite(v))
        return false;
    float largest = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
    if (!(largest > 0.0f))
        return false;
    MkVector scaled(v.x / largest, v.y / largest, v.z / largest); // the largest component is +-1
    unit = scaled * (1.0f / scaled.Magnitude());
    return true;
}

struct MkVector4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    MkVector4() = default;
    constexpr MkVector4(float ix, float iy, float iz, float iw) : x(ix), y(iy), z(iz), w(iw) {}
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
};
