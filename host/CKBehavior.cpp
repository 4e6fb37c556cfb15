// Behaviour instances.
#include "host/CKBehavior.h"

#include "host/CKContext.h"
#include "host/CKParameter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

CKBehavior::CKBehavior(CKContext* context, const char* name) : CKSceneObject(context, name) {}

namespace {

constexpr size_t VALUE_ALIGNMENT = 8;
constexpr size_t BLOCK_ALIGNMENT = CKObjectPool::GRANULE; // what the pool aligns blocks to

size_t RoundUp(size_t size, size_t alignment) { return (size + alignment - 1) / alignment * alignment; }

// The room a value takes in the block: its type's size, rounded so that the next one is aligned,
// and larger values (matrices, quaternions) aligned as the math types may want them.
size_t RoomOf(const CKParameter* parameter)
{
    const CKParameterTypeDesc* type = parameter ? parameter->GetTypeDesc() : nullptr;
    size_t size = type && type->Size > 0 ? static_cast<size_t>(type->Size) : VALUE_ALIGNMENT;
    return RoundUp(size, size >= 16 ? 16 : VALUE_ALIGNMENT);
}

} // namespace

// The parameters whose values lie in the block are gone by now: they go in PreDelete, or,
// when the context itself goes, before their behaviour (they are made after it, and the context
// destroys the newest objects first).
CKBehavior::~CKBehavior() { CKObjectPool::Free(Block); }

uint64_t CKBehavior::SourceEpochOf() const { return GetCKContext()->SourceEpoch; }

void CKBehavior::LayOut(const std::vector<InputSlot>* newInputs)
{
    if (Building)
        return;
    std::vector<InputSlot> inputs = newInputs ? *newInputs : CopyInputSlots();
    // Slots past the last input keep read types for inputs made later (see WithoutInput).
    int inputCount = 0;
    while (inputCount < static_cast<int>(inputs.size()) && inputs[static_cast<size_t>(inputCount)].Handle)
        ++inputCount;
    std::vector<ValueSlot> locals(LocalSlots, LocalSlots + LocalParameterCount);
    std::vector<ValueSlot> outputs(OutputSlots, OutputSlots + OutputParameterCount);

    // The slots first, then the flags, then every value that lives here.
    size_t size = inputs.size() * sizeof(InputSlot) + (locals.size() + outputs.size()) * sizeof(ValueSlot);
    size_t flags = size;
    size = RoundUp(size + static_cast<size_t>(InputCount + OutputCount), BLOCK_ALIGNMENT);
    size_t values = size;
    for (const InputSlot& slot : inputs)
        if (slot.Handle && slot.Handle->OwnSource)
            size += RoomOf(slot.Handle->OwnSource);
    for (const ValueSlot& slot : locals)
        size += RoomOf(slot.Handle);
    for (const ValueSlot& slot : outputs)
        size += RoomOf(slot.Handle);

    // From the context's pool, beside the other behaviours' blocks (16-byte aligned).
    auto* block = static_cast<unsigned char*>(GetCKContext()->Pool.Allocate(size));
    std::memset(block, 0, size);
    auto* inputSlots = reinterpret_cast<InputSlot*>(block);
    auto* localSlots = reinterpret_cast<ValueSlot*>(inputSlots + inputs.size());
    auto* outputSlots = localSlots + locals.size();
    unsigned char* inputActive = block + flags;
    unsigned char* outputActive = inputActive + InputCount;
    if (Block) {
        std::memcpy(inputActive, InputActive, static_cast<size_t>(InputCount));
        std::memcpy(outputActive, OutputFlags(), static_cast<size_t>(OutputCount));
    }

    // Each value moves over by its bytes (an owned value's pointer goes with it), as much of it
    // as both places hold: a retyped value is initialised afresh by its parameter anyway.
    unsigned char* at = block + values;
    auto place = [&](CKParameter* parameter) -> unsigned char* {
        size_t room = RoomOf(parameter);
        size_t kept = room < static_cast<size_t>(parameter->Room) ? room : static_cast<size_t>(parameter->Room);
        std::memcpy(at, parameter->Data, kept);
        parameter->Data = at;
        parameter->Room = static_cast<int>(room);
        parameter->StorageOwner = this;
        parameter->OwnStorage.reset();
        unsigned char* placed = at;
        at += room;
        return placed;
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        InputSlot slot = inputs[i];
        if (slot.Handle && slot.Handle->OwnSource)
            place(slot.Handle->OwnSource);
        slot.OwnValue = nullptr; // worked out on the next read
        new (&inputSlots[i]) InputSlot(slot);
    }
    auto placeAll = [&](const std::vector<ValueSlot>& from, ValueSlot* to) {
        for (size_t i = 0; i < from.size(); ++i) {
            ValueSlot slot;
            slot.Handle = from[i].Handle;
            if (slot.Handle) {
                unsigned char* value = place(slot.Handle);
                slot.Value = slot.Handle->GetTypeDesc() ? value : nullptr;
                slot.Size = slot.Handle->GetDataSize();
            }
            new (&to[i]) ValueSlot(slot);
        }
    };
    placeAll(locals, localSlots);
    placeAll(outputs, outputSlots);

    CKObjectPool::Free(Block);
    Block = block;
    BlockSize = size;
    InputSlots = inputSlots;
    LocalSlots = localSlots;
    OutputSlots = outputSlots;
    InputActive = inputActive; // the output flags follow (OutputFlags)
    InputSlotCount = static_cast<int>(inputs.size());
    InputParameterCount = inputCount;
    SlotsEpoch = 0;
}

