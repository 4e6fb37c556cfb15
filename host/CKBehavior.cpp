// Behaviour instances.
#include "host/CKBehavior.h"

#include "host/CKContext.h"
#include "host/CKParameter.h"
#include "host/internal/CKContextInternals.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

CKBehavior::CKBehavior(CKContext* context, const char* name) : CKSceneObject(context, name) {}

namespace {

constexpr size_t VALUE_ALIGNMENT = 8;
constexpr size_t BLOCK_ALIGNMENT = CKObjectPool::GRANULE; // what the pool aligns blocks to

size_t RoundUp(size_t size, size_t alignment) { return (size + alignment - 1) / alignment * alignment; }

// The room a value takes in the block: its type's size, rounded so that the next one is aligned,
// and larger values (matrices, quaternions) aligned as the math types may want them.
size_t RoomOfType(const CKParameterTypeDesc* type)
{
    size_t size = type && type->Size > 0 ? static_cast<size_t>(type->Size) : VALUE_ALIGNMENT;
    return RoundUp(size, size >= 16 ? 16 : VALUE_ALIGNMENT);
}

size_t RoomOf(const CKParameter* parameter) { return RoomOfType(parameter ? parameter->GetTypeDesc() : nullptr); }

// Handles can wait when no value needs its parameter object: plain bytes and object ids only
// (owned values are released, and structures' members are objects, through their parameter).
bool CanWait(const std::vector<CKBehaviorShape::Parameter>& parameters)
{
    for (const CKBehaviorShape::Parameter& parameter : parameters)
        if (!parameter.Type ||
            (parameter.Type->Kind != CKPARAMETERKIND_PLAIN && parameter.Type->Kind != CKPARAMETERKIND_OBJECT))
            return false;
    return true;
}

} // namespace

// The parameters whose values lie in the block are gone by now: they go in PreDelete, or,
// when the context itself goes, before their behaviour (they are made after it, and the context
// destroys the newest objects first).
CKBehavior::~CKBehavior() { CKObjectPool::Free(BlockStart()); }

// Three lines: the base object's, the one a call reads, and the rest (CKBehavior.h).
static_assert(sizeof(CKBehavior) == 192, "a behaviour's members fit three cache lines");

void CKBehavior::LayOutValues()
{
    MakeHandles();
    LayOut(CopyInputSlots(), InputParameterCount);
}

