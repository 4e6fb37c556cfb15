// Add Control Point: creates a control point at a position and inserts it into the target curve
// after the point of a given index (at the end for an index that names no point), then gives
// the new point and, if asked, its share of the curve's length.
#include "behaviors/curve/CurveBehaviors.h"

namespace {
enum { PARAM_POSITION, PARAM_REFERENTIAL, PARAM_PRIOR_POINT_INDEX };
enum { SETTING_DYNAMIC, SETTING_UPDATE_PERCENTAGE };
enum { OUTPARAM_CURVE_POINT, OUTPARAM_PERCENTAGE };

// Every point this behaviour creates has this name and this local scale.
constexpr const char* NEW_POINT_NAME = "X";
constexpr float NEW_POINT_SCALE = 0.4f;
} // namespace

CKObjectDeclaration* DeclareAddControlPoint()
{
    return DeclareBehavior("Add Control Point", "Allows to extend a curve with a new control point",
                           CATEGORY_CURVE, CKGUID(0x1234EEFA, 0xFFAEC112), BEHAVIOR_VERSION,
                           CreateAddControlPointPrototype, CKCID_CURVE);
}

CKERROR CreateAddControlPointPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Add Control Point");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Position", CKPGUID_VECTOR);
    proto->DeclareInputParameter("Referential", CKPGUID_3DENTITY);
    proto->DeclareInputParameter("Prior Point Index", CKPGUID_INT, "-1");
    proto->DeclareSetting("Dynamic", CKPGUID_BOOL, "TRUE");
    proto->DeclareSetting("Update Percentage", CKPGUID_BOOL, "FALSE");
    proto->DeclareOutputParameter("Curve Point", CKPGUID_CURVEPOINT);
    proto->DeclareOutputParameter("Percentage", CKPGUID_PERCENTAGE, "0");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunAddControlPoint);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunAddControlPoint(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE); // fires on every call, also those that fail below
    CKCurve* curve = TargetAs<CKCurve>(beh);
    if (!curve)
        return BEHAVIOR_NO_OWNER;

    MkVector position = MkVector::axis0();
    beh->GetInputParameterValue(PARAM_POSITION, &position);
    CK3dEntity* referential = InputAs<CK3dEntity>(beh, PARAM_REFERENTIAL); // null: the world
    int priorIndex = 0;
    beh->GetInputParameterValue(PARAM_PRIOR_POINT_INDEX, &priorIndex);
    // An index equal to the count, or negative, names no point: the point goes at the end.
    if (priorIndex > curve->GetControlPointCount())
        return BEHAVIOR_PARAMETER_ERROR;

    CKBOOL dynamic = TRUE;
    beh->GetLocalParameterValue(SETTING_DYNAMIC, &dynamic);
    int options = dynamic ? CREATION_OPTION_DYNAMIC : CREATION_OPTION_NONE;
    CKCurvePoint* prior = curve->GetControlPoint(priorIndex);
    CKObject* created = behContext.Context->CreateObject(CKCID_CURVEPOINT, NEW_POINT_NAME, options, nullptr);
    if (!CKIsChildClassOf(created, CKCID_CURVEPOINT))
        return BEHAVIOR_GENERIC_ERROR; // the host made nothing
    auto* point = static_cast<CKCurvePoint*>(created);
    point->SetPosition(position, referential, FALSE);
    point->SetScale(MkVector(NEW_POINT_SCALE, NEW_POINT_SCALE, NEW_POINT_SCALE), FALSE, TRUE);
    curve->InsertControlPoint(prior, point);
    beh->SetOutputParameterObject(OUTPARAM_CURVE_POINT, point);

    CKBOOL updatePercentage = TRUE;
    beh->GetLocalParameterValue(SETTING_UPDATE_PERCENTAGE, &updatePercentage);
    if (updatePercentage) {
        // On a curve of no length every point is at its start.
        float length = curve->GetLength();
        float percentage = length > 0.0f ? point->GetLengthFromStart() / length : 0.0f;
        beh->SetOutputParameterValue(OUTPARAM_PERCENTAGE, &percentage);
    }
    return BEHAVIOR_OK;
}
