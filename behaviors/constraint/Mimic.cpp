// Mimic: the target copies another entity's world position, orientation and scale, each
// channel switched on by its own input and closing its own fraction of the difference per
// activation. "Out" fires before the target is looked for.
#include "behaviors/constraint/ConstraintBehaviors.h"

#include <cmath>

namespace {
enum {
    PARAM_OBJECT,
    PARAM_COPY_POSITION,
    PARAM_POSITION_SPEED,
    PARAM_COPY_ORIENTATION,
    PARAM_ORIENTATION_SPEED,
    PARAM_COPY_SCALE,
    PARAM_SCALE_SPEED,
    PARAM_HIERARCHY,
};
enum { SETTING_TIME_BASED };

// A channel's speed: as read, or scaled by the frame time and then never above 1. Without
// "Time Based" there is no clamping, so a speed above 1 overshoots.
float ChannelSpeed(const CKBehaviorContext& behContext, int param, CKBOOL timeBased, float speed)
{
    behContext.Behavior->GetInputParameterValue(param, &speed);
    if (timeBased) {
        speed = behContext.DeltaTime * TIME_SPEED_FACTOR * speed;
        if (speed > 1.0f)
            speed = 1.0f;
    }
    return speed;
}

bool IsFinite(const MkQuaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
} // namespace

CKObjectDeclaration* DeclareMimic()
{
    return DeclareBehavior("Mimic", "Makes a 3D Entity copy the motion of another one.", CATEGORY_CONSTRAINT,
                           CKGUID(0x12DB7B06, 0x74C514C3), BEHAVIOR_VERSION, CreateMimicPrototype, CKCID_3DENTITY);
}

CKERROR CreateMimicPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Mimic");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Object", CKPGUID_3DENTITY);
    proto->DeclareInputParameter("Copy Position", CKPGUID_BOOL, "TRUE");
    proto->DeclareInputParameter("Position Speed", CKPGUID_PERCENTAGE, "100");
    proto->DeclareInputParameter("Copy Orientation", CKPGUID_BOOL, "TRUE");
    proto->DeclareInputParameter("Orientation Speed", CKPGUID_PERCENTAGE, "100");
    proto->DeclareInputParameter("Copy Scale", CKPGUID_BOOL, "TRUE");
    proto->DeclareInputParameter("Scale Speed", CKPGUID_PERCENTAGE, "100");
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->DeclareSetting("Time Based", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunMimic);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunMimic(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);
    CK3dEntity* target = TargetAs<CK3dEntity>(beh);
    if (!target)
        return BEHAVIOR_NO_OWNER;
    CK3dEntity* object = InputAs<CK3dEntity>(beh, PARAM_OBJECT);
    if (!object)
        return BEHAVIOR_OK; // nothing to copy

    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(PARAM_HIERARCHY, &hierarchy);
    CKBOOL keepChildren = hierarchy ? FALSE : TRUE;
    CKBOOL timeBased = FALSE;
    beh->GetLocalParameterValue(SETTING_TIME_BASED, &timeBased);
    // One speed, carried from channel to channel: an unreadable speed keeps the previous one.
    float speed = 0.0f;
    CKBOOL copy = FALSE;

    // The channels run in this order, each starting from the target as the previous one left
    // it. A blend that is not finite (a non-finite speed) leaves its channel alone.
    beh->GetInputParameterValue(PARAM_COPY_POSITION, &copy);
    if (copy) {
        speed = ChannelSpeed(behContext, PARAM_POSITION_SPEED, timeBased, speed);
        MkVector pT(0.0f, 0.0f, 0.0f), pO(0.0f, 0.0f, 0.0f);
        target->GetPosition(&pT, nullptr);
        object->GetPosition(&pO, nullptr);
        pT = pT + speed * (pO - pT);
        if (IsFinite(pT))
            target->SetPosition(pT, nullptr, keepChildren);
    }

    beh->GetInputParameterValue(PARAM_COPY_ORIENTATION, &copy);
    if (copy) {
        speed = ChannelSpeed(behContext, PARAM_ORIENTATION_SPEED, timeBased, speed);
        MkVector scale(0.0f, 0.0f, 0.0f);
        MkQuaternion qT, qO;
        target->GetScale(&scale, TRUE);
        target->GetQuaternion(&qT, nullptr);
        object->GetQuaternion(&qO, nullptr);
        MkQuaternion q = Slerp(speed, qT, qO);
        if (IsFinite(q)) {
            // The quaternion call resets the scale to 1; writing the scale back restores it. The
            // restore is given the same keep-children value as the turn, which is the sound
            // choice: a restore that always carried the children along (keep-children FALSE)
            // would scale them about the target, and so move them, even with "Hierarchy" off.
            // With "Hierarchy" on both calls carry them, as the turn alone would.
            target->SetQuaternion(q, nullptr, keepChildren, FALSE);
            target->SetScale(scale, keepChildren, TRUE);
        }
    }

    beh->GetInputParameterValue(PARAM_COPY_SCALE, &copy);
    if (!copy)
        return BEHAVIOR_OK;
    speed = ChannelSpeed(behContext, PARAM_SCALE_SPEED, timeBased, speed);
    MkVector sT(0.0f, 0.0f, 0.0f), sO(0.0f, 0.0f, 0.0f);
    target->GetScale(&sT, TRUE);
    object->GetScale(&sO, TRUE);
    sT = sT + speed * (sO - sT);
    if (IsFinite(sT))
        target->SetScale(sT, keepChildren, TRUE);
    return BEHAVIOR_OK;
}
