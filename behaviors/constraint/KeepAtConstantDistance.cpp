// Keep At Constant Distance: moves the target along the line through a point so that its
// distance to the point approaches a wanted value, closing a fraction of the gap per activation.
// It only translates, never turns. "Out" fires before the target is looked for.
#include "behaviors/constraint/ConstraintBehaviors.h"

#include <cmath>
#include <cstring>

namespace {
// Inputs are read at these indices plus an offset: 1 with "Position" first, 0 in the older
// layout that has no "Position".
enum { PARAM_POSITION = 0 };
enum { PARAM_REFERENTIAL, PARAM_DISTANCE, PARAM_ATTENUATION, PARAM_HIERARCHY };
enum { SETTING_TIME_BASED };

// Closer than this, the direction to the point is unreliable: the entity leaves along world Z.
constexpr float MIN_DISTANCE = 0.001f;
// A frame time at or below this (the float step just above 1, in ms) moves nothing: the
// attenuation would be divided by (nearly) zero.
constexpr float MIN_FRAME_TIME = 1.1920929e-7f;
// An attenuation is stated for a frame of 10 ms.
constexpr float TIME_ATTENUATION_FACTOR = 0.1f;

// The value of input 0 as its feeding parameter holds it: through inputs that share another
// input's value, to the parameter at the end of the chain. A plain value of at most a vector's
// size fills the point's leading bytes, as the host's plain conversion does (a Float gives x,
// an Euler Angles value all three); the rest stays 0. A larger value (a Matrix) would not fit,
// and an object, owned or structured value holds ids or pointers rather than coordinates: those,
// and no source at all, leave the point at the origin.
void ReadPositionThroughSource(const CKParameterIn* input, MkVector& point)
{
    const CKParameter* source = input->GetRealSource();
    const CKParameterTypeDesc* type = source ? source->GetTypeDesc() : nullptr;
    if (!type || type->Kind != CKPARAMETERKIND_PLAIN || type->Size <= 0 || type->Size > int(sizeof point))
        return;
    unsigned char bytes[sizeof point] = {};
    if (source->ReadValue(bytes, TRUE) == CK_OK)
        std::memcpy(&point, bytes, sizeof point);
}
} // namespace

CKObjectDeclaration* DeclareKeepAtConstantDistance()
{
    return DeclareBehavior("Keep At Constant Distance",
                           "Selected object will follow another object wherever it goes, keeping the same distance "
                           "between them.",
                           CATEGORY_CONSTRAINT, CKGUID(0xB7E6398A, 0x113C66DD), BEHAVIOR_VERSION,
                           CreateKeepAtConstantDistancePrototype, CKCID_3DENTITY);
}

CKERROR CreateKeepAtConstantDistancePrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Keep At Constant Distance");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Position", CKPGUID_VECTOR);
    proto->DeclareInputParameter("Referential", CKPGUID_3DENTITY);
    proto->DeclareInputParameter("Distance", CKPGUID_FLOAT);
    proto->DeclareInputParameter("Attenuation", CKPGUID_FLOAT, "0.0");
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->DeclareSetting("Time Based", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunKeepAtConstantDistance);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunKeepAtConstantDistance(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);
    CK3dEntity* target = TargetAs<CK3dEntity>(beh);
    if (!target)
        return BEHAVIOR_NO_OWNER;

    MkVector point = MkVector::axis0();
    int hasPosition = 0;
    CKParameterIn* first = beh->GetInputParameter(PARAM_POSITION);
    if (first && first->GetTypeDesc() && first->GetGUID() == CKPGUID_VECTOR) {
        hasPosition = 1;
        ReadPositionThroughSource(first, point);
    }

    // With a referential, a zero position means the referential itself; any other is read in
    // its frame.
    CK3dEntity* referential = InputAs<CK3dEntity>(beh, hasPosition + PARAM_REFERENTIAL);
    if (referential) {
        if (point.x == 0.0f && point.y == 0.0f && point.z == 0.0f)
            referential->GetPosition(&point, nullptr);
        else
            referential->Transform(&point, point, nullptr);
    }

    MkVector position(0.0f, 0.0f, 0.0f);
    target->GetPosition(&position, nullptr);
    float distance = 1.0f;
    beh->GetInputParameterValue(hasPosition + PARAM_DISTANCE, &distance);

    MkVector d = point - position;
    float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length < MIN_DISTANCE) {
        length = MIN_DISTANCE;
        d = MkVector(0.0f, 0.0f, MIN_DISTANCE);
    }

    float attenuation = 0.0f;
    beh->GetInputParameterValue(hasPosition + PARAM_ATTENUATION, &attenuation);
    if (attenuation < 0.0f)
        attenuation = 0.0f;
    CKBOOL timeBased = FALSE;
    beh->GetLocalParameterValue(SETTING_TIME_BASED, &timeBased);
    if (timeBased) {
        if (!(behContext.DeltaTime > MIN_FRAME_TIME))
            return BEHAVIOR_OK;
        attenuation = attenuation / (behContext.DeltaTime * TIME_ATTENUATION_FACTOR);
    }

    // Positive when too far, negative when too close. The move is the unit vector toward the
    // point times gap / (attenuation + 1).
    float gap = length - distance;
    float k = length * (attenuation + 1.0f);
    if (k != 0.0f)
        d = d * (gap / k);

    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(hasPosition + PARAM_HIERARCHY, &hierarchy);
    // A non-finite point, distance or attenuation gives a move that is no move.
    if (IsFinite(d))
        target->Translate(d, nullptr, hierarchy ? FALSE : TRUE);
    return BEHAVIOR_OK;
}
