// CKPlace: a 3D entity that stands for a region of the scene (a room); everything whose parent
// chain reaches it belongs to it. Places are linked by portals: each link leads from this place
// to another one and may carry a portal entity, whose box is the opening between them.
//
// A link is a doorway: LinkPortal records it on both places (each lists the other, through the
// same entity) unless asked for one way only, and never twice. A link toward no place, or toward
// the place itself, is refused. A link whose other place is deleted goes with it, and so does a
// link whose portal entity is deleted: a door that no longer exists is no opening.
//
// The clip rectangle is where on the screen the place was seen by the last portal pass, in
// normalised screen units ((0, 0) top left to (1, 1) bottom right); all zero means "not set".
#pragma once

#include "host/CK3dEntity.h"
#include "math/MkRect.h"

#include <vector>

class CKPlace : public CK3dEntity {
public:
    static constexpr CK_CLASSID ClassId = CKCID_PLACE;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // Links this place to `other` through `portal` (null: an opening without an entity, always
    // open). bothWays FALSE records the link on this place only. CKERR_INVALIDPARAMETER for no
    // place or this place; linking a pair again through the same entity changes nothing.
    CKERROR LinkPortal(CKPlace* other, CK3dEntity* portal = nullptr, CKBOOL bothWays = TRUE);
    // Removes the links from this place (and back) to `other` through `portal`.
    CKERROR UnLinkPortal(CKPlace* other, CK3dEntity* portal = nullptr);
    int GetPortalCount() const;
    // The place link i leads to, with its portal entity in *portal (null when the link has none);
    // null for an index out of range.
    CKPlace* GetPortal(int i, CK3dEntity** portal = nullptr) const;

    // Whether the two places touch or overlap, their hierarchy boxes lying within
    // PORTAL_FIT_TOLERANCE of each other on every axis. If so, *matrix (when given) receives the
    // world matrix that maps the cube -1..1 onto their shared region: on each axis the overlap of
    // the two boxes, or the gap between them when they do not overlap (a flat region when they
    // just touch).
    CKBOOL FitPortal(CKPlace* other, MkMatrix* matrix) const;
    static constexpr float PORTAL_FIT_TOLERANCE = 0.1f;

    MkRect& GetClipRect() { return ClipRect; }
    const MkRect& GetClipRect() const { return ClipRect; }

protected:
    friend class CKContext;
    using CK3dEntity::CK3dEntity;

private:
    struct Link {
        CK_ID Place = 0;
        CK_ID Portal = 0; // 0: no entity
    };
    void AddLink(CKPlace* other, CK3dEntity* portal);
    void RemoveLinks(CK_ID place, CK_ID portal, bool anyPortal);
    // Drops links whose place or portal entity is gone; runs when an object was deleted since.
    void Compact() const;

    mutable std::vector<Link> Links;
    mutable uint64_t CheckedDeletions = 0;
    MkRect ClipRect;
};
