// Set Parent: gives the target a new parent, or none, keeping its world placement. "Out" fires
// and the result is BEHAVIOR_OK even without a target.
#include "behaviors/basic/BasicBehaviors.h"

namespace {
enum { PARAM_PARENT };
}

CKObjectDeclaration* DeclareSetParent()
{
    return DeclareBehavior("Set Parent", "Sets the Parent of a 3D Entity.", CATEGORY_BASIC,
                           CKGUID(0x9D9D9D98, 0x7E7A7F75), BEHAVIOR_VERSION, CreateSetParentPrototype,
                           CKCID_3DENTITY);
}

CKERROR CreateSetParentPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Set Parent");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Parent", CKPGUID_3DENTITY);
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunSetParent);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunSetParent(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CK3dEntity* entity = TargetAs<CK3dEntity>(beh);
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);

    // No parent given: the target becomes a root. The host refuses the target itself and its
    // descendants as parent (a loop).
    if (entity)
        entity->SetParent(InputAs<CK3dEntity>(beh, PARAM_PARENT), TRUE);
    return BEHAVIOR_OK;
}
