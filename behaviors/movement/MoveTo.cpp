// Move To: carries the target in a straight line from where it stands at "In" to a destination
// point, over a duration (time or millisecond clock) or a number of frames (frame clock), its
// pace shaped by a progression curve. The destination may be given in another entity's frame,
// which then drags it along while the time clocks run. Only the position changes.
#include "behaviors/curve/TimedProgression.h"
#include "behaviors/movement/MovementBehaviors.h"

#include <climits>

namespace {
// The current input layout. An older one has no referential: the inputs after the destination
// point come one place earlier. `Layout` tells them apart by the type of input parameter 1.
enum { PARAM_DESTINATION_POINT, PARAM_DESTINATION_REFERENTIAL };
// Local 3 holds the start position (time clocks) or the displacement to cover (frame clock);
// "Time Based" follows it.
enum { LOCAL_START = 3, SETTING_TIME_BASED = 4 };

struct Layout {
    bool HasReferential;
    int Duration, Curve, Hierarchy;
};

Layout LayoutOf(const CKBehavior* beh)
{
    CKParameterIn* input = beh->GetInputParameter(PARAM_DESTINATION_REFERENTIAL);
    int k = input && input->GetGUID() == CKPGUID_3DENTITY ? 1 : 0;
    return {k == 1, k + 1, k + 2, k + 3};
}

// The destination in world coordinates: the point itself, or the point in the referential's
// frame; the zero point with a referential is the referential's own position.
MkVector Destination(const CKBehavior* beh, const Layout& layout)
{
    MkVector point = MkVector::axis0();
    beh->GetInputParameterValue(PARAM_DESTINATION_POINT, &point);
    CK3dEntity* referential =
        layout.HasReferential ? InputAs<CK3dEntity>(beh, PARAM_DESTINATION_REFERENTIAL) : nullptr;
    if (!referential)
        return point;
    MkVector world;
    if (point == MkVector::axis0())
        referential->GetPosition(&world, nullptr);
    else
        referential->Transform(&world, point, nullptr);
    return world;
}

int RunMoveToClock(const CKBehaviorContext& behContext, bool wholeMilliseconds)
{
    CKBehavior* beh = behContext.Behavior;
    CK3dEntity* target = TargetAs<CK3dEntity>(beh);
    if (!target)
        return BEHAVIOR_NO_OWNER; // nothing consumed
    Layout layout = LayoutOf(beh);
    MkVector destination = Destination(beh, layout);
    ProgressionInputs inputs = {layout.Duration, layout.Curve, layout.Hierarchy};
    ProgressionStep step = AdvanceProgressionClock(beh, inputs, behContext.DeltaTime, wholeMilliseconds);
    if (step.Started) {
        MkVector start;
        target->GetPosition(&start, nullptr);
        beh->SetLocalParameterValue(LOCAL_START, &start);
    }
    MkVector start = MkVector::axis0();
    beh->GetLocalParameterValue(LOCAL_START, &start);
    MkVector position = start + (destination - start) * step.Value;
    target->SetPosition(position, nullptr, step.KeepChildren);
    FinishProgressionStep(beh, step);
    // The outputs show the run while it goes on; the call that ends it leaves them as they were.
    if (!step.Ends) {
        beh->SetOutputParameterValue(OUTPARAM_PROGRESSION, &step.Progression);
        beh->SetOutputParameterValue(OUTPARAM_VALUE, &step.Value);
    }
    return BEHAVIOR_OK;
}
} // namespace

CKObjectDeclaration* DeclareMoveTo()
{
    return DeclareBehavior("Move To", "Makes a 3D Entity move to a specified position.", CATEGORY_MOVEMENT,
                           CKGUID(0x010D010B, 0x011D010B), TIMED_PROGRESSION_VERSION, CreateMoveToPrototype,
                           CKCID_3DENTITY);
}

CKERROR CreateMoveToPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Move To");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareInput("Loop In");
    proto->DeclareOutput("Out");
    proto->DeclareOutput("Loop Out");
    proto->DeclareInputParameter("Destination Point", CKPGUID_VECTOR);
    proto->DeclareInputParameter("Destination Referential", CKPGUID_3DENTITY);
    int duration = proto->DeclareInputParameter("Duration (ms)", CKPGUID_TIME, "0m 3s 0ms");
    proto->SetInputParameterLoadedName(duration, "Duration"); // what MoveToCallback makes of it
    proto->DeclareInputParameter("Progression Curve", CKPGUID_2DCURVE);
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->DeclareOutputParameter("Progression", CKPGUID_PERCENTAGE, "0");
    proto->DeclareOutputParameter("Value", CKPGUID_FLOAT, "0");
    proto->DeclareLocalParameter(nullptr, CKPGUID_INT);
    proto->DeclareLocalParameter(nullptr, CKPGUID_FLOAT);
    proto->DeclareLocalParameter(nullptr, CKPGUID_FLOAT);
    proto->DeclareLocalParameter(nullptr, CKPGUID_VECTOR);
    proto->DeclareSetting("Time Based", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunMoveTo);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET | BEHAVIOR_FLAG_RESHAPES_INPUTS);
    proto->SetBehaviorCallbackFct(MoveToCallback, CALLBACK_MASK_ALL, nullptr);
    *prototype = proto;
    return CK_OK;
}

