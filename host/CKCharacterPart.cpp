// CKCharacterPart.
#include "host/CKCharacterPart.h"

#include "host/CKCharacter.h"
#include "host/CKContext.h"

// Looks the id up on each call, so no pointer to a deleted character is kept.
CKCharacter* CKCharacterPart::GetCharacter() const
{
    CKObject* object = GetCKContext()->GetObject(Character);
    return CKIsChildClassOf(object, CKCID_CHARACTER) ? static_cast<CKCharacter*>(object) : nullptr;
}