void CKBehavior::InitFromPrototype(CKBehaviorPrototype* prototype)
{
    CKContext* context = GetCKContext();
    PrototypeName = prototype->GetName();
    for (const std::string& name : prototype->GetInputs())
        InputNames.push_back(name);
    for (const std::string& name : prototype->GetOutputs())
        OutputNames.push_back(name);
    InputCount = static_cast<int>(InputNames.size());
    OutputCount = static_cast<int>(OutputNames.size());

    // The parameters are made first and their values placed in the block once, at the end.
    Building = true;
    std::vector<InputSlot> inputs;
    std::vector<ValueSlot> locals, outputs;
    // Every input gets an own source holding its default value (or the type's initial value);
    // a host script or a scene may later give it another source or none.
    for (const CKParameterDeclaration& declaration : prototype->GetInputParameters()) {
        CKParameterIn* input = context->CreateCKParameterIn(declaration.Name.c_str(), declaration.Type);
        input->Owner = GetID();
        InputSlot slot;
        slot.Handle = input;
        slot.ReadType = input->GetTypeDesc();
        inputs.push_back(slot);
        if (CKParameterLocal* source = input->EnsureOwnSource(); source && declaration.HasDefault)
            source->SetStringValue(declaration.DefaultText.c_str());
    }
    for (const CKParameterDeclaration& declaration : prototype->GetOutputParameters()) {
        CKParameterOut* output = context->CreateCKParameterOut(declaration.Name.c_str(), declaration.Type);
        output->SetOwner(this);
        if (declaration.HasDefault)
            output->SetStringValue(declaration.DefaultText.c_str());
        output->WriteCount = 0; // the default is not a write by the behaviour
        outputs.push_back({output, nullptr, 0});
    }
    for (const CKParameterDeclaration& declaration : prototype->GetLocalParameters()) {
        CKParameterLocal* local = context->CreateCKParameterLocal(declaration.Name.c_str(), declaration.Type);
        local->SetOwner(this);
        local->SetAsSetting(declaration.IsSetting);
        if (declaration.HasDefault)
            local->SetStringValue(declaration.DefaultText.c_str());
        locals.push_back({local, nullptr, 0});
    }
    Building = false;
    // LayOut reads the locals and outputs from their slots: give it those to start from.
    LocalParameterCount = static_cast<int>(locals.size());
    OutputParameterCount = static_cast<int>(outputs.size());
    LocalSlots = locals.data();
    OutputSlots = outputs.data();
    LayOut(&inputs);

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
    // A copy: destroying an input makes it forget itself from the slots.
    std::vector<CKParameterIn*> inputs;
    for (int i = 0; i < InputParameterCount; ++i)
        inputs.push_back(InputSlots[i].Handle);
    for (CKParameterIn* input : inputs)
        if (input)
            context->DestroyObject(input);
    InputParameterCount = 0;
    for (int i = 0; i < OutputParameterCount; ++i)
        if (CKParameter* output = OutputSlots[i].Handle)
            context->DestroyObject(output);
    for (int i = 0; i < LocalParameterCount; ++i)
        if (CKParameter* local = LocalSlots[i].Handle)
            context->DestroyObject(local);
    OutputParameterCount = LocalParameterCount = 0;
}

int CKBehavior::FindInput(const CKParameterIn* input) const
{
    for (int i = 0; i < InputParameterCount; ++i)
        if (InputSlots[i].Handle == input)
            return i;
    return -1;
}

