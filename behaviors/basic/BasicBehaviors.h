// The basic transformation behaviours: position, orientation, rotation, scale, matrices and
// hierarchy. Each has its declaration, prototype-creation and behaviour functions.
#pragma once

#include "behaviors/BehaviorCommon.h"

CKObjectDeclaration* DeclareSetPosition();
CKERROR CreateSetPositionPrototype(CKBehaviorPrototype** prototype);
int RunSetPosition(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareTranslate();
CKERROR CreateTranslatePrototype(CKBehaviorPrototype** prototype);
int RunTranslate(const CKBehaviorContext& behContext);
