// CK3dEntity's world-matrix cache: what a change marks, and the lazy recomputation of world
// matrices and their inverses down the hierarchy.
#include "host/CK3dEntity.h"

#include "host/CKContext.h"
#include "host/PlacementRange.h"

#include <vector>

void CK3dEntity::MarkChanged()
{
    LocalChanged = true;
    CKContext* context = ChangeContext;
    ++context->TransformEpoch;
    if (!Parent) {
        // A root's world matrix is its local matrix: its stamp moves with every change.
        WorldStamp = ++context->TransformStamp;
        InverseValid = false;
    }
    if (NotifiesPlacement)
        PlacementChanged();
}

void CK3dEntity::RefreshAncestry() const
{
    CKContext* context = GetCKContext();
    uint64_t epoch = context->TransformEpoch;
    // Validate from the topmost unchecked ancestor down, without recursion (chains can be deep).
    std::vector<const CK3dEntity*>& chain = context->EntityChainScratch;
    size_t base = chain.size();
    for (const CK3dEntity* e = this; e && e->CheckedEpoch != epoch; e = e->Parent)
        chain.push_back(e);
    for (size_t i = chain.size(); i > base; --i)
        chain[i - 1]->RefreshWorld(epoch);
    chain.resize(base);
}

void CK3dEntity::RefreshWorld(uint64_t epoch) const
{
    if (Parent && (LocalChanged || ParentStampSeen != Parent->WorldStamp)) {
        // A change above this entity can carry it out of the usable range (changes check only
        // the entity they are made to): it then keeps its last usable world matrix. A root's
        // world matrix is its local matrix, which its changes checked.
        MkMatrix previous = WorldMatrix;
        if (MultiplyIfUsable(WorldMatrix, Parent->World(), LocalMatrix)) {
            WorldStamp = ++ChangeContext->TransformStamp;
            InverseValid = false;
        } else {
            WorldMatrix = previous;
        }
        ParentStampSeen = Parent->WorldStamp;
    }
    LocalChanged = false;
    CheckedEpoch = epoch;
}

const MkMatrix& CK3dEntity::GetInverseWorldMatrix() const
{
    if (Parent)
        UpdateWorld();
    if (!InverseValid) {
        if (!Mk3DInverseMatrix(InverseWorldMatrix, World()))
            InverseWorldMatrix = MkMatrix::Identity();
        InverseValid = true;
    }
    return InverseWorldMatrix;
}

bool CK3dEntity::InverseFrameOf(const CK3dEntity* ref, MkMatrix& inverse)
{
    if (!ref) {
        inverse = MkMatrix::Identity();
        return true;
    }
    return Mk3DInverseMatrix(inverse, ref->GetWorldMatrix());
}
