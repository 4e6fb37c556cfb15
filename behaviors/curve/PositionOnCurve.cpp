// Position On Curve: places the target at a progression along a curve and, on request, turns a
// chosen axis along the curve there ("Follow") and banks it about that axis by how sharply the
// curve turns in the horizontal plane ("Bank"). The up vector of the last orienting call is kept
// so that the frame does not flip from one call to the next; MESSAGE_RESET forgets it.
#include "behaviors/constraint/OrientTowards.h"
#include "behaviors/curve/CurveBehaviors.h"

#include <cmath>

namespace {
enum {
    PARAM_CURVE,
    PARAM_PROGRESSION,
    PARAM_FOLLOW,
    PARAM_BANK,
    PARAM_BANK_AMOUNT,
    PARAM_DIRECTION,
    PARAM_HIERARCHY
};
enum { LOCAL_UP_HINT, SETTING_ROLL };

// The direction of the curve at p is taken along the chord from p - 0.01 to p + 0.01.
constexpr float DIRECTION_STEP = 0.01f;
// Chords at most this long (squared) have no usable direction.
constexpr float MIN_CHORD_SQUARED = 1e-8f;

// The unit axis of each selector, 1 to 6.
const MkVector AXIS_VECTORS[7] = {MkVector(0, 0, 0), MkVector(1, 0, 0),  MkVector(-1, 0, 0),
                                  MkVector(0, 1, 0), MkVector(0, -1, 0), MkVector(0, 0, 1),
                                  MkVector(0, 0, -1)};

// The axis selector of "Direction": the Direction type's 1..6, or for an input given the Vector
// type, the positive axis of its first non-zero component. 0 when it names no axis.
int AxisSelector(const CKBehavior* beh)
{
    CKParameterIn* input = beh->GetInputParameter(PARAM_DIRECTION);
    if (input && input->GetGUID() == CKPGUID_VECTOR) {
        MkVector direction = MkVector::axis0();
        beh->GetInputParameterValue(PARAM_DIRECTION, &direction);
        if (direction.x != 0.0f)
            return AXIS_POSITIVE_X;
        if (direction.y != 0.0f)
            return AXIS_POSITIVE_Y;
        if (direction.z != 0.0f)
            return AXIS_POSITIVE_Z;
        return 0;
    }
    int selector = AXIS_POSITIVE_Z;
    beh->GetInputParameterValue(PARAM_DIRECTION, &selector);
    return selector >= AXIS_POSITIVE_X && selector <= AXIS_NEGATIVE_Z ? selector : 0;
}
} // namespace

CKObjectDeclaration* DeclarePositionOnCurve()
{
    return DeclareBehavior("Position On Curve", "Places a 3D Entity at a specific position on a 3D Curve.",
                           CATEGORY_CURVE, CKGUID(0x676776D0, 0x20D457BD), BEHAVIOR_VERSION,
                           CreatePositionOnCurvePrototype, CKCID_3DENTITY);
}

CKERROR CreatePositionOnCurvePrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Position On Curve");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Curve", CKPGUID_CURVE);
    proto->DeclareInputParameter("Progression", CKPGUID_PERCENTAGE, "50");
    proto->DeclareInputParameter("Follow", CKPGUID_BOOL, "FALSE");
    proto->DeclareInputParameter("Bank", CKPGUID_BOOL, "FALSE");
    proto->DeclareInputParameter("Bank Amount", CKPGUID_FLOAT, "1.0");
    proto->DeclareInputParameter("Direction", CKPGUID_DIRECTION, "Z");
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->DeclareLocalParameter("", CKPGUID_VECTOR, "0,1,0");
    proto->DeclareSetting("Roll", CKPGUID_ANGLE, "0:0");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunPositionOnCurve);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    proto->SetBehaviorCallbackFct(PositionOnCurveCallback, CALLBACK_MASK_ALL, nullptr);
    *prototype = proto;
    return CK_OK;
}

