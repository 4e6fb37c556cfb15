// Fills the declaration of one behaviour.
#include "behaviors/BehaviorDeclaration.h"

// Gives the Declare functions of the behaviours one place where the type and the author are set,
// so callers pass only what differs between behaviours.
CKObjectDeclaration* DeclareBehavior(const char* name, const char* description, const char* category, CKGUID guid,
                                     CKDWORD version, CKDLL_CREATEPROTOFUNCTION creation, CK_CLASSID compatibleClass)
{
    CKObjectDeclaration* declaration = CreateCKObjectDeclaration(name);
    if (!declaration)
        return nullptr;
    declaration->SetDescription(description);
    declaration->SetCategory(category);
    declaration->SetType(DECLARATION_TYPE_BEHAVIOR);
    declaration->SetGuid(guid);
    declaration->SetAuthorGuid(KINEMORA_AUTHOR_GUID);
    declaration->SetAuthorName(KINEMORA_AUTHOR_NAME);
    declaration->SetVersion(version);
    // The creator is handed over as a pointer and not called here, so no prototype exists yet.
    declaration->SetCreationFunction(creation);
    declaration->SetCompatibleClassId(compatibleClass);
    return declaration;
}
