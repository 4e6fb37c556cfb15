// Set Animation Step Entity: sets an entity animation to a step at once, with no duration and
// no progression curve. It acts on its "Animation" input, not on its owner.
#include "behaviors/animation/AnimationBehaviors.h"
#include "behaviors/animation/AnimationPlayback.h"

CKObjectDeclaration* DeclareSetAnimationStepEntity()
{
    return DeclareBehavior("Set Animation Step Entity",
                           "Sets the advancement in percentage of the character's animation.", CATEGORY_ANIMATION,
                           CKGUID(0x14782B1D, 0x52692E21), BEHAVIOR_VERSION, CreateSetAnimationStepEntityPrototype,
                           CKCID_3DENTITY);
}

CKERROR CreateSetAnimationStepEntityPrototype(CKBehaviorPrototype** prototype)
{
    return CreateAnimationStepPrototype(prototype, "Set Animation Step Entity", CKPGUID_ENTITYANIMATION,
                                        RunSetAnimationStepEntity);
}

int RunSetAnimationStepEntity(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);
    CKEntityAnimation* animation = InputAs<CKEntityAnimation>(beh, STEP_PARAM_ANIMATION);
    if (animation) {
        float step = 0.0f; // a fraction; outside [0, 1] the animation shows the nearest end
        ReadInputAnyType(beh, STEP_PARAM_STEP, step);
        animation->SetStep(step, 0);
    }
    return BEHAVIOR_OK;
}
