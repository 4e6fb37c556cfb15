// The module's one ordered list of behaviour declarations.
#pragma once

#include "host/XArray.h"

// Appends the declarations of every behaviour, in the table's fixed order.
void StoreBehaviorDeclarations(XObjectDeclarationArray* declarations);
