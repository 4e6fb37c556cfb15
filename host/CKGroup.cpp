// CKGroup.
#include "host/CKGroup.h"

#include "host/CKContext.h"

// Keeps member ids and resolves them to objects only on reading. Both the count and the indexed
// read compact the list first, so they agree, but an index holds only until a member is deleted.
CKBOOL CKGroup::AddObject(CKObject* object)
{
    if (!object || object == this)
        return FALSE;
    return Members.AddIfNotHere(object->GetID()) ? TRUE : FALSE;
}

CKBOOL CKGroup::RemoveObject(CKObject* object) { return object && Members.Remove(object->GetID()) ? TRUE : FALSE; }

void CKGroup::Compact() const { Members.Check(GetCKContext()); }

int CKGroup::GetObjectCount() const
{
    Compact();
    return Members.Size();
}

CKObject* CKGroup::GetObjectA(int i) const
{
    Compact();
    return Members.GetObjectA(GetCKContext(), i);
}

bool CKGroup::IsMember(const CKObject* object) const { return object && Members.IsHere(object->GetID()); }
