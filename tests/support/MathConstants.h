// Angles and axes that tests write their cases with, in single precision as the math types are.
#pragma once

#include "math/MkVector.h"

constexpr float PI = 3.14159265358979f;
constexpr float HALF_PI = PI / 2;
constexpr float DEGREE = PI / 180;       // in radians: 30 * DEGREE
constexpr float INV_SQRT2 = 0.70710678f; // the sine and cosine of 45 degrees

const MkVector X_AXIS(1.0f, 0.0f, 0.0f), Y_AXIS(0.0f, 1.0f, 0.0f), Z_AXIS(0.0f, 0.0f, 1.0f);
