// Look At Pos: the older form of Look At. Turns the target's Z axis toward a world point by a
// fraction per activation, building its frame around world Y. "Out" fires before the target is
// looked for, so it fires even without one.
#include "behaviors/constraint/ConstraintBehaviors.h"

#include <cmath>

namespace {
enum { PARAM_TARGET_POSITION, PARAM_FOLLOWING_SPEED, PARAM_HIERARCHY };

// v divided by its length, with no guard: the callers check the result.
MkVector PlainUnit(const MkVector& v) { return v * (1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)); }

bool IsUnitAxis(const MkVector& v) { return IsFinite(v) && std::fabs(v.SquareMagnitude() - 1.0f) < 1e-3f; }
} // namespace

CKObjectDeclaration* DeclareLookAtPos()
{
    return DeclareBehavior("Look At Pos", "OBSOLETE - please see 'Look At' instead.", CATEGORY_CONSTRAINT,
                           CKGUID(0xEE6E5E6E, 0xE6E6E6E6), BEHAVIOR_VERSION, CreateLookAtPosPrototype,
                           CKCID_3DENTITY);
}

CKERROR CreateLookAtPosPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Look At Pos");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Target Position", CKPGUID_VECTOR);
    proto->DeclareInputParameter("Following Speed", CKPGUID_PERCENTAGE, "100");
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(PROTOTYPE_FLAG_OBSOLETE);
    proto->SetFunction(RunLookAtPos);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunLookAtPos(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);
    CK3dEntity* target = TargetAs<CK3dEntity>(beh);
    if (!target)
        return BEHAVIOR_NO_OWNER;

    MkVector entityPosition(0.0f, 0.0f, 0.0f);
    target->GetPosition(&entityPosition, nullptr);
    MkVector targetPosition(0.0f, 0.0f, 0.0f);
    beh->GetInputParameterValue(PARAM_TARGET_POSITION, &targetPosition);
    float speed = 1.0f;
    beh->GetInputParameterValue(PARAM_FOLLOWING_SPEED, &speed);
    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(PARAM_HIERARCHY, &hierarchy);
    CKBOOL keepChildren = hierarchy ? FALSE : TRUE;

    MkVector d = targetPosition - entityPosition;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        return BEHAVIOR_OK;
    MkVector n = PlainUnit(d);

    // The current Z axis, from the world matrix; an entity scaled to zero along Z has none
    // there, and the host still knows the direction it had.
    MkVector z = target->GetWorldMatrix().GetRow(2);
    if (z.SquareMagnitude() > 0.0f)
        z = PlainUnit(z);
    else
        target->GetOrientation(&z, nullptr, nullptr, nullptr);

    // No clamping and no time scaling: the speed is the fraction of the chord per activation.
    MkVector w = z + speed * (n - z);
    MkVector r(w.z, 0.0f, -w.x); // (0, 1, 0) x W
    MkVector u = CrossProduct(w, r);
    w = PlainUnit(w);
    r = PlainUnit(r);
    u = PlainUnit(u);
    // A look direction along world Y has no right axis (r is zero), and a blend that cancels
    // out has no direction: this step then leaves the orientation as it is.
    if (!IsUnitAxis(w) || !IsUnitAxis(r) || !IsUnitAxis(u))
        return BEHAVIOR_OK;

    MkVector scale(0.0f, 0.0f, 0.0f);
    target->GetScale(&scale, TRUE);
    target->SetOrientation(w, u, &r, nullptr, keepChildren);
    target->SetScale(scale, FALSE, TRUE);
    return BEHAVIOR_OK;
}
