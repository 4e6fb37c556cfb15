// Tolerant comparisons of math values and placements for tests.
#pragma once

#include "math/MkMath.h"
#include "tests/support/Placement.h"

#include <gtest/gtest.h>

// Compares component by component with non-fatal expectations, so one call reports everything that
// is off. The placement checks are built on the vector overload: ExpectPlacement goes through
// ExpectAxes to ExpectNear, passing its tolerance down. That tolerance is absolute and does not
// grow with the values.
constexpr float MATH_TOLERANCE = 1e-4f;

inline void ExpectNear(const MkVector& actual, const MkVector& expected, float tolerance = MATH_TOLERANCE)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

inline void ExpectNear(const MkVector2& actual, const MkVector2& expected, float tolerance = MATH_TOLERANCE)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
}

inline void ExpectNear(const MkMatrix& actual, const MkMatrix& expected, float tolerance = MATH_TOLERANCE)
{
    // The position row gets the same tolerance: near 5000 neighbouring floats lie about 0.0005
    // apart, so the default there demands equality.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << "element [" << i << "][" << j << "]";
}

// Quaternions q and -q are the same rotation.
inline void ExpectSameRotation(const MkQuaternion& actual, const MkQuaternion& expected,
                               float tolerance = MATH_TOLERANCE)
{
    // A negative dot product means the two have opposite signs. For actual (0, 0, 0, -1) and
    // expected (0, 0, 0, 1) it is -1, so expected is negated and w matches instead of differing by
    // 2.
    float sign = DotProduct(actual, expected) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.x, sign * expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, sign * expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, sign * expected.z, tolerance) << "z";
    EXPECT_NEAR(actual.w, sign * expected.w, tolerance) << "w";
}

// Placements, part by part.
inline void ExpectAxes(const Placement& actual, const MkVector& right, const MkVector& up, const MkVector& dir,
                       float tolerance = MATH_TOLERANCE)
{
    {
        // The inner messages say only x, y or z; the trace adds which axis, and its block ends it
        // before the next.
        SCOPED_TRACE("right");
        ExpectNear(actual.right, right, tolerance);
    }
    {
        SCOPED_TRACE("up");
        ExpectNear(actual.up, up, tolerance);
    }
    {
        SCOPED_TRACE("dir");
        ExpectNear(actual.dir, dir, tolerance);
    }
}

inline void ExpectPlacement(const Placement& actual, const Placement& expected, float tolerance = MATH_TOLERANCE)
{
    {
        SCOPED_TRACE("position");
        ExpectNear(actual.position, expected.position, tolerance);
    }
    ExpectAxes(actual, expected.right, expected.up, expected.dir, tolerance);
    {
        SCOPED_TRACE("scale");
        ExpectNear(actual.scale, expected.scale, tolerance);
    }
}

// The unit axes form a frame: at right angles and left-handed (dir = right x up). A trace
// normalises axes, so a collapsed axis shows in the scale instead.
inline void ExpectSoundFrame(const Placement& p)
{
    EXPECT_NEAR(DotProduct(p.right, p.up), 0.0f, 1e-3f);
    EXPECT_NEAR(DotProduct(p.up, p.dir), 0.0f, 1e-3f);
    EXPECT_NEAR(DotProduct(p.dir, p.right), 0.0f, 1e-3f);
    // Catches a mirrored frame, which passes the three checks above: right (1, 0, 0) and up (0, 1,
    // 0) give (0, 0, 1), so a dir of (0, 0, -1) fails by 2 in z.
    ExpectNear(CrossProduct(p.right, p.up), p.dir, 1e-3f);
}
