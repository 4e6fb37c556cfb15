// CKMaterial: how a surface is drawn. What the module reads of a material is its texture.
#pragma once

#include "host/CKObject.h"

class CKTexture;

class CKMaterial : public CKBeObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_MATERIAL;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // A material has one texture slot, index 0; other indices have no texture. The texture is
    // held by id, so a deleted texture is simply gone (null).
    CKTexture* GetTexture(int index = 0) const;
    void SetTexture(CKTexture* texture, int index = 0);

protected:
    friend class CKContext;
    using CKBeObject::CKBeObject;

private:
    CK_ID Texture = 0;
};
