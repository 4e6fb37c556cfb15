// Look At: turns a chosen signed axis of the target toward a point, a fraction of the way per
// activation, optionally scaled by the frame time, with an optional roll about that axis.
// Without a target nothing is consumed and nothing fires.
#include "behaviors/constraint/ConstraintBehaviors.h"
#include "behaviors/constraint/OrientTowards.h"

#include <cmath>

namespace {
// The current layout.
enum { PARAM_POSITION, PARAM_REFERENTIAL, PARAM_FOLLOWING_SPEED, PARAM_HIERARCHY, PARAM_COUNT };
// The older layout, told apart by its input count: the object looked at comes first.
enum { OLD_PARAM_OBJECT, OLD_PARAM_FOLLOWING_SPEED, OLD_PARAM_HIERARCHY };
enum { SETTING_TIME_BASED, SETTING_DIRECTION, SETTING_ROLL };

// Above this |cos| between the look direction and world Y, world Y is no usable up hint.
constexpr float VERTICAL_THRESHOLD = 0.99f;
// Squared distances to the point that are taken as they are, with their length; others are made
// unit first.
constexpr float MIN_UNSCALED_SQUARED = 1e-20f;
constexpr float MAX_UNSCALED_SQUARED = 1e20f;
} // namespace

CKObjectDeclaration* DeclareLookAt()
{
    return DeclareBehavior("Look At", "Makes a 3D Entity's local Z axis point to a given position.",
                           CATEGORY_CONSTRAINT, CKGUID(0x26843971, 0x86249317), BEHAVIOR_VERSION,
                           CreateLookAtPrototype, CKCID_3DENTITY);
}

CKERROR CreateLookAtPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Look At");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Position", CKPGUID_VECTOR);
    proto->DeclareInputParameter("Referential", CKPGUID_3DENTITY);
    proto->DeclareInputParameter("Following Speed", CKPGUID_PERCENTAGE, "10");
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->DeclareSetting("Time Based", CKPGUID_BOOL, "TRUE");
    proto->DeclareSetting("Direction", CKPGUID_DIRECTION, "Z");
    proto->DeclareSetting("Roll", CKPGUID_ANGLE, "0:0");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunLookAt);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunLookAt(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CK3dEntity* target = TargetAs<CK3dEntity>(beh);
    if (!target)
        return BEHAVIOR_NO_OWNER;

    // Every parameter is read before the arithmetic starts: the turn below is a chain of
    // dependent square roots and divisions, and what runs beside it should be the work that
    // follows the call, not reads it waits behind.
    CKBOOL timeBased = FALSE;
    beh->GetLocalParameterValue(SETTING_TIME_BASED, &timeBased);
    int axis = AXIS_POSITIVE_Z;
    beh->GetLocalParameterValue(SETTING_DIRECTION, &axis);
    float roll = 0.0f;
    beh->GetLocalParameterValue(SETTING_ROLL, &roll);

    MkVector entityPosition(0.0f, 0.0f, 0.0f);
    MkVector point(0.0f, 0.0f, 0.0f);
    float speed = 1.0f;
    CKBOOL hierarchy = TRUE;
    if (beh->GetInputParameterCount() == PARAM_COUNT) {
        MkVector position = MkVector::axis0();
        beh->GetInputParameterValue(PARAM_POSITION, &position);
        CK3dEntity* referential = InputAs<CK3dEntity>(beh, PARAM_REFERENTIAL);
        beh->GetInputParameterValue(PARAM_FOLLOWING_SPEED, &speed);
        beh->GetInputParameterValue(PARAM_HIERARCHY, &hierarchy);
        target->GetPosition(&entityPosition, nullptr);
        // "Position" is read in the referential's frame when there is one.
        if (referential)
            referential->Transform(&point, position, nullptr);
        else
            point = position;
    } else {
        CK3dEntity* object = InputAs<CK3dEntity>(beh, OLD_PARAM_OBJECT);
        beh->GetInputParameterValue(OLD_PARAM_FOLLOWING_SPEED, &speed);
        beh->GetInputParameterValue(OLD_PARAM_HIERARCHY, &hierarchy);
        target->GetPosition(&entityPosition, nullptr);
        if (object)
            object->GetPosition(&point, nullptr);
        else
            point = MkVector::axis0(); // no object: look at the world origin
    }
    CKBOOL keepChildren = hierarchy ? FALSE : TRUE;

    if (timeBased)
        speed = behContext.DeltaTime * TIME_SPEED_FACTOR * speed;
    if (speed > 1.0f)
        speed = 1.0f; // never past the point; there is no lower bound

    MkVector dir = point - entityPosition;
    if (dir.x != 0.0f || dir.y != 0.0f || dir.z != 0.0f) {
        // The direction goes to OrientTowards with its length rather than divided by it: the
        // division would be one more step in the turn's chain of dependent operations. Lengths
        // whose square would overflow or vanish are made unit first.
        float squared = dir.SquareMagnitude();
        float length = 1.0f;
        bool usable = true;
        if (squared > MIN_UNSCALED_SQUARED && squared < MAX_UNSCALED_SQUARED)
            length = std::sqrt(squared);
        else
            usable = MkUnitVector(dir, dir); // false only for a non-finite point
        // Looking (nearly) straight up or down, world Y gives no frame: let OrientTowards
        // build it around the entity's own up instead.
        MkVector up = MkVector::axisY();
        if (std::fabs(dir.y) > VERTICAL_THRESHOLD * length)
            up.x = UP_HINT_UNUSABLE_X;
        if (usable)
            OrientTowards(target, dir, axis, roll, up, speed, keepChildren, FALSE, length);
    }

    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);
    return BEHAVIOR_OK;
}