int RunPositionOnCurve(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE); // fires on every call, also those that fail below
    CK3dEntity* target = TargetAs<CK3dEntity>(beh);
    if (!target)
        return BEHAVIOR_NO_OWNER;
    CKCurve* curve = InputAs<CKCurve>(beh, PARAM_CURVE);
    if (!curve)
        return BEHAVIOR_PARAMETER_ERROR;

    float progression = 0.5f;
    CKBOOL follow = FALSE, bank = FALSE, hierarchy = TRUE;
    float roll = 0.0f;
    beh->GetInputParameterValue(PARAM_PROGRESSION, &progression);
    beh->GetInputParameterValue(PARAM_FOLLOW, &follow);
    beh->GetInputParameterValue(PARAM_BANK, &bank);
    beh->GetInputParameterValue(PARAM_HIERARCHY, &hierarchy);
    beh->GetLocalParameterValue(SETTING_ROLL, &roll);
    CKBOOL keepChildren = hierarchy ? FALSE : TRUE;

    MkVector at(0.0f, 0.0f, 0.0f);
    curve->GetPositionAt(progression, &at, nullptr);
    target->SetPosition(at, nullptr, keepChildren); // world coordinates
    if (!follow && !bank)
        return BEHAVIOR_OK;

    // A "Direction" that names no axis places the entity and turns nothing.
    int selector = AxisSelector(beh);
    if (selector == 0)
        return BEHAVIOR_OK;

    MkVector ahead(0.0f, 0.0f, 0.0f), behind(0.0f, 0.0f, 0.0f);
    curve->GetPositionAt(progression + DIRECTION_STEP, &ahead, nullptr);
    curve->GetPositionAt(progression - DIRECTION_STEP, &behind, nullptr);
    MkVector up = MkVector::axisY();
    beh->GetLocalParameterValue(LOCAL_UP_HINT, &up);

    if (follow) {
        MkVector chord = ahead - behind;
        if (chord.SquareMagnitude() > MIN_CHORD_SQUARED) {
            chord.Normalize();
            // Speed 1: the axis lies along the chord at once; the scale is kept.
            up = OrientTowards(target, chord, selector, roll, up, 1.0f, keepChildren, FALSE);
            beh->SetLocalParameterValue(LOCAL_UP_HINT, &up);
        }
    }

    if (bank) {
        float amount = 1.0f;
        beh->GetInputParameterValue(PARAM_BANK_AMOUNT, &amount);
        // The horizontal chords forward and backward from the entity's place.
        MkVector forward = ahead - at, backward = behind - at;
        forward.y = 0.0f;
        backward.y = 0.0f;
        if (forward.Magnitude() == 0.0f || backward.Magnitude() == 0.0f)
            return BEHAVIOR_OK; // a vertical stretch, or an end of the curve: no turn to bank for
        // |C| is the sine of the angle between the chords; on a gentle bend they are nearly
        // opposite and the angle found is the curve's horizontal turn there.
        MkVector turn = CrossProduct(Normalize(forward), Normalize(backward));
        float sine = turn.Magnitude();
        float angle = std::asin(sine > 1.0f ? 1.0f : sine);
        float side = DotProduct(turn, up);
        if (angle != 0.0f) {
            float bankAngle = side > 0.0f ? angle * amount : -(angle * amount);
            target->Rotate(AXIS_VECTORS[selector], bankAngle, target, keepChildren);
        }
    }
    return BEHAVIOR_OK;
}

int PositionOnCurveCallback(const CKBehaviorContext& behContext)
{
    // A "Direction" saved as a Vector is read as one (AxisSelector).
    if (behContext.CallbackMessage == MESSAGE_LOAD || behContext.CallbackMessage == MESSAGE_SETTINGS_EDITED)
        AdoptInputType(behContext.Behavior, PARAM_DIRECTION, CKPGUID_VECTOR);
    if (behContext.CallbackMessage == MESSAGE_RESET) {
        // x above 3 tells OrientTowards there is no usable hint: the next orienting call
        // starts again from the entity's own up.
        MkVector none(99.0f, 0.0f, 0.0f);
        behContext.Behavior->SetLocalParameterValue(LOCAL_UP_HINT, &none);
    }
    return 0;
}