void CKBehavior::LayOut(const std::vector<InputSlot>& inputs, int inputCount)
{
    if (Building)
        return;
    // Slots without a handle are only in the layout the behaviour was made with: anything else
    // that lays the block out made every handle first.
    bool first = !BlockStart();
    std::vector<ValueSlot> locals(LocalSlots, LocalSlots + LocalParameterCount);
    std::vector<ValueSlot> outputs(OutputSlots, OutputSlots + OutputParameterCount);
    auto localType = [&](size_t i) -> const CKParameterTypeDesc* {
        if (CKParameter* local = ValueHandle(locals[i]))
            return local->GetTypeDesc();
        return first && UnmadeHandles > 0 ? Shape->LocalParameters[i].Type : nullptr;
    };
    auto inputRoom = [&](size_t k) -> size_t {
        const InputSlot& slot = inputs[k];
        if (CKParameterIn* input = InputHandle(slot))
            return input->OwnSource ? RoomOf(input->OwnSource) : 0;
        return first && UnmadeHandles > 0 ? RoomOfType(slot.ReadType) : 0;
    };

    // The slots first, then the flags, then every value that lives here.
    size_t size = inputs.size() * sizeof(InputSlot) + (locals.size() + outputs.size()) * sizeof(ValueSlot);
    size_t flags = size;
    size = RoundUp(size + static_cast<size_t>(InputCount + OutputCount), BLOCK_ALIGNMENT);
    size_t values = size;
    for (size_t k = 0; k < static_cast<size_t>(inputCount); ++k)
        size += inputRoom(k);
    for (size_t i = 0; i < locals.size(); ++i)
        size += locals[i].Handle ? RoomOf(ValueHandle(locals[i])) : RoomOfType(localType(i));
    for (const ValueSlot& slot : outputs)
        size += RoomOf(ValueHandle(slot));

    // From the context's pool, beside the other behaviours' blocks (16-byte aligned).
    auto* block = static_cast<unsigned char*>(CKContextInternals::Pool(*GetCKContext()).Allocate(size));
    std::memset(block, 0, size);
    auto* inputSlots = reinterpret_cast<InputSlot*>(block);
    auto* localSlots = reinterpret_cast<ValueSlot*>(inputSlots + inputs.size());
    auto* outputSlots = localSlots + locals.size();
    unsigned char* inputActive = block + flags;
    unsigned char* outputActive = inputActive + InputCount;
    if (BlockStart()) {
        std::memcpy(inputActive, InputActive, static_cast<size_t>(InputCount));
        std::memcpy(outputActive, OutputFlags(), static_cast<size_t>(OutputCount));
    }

    // Each value moves over by its bytes (an owned value's pointer goes with it), as much of it
    // as both places hold: a retyped value is initialised afresh by its parameter anyway.
    unsigned char* at = block + values;
    auto offset = [&](const unsigned char* value) { return static_cast<uint32_t>(value - block); };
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
    // A value without a handle yet is initialised by the caller (InitFromPrototype).
    auto reserve = [&](size_t room) -> unsigned char* {
        unsigned char* placed = at;
        at += room;
        return placed;
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        InputSlot slot = inputs[i];
        bool isInput = i < static_cast<size_t>(inputCount);
        if (isInput && !slot.Handle) {
            slot.OwnValue = offset(reserve(inputRoom(i))); // one without a handle reads its own source
        } else {
            CKParameterIn* input = InputHandle(slot);
            if (isInput && input->OwnSource)
                place(input->OwnSource);
            slot.OwnValue = 0; // worked out on the next read
        }
        new (&inputSlots[i]) InputSlot(slot);
    }
    for (size_t i = 0; i < locals.size(); ++i) {
        ValueSlot slot;
        slot.Handle = locals[i].Handle;
        slot.Writes = locals[i].Writes;
        if (CKParameter* local = ValueHandle(slot)) {
            unsigned char* value = place(local);
            slot.Value = local->GetTypeDesc() ? offset(value) : 0;
            slot.Size = local->GetDataSize();
        } else if (const CKParameterTypeDesc* type = localType(i)) {
            slot.Value = offset(reserve(RoomOfType(type)));
            slot.Size = type->Size;
        }
        new (&localSlots[i]) ValueSlot(slot);
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        ValueSlot slot;
        slot.Handle = outputs[i].Handle;
        if (CKParameter* output = ValueHandle(slot)) {
            unsigned char* value = place(output);
            slot.Value = output->GetTypeDesc() ? offset(value) : 0;
            slot.Size = output->GetDataSize();
        }
        new (&outputSlots[i]) ValueSlot(slot);
    }

    CKObjectPool::Free(BlockStart());
    InputSlots = inputSlots;
    LocalSlots = localSlots;
    OutputSlots = outputSlots;
    InputActive = inputActive; // the output flags follow (OutputFlags)
    InputSlotCount = static_cast<int>(inputs.size());
    InputParameterCount = inputCount;
    SlotsEpoch = 0;
}

