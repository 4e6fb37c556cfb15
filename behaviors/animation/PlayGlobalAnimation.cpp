// Play Global Animation: plays a global animation over a duration, from "On" until "Off" or,
// without "Loop", its end. "On" first puts the characters whose parts the animation poses at
// the world origin. Without an animation it keeps time and changes nothing.
#include "behaviors/animation/AnimationBehaviors.h"
#include "behaviors/animation/AnimationPlayback.h"

namespace {

// Stores the step and gives the animation the step mapped through the progression curve;
// without an animation nothing at all is done.
void ApplyGlobalAnimationStep(float step, CKGlobalAnimation* animation, const CK2dCurve* curve, CKBehavior* beh)
{
    if (!animation)
        return;
    StorePlaybackStep(beh, step);
    animation->SetStep(ProgressionY(curve, step));
}

} // namespace

CKObjectDeclaration* DeclarePlayGlobalAnimation()
{
    return DeclareBehavior("Play Global Animation", "Makes several 3D Entities perform a global animation.",
                           CATEGORY_ANIMATION, CKGUID(0x1C9236E1, 0x42F40996), BEHAVIOR_VERSION,
                           CreatePlayGlobalAnimationPrototype, CKCID_BEOBJECT);
}

CKERROR CreatePlayGlobalAnimationPrototype(CKBehaviorPrototype** prototype)
{
    return CreateAnimationPlayerPrototype(prototype, "Play Global Animation", CKPGUID_GLOBALANIMATION,
                                          RunPlayGlobalAnimation);
}

int RunPlayGlobalAnimation(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CKGlobalAnimation* animation = InputAs<CKGlobalAnimation>(beh, PLAYER_PARAM_ANIMATION);
    PlaybackCall call = AdvancePlayback(behContext);
    if (call.Restart)
        ResetCharacters(animation, true);
    if (call.Apply)
        ApplyGlobalAnimationStep(call.Step, animation, call.Curve, beh);
    return call.Result;
}
