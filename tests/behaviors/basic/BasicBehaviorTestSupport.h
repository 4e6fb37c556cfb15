// Helpers shared by the basic behaviour tests: inputs set by name, either in the host's text
// syntax (as scene files give them) or as raw floats, and world placements (position, unit
// axes, scale).
#pragma once

#include "behaviors/basic/BasicBehaviors.h"
#include "tests/support/MathExpect.h"
#include "tests/support/TestScene.h"

#include <cstring>
#include <vector>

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

// Where an entity is in the world: position, unit axes, and the lengths of its world axes.
struct Placement {
    MkVector position, right, up, dir, scale{1.0f, 1.0f, 1.0f};
};

inline Placement WorldPlacement(const CK3dEntity* entity)
{
    Placement p;
    entity->GetPosition(&p.position);
    entity->GetOrientation(&p.dir, &p.up, &p.right);
    entity->GetScale(&p.scale, FALSE);
    return p;
}

inline void ExpectPlacement(const Placement& actual, const Placement& expected,
                            float tolerance = MATH_TOLERANCE)
{
    {
        SCOPED_TRACE("position");
        ExpectNear(actual.position, expected.position, tolerance);
    }
    {
        SCOPED_TRACE("right");
        ExpectNear(actual.right, expected.right, tolerance);
    }
    {
        SCOPED_TRACE("up");
        ExpectNear(actual.up, expected.up, tolerance);
    }
    {
        SCOPED_TRACE("dir");
        ExpectNear(actual.dir, expected.dir, tolerance);
    }
    {
        SCOPED_TRACE("scale");
        ExpectNear(actual.scale, expected.scale, tolerance);
    }
}

constexpr float HALF_PI = 1.57079632679f;
const MkVector X_AXIS(1.0f, 0.0f, 0.0f), Y_AXIS(0.0f, 1.0f, 0.0f), Z_AXIS(0.0f, 0.0f, 1.0f);