const CKBehaviorShape* CKBehavior::ShapeOf(CKContext* context, const CKBehaviorPrototype* prototype)
{
    CKParameterManager* manager = context->GetParameterManager();
    auto describe = [&](const std::vector<CKParameterDeclaration>& declarations) {
        std::vector<CKBehaviorShape::Parameter> parameters;
        for (const CKParameterDeclaration& declaration : declarations)
            parameters.push_back({declaration.Name, manager->GetParameterTypeDescription(declaration.Type),
                                  declaration.HasDefault, declaration.IsSetting});
        return parameters;
    };
    auto shape = std::make_unique<CKBehaviorShape>();
    shape->Prototype = prototype;
    shape->PrototypeName = prototype->GetName();
    shape->PrototypeFlags = prototype->GetFlags();
    shape->InputNames = prototype->GetInputs();
    shape->OutputNames = prototype->GetOutputs();
    shape->InputParameters = describe(prototype->GetInputParameters());
    shape->LocalParameters = describe(prototype->GetLocalParameters());
    // A prototype may be declared further after behaviours were made from it: its shape is
    // taken again when it no longer matches.
    std::vector<std::unique_ptr<CKBehaviorShape>>& shapes = CKContextInternals::BehaviorShapes(*context);
    for (const std::unique_ptr<CKBehaviorShape>& known : shapes)
        if (known->Prototype == prototype && known->PrototypeName == shape->PrototypeName &&
            known->PrototypeFlags == shape->PrototypeFlags &&
            known->InputNames == shape->InputNames && known->OutputNames == shape->OutputNames &&
            known->InputParameters == shape->InputParameters && known->LocalParameters == shape->LocalParameters)
            return known.get();
    shapes.push_back(std::move(shape));
    return shapes.back().get();
}

void CKBehavior::InitFromPrototype(CKBehaviorPrototype* prototype)
{
    CKContext* context = GetCKContext();
    Shape = ShapeOf(context, prototype);
    InputCount = static_cast<int>(Shape->InputNames.size());
    OutputCount = static_cast<int>(Shape->OutputNames.size());
    bool waiting = CanWait(Shape->InputParameters) && CanWait(Shape->LocalParameters);

    // The parameters are made first and their values placed in the block once, at the end.
    // Handles that wait take their ids now, in the order they would have been made in: each
    // input and its own source, the outputs, the locals.
    Building = true;
    std::vector<InputSlot> inputs;
    std::vector<ValueSlot> locals, outputs;
    if (waiting) {
        InputHandleIds = CKContextInternals::Ids(*context).Reserve(2 * static_cast<int>(Shape->InputParameters.size()));
        for (const CKBehaviorShape::Parameter& parameter : Shape->InputParameters) {
            InputSlot slot;
            slot.ReadType = parameter.Type;
            inputs.push_back(slot);
        }
    } else {
        // Every input gets an own source holding its default value (or the type's initial
        // value); a host script or a scene may later give it another source or none.
        for (const CKParameterDeclaration& declaration : prototype->GetInputParameters()) {
            CKParameterIn* input = context->CreateCKParameterIn(declaration.Name.c_str(), declaration.Type);
            input->Owner = GetID();
            InputSlot slot;
            slot.Handle = input->GetID();
            slot.ReadType = input->GetTypeDesc();
            inputs.push_back(slot);
            if (CKParameterLocal* source = input->EnsureOwnSource(); source && declaration.HasDefault)
                source->SetStringValue(declaration.DefaultText.c_str());
        }
    }
    for (const CKParameterDeclaration& declaration : prototype->GetOutputParameters()) {
        CKParameterOut* output = context->CreateCKParameterOut(declaration.Name.c_str(), declaration.Type);
        output->SetOwner(this);
        if (declaration.HasDefault)
            output->SetStringValue(declaration.DefaultText.c_str());
        output->WriteCount = 0; // the default is not a write by the behaviour
        outputs.push_back({output->GetID(), 0, 0, 0});
    }
    if (waiting) {
        LocalHandleIds = CKContextInternals::Ids(*context).Reserve(static_cast<int>(Shape->LocalParameters.size()));
        locals.resize(Shape->LocalParameters.size());
        UnmadeHandles = static_cast<int>(2 * Shape->InputParameters.size() + Shape->LocalParameters.size());
    } else {
        for (const CKParameterDeclaration& declaration : prototype->GetLocalParameters()) {
            CKParameterLocal* local = context->CreateCKParameterLocal(declaration.Name.c_str(), declaration.Type);
            local->SetOwner(this);
            local->SetAsSetting(declaration.IsSetting);
            if (declaration.HasDefault)
                local->SetStringValue(declaration.DefaultText.c_str());
            locals.push_back({local->GetID(), 0, 0, 0});
        }
    }
    Building = false;
    // LayOut reads the locals and outputs from their slots: give it those to start from.
    LocalParameterCount = static_cast<int>(locals.size());
    OutputParameterCount = static_cast<int>(outputs.size());
    LocalSlots = locals.data();
    OutputSlots = outputs.data();
    LayOut(inputs, static_cast<int>(inputs.size()));

    // The values of the handles that wait start as their parameters would have: the type's
    // initial value, then the declared default (a local counts that as a write, as its handle
    // would have).
    if (waiting) {
        const std::vector<CKParameterDeclaration>& inputDeclarations = prototype->GetInputParameters();
        for (int i = 0; i < InputParameterCount; ++i) {
            unsigned char* value = At(InputSlots[i].OwnValue);
            CKInitialiseValue(context, InputSlots[i].ReadType, value, InputSlots[i].ReadType->Size);
            if (inputDeclarations[static_cast<size_t>(i)].HasDefault)
                CKParseValue(context, InputSlots[i].ReadType, value,
                             inputDeclarations[static_cast<size_t>(i)].DefaultText.c_str());
        }
        const std::vector<CKParameterDeclaration>& localDeclarations = prototype->GetLocalParameters();
        for (int i = 0; i < LocalParameterCount; ++i) {
            const CKParameterTypeDesc* type = Shape->LocalParameters[static_cast<size_t>(i)].Type;
            CKInitialiseValue(context, type, At(LocalSlots[i].Value), type->Size);
            if (localDeclarations[static_cast<size_t>(i)].HasDefault &&
                CKParseValue(context, type, At(LocalSlots[i].Value),
                             localDeclarations[static_cast<size_t>(i)].DefaultText.c_str()))
                LocalSlots[i].Writes = 1;
        }
    }

    Function = prototype->GetFunction();
    Callback = prototype->GetBehaviorCallbackFct();
    CallbackMask = prototype->GetBehaviorCallbackMask();
    CallbackArgument = prototype->GetBehaviorCallbackArg();
    BehaviorFlags = prototype->GetBehaviorFlags();
}

