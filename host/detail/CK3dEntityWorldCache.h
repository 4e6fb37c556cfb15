// The world-matrix cache of a 3D entity: what CK3dEntity keeps beside its local matrix so that
// world matrices are recomputed only when something above or at the entity changed. Its layout
// is public because CK3dEntity's inline placement calls read and mark it; how it is kept is in
// host/internal/CK3dEntityWorldCache.cpp and docs/host-internals.md.
#pragma once

#include "math/MkMatrix.h"

#include <cstdint>
#include <memory>

struct CK3dEntityWorldMatrices {
    MkMatrix WorldMatrix = MkMatrix::Identity(); // of an entity with a parent
    MkMatrix InverseWorldMatrix = MkMatrix::Identity();
};

struct CK3dEntityWorldCache {
    bool LocalChanged = true;  // the local matrix or the parent changed since the last refresh
    bool InverseValid = false; // InverseWorldMatrix belongs to the current world matrix
    uint64_t WorldStamp = 0;      // changes whenever the world matrix changes
    uint64_t ParentStampSeen = 0; // the parent's WorldStamp that WorldMatrix was computed from
    uint64_t CheckedEpoch = 0;    // the context's Transform epoch when the cache was last checked
    // Null until first needed (before the entity first takes a parent, or for its inverse);
    // never null while the entity has a parent, and never null while InverseValid is set.
    std::unique_ptr<CK3dEntityWorldMatrices> Matrices;
};
