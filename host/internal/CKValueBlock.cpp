// CKValueBlock: laying out a behaviour's value block and keeping its slots current.
#include "host/internal/CKValueBlock.h"

#include "host/CKContext.h"
#include "host/CKParameter.h"
#include "host/internal/CKBehaviorHandles.h"
#include "host/internal/CKContextInternals.h"

#include <cstring>
#include <new>

namespace {

constexpr size_t VALUE_ALIGNMENT = 8;
constexpr size_t BLOCK_ALIGNMENT = CKObjectPool::GRANULE; // what the pool aligns blocks to

size_t RoundUp(size_t size, size_t alignment) { return (size + alignment - 1) / alignment * alignment; }

size_t RoomOf(const CKParameter* parameter)
{
    return CKValueBlock::RoomOfType(parameter ? parameter->GetTypeDesc() : nullptr);
}

} // namespace

// Its type's size, rounded so that the next value is aligned, and larger values (matrices,
// quaternions) aligned as the math types may want them.
size_t CKValueBlock::RoomOfType(const CKParameterTypeDesc* type)
{
    size_t size = type && type->Size > 0 ? static_cast<size_t>(type->Size) : VALUE_ALIGNMENT;
    return RoundUp(size, size >= 16 ? 16 : VALUE_ALIGNMENT);
}

void CKValueBlock::Free(CKBehavior& beh) { CKObjectPool::Free(beh.BlockStart()); }

void CKValueBlock::LayOutAgain(CKBehavior& beh)
{
    CKBehaviorHandles::MakeAll(beh);
    LayOut(beh, CopyInputSlots(beh), beh.InputParameterCount);
}

void CKValueBlock::LayOut(CKBehavior& beh, const std::vector<InputSlot>& inputs, int inputCount)
{
    if (beh.Building)
        return;
    // Slots without a handle are only in the layout the behaviour was made with: anything else
    // that lays the block out made every handle first.
    bool first = !beh.BlockStart();
    std::vector<ValueSlot> locals(beh.LocalSlots, beh.LocalSlots + beh.LocalParameterCount);
    std::vector<ValueSlot> outputs(beh.OutputSlots, beh.OutputSlots + beh.OutputParameterCount);
    auto localType = [&](size_t i) -> const CKParameterTypeDesc* {
        if (CKParameter* local = CKBehaviorHandles::Value(beh, locals[i]))
            return local->GetTypeDesc();
        return first && beh.UnmadeHandles > 0 ? beh.Shape->LocalParameters[i].Type : nullptr;
    };
    auto inputRoom = [&](size_t k) -> size_t {
        const InputSlot& slot = inputs[k];
        if (CKParameterIn* input = CKBehaviorHandles::Input(beh, slot))
            return input->OwnSource ? RoomOf(input->OwnSource) : 0;
        return first && beh.UnmadeHandles > 0 ? RoomOfType(slot.ReadType) : 0;
    };

    // The slots first, then the flags, then every value that lives here.
    size_t size = inputs.size() * sizeof(InputSlot) + (locals.size() + outputs.size()) * sizeof(ValueSlot);
    size_t flags = size;
    size = RoundUp(size + static_cast<size_t>(beh.InputCount + beh.OutputCount), BLOCK_ALIGNMENT);
    size_t values = size;
    for (size_t k = 0; k < static_cast<size_t>(inputCount); ++k)
        size += inputRoom(k);
    for (size_t i = 0; i < locals.size(); ++i)
        size += locals[i].Handle ? RoomOf(CKBehaviorHandles::Value(beh, locals[i])) : RoomOfType(localType(i));
    for (const ValueSlot& slot : outputs)
        size += RoomOf(CKBehaviorHandles::Value(beh, slot));

    // From the context's pool, beside the other behaviours' blocks (16-byte aligned).
    auto* block = static_cast<unsigned char*>(CKContextInternals::Pool(*beh.GetCKContext()).Allocate(size));
    std::memset(block, 0, size);
    auto* inputSlots = reinterpret_cast<InputSlot*>(block);
    auto* localSlots = reinterpret_cast<ValueSlot*>(inputSlots + inputs.size());
    auto* outputSlots = localSlots + locals.size();
    unsigned char* inputActive = block + flags;
    unsigned char* outputActive = inputActive + beh.InputCount;
    if (beh.BlockStart()) {
        std::memcpy(inputActive, beh.InputActive, static_cast<size_t>(beh.InputCount));
        std::memcpy(outputActive, beh.OutputFlags(), static_cast<size_t>(beh.OutputCount));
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
        parameter->StorageOwner = &beh;
        parameter->OwnStorage.reset();
        unsigned char* placed = at;
        at += room;
        return placed;
    };
    // A value without a handle yet is initialised by the caller (CKBehaviorHandles).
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
            CKParameterIn* input = CKBehaviorHandles::Input(beh, slot);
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
        if (CKParameter* local = CKBehaviorHandles::Value(beh, slot)) {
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
        if (CKParameter* output = CKBehaviorHandles::Value(beh, slot)) {
            unsigned char* value = place(output);
            slot.Value = output->GetTypeDesc() ? offset(value) : 0;
            slot.Size = output->GetDataSize();
        }
        new (&outputSlots[i]) ValueSlot(slot);
    }

    Free(beh);
    beh.InputSlots = inputSlots;
    beh.LocalSlots = localSlots;
    beh.OutputSlots = outputSlots;
    beh.InputActive = inputActive; // the output flags follow (OutputFlags)
    beh.InputSlotCount = static_cast<int>(inputs.size());
    beh.InputParameterCount = inputCount;
    beh.SlotsEpoch = 0;
}

