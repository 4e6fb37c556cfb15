// Get Control Point Properties: gives the target control point's bias, tension, continuity and
// linear flag.
#include "behaviors/curve/CurveBehaviors.h"

namespace {
// Reads four shape settings from the target control point and copies them to the behaviour's
// outputs, calling only getters on the point. The declaration hands the host the creation
// function, which builds the prototype and sets the run function as its body. No state is kept
// between calls, so the outputs show the point as it was at the last successful run.
enum { OUTPARAM_BIAS, OUTPARAM_TENSION, OUTPARAM_CONTINUITY, OUTPARAM_LINEAR };
} // namespace

CKObjectDeclaration* DeclareGetControlPointProperties()
{
    return DeclareBehavior("Get Control Point Properties",
                           "Allows to get parameter values of a control point", CATEGORY_CURVE,
                           CKGUID(0x1251EFFA, 0xAEBEC112), BEHAVIOR_VERSION,
                           CreateGetControlPointPropertiesPrototype, CKCID_CURVEPOINT);
}

CKERROR CreateGetControlPointPropertiesPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Get Control Point Properties");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // The order of these four declarations gives the output indices, Bias 0 to Linear 3, so it
    // must match the enum above.
    proto->DeclareOutputParameter("Bias", CKPGUID_FLOAT);
    proto->DeclareOutputParameter("Tension", CKPGUID_FLOAT);
    proto->DeclareOutputParameter("Continuity", CKPGUID_FLOAT);
    proto->DeclareOutputParameter("Linear", CKPGUID_BOOL);
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunGetControlPointProperties);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunGetControlPointProperties(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    // Activated before the target is looked up, so "Out" fires even when the call returns
    // BEHAVIOR_NO_OWNER and writes no output.
    beh->ActivateOutput(0, TRUE);
    CKCurvePoint* point = TargetAs<CKCurvePoint>(beh);
    if (!point)
        return BEHAVIOR_NO_OWNER;
    float bias = point->GetBias();
    beh->SetOutputParameterValue(OUTPARAM_BIAS, &bias);
    float tension = point->GetTension();
    beh->SetOutputParameterValue(OUTPARAM_TENSION, &tension);
    float continuity = point->GetContinuity();
    beh->SetOutputParameterValue(OUTPARAM_CONTINUITY, &continuity);
    CKBOOL linear = point->IsLinear();
    beh->SetOutputParameterValue(OUTPARAM_LINEAR, &linear);
    return BEHAVIOR_OK;
}
