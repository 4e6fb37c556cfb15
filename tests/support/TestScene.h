// A host context with helpers to build small scenes and run one behaviour at a time, for unit
// tests that call a behaviour's functions directly; inputs set by name, in the host's text syntax
// or as raw floats; and entities' placements read and set through the host.
#pragma once

#include "host/CK3dEntity.h"
#include "host/CKBehavior.h"
#include "host/CKContext.h"
#include "host/CKFlatEntity.h"
#include "host/CKParameter.h"
#include "tests/support/MathExpect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

class TestScene {
public:
    CKContext Context;

    CK3dEntity* AddEntity(const char* name, CK3dEntity* parent = nullptr, const MkVector& position = MkVector())
    {
        auto* entity = Context.CreateObjectOfClass<CK3dEntity>(name);
        if (parent)
            entity->SetParent(parent, FALSE);
        entity->SetPosition(position, parent, FALSE);
        return entity;
    }

    CKFlatEntity* AddFlatEntity(const char* name, const MkVector2& size)
    {
        auto* entity = Context.CreateObjectOfClass<CKFlatEntity>(name);
        entity->SetSize(size);
        return entity;
    }

    // A behaviour built from a prototype-creation function and attached to owner (may be null).
    CKBehavior* AddBehavior(CKDLL_CREATEPROTOFUNCTION create, CKBeObject* owner, CKDWORD version = 0x10000)
    {
        CKBehaviorPrototype* prototype = nullptr;
        EXPECT_EQ(create(&prototype), 0);
        if (!prototype)
            return nullptr;
        Prototypes.emplace_back(prototype);
        CKBehavior* beh = Context.CreateBehavior(prototype);
        beh->SetOwner(owner);
        beh->SetVersion(version);
        return beh;
    }

    template <class T> void SetInput(CKBehavior* beh, int index, const T& value)
    {
        CKParameterIn* input = beh->GetInputParameter(index);
        ASSERT_NE(input, nullptr) << "input parameter " << index;
        ASSERT_EQ(input->EnsureOwnSource()->SetValue(&value, sizeof value), CK_OK) << "input parameter " << index;
    }
    void SetInputObject(CKBehavior* beh, int index, CKObject* object)
    {
        CK_ID id = object ? object->GetID() : 0;
        SetInput(beh, index, id);
    }
    void SetInputText(CKBehavior* beh, int index, const char* text)
    {
        CKParameterIn* input = beh->GetInputParameter(index);
        ASSERT_NE(input, nullptr) << "input parameter " << index;
        ASSERT_TRUE(input->EnsureOwnSource()->SetStringValue(text)) << text;
    }
    // Leaves the input without a source, so the behaviour falls back to its preset.
    void ClearInput(CKBehavior* beh, int index) { beh->GetInputParameter(index)->SetDirectSource(nullptr); }

    template <class T> void SetLocal(CKBehavior* beh, int index, const T& value)
    {
        ASSERT_EQ(beh->SetLocalParameterValue(index, &value, sizeof value), CK_OK) << "local parameter " << index;
    }

    // Activates input `input`, clears the outputs and runs the behaviour function once.
    int Run(CKBehavior* beh, float deltaMs = 20.0f, int input = 0)
    {
        for (int i = 0; i < beh->GetOutputCount(); ++i)
            beh->ActivateOutput(i, FALSE);
        beh->ActivateInput(input, TRUE);
        return beh->Execute(deltaMs);
    }

private:
    std::vector<std::unique_ptr<CKBehaviorPrototype>> Prototypes;
};

// One input by name and its value in the host's text syntax ("1,0,0", "0:90", "TRUE", an
// object's name). A null text leaves the input without a source, so the behaviour's preset
// applies.
struct TextInput {
    const char* name;
    const char* text;
};

// One input by name and its value as raw floats (vectors, angles, quaternions, matrices), for
// values the text syntax does not write, such as NaN.
struct RawInput {
    const char* name;
    std::vector<float> values;
};

inline CKParameterIn* InputNamed(const CKBehavior* beh, const char* name)
{
    for (int i = 0; i < beh->GetInputParameterCount(); ++i)
        if (std::strcmp(beh->GetInputParameter(i)->GetName(), name) == 0)
            return beh->GetInputParameter(i);
    ADD_FAILURE() << "no input parameter \"" << name << "\" on " << beh->GetPrototypeName();
    return nullptr;
}

inline void SetInputs(const CKBehavior* beh, const std::vector<TextInput>& inputs)
{
    for (const TextInput& input : inputs) {
        CKParameterIn* parameter = InputNamed(beh, input.name);
        if (!parameter)
            continue;
        if (!input.text)
            parameter->SetDirectSource(nullptr);
        else
            EXPECT_TRUE(parameter->EnsureOwnSource()->SetStringValue(input.text))
                << input.name << " = " << input.text;
    }
}

inline void SetRawInput(const CKBehavior* beh, const RawInput& input)
{
    CKParameterIn* parameter = InputNamed(beh, input.name);
    if (!parameter)
        return;
    int size = static_cast<int>(input.values.size() * sizeof(float));
    EXPECT_EQ(parameter->EnsureOwnSource()->SetValue(input.values.data(), size), CK_OK) << input.name;
}

// The world placement the host gives, with the lengths of the world axes as scale.
inline Placement WorldPlacement(const CK3dEntity* entity)
{
    Placement p;
    entity->GetPosition(&p.position);
    entity->GetOrientation(&p.dir, &p.up, &p.right);
    entity->GetScale(&p.scale, FALSE);
    return p;
}

// Sets a world orientation from dir and up (right = up x dir).
inline void Orient(CK3dEntity* entity, const MkVector& dir, const MkVector& up)
{
    MkVector right = CrossProduct(up, dir);
    entity->SetOrientation(dir, up, &right, nullptr, FALSE);
}

// The entity's world matrix is finite, its axes have length and are at right angles, and it
// is left-handed: dir = right x up.
inline void ExpectSoundFrame(const CK3dEntity* entity)
{
    const MkMatrix& m = entity->GetWorldMatrix();
    ASSERT_TRUE(IsFinite(m));
    MkVector right = Normalize(m.GetRow(0)), up = Normalize(m.GetRow(1)), dir = Normalize(m.GetRow(2));
    for (const MkVector& axis : {right, up, dir})
        EXPECT_NEAR(axis.Magnitude(), 1.0f, 1e-3f) << "an axis lost its length";
    ExpectSoundFrame(Placement{m.GetRow(3), right, up, dir});
}
