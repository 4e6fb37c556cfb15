// CKChangeEpochs: the counters a context moves when something its objects cache may depend on
// changes. A holder of a cache keeps the epoch it was made in and checks it before use; an epoch
// only ever grows, so a cache is at worst recomputed for nothing, never read stale.
//
// Public only because inline calls in a module's code read them (an input read checks Source; a
// root's turn moves Transform and takes a world stamp): the context hands out a const view, and
// only the host's own code holds a writable one (host/internal/CKContextInternals.h).
#pragma once

#include <cstdint>

class CKChangeEpochs {
public:
    // Any entity's local placement or parent changed.
    uint64_t Transform() const { return TransformEpoch; }
    // An input's source was set or shared, an input retyped, or any object deleted.
    uint64_t Source() const { return SourceEpoch; }
    // Objects were deleted (holders of ids that compact lazily check it).
    uint64_t Deletion() const { return DeletionEpoch; }
    // A place's portal links were made or undone.
    uint64_t PortalLink() const { return PortalLinkEpoch; }
    // An entity's visibility mode changed.
    uint64_t Visibility() const { return VisibilityEpoch; }
    // A 3D entity was made or deleted, changed parent, or joined or left the scene.
    uint64_t Hierarchy() const { return HierarchyEpoch; }
    // A mesh's vertices or faces changed, or an entity was given another mesh.
    uint64_t Geometry() const { return GeometryEpoch; }

    void TransformChanged() { ++TransformEpoch; }
    // A new stamp for a world matrix that just changed (CK3dEntityWorldCache::WorldStamp).
    uint64_t NewWorldStamp() { return ++TransformStamp; }
    void SourceChanged() { ++SourceEpoch; }
    void ObjectDeleted() { ++DeletionEpoch; }
    void PortalLinksChanged() { ++PortalLinkEpoch; }
    void VisibilityChanged() { ++VisibilityEpoch; }
    void HierarchyChanged() { ++HierarchyEpoch; }
    void GeometryChanged() { ++GeometryEpoch; }

private:
    uint64_t TransformEpoch = 1;
    uint64_t TransformStamp = 0;
    uint64_t SourceEpoch = 1;
    uint64_t DeletionEpoch = 0;
    uint64_t PortalLinkEpoch = 1;
    uint64_t VisibilityEpoch = 1;
    uint64_t HierarchyEpoch = 1;
    uint64_t GeometryEpoch = 1;
};
