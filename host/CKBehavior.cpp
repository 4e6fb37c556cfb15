// Behaviour instances.
#include "host/CKBehavior.h"

#include "host/CKContext.h"
#include "host/CKParameter.h"

#include <algorithm>
#include <cstddef>

CKBehavior::CKBehavior(CKContext* context, const char* name) : CKSceneObject(context, name) {}

void CKBehavior::InitFromPrototype(CKBehaviorPrototype* prototype)
{
    CKContext* context = GetCKContext();
    PrototypeName = prototype->GetName();
    for (const std::string& name : prototype->GetInputs())
        Inputs.push_back({name, false});
    for (const std::string& name : prototype->GetOutputs())
        Outputs.push_back({name, false});
    // Every input gets an own source holding its default value (or the type's initial value);
    // a host script or a scene may later give it another source or none.
    for (const CKParameterDeclaration& declaration : prototype->GetInputParameters()) {
        CKParameterIn* input = CreateInputParameter(declaration.Name.c_str(), declaration.Type);
        InputReadTypes.push_back(input->GetTypeDesc());
        if (CKParameterLocal* source = input->EnsureOwnSource(); source && declaration.HasDefault)
            source->SetStringValue(declaration.DefaultText.c_str());
    }
    for (const CKParameterDeclaration& declaration : prototype->GetOutputParameters()) {
        CKParameterOut* output = context->CreateCKParameterOut(declaration.Name.c_str(), declaration.Type);
        output->SetOwner(this);
        if (declaration.HasDefault)
            output->SetStringValue(declaration.DefaultText.c_str());
        output->WriteCount = 0; // the default is not a write by the behaviour
        OutputParameters.push_back(output);
    }
    for (const CKParameterDeclaration& declaration : prototype->GetLocalParameters()) {
        CKParameterLocal* local = context->CreateCKParameterLocal(declaration.Name.c_str(), declaration.Type);
        local->SetOwner(this);
        local->SetAsSetting(declaration.IsSetting);
        if (declaration.HasDefault)
            local->SetStringValue(declaration.DefaultText.c_str());
        LocalParameters.push_back(local);
    }
    Function = prototype->GetFunction();
    Callback = prototype->GetBehaviorCallbackFct();
    CallbackMask = prototype->GetBehaviorCallbackMask();
    CallbackArgument = prototype->GetBehaviorCallbackArg();
    BehaviorFlags = prototype->GetBehaviorFlags();
    PrototypeFlags = prototype->GetFlags();
}

void CKBehavior::PreDelete()
{
    CKContext* context = GetCKContext();
    // Copies: destroying an input makes it forget itself from InputParameters.
    std::vector<CKParameterIn*> inputs(InputParameters);
    for (CKParameterIn* input : inputs)
        context->DestroyObject(input);
    for (CKParameterOut* output : OutputParameters)
        context->DestroyObject(output);
    for (CKParameterLocal* local : LocalParameters)
        context->DestroyObject(local);
    InputParameters.clear();
    OutputParameters.clear();
    LocalParameters.clear();
}

void CKBehavior::ForgetInput(CKParameterIn* input)
{
    auto at = std::find(InputParameters.begin(), InputParameters.end(), input);
    if (at == InputParameters.end())
        return;
    size_t i = static_cast<size_t>(at - InputParameters.begin());
    InputParameters.erase(at);
    if (IsInCallback() && i < InputReadTypes.size())
        InputReadTypes.erase(InputReadTypes.begin() + static_cast<std::ptrdiff_t>(i));
}

CKBeObject* CKBehavior::GetOwner() const
{
    CKObject* object = GetCKContext()->GetObject(Owner);
    return object && CKIsChildClassOf(object, CKCID_BEOBJECT) ? static_cast<CKBeObject*>(object) : nullptr;
}

void CKBehavior::SetOwner(CKBeObject* owner) { Owner = owner ? owner->GetID() : 0; }

