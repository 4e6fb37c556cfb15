// World placements of 3D entities (position, unit axes, scale) and their tolerant comparison,
// shared by the unit tests, which read them from the host, and the scenario tests, which read
// them from the trace.
#pragma once

#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"

// Where an entity is in the world: position, unit axes, and a scale (which one, world or
// local, is said where a placement is read).
struct Placement {
    MkVector position, right, up, dir, scale{1.0f, 1.0f, 1.0f};
};

inline void ExpectPlacement(const Placement& actual, const Placement& expected,
                            float tolerance = MATH_TOLERANCE)
{
    {
        SCOPED_TRACE("position");
        ExpectNear(actual.position, expected.position, tolerance);
    }
    {
        SCOPED_TRACE("right");
        ExpectNear(actual.right, expected.right, tolerance);
    }
    {
        SCOPED_TRACE("up");
        ExpectNear(actual.up, expected.up, tolerance);
    }
    {
        SCOPED_TRACE("dir");
        ExpectNear(actual.dir, expected.dir, tolerance);
    }
    {
        SCOPED_TRACE("scale");
        ExpectNear(actual.scale, expected.scale, tolerance);
    }
}
