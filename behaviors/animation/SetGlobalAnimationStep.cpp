// Set Global Animation Step: sets a global animation to a step at once. On every activation
// the characters whose parts a composite animation poses are first put at the world origin.
#include "behaviors/animation/AnimationBehaviors.h"
#include "behaviors/animation/AnimationCommon.h"

namespace {
enum { PARAM_ANIMATION, PARAM_STEP };
}

CKObjectDeclaration* DeclareSetGlobalAnimationStep()
{
    return DeclareBehavior("Set Global Animation Step", "Sets the advancement in percentage of the global animation.",
                           CATEGORY_ANIMATION, CKGUID(0x7BA27C0A, 0x7BD21DB6), BEHAVIOR_VERSION,
                           CreateSetGlobalAnimationStepPrototype, CKCID_BEOBJECT);
}

CKERROR CreateSetGlobalAnimationStepPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Set Global Animation Step");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Animation", CKPGUID_GLOBALANIMATION, "0");
    proto->DeclareInputParameter("Step", CKPGUID_PERCENTAGE, "0");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunSetGlobalAnimationStep);
    *prototype = proto;
    return CK_OK;
}

int RunSetGlobalAnimationStep(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);
    CKGlobalAnimation* animation = InputGlobalAnimation(beh, PARAM_ANIMATION);
    float step = 0.0f;
    ReadInputValue(beh, PARAM_STEP, step);
    // Unlike "On" of Play Global Animation this readies nothing, and it happens on every step.
    ResetCharacters(animation, false);
    if (animation)
        animation->SetStep(step);
    return BEHAVIOR_OK;
}
