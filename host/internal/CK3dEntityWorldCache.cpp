// CK3dEntity's world-matrix cache: the lazy recomputation of world matrices and their inverses
// down the hierarchy (docs/host-internals.md). What a change marks (MarkChanged) is inline in
// CK3dEntity.h.
#include "host/CK3dEntity.h"

#include "host/CKContext.h"
#include "host/PlacementRange.h"
#include "host/internal/CKContextInternals.h"

#include <memory>
#include <vector>

void CK3dEntity::RefreshAncestry() const
{
    uint64_t epoch = Epochs->Transform();
    // Validate from the topmost unchecked ancestor down, without recursion (chains can be deep).
    std::vector<const CK3dEntity*>& chain = CKContextInternals::EntityChainScratch(*GetCKContext());
    size_t base = chain.size();
    for (const CK3dEntity* e = this; e && e->Cache.CheckedEpoch != epoch; e = e->Parent)
        chain.push_back(e);
    for (size_t i = chain.size(); i > base; --i)
        chain[i - 1]->RefreshWorld(epoch);
    chain.resize(base);
}

void CK3dEntity::RefreshWorld(uint64_t epoch) const
{
    if (Parent && (Cache.LocalChanged || Cache.ParentStampSeen != Parent->Cache.WorldStamp)) {
        // A change above this entity can carry it out of the usable range (changes check only
        // the entity they are made to): it then keeps its last usable world matrix. A root's
        // world matrix is its local matrix, which its changes checked.
        MkMatrix& world = Cache.Matrices->WorldMatrix; // made before the entity took its parent
        MkMatrix previous = world;
        if (MultiplyIfUsable(world, Parent->World(), LocalMatrix)) {
            Cache.WorldStamp = Epochs->NewWorldStamp();
            Cache.InverseValid = false;
        } else {
            world = previous;
        }
        Cache.ParentStampSeen = Parent->Cache.WorldStamp;
    }
    Cache.LocalChanged = false;
    Cache.CheckedEpoch = epoch;
}

CK3dEntityWorldMatrices& CK3dEntity::WorldMatrices() const
{
    if (!Cache.Matrices)
        Cache.Matrices = std::make_unique<CK3dEntityWorldMatrices>();
    return *Cache.Matrices;
}

const MkMatrix& CK3dEntity::GetInverseWorldMatrix() const
{
    if (Parent)
        UpdateWorld();
    MkMatrix& inverse = WorldMatrices().InverseWorldMatrix;
    if (!Cache.InverseValid) {
        if (!Mk3DInverseMatrix(inverse, World()))
            inverse = MkMatrix::Identity();
        Cache.InverseValid = true;
    }
    return inverse;
}

bool CK3dEntity::InverseFrameOf(const CK3dEntity* ref, MkMatrix& inverse)
{
    if (!ref) {
        inverse = MkMatrix::Identity();
        return true;
    }
    return Mk3DInverseMatrix(inverse, ref->GetWorldMatrix());
}
