// The basic transformation behaviours: position, orientation, rotation, scale, matrices and
// hierarchy. Each has its declaration, prototype-creation and behaviour functions, and Set Euler
// Orientation a callback.
#pragma once

#include "behaviors/BehaviorDeclaration.h"
#include "behaviors/BehaviorInputs.h"

// Declares the entry points through which the host reaches the basic behaviours. In Add Child and
// Get Euler Orientation, Declare hands Create to the declaration, Create sets Run on the
// prototype, and Run works on the target from the context it is given. Their source files use
// Create and Run above their definitions, so they rely on these declarations.
CKObjectDeclaration* DeclareSetPosition();
CKERROR CreateSetPositionPrototype(CKBehaviorPrototype** prototype);
int RunSetPosition(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareTranslate();
CKERROR CreateTranslatePrototype(CKBehaviorPrototype** prototype);
int RunTranslate(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareAddChild();
CKERROR CreateAddChildPrototype(CKBehaviorPrototype** prototype);
// Without a target it returns before consuming "In". Otherwise "Out" is activated before the child
// is attached, so it fires even when the host refuses the child.
int RunAddChild(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareScale();
CKERROR CreateScalePrototype(CKBehaviorPrototype** prototype);
int RunScale(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareGetEulerOrientation();
// The outputs are declared in the order X, Y, Z, which Run addresses as indices 0, 1, 2; a change
// of order must be made in both places.
CKERROR CreateGetEulerOrientationPrototype(CKBehaviorPrototype** prototype);
int RunGetEulerOrientation(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareRotate();
CKERROR CreateRotatePrototype(CKBehaviorPrototype** prototype);
int RunRotate(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareRotateAround();
CKERROR CreateRotateAroundPrototype(CKBehaviorPrototype** prototype);
int RunRotateAround(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareSetScale();
CKERROR CreateSetScalePrototype(CKBehaviorPrototype** prototype);
int RunSetScale(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareSetEulerOrientation();
CKERROR CreateSetEulerOrientationPrototype(CKBehaviorPrototype** prototype);
int RunSetEulerOrientation(const CKBehaviorContext& behContext);
// Has the same signature as the Run functions, so the compiler would not notice one passed in
// place of the other.
int SetEulerOrientationCallback(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareSetLocalMatrix();
CKERROR CreateSetLocalMatrixPrototype(CKBehaviorPrototype** prototype);
int RunSetLocalMatrix(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareSetOrientation();
CKERROR CreateSetOrientationPrototype(CKBehaviorPrototype** prototype);
int RunSetOrientation(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareSetParent();
CKERROR CreateSetParentPrototype(CKBehaviorPrototype** prototype);
int RunSetParent(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareSetQuaternionOrientation();
CKERROR CreateSetQuaternionOrientationPrototype(CKBehaviorPrototype** prototype);
int RunSetQuaternionOrientation(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareSetWorldMatrix();
CKERROR CreateSetWorldMatrixPrototype(CKBehaviorPrototype** prototype);
int RunSetWorldMatrix(const CKBehaviorContext& behContext);