void CKBehavior::ForgetInput(CKParameterIn* input)
{
    int i = FindInput(input);
    if (i < 0)
        return;
    if (IsToBeDeleted()) {
        // The behaviour goes too: no new block, the input only drops out of its slot.
        InputSlots[i].Handle = nullptr;
        return;
    }
    // Its own source leaves the block with it (it goes next).
    if (input->OwnSource)
        input->OwnSource->MoveToOwnStorage();
    std::vector<InputSlot> inputs = WithoutInput(i);
    LayOut(&inputs);
}

std::vector<CKBehavior::InputSlot> CKBehavior::WithoutInput(int i) const
{
    std::vector<InputSlot> inputs = CopyInputSlots();
    if (IsInCallback()) {
        inputs.erase(inputs.begin() + i); // the behaviour's own reshaping moves what it reads
    } else {
        // Anyone else's leaves its reads alone: the read types stay with the indices, the
        // last one past the inputs' end, where an input made later takes it up.
        for (size_t k = static_cast<size_t>(i); k + 1 < static_cast<size_t>(InputParameterCount); ++k)
            inputs[k].Handle = inputs[k + 1].Handle;
        inputs[static_cast<size_t>(InputParameterCount) - 1].Handle = nullptr;
    }
    return inputs;
}

std::vector<CKBehavior::InputSlot> CKBehavior::WithInput(int i, CKParameterIn* input) const
{
    std::vector<InputSlot> inputs = CopyInputSlots();
    if (IsInCallback()) {
        // The behaviour's own reshaping: it reads the new input at its type, at index i.
        InputSlot slot;
        slot.Handle = input;
        slot.ReadType = input->GetTypeDesc();
        inputs.insert(inputs.begin() + i, slot);
        return inputs;
    }
    // Anyone else's: the handles shift, the read types stay with the indices.
    if (InputParameterCount == static_cast<int>(inputs.size()))
        inputs.push_back(InputSlot());
    for (size_t k = static_cast<size_t>(InputParameterCount); k > static_cast<size_t>(i); --k)
        inputs[k].Handle = inputs[k - 1].Handle;
    inputs[static_cast<size_t>(i)].Handle = input;
    return inputs;
}

void CKBehavior::ForgetParameter(CKParameter* parameter)
{
    for (int i = 0; i < LocalParameterCount; ++i)
        if (LocalSlots[i].Handle == parameter)
            LocalSlots[i] = ValueSlot();
    for (int i = 0; i < OutputParameterCount; ++i)
        if (OutputSlots[i].Handle == parameter)
            OutputSlots[i] = ValueSlot();
    parameter->StorageOwner = nullptr;
}

CKBeObject* CKBehavior::GetOwner() const
{
    CKObject* object = GetCKContext()->GetObject(Owner);
    return object && CKIsChildClassOf(object, CKCID_BEOBJECT) ? static_cast<CKBeObject*>(object) : nullptr;
}

void CKBehavior::SetOwner(CKBeObject* owner) { Owner = owner ? owner->GetID() : 0; }

const char* CKBehavior::GetInputName(int i) const
{
    return i >= 0 && i < GetInputCount() ? InputNames[static_cast<size_t>(i)].c_str() : nullptr;
}

const char* CKBehavior::GetOutputName(int i) const
{
    return i >= 0 && i < GetOutputCount() ? OutputNames[static_cast<size_t>(i)].c_str() : nullptr;
}

CKParameterIn* CKBehavior::GetInputParameter(int i) const
{
    return i >= 0 && i < InputParameterCount ? InputSlots[i].Handle : nullptr;
}

CKParameterOut* CKBehavior::GetOutputParameter(int i) const
{
    return i >= 0 && i < OutputParameterCount ? static_cast<CKParameterOut*>(OutputSlots[i].Handle) : nullptr;
}

CKParameterLocal* CKBehavior::GetLocalParameter(int i) const
{
    return i >= 0 && i < LocalParameterCount ? static_cast<CKParameterLocal*>(LocalSlots[i].Handle) : nullptr;
}

void CKBehavior::FindOwnValues() const
{
    for (int i = 0; i < InputParameterCount; ++i)
        InputSlots[i].OwnValue = OwnValueOf(InputSlots[i]);
    SlotsEpoch = SourceEpochOf();
}

int CKBehavior::ReadSize(const InputSlot& slot) { return slot.ReadType ? slot.ReadType->Size : 0; }

const unsigned char* CKBehavior::OwnValueOf(const InputSlot& slot) const
{
    const CKParameterIn* input = slot.Handle;
    if (!input || !slot.ReadType || input->GetTypeDesc() != slot.ReadType || !input->ReadsOwnSource())
        return nullptr;
    const CKParameterLocal* source = input->OwnSource;
    if (source->GetTypeDesc() != slot.ReadType || source->StorageOwner != this)
        return nullptr;
    return source->Data;
}

