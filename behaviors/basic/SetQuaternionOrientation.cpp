// Set Quaternion Orientation: sets the target's orientation from a quaternion expressed in a
// referential's frame. "Out" fires before the target is looked for, so it fires even without one.
#include "behaviors/basic/BasicBehaviors.h"

namespace {
enum { PARAM_ORIENTATION, PARAM_HIERARCHY, PARAM_REFERENTIAL };
}

CKObjectDeclaration* DeclareSetQuaternionOrientation()
{
    return DeclareBehavior("Set Quaternion Orientation",
                           "Sets the orientation of a 3D Entity with a quaternion.", CATEGORY_BASIC,
                           CKGUID(0x5AE25172, 0x5C781FAA), BEHAVIOR_VERSION,
                           CreateSetQuaternionOrientationPrototype, CKCID_3DENTITY);
}

CKERROR CreateSetQuaternionOrientationPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Set Quaternion Orientation");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Orientation", CKPGUID_QUATERNION, "0:0");
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->DeclareInputParameter("Referential", CKPGUID_3DENTITY);
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunSetQuaternionOrientation);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunSetQuaternionOrientation(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);
    CK3dEntity* entity = TargetAs<CK3dEntity>(beh);
    if (!entity)
        return BEHAVIOR_NO_OWNER;

    MkQuaternion quaternion(0.0f, 0.0f, 0.0f, 1.0f); // unreadable parameter: no rotation
    beh->GetInputParameterValue(PARAM_ORIENTATION, &quaternion);
    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(PARAM_HIERARCHY, &hierarchy);
    CK3dEntity* referential = InputAs<CK3dEntity>(beh, PARAM_REFERENTIAL); // null: the world frame

    // The host normalises the quaternion and keeps the target's scale (last argument).
    entity->SetQuaternion(quaternion, referential, !hierarchy, TRUE);
    return BEHAVIOR_OK;
}
