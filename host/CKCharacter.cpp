// CKCharacter: its parts and their rest placements.
#include "host/CKCharacter.h"

#include "host/CKCharacterPart.h"
#include "host/CKContext.h"

// Ties parts to a character from both sides, the character listing the part's id and the part
// storing the character's, and changes the two together. A part leaves its former character before
// it joins a new one, so it is not listed twice.
CKBOOL CKCharacter::AddPart(CKCharacterPart* part)
{
    if (!part)
        return FALSE;
    CKCharacter* previous = part->GetCharacter();
    if (previous && previous != this)
        previous->RemovePart(part);
    part->Character = GetID();
    part->RestMatrix = part->GetLocalMatrix();
    Parts.AddIfNotHere(part->GetID());
    return TRUE;
}

CKBOOL CKCharacter::RemovePart(CKCharacterPart* part)
{
    // A part that is not in this list is left untouched, so its link to another character
    // survives.
    if (!part || !Parts.Remove(part->GetID()))
        return FALSE;
    part->Character = 0;
    return TRUE;
}

int CKCharacter::GetPartCount() const
{
    Parts.CheckAfterDeletions(GetCKContext(), CheckedEpoch);
    return Parts.Size();
}

CKCharacterPart* CKCharacter::GetPart(int index) const
{
    Parts.CheckAfterDeletions(GetCKContext(), CheckedEpoch);
    // The class check also turns an id that no longer resolves into null.
    CKObject* object = Parts.GetObjectA(GetCKContext(), index);
    return CKIsChildClassOf(object, CKCID_CHARACTERPART) ? static_cast<CKCharacterPart*>(object) : nullptr;
}

void CKCharacter::PrepareForGlobalAnimation(CKDWORD)
{
    for (int i = 0; i < GetPartCount(); ++i)
        if (CKCharacterPart* part = GetPart(i))
            part->SetLocalMatrix(part->GetRestMatrix(), FALSE);
}
