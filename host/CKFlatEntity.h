// CKFlatEntity: a 3D entity whose geometry is a flat rectangle drawn with a material.
#pragma once

#include "host/CK3dEntity.h"
#include "math/MkBbox.h"
#include "math/MkVector.h"

class CKMaterial;

// A flat rectangle of a width and a height, centred on its origin in its local xy plane. Its
// size is apart from its scale. It is drawn with a material (held by id, null when none or
// deleted) and has no mesh: the rectangle is its geometry.
class CKFlatEntity : public CK3dEntity {
public:
    static constexpr CK_CLASSID ClassId = CKCID_FLATENTITY;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // A non-finite size is refused.
    void SetSize(const MkVector2& size);
    void GetSize(MkVector2* size) const;
    MkVector2 GetSize() const { return Size; }
    MkBbox GetLocalBox() const override;
    CKMaterial* GetMaterial() const;
    void SetMaterial(CKMaterial* material);

protected:
    friend class CKContext;
    using CK3dEntity::CK3dEntity;

private:
    MkVector2 Size{1.0f, 1.0f};
    CK_ID Material = 0;
};
