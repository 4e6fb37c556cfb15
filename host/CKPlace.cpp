// CKPlace: portal links, fitting a portal between two places, the clip rectangle.
#include "host/CKPlace.h"

#include "host/CKContext.h"
#include "host/internal/CKContextInternals.h"

#include <algorithm>

// Keeps a place's links to other places as pairs of ids, a place and a portal entity (0 for none),
// and works out the box where two places meet. Adding a new link or removing links reports a
// portal link change to the context's epochs; a pair already held is not added again. Linking and
// reading first call Compact, which drops links to deleted objects. FitPortal uses only the
// hierarchy boxes of both places.
void CKPlace::AddLink(CKPlace* other, CK3dEntity* portal)
{
    CK_ID place = other->GetID(), entity = portal ? portal->GetID() : 0;
    for (const Link& link : Links)
        if (link.Place == place && link.Portal == entity)
            return;
    Links.push_back({place, entity});
    CKContextInternals::Epochs(*GetCKContext()).PortalLinksChanged();
}

CKERROR CKPlace::LinkPortal(CKPlace* other, CK3dEntity* portal, CKBOOL bothWays)
{
    // Links hold ids, which are looked up in this place's own context, so a place from another
    // context cannot be linked.
    if (!other || other == this || other->GetCKContext() != GetCKContext())
        return CKERR_INVALIDPARAMETER;
    Compact();
    AddLink(other, portal);
    if (bothWays) {
        other->Compact();
        other->AddLink(this, portal);
    }
    return CK_OK;
}

// With anyPortal true, portal is ignored and every link to the place goes.
void CKPlace::RemoveLinks(CK_ID place, CK_ID portal, bool anyPortal)
{
    CKContextInternals::Epochs(*GetCKContext()).PortalLinksChanged();
    Links.erase(std::remove_if(Links.begin(), Links.end(),
                               [&](const Link& link) {
                                   return link.Place == place && (anyPortal || link.Portal == portal);
                               }),
                Links.end());
}

CKERROR CKPlace::UnLinkPortal(CKPlace* other, CK3dEntity* portal)
{
    if (!other)
        return CKERR_INVALIDPARAMETER;
    // A null portal removes only links made without one. Both directions are cleared, even if the
    // link was made one way.
    CK_ID entity = portal ? portal->GetID() : 0;
    RemoveLinks(other->GetID(), entity, false);
    other->RemoveLinks(GetID(), entity, false);
    return CK_OK;
}

void CKPlace::Compact() const
{
    CKContext* context = GetCKContext();
    // The scan runs only when the deletion epoch has moved since the last one, which keeps
    // frequent reads cheap.
    if (CheckedDeletions == context->GetDeletionEpoch())
        return;
    CheckedDeletions = context->GetDeletionEpoch();
    auto gone = [context](CK_ID id) {
        CKObject* object = context->GetObject(id);
        return !object || object->IsToBeDeleted();
    };
    Links.erase(std::remove_if(Links.begin(), Links.end(),
                               [&](const Link& link) {
                                   // Portal 0 means no portal, so it is not looked up as a missing
                                   // object.
                                   return gone(link.Place) || (link.Portal != 0 && gone(link.Portal));
                               }),
                Links.end());
}

int CKPlace::GetPortalCount() const
{
    Compact();
    return static_cast<int>(Links.size());
}

CKPlace* CKPlace::GetPortal(int i, CK3dEntity** portal) const
{
    Compact();
    // Cleared first, so the caller gets null for a bad index or a link without a portal.
    if (portal)
        *portal = nullptr;
    if (i < 0 || i >= static_cast<int>(Links.size()))
        return nullptr;
    CKContext* context = GetCKContext();
    if (portal && Links[i].Portal)
        *portal = static_cast<CK3dEntity*>(context->GetObject(Links[i].Portal));
    return static_cast<CKPlace*>(context->GetObject(Links[i].Place));
}

CKBOOL CKPlace::FitPortal(CKPlace* other, MkMatrix* matrix) const
{
    if (!other || other == this)
        return FALSE;
    MkBbox a = GetHierarchyBox(FALSE), b = other->GetHierarchyBox(FALSE);
    if (!a.IsValid() || !b.IsValid())
        return FALSE;
    MkVector low, high;
    for (int axis = 0; axis < 3; ++axis) {
        // Overlap of the two ranges: 0..10 and 8..20 give 8..10. For 0..10 and 10.5..20, from
        // exceeds to by the gap of 0.5.
        float from = std::max(a.Min[axis], b.Min[axis]);
        float to = std::min(a.Max[axis], b.Max[axis]);
        if (from > to) {
            // Apart on this axis: the region is the gap, if it is narrow enough.
            if (from - to > PORTAL_FIT_TOLERANCE)
                return FALSE;
            std::swap(from, to);
        }
        low[axis] = from;
        high[axis] = to;
    }
    if (matrix) {
        // Half sizes on the diagonal and the centre in the last row map a cube from -1 to 1 onto
        // the region: 8..10 gives half 1, centre 9.
        MkVector half = (high - low) * 0.5f;
        *matrix = MkMatrix::Identity();
        matrix->SetRow(0, MkVector(half.x, 0.0f, 0.0f));
        matrix->SetRow(1, MkVector(0.0f, half.y, 0.0f));
        matrix->SetRow(2, MkVector(0.0f, 0.0f, half.z));
        matrix->SetRow(3, (low + high) * 0.5f);
    }
    return TRUE;
}
