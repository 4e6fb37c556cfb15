// The world-matrix cache of a 3D entity: what CK3dEntity keeps beside its local matrix so that
// world matrices are recomputed only when something above or at the entity changed.
//
// A root's world matrix is its local matrix; only an entity with a parent uses WorldMatrix.
// Every change of an entity's local matrix or parent counts itself in the context's
// TransformEpoch and sets LocalChanged; a root's change also takes a new WorldStamp, its world
// matrix having moved with it. A query brings the entity and its ancestors up to date, from
// the topmost one not checked in the current epoch down: one whose local matrix changed, or
// whose parent's WorldStamp is not the one it last used, recomputes its world matrix and takes
// a new stamp. The inverse is recomputed when asked for after the stamp moved.
//
// The two matrices live apart from the entity, in a block made the first time the entity needs
// one of them: before it first takes a parent, or when its inverse is first asked for. Most
// entities of a scene are roots that nobody asks for an inverse, and they carry only the flags
// and stamps. The block stays until the entity goes, so an entity that leaves its parent and
// takes another, or is asked again, allocates nothing more.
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
    uint64_t CheckedEpoch = 0;    // the context's TransformEpoch when the cache was last checked
    // Null until first needed (see above); never null while the entity has a parent, and never
    // null while InverseValid is set.
    std::unique_ptr<CK3dEntityWorldMatrices> Matrices;
};
