// The players' prototype and per-call playback, and the character reset of global animations.
#include "behaviors/animation/AnimationPlayback.h"

#include "host/CKCharacter.h"
#include "host/CKCharacterPart.h"

#include <cmath>

namespace {

// "Duration" is a Time (float ms), or a whole number of ms in a behaviour whose saved file
// typed it Integer.
float ReadPlaybackDuration(const CKBehavior* beh)
{
    CKParameterIn* input = beh->GetInputParameter(PLAYER_PARAM_DURATION);
    if (input && input->GetGUID() == CKPGUID_INT) {
        int ms = static_cast<int>(DEFAULT_PLAYBACK_DURATION_MS);
        ReadInputAnyType(beh, PLAYER_PARAM_DURATION, ms);
        return static_cast<float>(ms);
    }
    float ms = DEFAULT_PLAYBACK_DURATION_MS;
    ReadInputAnyType(beh, PLAYER_PARAM_DURATION, ms);
    return ms;
}

} // namespace

CKERROR CreateAnimationPlayerPrototype(CKBehaviorPrototype** prototype, const char* name, CKGUID animationType,
                                       CKBEHAVIORFCT function)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype(name);
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("On");
    proto->DeclareInput("Off");
    proto->DeclareOutput("One Loop Played");
    proto->DeclareInputParameter("Animation", animationType);
    proto->DeclareInputParameter("Duration", CKPGUID_TIME, "0m 5s 0ms");
    proto->DeclareInputParameter("Progression Curve", CKPGUID_2DCURVE);
    proto->DeclareInputParameter("Loop", CKPGUID_BOOL, "TRUE");
    proto->DeclareOutputParameter("Progression", CKPGUID_PERCENTAGE);
    proto->DeclareLocalParameter(nullptr, CKPGUID_PERCENTAGE);
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(function);
    *prototype = proto;
    return CK_OK;
}

CKERROR CreateAnimationStepPrototype(CKBehaviorPrototype** prototype, const char* name, CKGUID animationType,
                                     CKBEHAVIORFCT function)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype(name);
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Animation", animationType, "0");
    proto->DeclareInputParameter("Step", CKPGUID_PERCENTAGE, "0");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(function);
    *prototype = proto;
    return CK_OK;
}

PlaybackCall AdvancePlayback(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    PlaybackCall call;
    // A duration too short to divide by (or not a number): nothing is consumed or touched, and
    // the inputs left active bring the behaviour back next frame.
    float duration = ReadPlaybackDuration(beh);
    if (!(duration >= MIN_PLAYBACK_DURATION_MS))
        return call;

    call.Curve = InputProgressionCurve(beh, PLAYER_PARAM_PROGRESSION_CURVE);
    CKBOOL loop = TRUE;
    ReadInputAnyType(beh, PLAYER_PARAM_LOOP, loop);
    float step = 0.0f;
    beh->GetLocalParameterValue(PLAYER_LOCAL_STEP, &step);
    if (!std::isfinite(step))
        step = 0.0f; // a saved step that is no number starts over rather than stalling for ever

    // "Off" wins over "On": the playback stops where it is. An "On" arriving with it is dropped
    // too, or it would start the playback again in the next frame.
    if (beh->IsInputActive(PLAYER_INPUT_OFF)) {
        beh->ActivateInput(PLAYER_INPUT_OFF, FALSE);
        beh->ActivateInput(PLAYER_INPUT_ON, FALSE);
        return call;
    }

    step += behContext.DeltaTime / duration;
    call.Apply = true;
    call.Result = BEHAVIOR_RUN_NEXT_FRAME;
    if (beh->IsInputActive(PLAYER_INPUT_ON)) {
        // A start or restart shows step 0 on this very call.
        beh->ActivateInput(PLAYER_INPUT_ON, FALSE);
        call.Restart = true;
        call.Step = 0.0f;
        return call;
    }
    if (step > 1.0f) {
        // Passing the end fires once, however many loops the frame spans. A step of exactly 1
        // is the last pose and fires nothing yet.
        beh->ActivateOutput(PLAYER_OUTPUT_ONE_LOOP_PLAYED, TRUE);
        if (loop) {
            // The whole loops are dropped, so the step handed on is in [0, 1) however long the
            // frame (a step too large for a fraction wraps to 0, an infinite one too).
            step -= std::trunc(step);
            call.Step = step >= 0.0f && step < 1.0f ? step : 0.0f;
            return call;
        }
        call.Step = 1.0f; // the playback ends on its last pose
        call.Result = BEHAVIOR_OK;
        return call;
    }
    call.Step = step;
    return call;
}

void StorePlaybackStep(CKBehavior* beh, float step)
{
    beh->SetLocalParameterValue(PLAYER_LOCAL_STEP, &step);
    beh->SetOutputParameterValue(PLAYER_OUTPUT_PARAM_PROGRESSION, &step);
}

void ResetCharacters(CKGlobalAnimation* animation, bool prepare)
{
    if (!CKIsChildClassOf(animation, CKCID_COMPOSITEANIMATION))
        return;
    auto* composite = static_cast<CKCompositeAnimation*>(animation);
    MkMatrix identity;
    Mk3DMatrixIdentity(identity);
    // A character is handled again only after another one came between: one whose parts are
    // not consecutive in the list is reset once per run of them.
    CKCharacter* last = nullptr;
    for (int i = 0; i < composite->GetAnimationCount(); ++i) {
        CKEntityAnimation* part = composite->GetAnimation(i);
        CK3dEntity* entity = part ? part->GetEntity() : nullptr;
        if (!CKIsChildClassOf(entity, CKCID_CHARACTERPART))
            continue;
        CKCharacter* character = static_cast<CKCharacterPart*>(entity)->GetCharacter();
        if (!character || character == last)
            continue;
        if (prepare)
            character->PrepareForGlobalAnimation(0);
        last = character;
        character->SetWorldMatrix(identity, FALSE);
    }
}
