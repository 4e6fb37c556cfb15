// CKCharacter: a 3D entity that owns character parts (CKCharacterPart), the pieces of its body
// that animations pose. Its parts usually hang below it, so that placing the character carries
// them along. Each part keeps a rest placement, its local matrix when it joined the character.
// The parts are held by id, in the order they joined; a deleted part leaves the list.
#pragma once

#include "host/CK3dEntity.h"
#include "host/XArray.h"

class CKCharacterPart;

class CKCharacter : public CK3dEntity {
public:
    static constexpr CK_CLASSID ClassId = CKCID_CHARACTER;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // Makes the part one of this character's (taking it from another character it belonged
    // to) and records its local matrix as its rest placement. Null: FALSE. A part already
    // this character's keeps its place in the list and takes its current local matrix as rest.
    CKBOOL AddPart(CKCharacterPart* part);
    CKBOOL RemovePart(CKCharacterPart* part);
    int GetPartCount() const;
    // Null when the index is out of range.
    CKCharacterPart* GetPart(int index) const;

    // Gets the character ready for a global animation to pose its parts: every part goes back to
    // its rest placement (carrying what hangs below it). The animation then starts from the
    // character's rest pose whatever scripts did to its parts, and the parts it has no keys for
    // stay at rest.
    // `flags` is accepted for the host's signature; this host gives it no meaning.
    void PrepareForGlobalAnimation(CKDWORD flags = 0);

protected:
    friend class CKContext;
    using CK3dEntity::CK3dEntity;

private:
    mutable XObjectArray Parts;
    mutable uint64_t CheckedEpoch = 0;
};
