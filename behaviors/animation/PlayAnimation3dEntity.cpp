// Play Animation 3D Entity: plays an entity animation over a duration, from "On" until "Off"
// or, without "Loop", its end. It acts on its "Animation" input, not on its owner.
#include "behaviors/animation/AnimationBehaviors.h"
#include "behaviors/animation/AnimationPlayback.h"

namespace {

// Stores the step and gives the animation the step mapped through the progression curve.
void ApplyEntityAnimationStep(float step, CKEntityAnimation* animation, const CK2dCurve* curve, CKBehavior* beh)
{
    StorePlaybackStep(beh, step);
    animation->SetStep(ProgressionY(curve, step), 0);
}

} // namespace

CKObjectDeclaration* DeclarePlayAnimation3dEntity()
{
    return DeclareBehavior("Play Animation 3D Entity", "Makes a 3D Entity perform an animation.", CATEGORY_ANIMATION,
                           CKGUID(0x64221225, 0x769A143F), BEHAVIOR_VERSION, CreatePlayAnimation3dEntityPrototype,
                           CKCID_3DENTITY);
}

CKERROR CreatePlayAnimation3dEntityPrototype(CKBehaviorPrototype** prototype)
{
    return CreateAnimationPlayerPrototype(prototype, "Play Animation 3D Entity", CKPGUID_ENTITYANIMATION,
                                          RunPlayAnimation3dEntity);
}

int RunPlayAnimation3dEntity(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CKEntityAnimation* animation = InputAs<CKEntityAnimation>(beh, PLAYER_PARAM_ANIMATION);
    if (!animation)
        return BEHAVIOR_PARAMETER_ERROR; // nothing consumed: it tries again next frame

    PlaybackCall call = AdvancePlayback(behContext);
    if (call.Apply)
        ApplyEntityAnimationStep(call.Step, animation, call.Curve, beh);
    return call.Result;
}
