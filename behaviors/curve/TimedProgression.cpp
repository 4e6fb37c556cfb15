// The timed progression's clock-selection callback (the clocks are inline in the header).
#include "behaviors/curve/TimedProgression.h"

// Matches a behaviour's run function and duration input to its "Time Based" setting, so that the
// clock finds the input type it reads. Frame mode ignores the version; timed mode uses it, with
// the duration's present type, to choose float or whole milliseconds.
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
        // An old behaviour, say 0x10004, with a Time duration becomes 0x10005, so switching to
        // frames, which retypes the input, and back still selects this clock.
        if (version < TIMED_PROGRESSION_VERSION)
            beh->SetVersion(TIMED_PROGRESSION_VERSION);
    } else {
        beh->SetFunction(clocks.MillisecondClock);
        duration->SetGUID(CKPGUID_INT, TRUE, "Duration (ms)");
    }
    return 0;
}
