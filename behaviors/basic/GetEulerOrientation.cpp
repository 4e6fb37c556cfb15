// Get Euler Orientation: writes the Euler angles of the target's world orientation to three
// outputs. Kept for older scripts; the prototype is marked obsolete.
#include "behaviors/basic/BasicBehaviors.h"

namespace {
enum { OUTPUT_X, OUTPUT_Y, OUTPUT_Z };
}

CKObjectDeclaration* DeclareGetEulerOrientation()
{
    return DeclareBehavior("Get Euler Orientation", "Gets the orientation of a 3D Entity with Euler angles.",
                           CATEGORY_BASIC, CKGUID(0x0C4977A8, 0x6C645D14), BEHAVIOR_VERSION,
                           CreateGetEulerOrientationPrototype, CKCID_3DENTITY);
}

CKERROR CreateGetEulerOrientationPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Get Euler Orientation");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareOutputParameter("X", CKPGUID_ANGLE, "0:0");
    proto->DeclareOutputParameter("Y", CKPGUID_ANGLE, "0:0");
    proto->DeclareOutputParameter("Z", CKPGUID_ANGLE, "0:0");
    proto->SetFlags(PROTOTYPE_FLAG_OBSOLETE);
    proto->SetFunction(RunGetEulerOrientation);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunGetEulerOrientation(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CK3dEntity* entity = TargetAs<CK3dEntity>(beh);
    if (!entity)
        return BEHAVIOR_NO_OWNER; // nothing consumed, nothing fired
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);

    // The decomposition normalises the axes, so the world scale does not change the angles.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    Mk3DMatrixToEulerAngles(entity->GetWorldMatrix(), &x, &y, &z);
    beh->SetOutputParameterValue(OUTPUT_X, &x, 0);
    beh->SetOutputParameterValue(OUTPUT_Y, &y, 0);
    beh->SetOutputParameterValue(OUTPUT_Z, &z, 0);
    return BEHAVIOR_OK;
}
