// Set Orientation: turns the target so that a chosen local direction and local up axis of it
// line up with a given direction and up vector, expressed in a referential's frame.
#include "behaviors/basic/BasicBehaviors.h"

#include <cmath>

namespace {

enum { PARAM_DIR, PARAM_UP, PARAM_HIERARCHY, PARAM_REFERENTIAL, PARAM_LOCAL_DIR, PARAM_LOCAL_UP };

// Below this sine of the angle between up and dir, the part of up perpendicular to dir is
// mostly rounding error and gives no usable up axis.
constexpr float MIN_UP_SINE = 1e-5f;

// The orthonormal frame whose Z axis is along dir and whose Y axis is the part of up
// perpendicular to it; right = up x dir, as Y x Z = X. False when dir is zero or up has no part
// perpendicular to it.
struct Frame {
    MkVector right, up, dir;
};

bool FrameFrom(const MkVector& dir, const MkVector& up, Frame& frame)
{
    MkVector d, u;
    if (!MkUnitVector(dir, d) || !MkUnitVector(up, u))
        return false;
    MkVector perpendicular = u - d * DotProduct(d, u);
    if (!(perpendicular.Magnitude() > MIN_UP_SINE))
        return false;
    perpendicular.Normalize();
    // A second projection removes what rounding left of d in the first one, so that the axes
    // come out perpendicular to float precision even when up is close to dir.
    perpendicular = perpendicular - d * DotProduct(d, perpendicular);
    perpendicular.Normalize();
    frame.dir = d;
    frame.up = perpendicular;
    frame.right = CrossProduct(perpendicular, d);
    return true;
}

} // namespace

CKObjectDeclaration* DeclareSetOrientation()
{
    return DeclareBehavior("Set Orientation", "Sets the orientation of a 3D Entity.", CATEGORY_BASIC,
                           CKGUID(0x625874AA, 0xAA694132), BEHAVIOR_VERSION, CreateSetOrientationPrototype,
                           CKCID_3DENTITY);
}

CKERROR CreateSetOrientationPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Set Orientation");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Dir", CKPGUID_VECTOR, "0,0,1");
    proto->DeclareInputParameter("Up", CKPGUID_VECTOR, "0,1,0");
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->DeclareInputParameter("Referential", CKPGUID_3DENTITY);
    proto->DeclareInputParameter("Local Dir", CKPGUID_VECTOR, "0,0,1");
    proto->DeclareInputParameter("Local Up", CKPGUID_VECTOR, "0,1,0");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunSetOrientation);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunSetOrientation(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CK3dEntity* entity = TargetAs<CK3dEntity>(beh);
    if (!entity)
        return BEHAVIOR_NO_OWNER; // nothing consumed, nothing fired
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);

    MkVector dir(0.0f, 0.0f, 1.0f);
    beh->GetInputParameterValue(PARAM_DIR, &dir);
    MkVector up(0.0f, 1.0f, 0.0f);
    beh->GetInputParameterValue(PARAM_UP, &up);
    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(PARAM_HIERARCHY, &hierarchy);
    CK3dEntity* referential = InputAs<CK3dEntity>(beh, PARAM_REFERENTIAL); // null: the world frame
    MkVector localDir(0.0f, 0.0f, 1.0f);
    beh->GetInputParameterValue(PARAM_LOCAL_DIR, &localDir);
    MkVector localUp(0.0f, 1.0f, 0.0f);
    beh->GetInputParameterValue(PARAM_LOCAL_UP, &localUp);

    // A zero direction, or an up along its direction, names no orientation: the target keeps
    // the one it has rather than receiving axes made of divisions by zero. The default local
    // axes are the entity's own, which need no computing.
    Frame wanted, local{MkVector(1.0f, 0.0f, 0.0f), MkVector(0.0f, 1.0f, 0.0f), MkVector(0.0f, 0.0f, 1.0f)};
    bool ownAxes = localDir == local.dir && localUp == local.up;
    if (!FrameFrom(dir, up, wanted) || (!ownAxes && !FrameFrom(localDir, localUp, local)))
        return BEHAVIOR_OK;

    // The rotation that carries the local frame (LR, LU, LD) onto the wanted one (R, U, D),
    // applied to the entity's own axes X, Y, Z. Column k of the local frame holds where axis k
    // of the entity sits in it.
    MkVector right = wanted.right * local.right.x + wanted.up * local.up.x + wanted.dir * local.dir.x;
    MkVector newUp = wanted.right * local.right.y + wanted.up * local.up.y + wanted.dir * local.dir.y;
    MkVector newDir = wanted.right * local.right.z + wanted.up * local.up.z + wanted.dir * local.dir.z;

    // "Hierarchy" means the children follow; the host's flag means "keep the children where
    // they are in the world", so it is passed negated.
    entity->SetOrientation(newDir, newUp, &right, referential, !hierarchy);
    return BEHAVIOR_OK;
}
