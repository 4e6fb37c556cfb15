// The constraint behaviours: they turn or move their target with respect to another object, a
// point or the camera. Each has its declaration, prototype-creation and behaviour functions.
#pragma once

#include "behaviors/BehaviorDeclaration.h"
#include "behaviors/BehaviorInputs.h"

// "Time Based" speeds are fractions per frame scaled by the frame time: speed * DeltaTime *
// TIME_SPEED_FACTOR (DeltaTime in ms), never above 1.
constexpr float TIME_SPEED_FACTOR = 0.07f;

CKObjectDeclaration* DeclareBillboard();
CKERROR CreateBillboardPrototype(CKBehaviorPrototype** prototype);
int RunBillboard(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareKeepAtConstantDistance();
CKERROR CreateKeepAtConstantDistancePrototype(CKBehaviorPrototype** prototype);
int RunKeepAtConstantDistance(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareLookAt();
CKERROR CreateLookAtPrototype(CKBehaviorPrototype** prototype);
int RunLookAt(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareLookAtPos();
CKERROR CreateLookAtPosPrototype(CKBehaviorPrototype** prototype);
int RunLookAtPos(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareMimic();
CKERROR CreateMimicPrototype(CKBehaviorPrototype** prototype);
int RunMimic(const CKBehaviorContext& behContext);
