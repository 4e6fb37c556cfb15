// CKCharacterPart: a 3D object that is a piece of a character's body (CKCharacter::AddPart).
#pragma once

#include "host/CK3dEntity.h"
#include "host/CK3dObject.h"

class CKCharacter;

class CKCharacterPart : public CK3dObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_CHARACTERPART;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // The character it belongs to, held by id: null when none or when it has been deleted.
    CKCharacter* GetCharacter() const;
    // Its local matrix when it joined its character (CKCharacter::PrepareForGlobalAnimation).
    const MkMatrix& GetRestMatrix() const { return RestMatrix; }

protected:
    friend class CKContext;
    friend class CKCharacter;
    using CK3dObject::CK3dObject;

private:
    CK_ID Character = 0;
    MkMatrix RestMatrix = MkMatrix::Identity();
};