CKParameterIn* CKBehavior::MakeInputHandle(int i) const
{
    CKContext* context = GetCKContext();
    InputSlot& slot = InputSlots[i];
    const CKBehaviorShape::Parameter& declared = Shape->InputParameters[static_cast<size_t>(i)];
    CK_ID id = InputHandleIds + 2 * static_cast<CK_ID>(i);
    CKParameterIn* input = CKContextInternals::CreateParameterInAt(*context, id, declared.Name.c_str(), declared.Type->Guid);
    CKParameterLocal* source =
        CKContextInternals::CreateParameterLocalAt(*context, id + 1, declared.Name.c_str(), declared.Type->Guid);
    auto* self = const_cast<CKBehavior*>(this);
    input->Owner = GetID();
    source->SetOwner(input);
    source->AdoptBlockValue(self, At(slot.OwnValue),
                            static_cast<int>(RoomOfType(declared.Type)));
    source->WriteCount = declared.HasDefault ? 1 : 0;
    // The input reads its own source, as it did: what is cached of the sources still holds.
    input->OwnSource = source;
    input->DirectSource = source->GetID();
    slot.Handle = input->GetID();
    UnmadeHandles -= 2;
    return input;
}

CKParameterLocal* CKBehavior::MakeLocalHandle(int i) const
{
    ValueSlot& slot = LocalSlots[i];
    const CKBehaviorShape::Parameter& declared = Shape->LocalParameters[static_cast<size_t>(i)];
    CKParameterLocal* local = CKContextInternals::CreateParameterLocalAt(
        *GetCKContext(), LocalHandleIds + static_cast<CK_ID>(i), declared.Name.c_str(), declared.Type->Guid);
    auto* self = const_cast<CKBehavior*>(this);
    local->SetOwner(self);
    local->SetAsSetting(declared.IsSetting);
    local->AdoptBlockValue(self, At(slot.Value), static_cast<int>(RoomOfType(declared.Type)));
    local->WriteCount = slot.Writes;
    slot.Handle = local->GetID();
    --UnmadeHandles;
    return local;
}

