// The timed progression's time and millisecond clocks and its clock-selection callback.
#include "behaviors/curve/TimedProgression.h"

#include <climits>

namespace {

// Whole milliseconds of a frame, truncated toward zero, saturated rather than overflowing.
int WholeMilliseconds(float deltaTime)
{
    if (!(deltaTime > -2147483648.0f))
        return deltaTime < 0.0f ? INT_MIN : 0; // NaN adds nothing
    if (deltaTime >= 2147483647.0f)
        return INT_MAX;
    return static_cast<int>(deltaTime);
}

int SaturatingAdd(int a, int b)
{
    long long sum = static_cast<long long>(a) + b;
    return sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : static_cast<int>(sum));
}

} // namespace

ProgressionStep AdvanceProgressionClock(CKBehavior* beh, const ProgressionInputs& inputs, float deltaTime,
                                        bool wholeMilliseconds)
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
        step.ElapsedMs = SaturatingAdd(step.ElapsedMs, WholeMilliseconds(deltaTime));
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

void FinishProgressionStep(CKBehavior* beh, const ProgressionStep& step)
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

int SelectProgressionClock(const CKBehaviorContext& behContext, const ProgressionClocks& clocks,
                           int durationInput)
{
    if (behContext.CallbackMessage != MESSAGE_LOAD && behContext.CallbackMessage != MESSAGE_SETTINGS_EDITED)
        return 0;
    CKBehavior* beh = behContext.Behavior;
    CKBOOL timeBased = FALSE;
    beh->GetLocalParameterValue(clocks.TimeBasedSetting, &timeBased);
    CKParameterIn* duration = beh->GetInputParameter(durationInput);
    if (!duration)
        return 0; // an input layout without a duration: nothing to reshape
    CKDWORD version = beh->GetVersion();

    if (!timeBased) {
        beh->SetFunction(clocks.FrameClock);
        duration->SetGUID(clocks.FrameType, TRUE, clocks.FrameName);
    } else if (version >= TIMED_PROGRESSION_VERSION || duration->GetGUID() == CKPGUID_TIME) {
        beh->SetFunction(clocks.TimeClock);
        duration->SetGUID(CKPGUID_TIME, TRUE, "Duration");
        if (version < TIMED_PROGRESSION_VERSION)
            beh->SetVersion(TIMED_PROGRESSION_VERSION);
    } else {
        beh->SetFunction(clocks.MillisecondClock);
        duration->SetGUID(CKPGUID_INT, TRUE, "Duration (ms)");
    }
    return 0;
}
