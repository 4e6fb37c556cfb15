// Rotate Around: moves the target along a circle about an axis through a referential's origin
// (the world origin without one), turning it by the same angle unless "Keep Orientation" is set.
#include "behaviors/basic/BasicBehaviors.h"

namespace {
enum { PARAM_AXIS, PARAM_ANGLE, PARAM_REFERENTIAL, PARAM_KEEP_ORIENTATION, PARAM_HIERARCHY };
}

CKObjectDeclaration* DeclareRotateAround()
{
    return DeclareBehavior("Rotate Around", "Rotates a 3D Entity around another object.", CATEGORY_BASIC,
                           CKGUID(0xFDFD999E, 0xDEFEDED8), BEHAVIOR_VERSION, CreateRotateAroundPrototype,
                           CKCID_3DENTITY);
}

CKERROR CreateRotateAroundPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Rotate Around");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Axis Of Rotation", CKPGUID_VECTOR, "0,1,0");
    proto->DeclareInputParameter("Angle Of Rotation", CKPGUID_ANGLE, "0:2");
    proto->DeclareInputParameter("Referential", CKPGUID_3DENTITY);
    proto->DeclareInputParameter("Keep Orientation", CKPGUID_BOOL, "TRUE");
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunRotateAround);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunRotateAround(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CK3dEntity* entity = TargetAs<CK3dEntity>(beh);
    if (!entity)
        return BEHAVIOR_NO_OWNER; // nothing consumed, nothing fired
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);

    MkVector axis(0.0f, 1.0f, 0.0f);
    beh->GetInputParameterValue(PARAM_AXIS, &axis);
    float angle = 0.0f; // radians; an unreadable parameter turns nothing
    beh->GetInputParameterValue(PARAM_ANGLE, &angle);
    CK3dEntity* referential = InputAs<CK3dEntity>(beh, PARAM_REFERENTIAL); // null: the world frame
    CKBOOL keepOrientation = TRUE;
    beh->GetInputParameterValue(PARAM_KEEP_ORIENTATION, &keepOrientation);
    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(PARAM_HIERARCHY, &hierarchy);
    CKBOOL keepChildren = !hierarchy;

    // Turning the target about its own position first, by the same rotation that carries its
    // position around the centre, keeps its orientation relative to the centre.
    if (!keepOrientation)
        entity->Rotate(axis, angle, referential, keepChildren);

    // The position is turned in the referential's frame, about the axis through its origin.
    // Mk3DMatrixFromRotation turns vectors in the sense the host's Rotate turns entities.
    MkVector position(0.0f, 0.0f, 0.0f);
    entity->GetPosition(&position, referential);
    MkMatrix rotation;
    Mk3DMatrixFromRotation(rotation, axis, angle);
    MkVector rotated;
    Mk3DRotateVector(rotated, rotation, position);
    // A non-finite angle gives a non-finite position, which the host refuses.
    entity->SetPosition(rotated, referential, keepChildren);
    return BEHAVIOR_OK;
}
