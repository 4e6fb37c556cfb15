// Set Scale: sets the target's scale, or a flat entity's width and height. Kept for older
// scripts ("Scale" with "Absolute" does the same); the prototype is marked obsolete.
#include "behaviors/basic/BasicBehaviors.h"
#include "host/CKFlatEntity.h"

namespace {
enum { PARAM_SCALE_VECTOR, PARAM_HIERARCHY };
constexpr CKDWORD SET_SCALE_VERSION = 0x10001;
} // namespace

CKObjectDeclaration* DeclareSetScale()
{
    return DeclareBehavior("Set Scale", "Sets the Scale of a 3D Entity.", CATEGORY_BASIC,
                           CKGUID(0x7A7A7A7A, 0x7A7A7A7A), SET_SCALE_VERSION, CreateSetScalePrototype,
                           CKCID_3DENTITY);
}

CKERROR CreateSetScalePrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Set Scale");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Scale Vector", CKPGUID_VECTOR, "2,2,2");
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(PROTOTYPE_FLAG_OBSOLETE);
    proto->SetFunction(RunSetScale);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunSetScale(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CK3dEntity* entity = TargetAs<CK3dEntity>(beh);
    if (!entity)
        return BEHAVIOR_NO_OWNER; // nothing consumed, nothing fired
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);

    // The declared default is (2, 2, 2); an unreadable parameter gives the unit scale instead.
    MkVector scale(1.0f, 1.0f, 1.0f);
    beh->GetInputParameterValue(PARAM_SCALE_VECTOR, &scale);
    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(PARAM_HIERARCHY, &hierarchy);

    if (CKIsChildClassOf(entity, CKCID_FLATENTITY))
        static_cast<CKFlatEntity*>(entity)->SetSize(MkVector2(scale.x, scale.y));
    else
        entity->SetScale(scale, !hierarchy, TRUE);
    return BEHAVIOR_OK;
}
