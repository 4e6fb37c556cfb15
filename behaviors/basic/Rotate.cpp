// Rotate: turns the target by an angle about an axis through its own position; the axis is a
// direction in a referential's frame.
#include "behaviors/basic/BasicBehaviors.h"

namespace {
enum { PARAM_AXIS, PARAM_ANGLE, PARAM_REFERENTIAL, PARAM_HIERARCHY };
}

CKObjectDeclaration* DeclareRotate()
{
    return DeclareBehavior("Rotate", "Rotates the 3D Entity.", CATEGORY_BASIC, CKGUID(0xFFFFFFEE, 0xEEFFFFFF),
                           BEHAVIOR_VERSION, CreateRotatePrototype, CKCID_3DENTITY);
}

CKERROR CreateRotatePrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Rotate");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Axis Of Rotation", CKPGUID_VECTOR, "0,1,0");
    proto->DeclareInputParameter("Angle Of Rotation", CKPGUID_ANGLE, "0:2");
    proto->DeclareInputParameter("Referential", CKPGUID_3DENTITY);
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunRotate);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunRotate(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CK3dEntity* entity = TargetAs<CK3dEntity>(beh);
    if (!entity)
        return BEHAVIOR_NO_OWNER; // nothing consumed, nothing fired
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);

    MkVector axis(0.0f, 1.0f, 0.0f);
    beh->GetInputParameterValue(PARAM_AXIS, &axis);
    float angle = 0.01f; // radians; only an unreadable parameter leaves it
    beh->GetInputParameterValue(PARAM_ANGLE, &angle);
    CK3dEntity* referential = InputAs<CK3dEntity>(beh, PARAM_REFERENTIAL); // null: the world frame
    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(PARAM_HIERARCHY, &hierarchy);

    // A zero or non-finite axis or angle turns nothing: the host drops such a rotation.
    entity->Rotate(axis, angle, referential, !hierarchy);
    return BEHAVIOR_OK;
}
