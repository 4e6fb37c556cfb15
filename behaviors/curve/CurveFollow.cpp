// Curve Follow: carries the target along a curve from its start to its end over a duration
// (time or millisecond clock) or a number of frames (frame clock). The target is placed in the
// curve's own frame on every call, so a curve that moves during the run carries it along. Only
// the position changes.
#include "behaviors/curve/CurveBehaviors.h"
#include "behaviors/curve/TimedProgression.h"

#include <climits>
#include <cmath>

namespace {
// Input parameter 1 is "Duration" (Time), "Duration (ms)" (Integer) or "Velocity" (Float, the
// number of frames the run lasts), as the clock callback makes it.
enum { PARAM_CURVE, PARAM_DURATION, PARAM_PROGRESSION_CURVE, PARAM_HIERARCHY };
enum { SETTING_TIME_BASED = 3 }; // after the three locals of the progression

constexpr ProgressionInputs PROGRESSION_INPUTS = {PARAM_DURATION, PARAM_PROGRESSION_CURVE, PARAM_HIERARCHY};

void PlaceOnCurve(CK3dEntity* target, const CKCurve* curve, float value, CKBOOL keepChildren)
{
    MkVector position(0.0f, 0.0f, 0.0f);
    curve->GetLocalPositionAt(value, &position, nullptr);
    target->SetPosition(position, const_cast<CKCurve*>(curve), keepChildren);
}

int RunCurveFollowClock(const CKBehaviorContext& behContext, bool wholeMilliseconds)
{
    CKBehavior* beh = behContext.Behavior;
    CK3dEntity* target = TargetAs<CK3dEntity>(beh);
    if (!target)
        return BEHAVIOR_NO_OWNER;
    CKCurve* curve = InputAs<CKCurve>(beh, PARAM_CURVE);
    if (!curve)
        return BEHAVIOR_PARAMETER_ERROR; // nothing consumed
    ProgressionStep step =
        AdvanceProgressionClock(beh, PROGRESSION_INPUTS, behContext.DeltaTime, wholeMilliseconds);
    beh->SetOutputParameterValue(OUTPARAM_PROGRESSION, &step.Progression);
    beh->SetOutputParameterValue(OUTPARAM_VALUE, &step.Value);
    PlaceOnCurve(target, curve, step.Value, step.KeepChildren);
    FinishProgressionStep(beh, step);
    return BEHAVIOR_OK;
}

// Frames still to run after the "In" frame: "Velocity" - 1, truncated toward zero, kept within
// the int range.
int FramesAfterStart(float velocity)
{
    float count = std::trunc(velocity - 1.0f);
    return count >= 2147483647.0f ? 2147483647 : static_cast<int>(count);
}
} // namespace

CKObjectDeclaration* DeclareCurveFollow()
{
    return DeclareBehavior("Curve Follow", "Moves a 3D Entity along a path.", CATEGORY_CURVE,
                           CKGUID(0x00ED010B, 0x00FD010B), TIMED_PROGRESSION_VERSION,
                           CreateCurveFollowPrototype, CKCID_3DENTITY);
}

CKERROR CreateCurveFollowPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Curve Follow");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareInput("Loop In");
    proto->DeclareOutput("Out");
    proto->DeclareOutput("Loop Out");
    proto->DeclareInputParameter("Curve to cover", CKPGUID_CURVE);
    proto->DeclareInputParameter("Duration", CKPGUID_TIME, "0m 3s 0ms");
    proto->DeclareInputParameter("Progression Curve", CKPGUID_2DCURVE);
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->DeclareOutputParameter("Progression", CKPGUID_PERCENTAGE, "0");
    proto->DeclareOutputParameter("Value", CKPGUID_FLOAT, "0");
    proto->DeclareLocalParameter(nullptr, CKPGUID_INT, "0");
    proto->DeclareLocalParameter(nullptr, CKPGUID_FLOAT);
    proto->DeclareLocalParameter(nullptr, CKPGUID_FLOAT);
    proto->DeclareSetting("Time Based", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunCurveFollow);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET | BEHAVIOR_FLAG_RESHAPES_INPUTS);
    proto->SetBehaviorCallbackFct(CurveFollowCallback, CALLBACK_MASK_ALL, nullptr);
    *prototype = proto;
    return CK_OK;
}

