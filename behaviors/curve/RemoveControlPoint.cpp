// Remove Control Point: takes a control point out of the target curve. The point stays in the
// world where it stands, as a free entity.
#include "behaviors/curve/CurveBehaviors.h"

namespace {
enum { PARAM_CURVE_POINT };
} // namespace

CKObjectDeclaration* DeclareRemoveControlPoint()
{
    return DeclareBehavior("Remove Control Point", "Allows to shoot a control point of the curve",
                           CATEGORY_CURVE, CKGUID(0x1234EFFA, 0xFFBEC112), BEHAVIOR_VERSION,
                           CreateRemoveControlPointPrototype, CKCID_CURVE);
}

CKERROR CreateRemoveControlPointPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Remove Control Point");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("CurvePoint Object", CKPGUID_CURVEPOINT);
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunRemoveControlPoint);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunRemoveControlPoint(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);
    CKCurve* curve = TargetAs<CKCurve>(beh);
    if (!curve)
        return BEHAVIOR_NO_OWNER;
    CKObject* object = beh->GetInputParameterObject(PARAM_CURVE_POINT);
    auto* point = CKIsChildClassOf(object, CKCID_CURVEPOINT) ? static_cast<CKCurvePoint*>(object) : nullptr;
    // No point, or one of another curve: the curve refuses it.
    if (curve->RemoveControlPoint(point, FALSE) != CK_OK)
        return BEHAVIOR_PARAMETER_ERROR;
    return BEHAVIOR_OK;
}
