// Set Control Point Properties: sets the target control point's bias, tension, continuity and
// linear flag, which reshape its curve.
#include "behaviors/curve/CurveBehaviors.h"

namespace {
// Declares, builds and runs a behaviour that overwrites four shape values of one curve point per
// call. The declaration hands over the prototype function, which installs the run function, and
// the run function reads its inputs by the indices below. These follow the order of the
// prototype's DeclareInputParameter calls, so both must change together.
enum { PARAM_BIAS, PARAM_TENSION, PARAM_CONTINUITY, PARAM_LINEAR };
} // namespace

CKObjectDeclaration* DeclareSetControlPointProperties()
{
    return DeclareBehavior("Set Control Point Properties",
                           "Allows to set parameter values of a control point", CATEGORY_CURVE,
                           CKGUID(0x1254EFFA, 0xFEBEC112), BEHAVIOR_VERSION,
                           CreateSetControlPointPropertiesPrototype, CKCID_CURVEPOINT);
}

CKERROR CreateSetControlPointPropertiesPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Set Control Point Properties");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Bias", CKPGUID_FLOAT);
    proto->DeclareInputParameter("Tension", CKPGUID_FLOAT);
    proto->DeclareInputParameter("Continuity", CKPGUID_FLOAT);
    proto->DeclareInputParameter("Linear", CKPGUID_BOOL);
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunSetControlPointProperties);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunSetControlPointProperties(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    // Fired before the target is looked up, so "Out" is raised even when the call then returns
    // BEHAVIOR_NO_OWNER.
    beh->ActivateOutput(0, TRUE);
    CKCurvePoint* point = TargetAs<CKCurvePoint>(beh);
    if (!point)
        return BEHAVIOR_NO_OWNER;
    // These values stand if a read writes nothing. The setters below run regardless, so such an
    // input resets its property to 0 or FALSE instead of keeping the point's present value.
    float bias = 0.0f, tension = 0.0f, continuity = 0.0f;
    CKBOOL linear = FALSE;
    beh->GetInputParameterValue(PARAM_BIAS, &bias);
    beh->GetInputParameterValue(PARAM_TENSION, &tension);
    beh->GetInputParameterValue(PARAM_CONTINUITY, &continuity);
    beh->GetInputParameterValue(PARAM_LINEAR, &linear);
    point->SetBias(bias);
    point->SetTension(tension);
    point->SetContinuity(continuity);
    point->SetLinear(linear);
    return BEHAVIOR_OK;
}