int RunMoveTo(const CKBehaviorContext& behContext)
{
    return RunMoveToClock(behContext, false);
}

int RunMoveToMs(const CKBehaviorContext& behContext)
{
    return RunMoveToClock(behContext, true);
}

// "In" measures the displacement to the destination (in the referential's frame) and moves
// nothing; each following call moves the target by the progression curve's increase over one
// step, relatively, so other movements during the run add to it.
int RunMoveToFrames(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CK3dEntity* target = TargetAs<CK3dEntity>(beh);
    if (!target)
        return BEHAVIOR_NO_OWNER;
    Layout layout = LayoutOf(beh);
    CK3dEntity* referential =
        layout.HasReferential ? InputAs<CK3dEntity>(beh, PARAM_DESTINATION_REFERENTIAL) : nullptr;
    int count = 0;
    beh->GetLocalParameterValue(LOCAL_ELAPSED, &count);
    const CK2dCurve* curve = InputProgressionCurve(beh, layout.Curve);

    if (beh->IsInputActive(INPUT_IN)) {
        beh->ActivateInput(INPUT_IN, FALSE);
        MkVector point = MkVector::axis0();
        beh->GetInputParameterValue(PARAM_DESTINATION_POINT, &point);
        beh->GetInputParameterValue(layout.Duration, &count);
        // A run of no frames would never end (its count never comes down to 0).
        if (count <= 0)
            return BEHAVIOR_PARAMETER_ERROR;
        MkVector here;
        target->GetPosition(&here, referential);
        MkVector displacement = point - here;
        float progression = 0.0f, value = ProgressionY(curve, 0.0f);
        beh->SetOutputParameterValue(OUTPARAM_PROGRESSION, &progression);
        beh->SetOutputParameterValue(OUTPARAM_VALUE, &value);
        float step = 1.0f / static_cast<float>(count);
        beh->SetLocalParameterValue(LOCAL_ELAPSED, &count);
        beh->SetLocalParameterValue(LOCAL_PROGRESSION, &progression);
        beh->SetLocalParameterValue(LOCAL_STEP, &step);
        beh->SetLocalParameterValue(LOCAL_START, &displacement);
        beh->ActivateOutput(OUTPUT_LOOP_OUT, TRUE);
        return BEHAVIOR_OK;
    }

    // Any other call advances one step, "Loop In" active or not.
    float progression = 0.0f, step = 0.0f;
    MkVector displacement = MkVector::axis0();
    beh->GetLocalParameterValue(LOCAL_PROGRESSION, &progression);
    beh->GetLocalParameterValue(LOCAL_STEP, &step);
    beh->GetLocalParameterValue(LOCAL_START, &displacement);
    float next = progression + step;
    float valueNext = ProgressionY(curve, next);
    float increase = valueNext - ProgressionY(curve, progression);
    beh->SetOutputParameterValue(OUTPARAM_PROGRESSION, &next);
    beh->SetOutputParameterValue(OUTPARAM_VALUE, &valueNext);
    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(layout.Hierarchy, &hierarchy);
    target->Translate(displacement * increase, referential, hierarchy ? FALSE : TRUE);
    count = count > INT_MIN ? count - 1 : count;
    beh->SetLocalParameterValue(LOCAL_ELAPSED, &count);
    beh->SetLocalParameterValue(LOCAL_PROGRESSION, &next);
    beh->ActivateInput(INPUT_LOOP_IN, FALSE);
    // A call after the end (the count already spent) ends again rather than running on.
    beh->ActivateOutput(count <= 0 ? OUTPUT_OUT : OUTPUT_LOOP_OUT, TRUE);
    return BEHAVIOR_OK;
}

int MoveToCallback(const CKBehaviorContext& behContext)
{
    static const ProgressionClocks CLOCKS = {RunMoveTo,   RunMoveToMs,       RunMoveToFrames,
                                             CKPGUID_INT, "Number of Frame", SETTING_TIME_BASED};
    Layout layout = LayoutOf(behContext.Behavior);
    // The older layout reads its curve and hierarchy one place earlier than the prototype does.
    if (!layout.HasReferential &&
        (behContext.CallbackMessage == MESSAGE_LOAD || behContext.CallbackMessage == MESSAGE_SETTINGS_EDITED)) {
        AdoptInputType(behContext.Behavior, layout.Curve, CKPGUID_2DCURVE);
        AdoptInputType(behContext.Behavior, layout.Hierarchy, CKPGUID_BOOL);
    }
    return SelectProgressionClock(behContext, CLOCKS, layout.Duration);
}
