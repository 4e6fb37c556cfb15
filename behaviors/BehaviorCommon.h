// What every behaviour of the module shares: the host headers it uses, the author, the
// declaration helper and the safe view of a behaviour's target.
#pragma once

#include "host/CK2dCurve.h"
#include "host/CK3dEntity.h"
#include "host/CKBehavior.h"
#include "host/CKBehaviorPrototype.h"
#include "host/CKContext.h"
#include "host/CKParameter.h"
#include "host/CKParameterManager.h"
#include "math/MkMath.h"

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

// The behaviour's target as a 3D entity, or null when it has none or it is not a 3D entity (a
// behaviour never acts on an object of another class as if it were one).
inline CK3dEntity* TargetEntity(const CKBehavior* beh)
{
    CKBeObject* target = beh->GetTarget();
    return CKIsChildClassOf(target, CKCID_3DENTITY) ? static_cast<CK3dEntity*>(target) : nullptr;
}

// The object of an input parameter as a 3D entity (null when none). The host only hands out
// objects of the class the parameter's type names; the check keeps a retyped input harmless.
inline CK3dEntity* InputEntity(const CKBehavior* beh, int index)
{
    CKObject* object = beh->GetInputParameterObject(index);
    return CKIsChildClassOf(object, CKCID_3DENTITY) ? static_cast<CK3dEntity*>(object) : nullptr;
}

// For a callback: input `index` has `type` in a saved layout this behaviour reads as it stands
// (an older version's inputs). Setting the type it already has tells the host that the
// behaviour reads the input at that type, so that the host hands over the whole value. False,
// and nothing done, when the input is missing or of another type.
inline bool AdoptInputType(CKBehavior* beh, int index, CKGUID type)
{
    CKParameterIn* input = beh->GetInputParameter(index);
    if (!input || input->GetGUID() != type)
        return false;
    input->SetGUID(type);
    return true;
}

// The progression curve of input parameter `index`: null when the input gives none (no source,
// or an input retyped to something else, which is never read as a curve).
inline const CK2dCurve* InputProgressionCurve(const CKBehavior* beh, int index)
{
    CKParameterIn* input = beh->GetInputParameter(index);
    if (!input || input->GetGUID() != CKPGUID_2DCURVE)
        return nullptr;
    CK2dCurve* curve = nullptr;
    beh->GetInputParameterValue(index, &curve);
    return curve;
}

// The progression curve's y at x. A missing curve is the identity curve from (0, 0) to (1, 1),
// held at its ends as every 2D curve is: the value is the progression, kept within 0..1.
inline float ProgressionY(const CK2dCurve* curve, float x)
{
    if (curve)
        return curve->GetY(x);
    if (!(x > 0.0f)) // also NaN: the first value
        return 0.0f;
    return x < 1.0f ? x : 1.0f;
}
