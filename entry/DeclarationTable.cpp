// The declaration table: the behaviours in the order in which the module registers them. The
// order is part of the module's contract with its hosts and never changes.
#include "entry/DeclarationTable.h"

#include "behaviors/animation/AnimationBehaviors.h"
#include "behaviors/basic/BasicBehaviors.h"
#include "behaviors/constraint/ConstraintBehaviors.h"
#include "behaviors/curve/CurveBehaviors.h"
#include "behaviors/movement/MovementBehaviors.h"
#include "behaviors/portals/PortalBehaviors.h"

namespace {

// Takes no arguments, so the loop below can call each row the same way and pass its result
// straight on.
typedef CKObjectDeclaration* (*DeclareFunction)();

// Row position is registration position: a row inserted above DeclareScale would move it from
// second to third and shift all that follow, while one added at the end moves none. The array
// takes its size from the list, so there is no count to keep in step.
const DeclareFunction DECLARATION_TABLE[] = {
    DeclareAddChild,
    DeclareScale,
    DeclareGetEulerOrientation,
    DeclareRotate,
    DeclareRotateAround,
    DeclareSetScale,
    DeclareSetEulerOrientation,
    DeclareSetLocalMatrix,
    DeclareSetOrientation,
    DeclareSetParent,
    DeclareSetPosition,
    DeclareSetQuaternionOrientation,
    DeclareSetWorldMatrix,
    DeclareTranslate,
    DeclareBillboard,
    DeclareKeepAtConstantDistance,
    DeclareLookAt,
    DeclareLookAtPos,
    DeclareMimic,
    DeclareMoveTo,
    DeclareAddControlPoint,
    DeclareGetControlPointProperties,
    DeclareGetCurveProperties,
    DeclareCurveFollow,
    DeclareRemoveControlPoint,
    DeclareSetControlPointProperties,
    DeclareSetCurveProperties,
    DeclarePositionOnCurve,
    DeclarePlayAnimation3dEntity,
    DeclarePlayGlobalAnimation,
    DeclareSetAnimationStepEntity,
    DeclareSetGlobalAnimationStep,
    DeclarePortalManagement,
    DeclareSetPortal,
};

} // namespace

// Keeps no state between calls: each call runs the whole table again on the array it is given.
void StoreBehaviorDeclarations(XObjectDeclarationArray* declarations)
{
    // Each declaration is made and stored before the next is made, so both happen in table order.
    for (DeclareFunction declare : DECLARATION_TABLE)
        CKStoreDeclaration(declarations, declare());
}
