// CKFlatEntity: size, box and material.
#include "host/CKFlatEntity.h"

#include "host/CKContext.h"
#include "host/CKMaterial.h"

#include <cmath>

// Keeps a rectangle's size and its material's id. The size is stored with its sign, which only the
// box drops, and the material is looked up and class-checked on each read.
void CKFlatEntity::SetSize(const MkVector2& size)
{
    if (std::isfinite(size.x) && std::isfinite(size.y))
        Size = size;
}

void CKFlatEntity::GetSize(MkVector2* size) const
{
    if (size)
        *size = Size;
}

MkBbox CKFlatEntity::GetLocalBox() const
{
    // Size (-4, 2) gives a box from (-2, -1, 0) to (2, 1, 0); without fabs its minimum would
    // exceed its maximum.
    float hw = std::fabs(Size.x) * 0.5f, hh = std::fabs(Size.y) * 0.5f;
    return MkBbox(MkVector(-hw, -hh, 0.0f), MkVector(hw, hh, 0.0f));
}

CKMaterial* CKFlatEntity::GetMaterial() const
{
    CKObject* object = GetCKContext()->GetObject(Material);
    return object && CKIsChildClassOf(object, CKCID_MATERIAL) ? static_cast<CKMaterial*>(object) : nullptr;
}

void CKFlatEntity::SetMaterial(CKMaterial* material) { Material = material ? material->GetID() : 0; }
