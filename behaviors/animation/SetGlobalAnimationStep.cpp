// Set Global Animation Step: sets a global animation to a step at once. On every activation
// the characters whose parts a composite animation poses are first put at the world origin.
#include "behaviors/animation/AnimationBehaviors.h"
#include "behaviors/animation/AnimationPlayback.h"

CKObjectDeclaration* DeclareSetGlobalAnimationStep()
{
    return DeclareBehavior("Set Global Animation Step", "Sets the advancement in percentage of the global animation.",
                           CATEGORY_ANIMATION, CKGUID(0x7BA27C0A, 0x7BD21DB6), BEHAVIOR_VERSION,
                           CreateSetGlobalAnimationStepPrototype, CKCID_BEOBJECT);
}

CKERROR CreateSetGlobalAnimationStepPrototype(CKBehaviorPrototype** prototype)
{
    return CreateAnimationStepPrototype(prototype, "Set Global Animation Step", CKPGUID_GLOBALANIMATION,
                                        RunSetGlobalAnimationStep);
}

int RunSetGlobalAnimationStep(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);
    CKGlobalAnimation* animation = InputAs<CKGlobalAnimation>(beh, STEP_PARAM_ANIMATION);
    float step = 0.0f;
    ReadInputAnyType(beh, STEP_PARAM_STEP, step);
    // Unlike "On" of Play Global Animation this readies nothing, and it happens on every step.
    ResetCharacters(animation, false);
    if (animation)
        animation->SetStep(step);
    return BEHAVIOR_OK;
}
