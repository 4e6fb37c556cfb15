// Set Curve Properties: opens or closes the target curve and sets its number of steps and its
// fitting coefficient.
#include "behaviors/curve/CurveBehaviors.h"

namespace {
// Declares, builds and runs a behaviour that applies three settings to a whole curve in one call.
// The run function finds each input by the indices below, which count in the order the prototype
// declares them, so inserting an input there shifts those after it.
enum { PARAM_OPEN, PARAM_NUMBER_OF_STEPS, PARAM_FITTING_COEF };
} // namespace

CKObjectDeclaration* DeclareSetCurveProperties()
{
    return DeclareBehavior("Set Curve Properties", "Allows to set parameter values of curve", CATEGORY_CURVE,
                           CKGUID(0x1257EFFA, 0xF7BEC112), BEHAVIOR_VERSION,
                           CreateSetCurvePropertiesPrototype, CKCID_CURVE);
}

CKERROR CreateSetCurvePropertiesPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Set Curve Properties");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Open", CKPGUID_BOOL);
    proto->DeclareInputParameter("Number Of Steps", CKPGUID_INT);
    proto->DeclareInputParameter("Fitting Coef", CKPGUID_FLOAT);
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunSetCurveProperties);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunSetCurveProperties(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    // Raised ahead of the target check: a call without a curve still fires "Out" as well as
    // returning BEHAVIOR_NO_OWNER.
    beh->ActivateOutput(0, TRUE);
    CKCurve* curve = TargetAs<CKCurve>(beh);
    if (!curve)
        return BEHAVIOR_NO_OWNER;
    // Starting values for reads that write nothing: open, 100 steps, coefficient 0. Once a curve
    // is found all three are applied, replacing its own settings.
    CKBOOL open = TRUE;
    int steps = 100;
    float fitting = 0.0f;
    beh->GetInputParameterValue(PARAM_OPEN, &open);
    beh->GetInputParameterValue(PARAM_NUMBER_OF_STEPS, &steps);
    beh->GetInputParameterValue(PARAM_FITTING_COEF, &fitting);
    if (open)
        curve->Open();
    else
        curve->Close();
    curve->SetNumberOfSteps(steps);
    curve->SetFittingCoef(fitting);
    return BEHAVIOR_OK;
}