void CKBehavior::MakeHandles() const
{
    if (UnmadeHandles == 0 || IsToBeDeleted())
        return;
    for (int i = 0; i < InputParameterCount; ++i)
        if (IsUnmadeInput(i))
            MakeInputHandle(i);
    for (int i = 0; i < LocalParameterCount; ++i)
        if (IsUnmadeLocal(i))
            MakeLocalHandle(i);
}

void CKBehavior::PreDelete()
{
    CKContext* context = GetCKContext();
    // Handles never made give their ids back; the values they would have held go with the block.
    for (int i = 0; i < InputParameterCount; ++i)
        if (IsUnmadeInput(i)) {
            CKContextInternals::Ids(*context).GiveBack();
            CKContextInternals::Ids(*context).GiveBack();
            InputSlots[i].OwnValue = 0;
        }
    for (int i = 0; i < LocalParameterCount; ++i)
        if (IsUnmadeLocal(i)) {
            CKContextInternals::Ids(*context).GiveBack();
            LocalSlots[i] = ValueSlot();
        }
    UnmadeHandles = 0;
    // A copy: destroying an input makes it forget itself from the slots.
    std::vector<CKParameterIn*> inputs;
    for (int i = 0; i < InputParameterCount; ++i)
        inputs.push_back(InputHandle(InputSlots[i]));
    for (CKParameterIn* input : inputs)
        if (input)
            context->DestroyObject(input);
    InputParameterCount = 0;
    for (int i = 0; i < OutputParameterCount; ++i)
        if (CKParameter* output = ValueHandle(OutputSlots[i]))
            context->DestroyObject(output);
    for (int i = 0; i < LocalParameterCount; ++i)
        if (CKParameter* local = ValueHandle(LocalSlots[i]))
            context->DestroyObject(local);
    OutputParameterCount = LocalParameterCount = 0;
}

int CKBehavior::FindInput(const CKParameterIn* input) const
{
    for (int i = 0; i < InputParameterCount; ++i)
        if (InputSlots[i].Handle == IdOf(input))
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
        InputSlots[i].Handle = 0;
        InputSlots[i].OwnValue = 0;
        return;
    }
    MakeHandles();
    // Its own source leaves the block with it (it goes next).
    if (input->OwnSource)
        input->OwnSource->MoveToOwnStorage();
    LayOut(WithoutInput(i), InputParameterCount - 1);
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
        inputs[static_cast<size_t>(InputParameterCount) - 1].Handle = 0;
    }
    return inputs;
}

std::vector<CKBehavior::InputSlot> CKBehavior::WithInput(int i, CKParameterIn* input) const
{
    std::vector<InputSlot> inputs = CopyInputSlots();
    if (IsInCallback()) {
        // The behaviour's own reshaping: it reads the new input at its type, at index i.
        InputSlot slot;
        slot.Handle = input->GetID();
        slot.ReadType = input->GetTypeDesc();
        inputs.insert(inputs.begin() + i, slot);
        return inputs;
    }
    // Anyone else's: the handles shift, the read types stay with the indices.
    if (InputParameterCount == static_cast<int>(inputs.size()))
        inputs.push_back(InputSlot());
    for (size_t k = static_cast<size_t>(InputParameterCount); k > static_cast<size_t>(i); --k)
        inputs[k].Handle = inputs[k - 1].Handle;
    inputs[static_cast<size_t>(i)].Handle = input->GetID();
    return inputs;
}

