// OrientTowards: turns an entity so that one of its signed local axes swings toward a world
// direction, rebuilding the two other axes from an up hint. Shared by the behaviours that aim
// an entity (Look At, Position On Curve).
#pragma once

#include "host/CK3dEntity.h"
#include "math/MkVector.h"

// The axis selector, as the Direction parameter type holds it. Odd values are positive axes.
enum {
    AXIS_POSITIVE_X = 1,
    AXIS_NEGATIVE_X = 2,
    AXIS_POSITIVE_Y = 3,
    AXIS_NEGATIVE_Y = 4,
    AXIS_POSITIVE_Z = 5,
    AXIS_NEGATIVE_Z = 6,
};

// An x this large in the up hint (it is halved before the test against 1.5) tells
// OrientTowards that the caller has no usable hint: it then builds the frame around the
// entity's current up (X and Z alignment) or the world X axis (Y alignment).
constexpr float UP_HINT_UNUSABLE_X = 4.0f;

// Moves the selected axis of `entity` the fraction `speed` of the way from where it points now
// toward `wantedDir` (world; for a negative axis the entity's opposite axis is driven toward
// -wantedDir, so that the negative axis faces wantedDir), rebuilds an orthonormal frame from
// the up hint, then turns the entity by `roll` about its own selected axis. The hint's x and z
// are halved on every call, before anything else looks at it. With ignoreScale 0 the scale is
// read first and written back last. Returns the frame's third axis (the new up for X and Z
// alignment, the new right for Y alignment), to be handed back as the next call's hint.
//
// An axis outside 1..6 turns nothing and returns the halved hint. A blended axis parallel to the
// hint (or a hint of no direction) builds the frame from the entity's current hint axis, carried
// along by the shortest turn that takes the current selected axis onto the new one: the
// selected axis still moves as asked and the entity does not spin about it. A blended axis of
// no direction (zero, or not finite) leaves the orientation as it was and returns the entity's
// current hint axis. The host is only ever given unit, finite axes.
//
// wantedLength is wantedDir's length when the caller has not made it unit: the blend is then
// worked out scaled by that length, which turns the same way without first dividing by it.
//
// The vectors are taken by reference, for the reason CK3dEntity::TurnRoot gives.
MkVector OrientTowards(CK3dEntity* entity, const MkVector& wantedDir, int axis, float roll, const MkVector& upHint,
                       float speed, CKBOOL keepChildren, CKBOOL ignoreScale, float wantedLength = 1.0f);
