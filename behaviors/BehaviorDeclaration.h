// How the module's behaviours are declared: their author, version and categories, and the
// helper that fills a declaration.
#pragma once

#include "host/CKBehavior.h"
#include "host/CKBehaviorPrototype.h"
#include "host/CKContext.h"

constexpr CKGUID KINEMORA_AUTHOR_GUID(0x4D454C4B, 0x4F52414E);
constexpr const char* KINEMORA_AUTHOR_NAME = "Melkoran";
constexpr CKDWORD BEHAVIOR_VERSION = 0x10000;

constexpr const char* CATEGORY_BASIC = "3D Transformations/Basic";
constexpr const char* CATEGORY_CONSTRAINT = "3D Transformations/Constraint";
constexpr const char* CATEGORY_MOVEMENT = "3D Transformations/Movement";
constexpr const char* CATEGORY_CURVE = "3D Transformations/Curve";
constexpr const char* CATEGORY_ANIMATION = "3D Transformations/Animation";
constexpr const char* CATEGORY_PORTALS = "Optimizations/Portals";

// Creates a declaration and fills it with the fields of one behaviour (type, author and the
// rest). Null when the host cannot allocate one.
CKObjectDeclaration* DeclareBehavior(const char* name, const char* description, const char* category, CKGUID guid,
                                     CKDWORD version, CKDLL_CREATEPROTOFUNCTION creation, CK_CLASSID compatibleClass);