const char* CKBehavior::GetInputName(int i) const
{
    return i >= 0 && i < GetInputCount() ? Inputs[i].Name.c_str() : nullptr;
}

const char* CKBehavior::GetOutputName(int i) const
{
    return i >= 0 && i < GetOutputCount() ? Outputs[i].Name.c_str() : nullptr;
}

void CKBehavior::ActivateInput(int i, CKBOOL active)
{
    if (i >= 0 && i < GetInputCount())
        Inputs[i].Active = active != 0;
}

void CKBehavior::ActivateOutput(int i, CKBOOL active)
{
    if (i >= 0 && i < GetOutputCount())
        Outputs[i].Active = active != 0;
}

CKBOOL CKBehavior::IsInputActive(int i) const { return i >= 0 && i < GetInputCount() && Inputs[i].Active; }

CKBOOL CKBehavior::IsOutputActive(int i) const { return i >= 0 && i < GetOutputCount() && Outputs[i].Active; }

bool CKBehavior::IsAnyInputActive() const
{
    for (const IO& input : Inputs)
        if (input.Active)
            return true;
    return false;
}

CKParameterIn* CKBehavior::GetInputParameter(int i) const
{
    return i >= 0 && i < GetInputParameterCount() ? InputParameters[i] : nullptr;
}

CKParameterOut* CKBehavior::GetOutputParameter(int i) const
{
    return i >= 0 && i < GetOutputParameterCount() ? OutputParameters[i] : nullptr;
}

CKParameterLocal* CKBehavior::GetLocalParameter(int i) const
{
    return i >= 0 && i < GetLocalParameterCount() ? LocalParameters[i] : nullptr;
}

CKERROR CKBehavior::GetInputParameterValue(int i, void* buffer) const
{
    CKParameterIn* input = GetInputParameter(i);
    return input ? input->GetValueAs(GetInputReadType(i), buffer) : CKERR_INVALIDPARAMETER;
}

const void* CKBehavior::GetInputParameterReadDataPtr(int i) const
{
    CKParameterIn* input = GetInputParameter(i);
    return input && input->GetTypeDesc() == GetInputReadType(i) ? input->GetReadDataPtr() : nullptr;
}

const CKParameterTypeDesc* CKBehavior::GetInputReadType(int i) const
{
    return i >= 0 && i < static_cast<int>(InputReadTypes.size()) ? InputReadTypes[static_cast<size_t>(i)] : nullptr;
}

void CKBehavior::SetInputReadType(const CKParameterIn* input)
{
    auto at = std::find(InputParameters.begin(), InputParameters.end(), input);
    if (at == InputParameters.end())
        return;
    size_t i = static_cast<size_t>(at - InputParameters.begin());
    if (InputReadTypes.size() <= i)
        InputReadTypes.resize(i + 1, nullptr);
    InputReadTypes[i] = input->GetTypeDesc();
}

CKObject* CKBehavior::GetInputParameterObject(int i) const
{
    CKParameterIn* input = GetInputParameter(i);
    return input ? input->GetValueObject() : nullptr;
}

CKERROR CKBehavior::SetOutputParameterValue(int i, const void* buffer, int size)
{
    CKParameterOut* output = GetOutputParameter(i);
    return output ? output->SetValue(buffer, size) : CKERR_INVALIDPARAMETER;
}

CKERROR CKBehavior::GetOutputParameterValue(int i, void* buffer) const
{
    CKParameterOut* output = GetOutputParameter(i);
    return output ? output->GetValue(buffer) : CKERR_INVALIDPARAMETER;
}

void* CKBehavior::GetOutputParameterWriteDataPtr(int i)
{
    CKParameterOut* output = GetOutputParameter(i);
    return output ? output->GetWriteDataPtr() : nullptr;
}

CKERROR CKBehavior::SetOutputParameterObject(int i, CKObject* object)
{
    CK_ID id = object ? object->GetID() : 0;
    CKParameterOut* output = GetOutputParameter(i);
    if (!output || !output->GetTypeDesc() || output->GetTypeDesc()->Kind != CKPARAMETERKIND_OBJECT)
        return CKERR_INVALIDPARAMETERTYPE;
    return output->SetValue(&id, sizeof id);
}

