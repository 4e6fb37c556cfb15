// Playing an animation over time, as both players do once per call, the layouts of the players
// and of the step behaviours, and the reset of the characters a global animation poses.
#pragma once

#include "behaviors/BehaviorDeclaration.h"
#include "behaviors/BehaviorInputs.h"
#include "host/CKCompositeAnimation.h"
#include "host/CKEntityAnimation.h"
#include "host/CKGlobalAnimation.h"

// The players' layout, the same for both but for the type of "Animation".
enum { PLAYER_INPUT_ON, PLAYER_INPUT_OFF };
enum { PLAYER_OUTPUT_ONE_LOOP_PLAYED };
enum { PLAYER_PARAM_ANIMATION, PLAYER_PARAM_DURATION, PLAYER_PARAM_PROGRESSION_CURVE, PLAYER_PARAM_LOOP };
enum { PLAYER_OUTPUT_PARAM_PROGRESSION };
enum { PLAYER_LOCAL_STEP }; // the time-linear step reached, kept between frames

// Below this duration (ms) a player does nothing at all.
constexpr float MIN_PLAYBACK_DURATION_MS = 0.001f;
constexpr float DEFAULT_PLAYBACK_DURATION_MS = 5000.0f;

// A player's prototype: "On" and "Off" in, "One Loop Played" out, the animation (of type
// `animationType`), its duration, progression curve and loop flag, the "Progression" output and
// the local step.
CKERROR CreateAnimationPlayerPrototype(CKBehaviorPrototype** prototype, const char* name, CKGUID animationType,
                                       CKBEHAVIORFCT function);

// The step behaviours' layout and prototype: "In" and "Out", the animation (of type
// `animationType`, default none) and the step (a Percentage, default 0).
enum { STEP_PARAM_ANIMATION, STEP_PARAM_STEP };
CKERROR CreateAnimationStepPrototype(CKBehaviorPrototype** prototype, const char* name, CKGUID animationType,
                                     CKBEHAVIORFCT function);

// What one call of a player does, decided by AdvancePlayback; the player then applies `Step`
// to its animation when `Apply` says so (first resetting its characters when `Restart` does)
// and returns `Result`.
struct PlaybackCall {
    int Result = BEHAVIOR_OK;
    bool Apply = false;
    bool Restart = false;     // "On" started the playback over from step 0
    float Step = 0.0f;        // the time-linear step, from 0 to 1
    const CK2dCurve* Curve = nullptr; // null: the identity
};

// Reads the duration, curve, loop flag and stored step, consumes "On" or "Off", advances the
// step by the frame time and fires "One Loop Played" when the step passes the end.
PlaybackCall AdvancePlayback(const CKBehaviorContext& behContext);

// Stores the step in the local step and in "Progression": what every application of a step
// does besides setting the animation's.
void StorePlaybackStep(CKBehavior* beh, float step);

// Puts the characters whose parts a composite animation poses at the world origin with no
// rotation (the identity world matrix, their parts carried along), each once per run of
// consecutive animations of its parts, in the animations' order; with `prepare` each is first
// readied for the animation (CKCharacter::PrepareForGlobalAnimation). Any other animation, or
// none, changes nothing.
void ResetCharacters(CKGlobalAnimation* animation, bool prepare);
