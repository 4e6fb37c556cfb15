// The animation behaviours: two players that play an entity or a global animation over a
// duration, and two single steps that set an animation's step at once. Each has its
// declaration, prototype-creation and behaviour functions.
#pragma once

#include "behaviors/BehaviorDeclaration.h"
#include "behaviors/BehaviorInputs.h"

CKObjectDeclaration* DeclarePlayAnimation3dEntity();
CKERROR CreatePlayAnimation3dEntityPrototype(CKBehaviorPrototype** prototype);
int RunPlayAnimation3dEntity(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclarePlayGlobalAnimation();
CKERROR CreatePlayGlobalAnimationPrototype(CKBehaviorPrototype** prototype);
int RunPlayGlobalAnimation(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareSetAnimationStepEntity();
CKERROR CreateSetAnimationStepEntityPrototype(CKBehaviorPrototype** prototype);
int RunSetAnimationStepEntity(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareSetGlobalAnimationStep();
CKERROR CreateSetGlobalAnimationStepPrototype(CKBehaviorPrototype** prototype);
int RunSetGlobalAnimationStep(const CKBehaviorContext& behContext);
