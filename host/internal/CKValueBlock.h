// CKValueBlock: how a behaviour's value block is laid out and kept.
//
//     [ input slots | local slots | output slots | input flags | output flags | values ... ]
//
// The slots (host/detail/CKValueBlockSlots.h) come first, then the activation flags, then the
// values of the inputs' own sources, the locals (settings included) and the outputs, each at its
// type's size (rounded to 8 bytes, 16 for values of 16 bytes or more). A parameter's Data points
// at its place in the block. The block comes from the context's pool, and is laid out again,
// values moved over, when its shape changes: a parameter in it retyped, an input inserted or
// removed, an input given an own source. docs/host-internals.md says why it is so.
#pragma once

#include "host/internal/HostOnly.h"

#include "host/CKBehavior.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CKParameter;
class CKParameterIn;
struct CKLoadedValue;

// A value of `type` kept at `data` (`room` bytes) with no parameter object around it, as a block
// keeps those whose handles are not made yet: the same initial value, writes and text syntax as
// CKParameter gives them (InitialiseValue, SetValue, SetStringValue, LoadValue).
void CKInitialiseValue(CKContext* context, const CKParameterTypeDesc* type, unsigned char* data, int room);
CKERROR CKWriteValue(CKContext* context, const CKParameterTypeDesc* type, unsigned char* data, const void* buffer,
                     int size);
bool CKParseValue(CKContext* context, const CKParameterTypeDesc* type, unsigned char* data, const char* text);
CKERROR CKLoadValue(CKContext* context, const CKParameterTypeDesc* type, unsigned char* data,
                    const CKLoadedValue& value);

class CKValueBlock {
public:
    using InputSlot = CKInputSlot;
    using ValueSlot = CKValueSlot;

    // The room a value of the type takes in the block.
    static size_t RoomOfType(const CKParameterTypeDesc* type);

    // Lays the block out again from the slots as they stand (the parameters' current types),
    // moving the values over; every handle is made first.
    static void LayOutAgain(CKBehavior& beh);
    // Lays the block out with `inputs` as its input slots: `inputCount` of them are inputs, any
    // past them only keep read types. Slots without a handle (only in the layout a behaviour is
    // made with) get room for their value, which the caller initialises.
    static void LayOut(CKBehavior& beh, const std::vector<InputSlot>& inputs, int inputCount);
    // Gives the block back to the pool.
    static void Free(CKBehavior& beh);

    static std::vector<InputSlot> CopyInputSlots(const CKBehavior& beh)
    {
        return {beh.InputSlots, beh.InputSlots + beh.InputSlotCount};
    }
    // The input slots with input i taken out (CKBehavior::RemoveInputParameter).
    static std::vector<InputSlot> WithoutInput(const CKBehavior& beh, int i);
    // The input slots with `input` put in at index i (CKBehavior::InsertInputParameter).
    static std::vector<InputSlot> WithInput(const CKBehavior& beh, int i, CKParameterIn* input);

    // Input i's slot with its OwnValue current, or null out of range.
    static const InputSlot* ReadyInput(const CKBehavior& beh, int i)
    {
        if (i < 0 || i >= beh.InputParameterCount)
            return nullptr;
        if (beh.SlotsEpoch != beh.SourceEpochOf())
            FindOwnValues(beh);
        return &beh.InputSlots[i];
    }
    // Works out every input slot's OwnValue again.
    static void FindOwnValues(const CKBehavior& beh);

    // What parameters tell their behaviour. An input of it is going (deleted on its own): the
    // block is laid out without it.
    static void ForgetInput(CKBehavior& beh, CKParameterIn* input);
    // A parameter with its value in the block is going: its slot forgets it.
    static void ForgetParameter(CKBehavior& beh, CKParameter* parameter);
    // `input` was retyped by the behaviour's callback: it is read at its new type.
    static void SetInputReadType(CKBehavior& beh, const CKParameterIn* input);

private:
    static int FindInput(const CKBehavior& beh, const CKParameterIn* input);
    // Where input i's own source lies in the block, if the input reads it at its read type.
    static uint32_t OwnValueOf(const CKBehavior& beh, const InputSlot& slot);
};
