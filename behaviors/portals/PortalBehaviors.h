// The portal behaviours: they connect scripts to the Portals Manager. Each has its
// declaration, prototype-creation and behaviour functions.
#pragma once

#include "behaviors/BehaviorDeclaration.h"
#include "behaviors/BehaviorInputs.h"

CKObjectDeclaration* DeclarePortalManagement();
CKERROR CreatePortalManagementPrototype(CKBehaviorPrototype** prototype);
int RunPortalManagement(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareSetPortal();
CKERROR CreateSetPortalPrototype(CKBehaviorPrototype** prototype);
int RunSetPortal(const CKBehaviorContext& behContext);
