// Add Child: makes another entity a child of the target, keeping the child's world placement.
#include "behaviors/basic/BasicBehaviors.h"

namespace {
enum { PARAM_CHILD };
}

CKObjectDeclaration* DeclareAddChild()
{
    return DeclareBehavior("Add Child", "Adds a child to the 3D Entity's hierarchy", CATEGORY_BASIC,
                           CKGUID(0x45986587, 0x12654556), BEHAVIOR_VERSION, CreateAddChildPrototype,
                           CKCID_3DENTITY);
}

CKERROR CreateAddChildPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Add Child");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Child", CKPGUID_3DENTITY);
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunAddChild);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunAddChild(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CK3dEntity* entity = TargetAs<CK3dEntity>(beh);
    if (!entity)
        return BEHAVIOR_NO_OWNER; // nothing consumed, nothing fired
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);

    // The host refuses a null child, the target itself and any of its ancestors (a loop).
    entity->AddChild(InputAs<CK3dEntity>(beh, PARAM_CHILD), TRUE);
    return BEHAVIOR_OK;
}
