// Helpers shared by the basic behaviour tests: inputs set by name, either in the host's text
// syntax (as scene files give them) or as raw floats.
#pragma once

#include "behaviors/basic/BasicBehaviors.h"
#include "tests/support/MathConstants.h"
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