void CKBehavior::ForgetParameter(CKParameter* parameter)
{
    for (int i = 0; i < LocalParameterCount; ++i)
        if (LocalSlots[i].Handle == IdOf(parameter))
            LocalSlots[i] = ValueSlot();
    for (int i = 0; i < OutputParameterCount; ++i)
        if (OutputSlots[i].Handle == IdOf(parameter))
            OutputSlots[i] = ValueSlot();
    parameter->StorageOwner = nullptr;
}

void CKBehavior::SetOwner(CKBeObject* owner) { Owner = owner ? owner->GetID() : 0; }

const char* CKBehavior::GetInputName(int i) const
{
    return i >= 0 && i < GetInputCount() ? Shape->InputNames[static_cast<size_t>(i)].c_str() : nullptr;
}

const char* CKBehavior::GetOutputName(int i) const
{
    return i >= 0 && i < GetOutputCount() ? Shape->OutputNames[static_cast<size_t>(i)].c_str() : nullptr;
}

CKParameterIn* CKBehavior::GetInputParameter(int i) const
{
    if (i < 0 || i >= InputParameterCount)
        return nullptr;
    if (IsUnmadeInput(i) && !IsToBeDeleted())
        return MakeInputHandle(i);
    return InputHandle(InputSlots[i]);
}

CKParameterOut* CKBehavior::GetOutputParameter(int i) const
{
    return i >= 0 && i < OutputParameterCount ? static_cast<CKParameterOut*>(ValueHandle(OutputSlots[i])) : nullptr;
}

CKParameterLocal* CKBehavior::GetLocalParameter(int i) const
{
    if (i < 0 || i >= LocalParameterCount)
        return nullptr;
    if (IsUnmadeLocal(i) && !IsToBeDeleted())
        return MakeLocalHandle(i);
    return static_cast<CKParameterLocal*>(ValueHandle(LocalSlots[i]));
}

const char* CKBehavior::GetInputParameterName(int i) const
{
    if (i < 0 || i >= InputParameterCount)
        return nullptr;
    if (const CKParameterIn* input = InputHandle(InputSlots[i]))
        return input->GetName();
    return IsUnmadeInput(i) ? Shape->InputParameters[static_cast<size_t>(i)].Name.c_str() : nullptr;
}

const CKParameterTypeDesc* CKBehavior::GetInputParameterType(int i) const
{
    if (i < 0 || i >= InputParameterCount)
        return nullptr;
    if (const CKParameterIn* input = InputHandle(InputSlots[i]))
        return input->GetTypeDesc();
    return IsUnmadeInput(i) ? InputSlots[i].ReadType : nullptr;
}

const char* CKBehavior::GetLocalParameterName(int i) const
{
    if (i < 0 || i >= LocalParameterCount)
        return nullptr;
    if (const CKParameter* local = ValueHandle(LocalSlots[i]))
        return local->GetName();
    return IsUnmadeLocal(i) ? Shape->LocalParameters[static_cast<size_t>(i)].Name.c_str() : nullptr;
}

const CKParameterTypeDesc* CKBehavior::GetLocalParameterType(int i) const
{
    if (i < 0 || i >= LocalParameterCount)
        return nullptr;
    if (const CKParameter* local = ValueHandle(LocalSlots[i]))
        return local->GetTypeDesc();
    return IsUnmadeLocal(i) ? Shape->LocalParameters[static_cast<size_t>(i)].Type : nullptr;
}

bool CKBehavior::IsLocalParameterSetting(int i) const
{
    if (i < 0 || i >= LocalParameterCount)
        return false;
    if (const CKParameter* local = ValueHandle(LocalSlots[i]))
        return static_cast<const CKParameterLocal*>(local)->IsSetting();
    return IsUnmadeLocal(i) && Shape->LocalParameters[static_cast<size_t>(i)].IsSetting;
}

