// Translate: moves the target by a vector expressed in a referential's frame.
// Without a target nothing is consumed and nothing fires.
#include "behaviors/basic/BasicBehaviors.h"

namespace {
// These values index the input parameters, so their order must match the DeclareInputParameter
// calls in CreateTranslatePrototype; a parameter inserted there shifts every index after it.
enum { PARAM_TRANSLATE_VECTOR, PARAM_REFERENTIAL, PARAM_HIERARCHY };
}

CKObjectDeclaration* DeclareTranslate()
{
    return DeclareBehavior("Translate", "Translates a 3D Entity.", CATEGORY_BASIC, CKGUID(0x000D000D, 0x000D000D),
                           BEHAVIOR_VERSION, CreateTranslatePrototype, CKCID_3DENTITY);
}

CKERROR CreateTranslatePrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Translate");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Translate Vector", CKPGUID_VECTOR);
    proto->DeclareInputParameter("Referential", CKPGUID_3DENTITY);
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunTranslate);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

// The move is relative, so activations add up: two runs with (1,0,0) and no referential shift the
// target by 2 along world X.
int RunTranslate(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CK3dEntity* entity = TargetAs<CK3dEntity>(beh);
    if (!entity)
        return BEHAVIOR_NO_OWNER; // nothing consumed, nothing fired
    // Done after the target check but before any parameter is read, so "Out" is raised even when
    // the offset turns out to be zero.
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);

    MkVector offset(0.0f, 0.0f, 0.0f); // unreadable parameter: no move
    beh->GetInputParameterValue(PARAM_TRANSLATE_VECTOR, &offset);
    // Null means the offset is taken along the world axes.
    CK3dEntity* referential = InputAs<CK3dEntity>(beh, PARAM_REFERENTIAL);
    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(PARAM_HIERARCHY, &hierarchy);

    // The host's last flag asks for children to stay where they are, hence the negation:
    // "Hierarchy" TRUE passes FALSE and the children move along.
    entity->Translate(offset, referential, !hierarchy);
    return BEHAVIOR_OK;
}