namespace {

// The sizes nearly every read has (a number or an id, a vector) copy without a library call.
inline void CopyValueBytes(void* buffer, const void* value, int size)
{
    if (size == 4)
        std::memcpy(buffer, value, 4);
    else if (size == 12)
        std::memcpy(buffer, value, 12);
    else
        std::memcpy(buffer, value, static_cast<size_t>(size));
}

} // namespace

CKERROR CKBehavior::GetInputParameterValue(int i, void* buffer) const
{
    const InputSlot* slot = ReadyInput(i);
    if (!slot || !slot->Handle)
        return CKERR_INVALIDPARAMETER;
    if (slot->OwnValue && buffer) {
        CopyValueBytes(buffer, slot->OwnValue, ReadSize(*slot));
        return CK_OK;
    }
    return slot->Handle->GetValueAs(slot->ReadType, buffer);
}

const void* CKBehavior::GetInputParameterReadDataPtr(int i) const
{
    const InputSlot* slot = ReadyInput(i);
    if (!slot || !slot->Handle)
        return nullptr;
    if (slot->OwnValue)
        return slot->OwnValue;
    return slot->Handle->GetTypeDesc() == slot->ReadType ? slot->Handle->GetReadDataPtr() : nullptr;
}

const CKParameterTypeDesc* CKBehavior::GetInputReadType(int i) const
{
    return i >= 0 && i < InputSlotCount ? InputSlots[i].ReadType : nullptr;
}

void CKBehavior::SetInputReadType(const CKParameterIn* input)
{
    int i = FindInput(input);
    if (i < 0)
        return;
    std::vector<InputSlot> inputs = CopyInputSlots();
    inputs[static_cast<size_t>(i)].ReadType = input->GetTypeDesc();
    LayOut(&inputs);
}

CKObject* CKBehavior::GetInputParameterObject(int i) const
{
    const InputSlot* slot = ReadyInput(i);
    if (!slot || !slot->Handle)
        return nullptr;
    const CKParameterTypeDesc* type = slot->ReadType;
    if (slot->OwnValue && type->Kind == CKPARAMETERKIND_OBJECT) {
        CK_ID id;
        std::memcpy(&id, slot->OwnValue, sizeof id);
        CKObject* object = GetCKContext()->GetObject(id);
        return object && CKIsChildClassOf(object, type->ObjectClass) ? object : nullptr;
    }
    return slot->Handle->GetValueObject();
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
    if (i < 0 || i >= LocalParameterCount || !LocalSlots[i].Handle)
        return CKERR_INVALIDPARAMETER;
    const ValueSlot& slot = LocalSlots[i];
    if (!slot.Value)
        return CKERR_NOTINITIALIZED;
    if (!buffer)
        return CKERR_INVALIDPARAMETER;
    CopyValueBytes(buffer, slot.Value, slot.Size);
    return CK_OK;
}

CKERROR CKBehavior::SetLocalParameterValue(int i, const void* buffer, int size)
{
    CKParameterLocal* local = GetLocalParameter(i);
    return local ? local->SetValue(buffer, size) : CKERR_INVALIDPARAMETER;
}

void* CKBehavior::GetLocalParameterReadDataPtr(int i) const
{
    return i >= 0 && i < LocalParameterCount ? LocalSlots[i].Value : nullptr;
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
    std::vector<InputSlot> inputs = WithInput(InputParameterCount, input);
    LayOut(&inputs);
    return input;
}

CKParameterIn* CKBehavior::RemoveInputParameter(int i)
{
    CKParameterIn* input = GetInputParameter(i);
    if (!input)
        return nullptr;
    // The detached input takes its own source's value with it.
    if (input->OwnSource)
        input->OwnSource->MoveToOwnStorage();
    input->Owner = 0;
    std::vector<InputSlot> inputs = WithoutInput(i);
    LayOut(&inputs);
    return input;
}

CKParameterIn* CKBehavior::InsertInputParameter(int i, const char* name, int type)
{
    CKGUID guid = GetCKContext()->GetParameterManager()->ParameterTypeToGuid(type);
    if (i < 0 || i > GetInputParameterCount() || !guid.IsValid())
        return nullptr;
    CKParameterIn* input = GetCKContext()->CreateCKParameterIn(name, guid);
    input->Owner = GetID();
    std::vector<InputSlot> inputs = WithInput(i, input);
    LayOut(&inputs);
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
    CKBehaviorContext context = MakeContext(0.0f, message);
    // Set here only: a call never reads it, so its line stays out of the call's way.
    context.CallbackArg = CallbackArgument;
    ++CallbackDepth;
    int result = Callback(context);
    --CallbackDepth;
    return result;
}