CKERROR CKBehavior::SetInputOwnSourceValue(int i, const void* buffer, int size)
{
    if (i < 0 || i >= InputParameterCount)
        return CKERR_INVALIDPARAMETER;
    if (IsUnmadeInput(i)) // it reads its own source already
        return CKWriteValue(GetCKContext(), InputSlots[i].ReadType, At(InputSlots[i].OwnValue),
                            buffer, size);
    CKParameterIn* input = InputHandle(InputSlots[i]);
    if (!input)
        return CKERR_INVALIDPARAMETER;
    CKParameterLocal* source = input->EnsureOwnSource();
    return source ? source->SetValue(buffer, size) : CKERR_INVALIDPARAMETERTYPE;
}

bool CKBehavior::SetInputOwnSourceString(int i, const char* text)
{
    if (i < 0 || i >= InputParameterCount)
        return false;
    if (IsUnmadeInput(i))
        return CKParseValue(GetCKContext(), InputSlots[i].ReadType, At(InputSlots[i].OwnValue),
                            text);
    CKParameterIn* input = InputHandle(InputSlots[i]);
    CKParameterLocal* source = input ? input->EnsureOwnSource() : nullptr;
    return source && source->SetStringValue(text);
}

bool CKBehavior::SetLocalParameterString(int i, const char* text)
{
    if (i < 0 || i >= LocalParameterCount)
        return false;
    if (IsUnmadeLocal(i)) {
        ValueSlot& slot = LocalSlots[i];
        if (!CKParseValue(GetCKContext(), Shape->LocalParameters[static_cast<size_t>(i)].Type, At(slot.Value), text))
            return false;
        ++slot.Writes;
        return true;
    }
    CKParameter* local = ValueHandle(LocalSlots[i]);
    return local && local->SetStringValue(text);
}

void CKBehavior::FindOwnValues() const
{
    for (int i = 0; i < InputParameterCount; ++i)
        if (InputSlots[i].Handle) // one without a handle reads its own source, where it stays
            InputSlots[i].OwnValue = OwnValueOf(InputSlots[i]);
    SlotsEpoch = SourceEpochOf();
}

uint32_t CKBehavior::OwnValueOf(const InputSlot& slot) const
{
    const CKParameterIn* input = InputHandle(slot);
    if (!input || !slot.ReadType || input->GetTypeDesc() != slot.ReadType || !input->ReadsOwnSource())
        return 0;
    const CKParameterLocal* source = input->OwnSource;
    if (source->GetTypeDesc() != slot.ReadType || source->StorageOwner != this)
        return 0;
    // A value placed in the block lies past the slots, never at its start.
    return static_cast<uint32_t>(source->Data - BlockStart());
}

CKParameterIn* CKBehavior::InputHandle(const InputSlot& slot) const
{
    return slot.Handle ? static_cast<CKParameterIn*>(GetCKContext()->GetObject(slot.Handle)) : nullptr;
}

CKParameter* CKBehavior::ValueHandle(const ValueSlot& slot) const
{
    return slot.Handle ? static_cast<CKParameter*>(GetCKContext()->GetObject(slot.Handle)) : nullptr;
}

CKERROR CKBehavior::ReadInputValue(int i, void* buffer) const
{
    const InputSlot* slot = ReadyInput(i);
    if (!slot)
        return CKERR_INVALIDPARAMETER;
    if (slot->OwnValue && buffer) {
        CopyValueBytes(buffer, At(slot->OwnValue), ReadSize(*slot));
        return CK_OK;
    }
    CKParameterIn* input = InputHandle(*slot);
    if (!input) // gone, or not made yet and no buffer to fill
        return CKERR_INVALIDPARAMETER;
    return input->GetValueAs(slot->ReadType, buffer);
}

