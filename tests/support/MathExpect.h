// Tolerant comparisons of math values for tests.
#pragma once

#include "math/MkMath.h"

#include <gtest/gtest.h>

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
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << "element [" << i << "][" << j << "]";
}

// Quaternions q and -q are the same rotation.
inline void ExpectSameRotation(const MkQuaternion& actual, const MkQuaternion& expected,
                               float tolerance = MATH_TOLERANCE)
{
    float sign = DotProduct(actual, expected) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.x, sign * expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, sign * expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, sign * expected.z, tolerance) << "z";
    EXPECT_NEAR(actual.w, sign * expected.w, tolerance) << "w";
}

// A matrix from its three axes and position.
inline MkMatrix MatrixFromAxes(const MkVector& right, const MkVector& up, const MkVector& dir,
                               const MkVector& position = MkVector())
{
    MkMatrix m = MkMatrix::Identity();
    m.SetRow(0, right);
    m.SetRow(1, up);
    m.SetRow(2, dir);
    m.SetRow(3, position);
    return m;
}
