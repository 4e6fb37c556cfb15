// CK3dObject: a 3D entity meant to carry geometry.
#pragma once

#include "host/CK3dEntity.h"

// A 3D entity meant to carry geometry (a mesh).
class CK3dObject : public CK3dEntity {
public:
    static constexpr CK_CLASSID ClassId = CKCID_3DOBJECT;
    CK_CLASSID GetClassID() const override { return ClassId; }

protected:
    friend class CKContext;
    using CK3dEntity::CK3dEntity;
};
