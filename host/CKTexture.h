// CKTexture: an image known by its size in texels. This host draws no pixels of a texture; what
// the module needs of one is how many texels it spans, to keep a constant texel-to-screen ratio.
#pragma once

#include "host/CKObject.h"

class CKTexture : public CKBeObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_TEXTURE;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // Gives the texture its size in texels. Both must be positive: anything else is refused
    // (FALSE) and the size stays as it was. A texture never created is 0 by 0.
    CKBOOL Create(int width, int height);
    int GetWidth() const { return Width; }
    int GetHeight() const { return Height; }

protected:
    friend class CKContext;
    using CKBeObject::CKBeObject;

private:
    int Width = 0;
    int Height = 0;
};
