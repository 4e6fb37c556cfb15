// Scale: multiplies the target's scale by a vector, or with "Absolute" sets it. A flat entity
// has its width and height changed instead, and "Out" fires only once the change is made.
#include "behaviors/basic/BasicBehaviors.h"
#include "host/CKFlatEntity.h"

namespace {
enum { PARAM_SCALING_VECTOR, PARAM_HIERARCHY, PARAM_ABSOLUTE };
}

CKObjectDeclaration* DeclareScale()
{
    return DeclareBehavior("Scale", "Scales the 3D Entity (relatively to its current size or not).",
                           CATEGORY_BASIC, CKGUID(0x41236987, 0xA54A87A6), BEHAVIOR_VERSION,
                           CreateScalePrototype, CKCID_3DENTITY);
}

// The one prototype that keeps the host's default prototype flags.
CKERROR CreateScalePrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Scale");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Scaling Vector", CKPGUID_VECTOR, "1,1,1");
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->DeclareInputParameter("Absolute", CKPGUID_BOOL, "FALSE");
    proto->SetFunction(RunScale);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunScale(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CK3dEntity* entity = TargetAs<CK3dEntity>(beh);
    if (!entity)
        return BEHAVIOR_NO_OWNER; // nothing consumed, nothing fired

    MkVector scale(1.0f, 1.0f, 1.0f); // unreadable parameter: a relative scale changes nothing
    beh->GetInputParameterValue(PARAM_SCALING_VECTOR, &scale);
    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(PARAM_HIERARCHY, &hierarchy);
    CKBOOL absolute = FALSE;
    beh->GetInputParameterValue(PARAM_ABSOLUTE, &absolute);

    if (CKIsChildClassOf(entity, CKCID_FLATENTITY)) {
        // A flat entity's size is its width and height; z and "Hierarchy" mean nothing to it.
        CKFlatEntity* flat = static_cast<CKFlatEntity*>(entity);
        MkVector2 size(0.0f, 0.0f);
        if (absolute) {
            size = MkVector2(scale.x, scale.y);
        } else {
            flat->GetSize(&size);
            size = MkVector2(size.x * scale.x, size.y * scale.y);
        }
        flat->SetSize(size); // a non-finite size is refused
    } else if (absolute) {
        entity->SetScale(scale, !hierarchy, TRUE);
    } else {
        entity->AddScale(scale, !hierarchy, TRUE);
    }

    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);
    return BEHAVIOR_OK;
}