int RunCurveFollow(const CKBehaviorContext& behContext)
{
    return RunCurveFollowClock(behContext, false);
}

int RunCurveFollowMs(const CKBehaviorContext& behContext)
{
    return RunCurveFollowClock(behContext, true);
}

// "In" puts the target on the curve's start; each following call (one per frame, through "Loop
// In") moves it one step further, so that a run of n frames takes n calls.
int RunCurveFollowFrames(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CK3dEntity* target = TargetAs<CK3dEntity>(beh);
    if (!target)
        return BEHAVIOR_NO_OWNER;

    if (beh->IsInputActive(INPUT_IN)) {
        beh->ActivateInput(INPUT_IN, FALSE);
        float velocity = 10.0f;
        beh->GetInputParameterValue(PARAM_DURATION, &velocity);
        if (!(velocity > 0.0f)) // also NaN
            return BEHAVIOR_PARAMETER_ERROR;
        int count = FramesAfterStart(velocity);
        // A run shorter than two frames has no step in between: its one "Loop In" call goes
        // straight to the end.
        float step = count > 0 ? 1.0f / static_cast<float>(count) : 1.0f;
        float progression = 0.0f;
        beh->SetLocalParameterValue(LOCAL_ELAPSED, &count);
        beh->SetLocalParameterValue(LOCAL_PROGRESSION, &progression);
        beh->SetLocalParameterValue(LOCAL_STEP, &step);
        CKCurve* curve = InputAs<CKCurve>(beh, PARAM_CURVE);
        if (!curve)
            return BEHAVIOR_PARAMETER_ERROR;
        CKBOOL hierarchy = TRUE;
        beh->GetInputParameterValue(PARAM_HIERARCHY, &hierarchy);
        PlaceOnCurve(target, curve, 0.0f, hierarchy ? FALSE : TRUE);
        beh->ActivateOutput(OUTPUT_LOOP_OUT, TRUE);
        return BEHAVIOR_OK;
    }
    if (!beh->IsInputActive(INPUT_LOOP_IN))
        return BEHAVIOR_OK;

    beh->ActivateInput(INPUT_LOOP_IN, FALSE);
    CKCurve* curve = InputAs<CKCurve>(beh, PARAM_CURVE);
    if (!curve)
        return BEHAVIOR_PARAMETER_ERROR;
    const CK2dCurve* progressionCurve = InputProgressionCurve(beh, PARAM_PROGRESSION_CURVE);
    if (!progressionCurve)
        return BEHAVIOR_PARAMETER_ERROR;
    int count = 0;
    float progression = 0.0f, step = 0.0f;
    beh->GetLocalParameterValue(LOCAL_ELAPSED, &count);
    beh->GetLocalParameterValue(LOCAL_PROGRESSION, &progression);
    beh->GetLocalParameterValue(LOCAL_STEP, &step);
    // The progression is the running sum of the steps, not recomputed and not held at 1.
    float next = progression + step;
    float value = progressionCurve->GetY(next);
    beh->SetOutputParameterValue(OUTPARAM_PROGRESSION, &next);
    beh->SetOutputParameterValue(OUTPARAM_VALUE, &value);
    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(PARAM_HIERARCHY, &hierarchy);
    PlaceOnCurve(target, curve, value, hierarchy ? FALSE : TRUE);
    count = count > INT_MIN ? count - 1 : count;
    beh->SetLocalParameterValue(LOCAL_ELAPSED, &count);
    beh->SetLocalParameterValue(LOCAL_PROGRESSION, &next);
    beh->ActivateOutput(count > 0 ? OUTPUT_LOOP_OUT : OUTPUT_OUT, TRUE);
    return BEHAVIOR_OK;
}

int CurveFollowCallback(const CKBehaviorContext& behContext)
{
    static const ProgressionClocks CLOCKS = {RunCurveFollow, RunCurveFollowMs, RunCurveFollowFrames,
                                             CKPGUID_FLOAT,  "Velocity",       SETTING_TIME_BASED};
    return SelectProgressionClock(behContext, CLOCKS, PARAM_DURATION);
}