CKERROR CKBehavior::GetLocalParameterValue(int i, void* buffer) const
{
    CKParameterLocal* local = GetLocalParameter(i);
    return local ? local->GetValue(buffer) : CKERR_INVALIDPARAMETER;
}

CKERROR CKBehavior::SetLocalParameterValue(int i, const void* buffer, int size)
{
    CKParameterLocal* local = GetLocalParameter(i);
    return local ? local->SetValue(buffer, size) : CKERR_INVALIDPARAMETER;
}

void* CKBehavior::GetLocalParameterReadDataPtr(int i) const
{
    CKParameterLocal* local = GetLocalParameter(i);
    return local ? local->GetReadDataPtr() : nullptr;
}

void* CKBehavior::GetLocalParameterWriteDataPtr(int i)
{
    CKParameterLocal* local = GetLocalParameter(i);
    return local ? local->GetWriteDataPtr() : nullptr;
}

CKParameterIn* CKBehavior::CreateInputParameter(const char* name, CKGUID type)
{
    CKParameterIn* input = GetCKContext()->CreateCKParameterIn(name, type);
    input->Owner = GetID();
    InputParameters.push_back(input);
    return input;
}

CKParameterIn* CKBehavior::RemoveInputParameter(int i)
{
    CKParameterIn* input = GetInputParameter(i);
    if (!input)
        return nullptr;
    InputParameters.erase(InputParameters.begin() + i);
    // The behaviour's own reshaping moves what it reads; anyone else's leaves its reads alone.
    if (IsInCallback() && i < static_cast<int>(InputReadTypes.size()))
        InputReadTypes.erase(InputReadTypes.begin() + i);
    input->Owner = 0;
    return input;
}

CKParameterIn* CKBehavior::InsertInputParameter(int i, const char* name, int type)
{
    CKGUID guid = GetCKContext()->GetParameterManager()->ParameterTypeToGuid(type);
    if (i < 0 || i > GetInputParameterCount() || !guid.IsValid())
        return nullptr;
    CKParameterIn* input = CreateInputParameter(name, guid);
    InputParameters.pop_back();
    InputParameters.insert(InputParameters.begin() + i, input);
    if (IsInCallback()) {
        if (InputReadTypes.size() < static_cast<size_t>(i))
            InputReadTypes.resize(static_cast<size_t>(i), nullptr);
        InputReadTypes.insert(InputReadTypes.begin() + i, input->GetTypeDesc());
    }
    input->EnsureOwnSource();
    return input;
}

void CKBehavior::SetCallbackFunction(CKBEHAVIORCALLBACKFCT callback, CKDWORD mask, void* argument)
{
    Callback = callback;
    CallbackMask = mask;
    CallbackArgument = argument;
}

CKBehaviorContext CKBehavior::MakeContext(float deltaTime, int message) const
{
    CKBehaviorContext context;
    context.Behavior = const_cast<CKBehavior*>(this);
    context.DeltaTime = deltaTime;
    context.Context = GetCKContext();
    context.CurrentRenderContext = GetCKContext()->GetPlayerRenderContext();
    context.ParameterManager = GetCKContext()->GetParameterManager();
    context.CallbackMessage = message;
    context.CallbackArg = CallbackArgument;
    return context;
}

int CKBehavior::Execute(float deltaTime)
{
    if (!Function)
        return BEHAVIOR_GENERIC_ERROR;
    return Function(MakeContext(deltaTime, 0));
}

int CKBehavior::CallCallbackFunction(int message)
{
    // A message's bit in the mask is 1 << message.
    if (!Callback || message < 0 || message >= 32 || !(CallbackMask & (1u << message)))
        return 0;
    ++CallbackDepth;
    int result = Callback(MakeContext(0.0f, message));
    --CallbackDepth;
    return result;
}
