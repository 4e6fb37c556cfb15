// CKMaterial: its texture.
#include "host/CKMaterial.h"

#include "host/CKContext.h"
#include "host/CKTexture.h"

// Keeps one texture as an id and looks it up on each read, checking the class before the downcast;
// setting null clears the slot.
CKTexture* CKMaterial::GetTexture(int index) const
{
    if (index != 0)
        return nullptr;
    CKObject* object = GetCKContext()->GetObject(Texture);
    return object && CKIsChildClassOf(object, CKCID_TEXTURE) ? static_cast<CKTexture*>(object) : nullptr;
}

void CKMaterial::SetTexture(CKTexture* texture, int index)
{
    if (index == 0)
        Texture = texture ? texture->GetID() : 0;
}
