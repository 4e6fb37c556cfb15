// The movement behaviours: Move To carries its target in a straight line to a point over a
// duration or a number of frames.
#pragma once

#include "behaviors/BehaviorDeclaration.h"
#include "behaviors/BehaviorInputs.h"

CKObjectDeclaration* DeclareMoveTo();
CKERROR CreateMoveToPrototype(CKBehaviorPrototype** prototype);
int RunMoveTo(const CKBehaviorContext& behContext);
int RunMoveToMs(const CKBehaviorContext& behContext);
int RunMoveToFrames(const CKBehaviorContext& behContext);
int MoveToCallback(const CKBehaviorContext& behContext);