int CKValueBlock::FindInput(const CKBehavior& beh, const CKParameterIn* input)
{
    CK_ID id = input ? input->GetID() : 0;
    for (int i = 0; i < beh.InputParameterCount; ++i)
        if (beh.InputSlots[i].Handle == id)
            return i;
    return -1;
}

void CKValueBlock::ForgetInput(CKBehavior& beh, CKParameterIn* input)
{
    int i = FindInput(beh, input);
    if (i < 0)
        return;
    if (beh.IsToBeDeleted()) {
        // The behaviour goes too: no new block, the input only drops out of its slot.
        beh.InputSlots[i].Handle = 0;
        beh.InputSlots[i].OwnValue = 0;
        return;
    }
    CKBehaviorHandles::MakeAll(beh);
    // Its own source leaves the block with it (it goes next).
    if (input->OwnSource)
        input->OwnSource->MoveToOwnStorage();
    LayOut(beh, WithoutInput(beh, i), beh.InputParameterCount - 1);
}

std::vector<CKValueBlock::InputSlot> CKValueBlock::WithoutInput(const CKBehavior& beh, int i)
{
    std::vector<InputSlot> inputs = CopyInputSlots(beh);
    if (beh.IsInCallback()) {
        inputs.erase(inputs.begin() + i); // the behaviour's own reshaping moves what it reads
    } else {
        // Anyone else's leaves its reads alone: the read types stay with the indices, the
        // last one past the inputs' end, where an input made later takes it up.
        for (size_t k = static_cast<size_t>(i); k + 1 < static_cast<size_t>(beh.InputParameterCount); ++k)
            inputs[k].Handle = inputs[k + 1].Handle;
        inputs[static_cast<size_t>(beh.InputParameterCount) - 1].Handle = 0;
    }
    return inputs;
}

std::vector<CKValueBlock::InputSlot> CKValueBlock::WithInput(const CKBehavior& beh, int i, CKParameterIn* input)
{
    std::vector<InputSlot> inputs = CopyInputSlots(beh);
    if (beh.IsInCallback()) {
        // The behaviour's own reshaping: it reads the new input at its type, at index i.
        InputSlot slot;
        slot.Handle = input->GetID();
        slot.ReadType = input->GetTypeDesc();
        inputs.insert(inputs.begin() + i, slot);
        return inputs;
    }
    // Anyone else's: the handles shift, the read types stay with the indices.
    if (beh.InputParameterCount == static_cast<int>(inputs.size()))
        inputs.push_back(InputSlot());
    for (size_t k = static_cast<size_t>(beh.InputParameterCount); k > static_cast<size_t>(i); --k)
        inputs[k].Handle = inputs[k - 1].Handle;
    inputs[static_cast<size_t>(i)].Handle = input->GetID();
    return inputs;
}

void CKValueBlock::ForgetParameter(CKBehavior& beh, CKParameter* parameter)
{
    CK_ID id = parameter ? parameter->GetID() : 0;
    for (int i = 0; i < beh.LocalParameterCount; ++i)
        if (beh.LocalSlots[i].Handle == id)
            beh.LocalSlots[i] = ValueSlot();
    for (int i = 0; i < beh.OutputParameterCount; ++i)
        if (beh.OutputSlots[i].Handle == id)
            beh.OutputSlots[i] = ValueSlot();
    parameter->StorageOwner = nullptr;
}

void CKValueBlock::FindOwnValues(const CKBehavior& beh)
{
    for (int i = 0; i < beh.InputParameterCount; ++i)
        if (beh.InputSlots[i].Handle) // one without a handle reads its own source, where it stays
            beh.InputSlots[i].OwnValue = OwnValueOf(beh, beh.InputSlots[i]);
    beh.SlotsEpoch = beh.SourceEpochOf();
}

uint32_t CKValueBlock::OwnValueOf(const CKBehavior& beh, const InputSlot& slot)
{
    const CKParameterIn* input = CKBehaviorHandles::Input(beh, slot);
    if (!input || !slot.ReadType || input->GetTypeDesc() != slot.ReadType || !input->ReadsOwnSource())
        return 0;
    const CKParameterLocal* source = input->OwnSource;
    if (source->GetTypeDesc() != slot.ReadType || source->StorageOwner != &beh)
        return 0;
    // A value placed in the block lies past the slots, never at its start.
    return static_cast<uint32_t>(source->Data - beh.BlockStart());
}

void CKValueBlock::SetInputReadType(CKBehavior& beh, const CKParameterIn* input)
{
    int i = FindInput(beh, input);
    if (i < 0)
        return;
    CKBehaviorHandles::MakeAll(beh);
    std::vector<InputSlot> inputs = CopyInputSlots(beh);
    inputs[static_cast<size_t>(i)].ReadType = input->GetTypeDesc();
    LayOut(beh, inputs, beh.InputParameterCount);
}
