// The timed progression: how Curve Follow and Move To carry an entity from a start to an end
// over a duration, one frame per call. "In" starts (or restarts) a run, each call fires "Loop
// Out" for the script to feed back into "Loop In", and "Out" fires on the call that passes the
// end. A clock turns the frame time into a progression from 0 to 1; the progression curve turns
// that into the value the placement uses. The callback chooses the clock from the "Time Based"
// setting and the behaviour's version, and reshapes the duration input to match.
#pragma once

#include "behaviors/BehaviorDeclaration.h"
#include "behaviors/BehaviorInputs.h"

#include <climits>

// Behaviours of this version or later count time in float milliseconds; older ones whose
// duration input is still an integer keep counting whole milliseconds.
constexpr CKDWORD TIMED_PROGRESSION_VERSION = 0x10005;

// Inputs, outputs, output parameters and the first local parameters are the same in every
// behaviour that uses the progression.
enum { INPUT_IN, INPUT_LOOP_IN };
enum { OUTPUT_OUT, OUTPUT_LOOP_OUT };
enum { OUTPARAM_PROGRESSION, OUTPARAM_VALUE };
// Local 0 persists between calls: the elapsed time (time clock: a float's bytes in an Integer
// local; millisecond clock: whole milliseconds) or the frames still to run (frame clocks).
// Locals 1 and 2 are the frame clocks' progression reached and step per frame.
enum { LOCAL_ELAPSED, LOCAL_PROGRESSION, LOCAL_STEP };

// Where a behaviour keeps the inputs the clocks read.
struct ProgressionInputs {
    int Duration;
    int Curve;
    int Hierarchy;
};

// One call of the time or millisecond clock, up to the placement.
struct ProgressionStep {
    bool Started = false;        // "In" was active: the run started again from 0
    float Progression = 0.0f;    // share of the duration elapsed, at most 1
    float Value = 0.0f;          // the progression curve's y at that progression
    bool Ends = false;           // the elapsed time passed the duration: "Out" is due
    CKBOOL KeepChildren = FALSE; // the negated "Hierarchy"
    float Elapsed = 0.0f;        // time clock, ms
    int ElapsedMs = 0;           // millisecond clock
    bool WholeMilliseconds = false;
};

namespace timed_progression_detail {

// Whole milliseconds of a frame, truncated toward zero, saturated rather than overflowing.
inline int WholeMilliseconds(float deltaTime)
{
    if (!(deltaTime > -2147483648.0f))
        return deltaTime < 0.0f ? INT_MIN : 0; // NaN adds nothing
    if (deltaTime >= 2147483647.0f)
        return INT_MAX;
    return static_cast<int>(deltaTime);
}

inline int SaturatingAdd(int a, int b)
{
    long long sum = static_cast<long long>(a) + b;
    return sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : static_cast<int>(sum));
}

} // namespace timed_progression_detail

// Reads the duration, the progression curve and "Hierarchy", consumes "In" (restarting from
// elapsed 0, stored at once) or else "Loop In", advances by the frame time and computes the
// progression and the value. The caller places its entity, then calls FinishProgressionStep.
// Inline, as FinishProgressionStep is: a behaviour's call runs both every frame, and in its own
// code the clock and the input indices are constants, which leave one path to run.
[[gnu::always_inline]] inline ProgressionStep AdvanceProgressionClock(CKBehavior* beh, const ProgressionInputs& inputs,
                                                                     float deltaTime, bool wholeMilliseconds)
{
    ProgressionStep step;
    step.WholeMilliseconds = wholeMilliseconds;
    float duration = 1000.0f;
    int durationMs = 1000;
    if (wholeMilliseconds)
        beh->GetInputParameterValue(inputs.Duration, &durationMs);
    else
        beh->GetInputParameterValue(inputs.Duration, &duration);
    const CK2dCurve* curve = InputProgressionCurve(beh, inputs.Curve);
    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(inputs.Hierarchy, &hierarchy);
    step.KeepChildren = hierarchy ? FALSE : TRUE;

    // "In" wins over "Loop In": a call with both restarts the run.
    if (beh->IsInputActive(INPUT_IN)) {
        beh->ActivateInput(INPUT_IN, FALSE);
        step.Started = true;
        if (wholeMilliseconds)
            beh->SetLocalParameterValue(LOCAL_ELAPSED, &step.ElapsedMs);
        else
            beh->SetLocalParameterValue(LOCAL_ELAPSED, &step.Elapsed);
    } else {
        beh->ActivateInput(INPUT_LOOP_IN, FALSE);
        if (wholeMilliseconds)
            beh->GetLocalParameterValue(LOCAL_ELAPSED, &step.ElapsedMs);
        else
            beh->GetLocalParameterValue(LOCAL_ELAPSED, &step.Elapsed);
    }

    // The first call of a run already advances by its frame.
    float progression;
    if (wholeMilliseconds) {
        step.ElapsedMs = timed_progression_detail::SaturatingAdd(
            step.ElapsedMs, timed_progression_detail::WholeMilliseconds(deltaTime));
        progression = static_cast<float>(step.ElapsedMs) / static_cast<float>(durationMs);
        step.Ends = step.ElapsedMs > durationMs;
    } else {
        step.Elapsed += deltaTime;
        progression = step.Elapsed / duration;
        step.Ends = duration < step.Elapsed;
    }
    // Past the end the progression stays at 1 (it is not held below 0: a negative duration
    // gives a negative progression, and the run ends at once). A zero duration on a frame of
    // no time (0 / 0) is complete, not undefined.
    if (!(progression <= 1.0f))
        progression = 1.0f;
    step.Progression = progression;
    step.Value = ProgressionY(curve, progression);
    return step;
}

// Fires "Out" when the run has passed its end; otherwise stores the elapsed time and fires
// "Loop Out".
[[gnu::always_inline]] inline void FinishProgressionStep(CKBehavior* beh, const ProgressionStep& step)
{
    if (step.Ends) {
        beh->ActivateOutput(OUTPUT_OUT, TRUE);
        return; // the elapsed time stays at its last "Loop Out" value
    }
    beh->ActivateOutput(OUTPUT_LOOP_OUT, TRUE);
    if (step.WholeMilliseconds)
        beh->SetLocalParameterValue(LOCAL_ELAPSED, &step.ElapsedMs);
    else
        beh->SetLocalParameterValue(LOCAL_ELAPSED, &step.Elapsed);
}

// What the clock callback chooses among, per behaviour.
struct ProgressionClocks {
    CKBEHAVIORFCT TimeClock;
    CKBEHAVIORFCT MillisecondClock;
    CKBEHAVIORFCT FrameClock;
    CKGUID FrameType;      // the duration input's type for the frame clock
    const char* FrameName; // and its name
    int TimeBasedSetting;  // local parameter index of "Time Based"
};

// On MESSAGE_LOAD and MESSAGE_SETTINGS_EDITED: picks the clock and retypes and renames the
// duration input (input parameter `durationInput`) to match, upgrading an old behaviour whose
// duration is already a Time. Every other message is ignored. Returns 0.
int SelectProgressionClock(const CKBehaviorContext& behContext, const ProgressionClocks& clocks,
                           int durationInput);
