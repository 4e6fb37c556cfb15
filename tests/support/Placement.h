// Where an entity is, as tests state and compare it: position, unit axes and scale, read from
// the host (WorldPlacement, tests/support/TestScene.h) or from a trace (TracePlacement,
// tests/support/Scenario.h) and compared with ExpectPlacement (tests/support/MathExpect.h); and
// the matrices that place entities in tests.
#pragma once

#include "math/MkMath.h"

// Where an entity is in the world: position, unit axes, and a scale (which one, world or
// local, is said where a placement is read).
struct Placement {
    MkVector position, right, up, dir, scale{1.0f, 1.0f, 1.0f};
};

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

// A matrix that scales along the world axes, then moves to `position`: an entity placed
// without turning.
inline MkMatrix AlignedMatrix(const MkVector& position, const MkVector& scale = MkVector(1, 1, 1))
{
    return MatrixFromAxes(MkVector(scale.x, 0, 0), MkVector(0, scale.y, 0), MkVector(0, 0, scale.z), position);
}

// The world matrix of a placement whose world axes have the given lengths. A trace gives unit
// axes and local scales: when every ancestor's scale is uniform, the world lengths are the
// local scale times the ancestors' scales.
inline MkMatrix WorldMatrix(const Placement& p, const MkVector& worldScale)
{
    return MatrixFromAxes(p.right * worldScale.x, p.up * worldScale.y, p.dir * worldScale.z, p.position);
}

// A point of an entity's own frame in the world, from its placement with its world scale (a
// trace's local scale, for an entity without a scaled parent).
inline MkVector WorldPoint(const Placement& p, const MkVector& local)
{
    return p.position + p.right * (local.x * p.scale.x) + p.up * (local.y * p.scale.y) +
           p.dir * (local.z * p.scale.z);
}