const void* CKBehavior::GetInputParameterReadDataPtr(int i) const
{
    const InputSlot* slot = ReadyInput(i);
    if (!slot)
        return nullptr;
    if (slot->OwnValue)
        return At(slot->OwnValue);
    CKParameterIn* input = InputHandle(*slot);
    if (!input)
        return nullptr;
    return input->GetTypeDesc() == slot->ReadType ? input->GetReadDataPtr() : nullptr;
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
    MakeHandles();
    std::vector<InputSlot> inputs = CopyInputSlots();
    inputs[static_cast<size_t>(i)].ReadType = input->GetTypeDesc();
    LayOut(inputs, InputParameterCount);
}

CKObject* CKBehavior::ReadInputObject(int i) const
{
    const InputSlot* slot = ReadyInput(i);
    if (!slot)
        return nullptr;
    if (slot->OwnValue && slot->ReadType->Kind == CKPARAMETERKIND_OBJECT)
        return OwnObject(*slot);
    CKParameterIn* input = InputHandle(*slot);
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

CKERROR CKBehavior::SetLocalParameterValue(int i, const void* buffer, int size)
{
    if (i >= 0 && i < LocalParameterCount && IsUnmadeLocal(i)) {
        ValueSlot& slot = LocalSlots[i];
        CKERROR error = CKWriteValue(GetCKContext(), Shape->LocalParameters[static_cast<size_t>(i)].Type,
                                     At(slot.Value), buffer, size);
        if (error == CK_OK)
            ++slot.Writes;
        return error;
    }
    CKParameterLocal* local = GetLocalParameter(i);
    return local ? local->SetValue(buffer, size) : CKERR_INVALIDPARAMETER;
}

void* CKBehavior::GetLocalParameterReadDataPtr(int i) const
{
    return i >= 0 && i < LocalParameterCount ? At(LocalSlots[i].Value) : nullptr;
}

void* CKBehavior::GetLocalParameterWriteDataPtr(int i)
{
    if (i >= 0 && i < LocalParameterCount && IsUnmadeLocal(i)) {
        ++LocalSlots[i].Writes;
        return At(LocalSlots[i].Value);
    }
    CKParameterLocal* local = GetLocalParameter(i);
    return local ? local->GetWriteDataPtr() : nullptr;
}

CKParameterIn* CKBehavior::CreateInputParameter(const char* name, CKGUID type)
{
    MakeHandles();
    CKParameterIn* input = GetCKContext()->CreateCKParameterIn(name, type);
    input->Owner = GetID();
    LayOut(WithInput(InputParameterCount, input), InputParameterCount + 1);
    return input;
}

CKParameterIn* CKBehavior::RemoveInputParameter(int i)
{
    CKParameterIn* input = GetInputParameter(i);
    if (!input)
        return nullptr;
    MakeHandles();
    // The detached input takes its own source's value with it.
    if (input->OwnSource)
        input->OwnSource->MoveToOwnStorage();
    input->Owner = 0;
    LayOut(WithoutInput(i), InputParameterCount - 1);
    return input;
}

CKParameterIn* CKBehavior::InsertInputParameter(int i, const char* name, int type)
{
    CKGUID guid = GetCKContext()->GetParameterManager()->ParameterTypeToGuid(type);
    if (i < 0 || i > GetInputParameterCount() || !guid.IsValid())
        return nullptr;
    MakeHandles();
    CKParameterIn* input = GetCKContext()->CreateCKParameterIn(name, guid);
    input->Owner = GetID();
    LayOut(WithInput(i, input), InputParameterCount + 1);
    input->EnsureOwnSource();
    return input;
}

void CKBehavior::SetCallbackFunction(CKBEHAVIORCALLBACKFCT callback, CKDWORD mask, void* argument)
{
    Callback = callback;
    CallbackMask = mask;
    CallbackArgument = argument;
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
