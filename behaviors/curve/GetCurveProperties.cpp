// Get Curve Properties: gives the target curve's open flag, number of steps, fitting
// coefficient and length.
#include "behaviors/curve/CurveBehaviors.h"

namespace {
// Takes a snapshot of the target curve's settings and length and copies it to the outputs, once
// per activation. The declaration leads the host to the creation function, which describes the
// outputs and sets the run function that fills them. A curve edited afterwards shows in the
// outputs only after another run.
enum { OUTPARAM_OPEN, OUTPARAM_NUMBER_OF_STEPS, OUTPARAM_FITTING_COEF, OUTPARAM_LENGTH };
} // namespace

CKObjectDeclaration* DeclareGetCurveProperties()
{
    return DeclareBehavior("Get Curve Properties", "Allows to get parameter values of curve", CATEGORY_CURVE,
                           CKGUID(0x1251ADFA, 0xAEBEC002), BEHAVIOR_VERSION,
                           CreateGetCurvePropertiesPrototype, CKCID_CURVE);
}

CKERROR CreateGetCurvePropertiesPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Get Curve Properties");
    // On failure the caller's pointer is left unwritten; it is set only once the prototype is
    // complete.
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareOutputParameter("Open", CKPGUID_BOOL);
    proto->DeclareOutputParameter("Number Of Steps", CKPGUID_INT);
    proto->DeclareOutputParameter("Fitting Coef", CKPGUID_FLOAT);
    proto->DeclareOutputParameter("Length", CKPGUID_FLOAT);
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunGetCurveProperties);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunGetCurveProperties(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);
    CKCurve* curve = TargetAs<CKCurve>(beh);
    if (!curve)
        return BEHAVIOR_NO_OWNER;
    // Each value is passed by address, so the local's type has to fit the declared one: CKBOOL,
    // int, float, float.
    CKBOOL open = curve->IsOpen();
    beh->SetOutputParameterValue(OUTPARAM_OPEN, &open);
    int steps = curve->GetNumberOfSteps();
    beh->SetOutputParameterValue(OUTPARAM_NUMBER_OF_STEPS, &steps);
    float fitting = curve->GetFittingCoef();
    beh->SetOutputParameterValue(OUTPARAM_FITTING_COEF, &fitting);
    // Nothing is divided by the length here, so zero needs no guard, unlike the percentage in Add
    // Control Point.
    float length = curve->GetLength();
    beh->SetOutputParameterValue(OUTPARAM_LENGTH, &length);
    return BEHAVIOR_OK;
}
