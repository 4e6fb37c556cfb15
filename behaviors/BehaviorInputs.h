// Reading a behaviour's target and inputs safely: objects checked against the class the
// behaviour expects, input types adopted, progression curves read with their default.
#pragma once

#include "host/CK2dCurve.h"
#include "host/CK3dEntity.h"
#include "host/CKBehavior.h"
#include "host/CKContext.h"
#include "host/CKParameter.h"
#include "host/CKParameterManager.h"
#include "math/MkMath.h"

#include <cstring>
#include <type_traits>

// The behaviour's target as a `T` (a host class with its `ClassId`), or null when it has none
// or it is of another class: a behaviour never acts on an object as if it were of a class it
// is not.
template <class T> T* TargetAs(const CKBehavior* beh)
{
    // T derives from CKBeObject, so one check of T's class also checks what GetTarget would.
    static_assert(std::is_base_of_v<CKBeObject, T>, "a target is a CKBeObject");
    CKObject* target = beh->GetOwnerObject();
    return CKIsChildClassOf(target, T::ClassId) ? static_cast<T*>(target) : nullptr;
}

// The object of input parameter `index` as a `T`, or null when none. The host only hands out
// objects of the class the parameter's type names; the check keeps a retyped input harmless.
template <class T> T* InputAs(const CKBehavior* beh, int index)
{
    CKObject* object = beh->GetInputParameterObject(index);
    return CKIsChildClassOf(object, T::ClassId) ? static_cast<T*>(object) : nullptr;
}

// Reads input `index` as the host converts it, whatever type the input has now: the value is
// read into room for any parameter type and its leading bytes are taken, so that an input a
// saved file retyped to a larger type cannot write past `value`. Without a source `value`
// keeps its preset.
template <class T> void ReadInputAnyType(const CKBehavior* beh, int index, T& value)
{
    static_assert(sizeof(T) <= CKParameter::MAX_DATA_SIZE, "a parameter value is never larger");
    alignas(16) unsigned char buffer[CKParameter::MAX_DATA_SIZE];
    std::memcpy(buffer, &value, sizeof value);
    if (beh->GetInputParameterValue(index, buffer) == CK_OK)
        std::memcpy(&value, buffer, sizeof value);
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
    // The input's type as its handle has it, without making the handle: an input of this type
    // is made with its behaviour.
    const CKParameterTypeDesc* type = beh->GetInputParameterType(index);
    if (!type || type->Guid != CKPGUID_2DCURVE)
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
