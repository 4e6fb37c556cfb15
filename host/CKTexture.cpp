// CKTexture: size in texels.
#include "host/CKTexture.h"

CKBOOL CKTexture::Create(int width, int height)
{
    if (width <= 0 || height <= 0)
        return FALSE;
    Width = width;
    Height = height;
    return TRUE;
}
