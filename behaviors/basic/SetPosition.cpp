// Set Position: puts the target at a position expressed in a referential's frame.
// "Out" fires before the target is looked for, so it fires even without one.
#include "behaviors/basic/BasicBehaviors.h"

namespace {
enum { PARAM_POSITION, PARAM_REFERENTIAL, PARAM_HIERARCHY };
}

CKObjectDeclaration* DeclareSetPosition()
{
    return DeclareBehavior("Set Position", "Sets the Position of a 3D Entity.", CATEGORY_BASIC,
                           CKGUID(0xE456E78A, 0x456789AA), BEHAVIOR_VERSION, CreateSetPositionPrototype,
                           CKCID_3DENTITY);
}

CKERROR CreateSetPositionPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Set Position");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Position", CKPGUID_VECTOR);
    proto->DeclareInputParameter("Referential", CKPGUID_3DENTITY);
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunSetPosition);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunSetPosition(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);
    CK3dEntity* entity = TargetAs<CK3dEntity>(beh);
    if (!entity)
        return BEHAVIOR_NO_OWNER;

    MkVector position(0.0f, 0.0f, 0.0f); // unreadable parameter: the origin of the frame
    beh->GetInputParameterValue(PARAM_POSITION, &position);
    CK3dEntity* referential = InputAs<CK3dEntity>(beh, PARAM_REFERENTIAL); // null: the world frame
    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(PARAM_HIERARCHY, &hierarchy);

    // "Hierarchy" means the children follow; the host's flag means "keep the children where
    // they are in the world", so it is passed negated.
    entity->SetPosition(position, referential, !hierarchy);
    return BEHAVIOR_OK;
}
