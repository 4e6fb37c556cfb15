// Behaviour instances: CKBehavior (inputs, outputs, parameters, owner, function, callback) and
// the context handed to behaviour functions and callbacks.
//
// A behaviour keeps what its function reads and writes every call in one value block, laid out
// from its parameters (host/internal/CKValueBlock.h): reads of an input that reads its own
// source copy from the block without touching the input's handle. Handles are made when first
// asked for (host/internal/CKBehaviorHandles.h): a behaviour whose inputs and locals all hold
// plain values or object ids starts without them, under ids reserved for them, and its values
// are in the block as ever. docs/host-internals.md tells how both are kept.
#pragma once

#include "host/CKBehaviorPrototype.h"
#include "host/CKContext.h"
#include "host/CKObject.h"
#include "host/CKParameter.h"
#include "host/CKParameterTypes.h"
#include "host/detail/CKValueBlockSlots.h"

#include <cstring>
#include <string>
#include <vector>

class CKBeObject;
class CKBehavior;
class CKContext;
class CKParameter;
class CKParameterIn;
class CKParameterLocal;
class CKParameterManager;
class CKParameterOut;
class CKRenderContext;
struct CKLoadedValue;
struct CKParameterTypeDesc;

struct CKBehaviorContext {
    CKBehavior* Behavior = nullptr;
    float DeltaTime = 0.0f; // milliseconds since the previous frame
    CKContext* Context = nullptr;
    CKRenderContext* CurrentRenderContext = nullptr;
    CKParameterManager* ParameterManager = nullptr;
    int CallbackMessage = 0; // MESSAGE_RESET, MESSAGE_LOAD, MESSAGE_SETTINGS_EDITED
    void* CallbackArg = nullptr; // the callback's argument, in callbacks only
};

// What a behaviour keeps of the prototype it was made from: the prototype's name, its inputs'
// and outputs' names, and its input and local parameters' names, types and setting flags.
// The context keeps one per prototype for as long as it lives and behaviours made from that
// prototype share it.
struct CKBehaviorShape {
    struct Parameter {
        std::string Name;
        const CKParameterTypeDesc* Type = nullptr;
        bool HasDefault = false;
        bool IsSetting = false;
        bool operator==(const Parameter&) const = default;
    };
    const CKBehaviorPrototype* Prototype = nullptr; // what it was made from (found by, never read)
    std::string PrototypeName;
    CKDWORD PrototypeFlags = 0;
    std::vector<std::string> InputNames, OutputNames;
    std::vector<Parameter> InputParameters, LocalParameters;
};

class CKBehavior : public CKSceneObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_BEHAVIOR;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // --- Owner and target ----------------------------------------------------------------
    // The object the behaviour is attached to; null when none or when it has been deleted.
    CKBeObject* GetOwner() const
    {
        CKObject* object = GetCKContext()->GetObject(Owner);
        return CKIsChildClassOf(object, CKCID_BEOBJECT) ? static_cast<CKBeObject*>(object) : nullptr;
    }
    void SetOwner(CKBeObject* owner);
    // The object acted on: the owner.
    CKBeObject* GetTarget() const { return GetOwner(); }
    // The owner as the context holds it, whatever its class (null when none or deleted): for a
    // caller that checks the class it needs itself, which GetOwner would check first.
    CKObject* GetOwnerObject() const { return GetCKContext()->GetObject(Owner); }

    // --- Inputs and outputs ----------------------------------------------------------------
    // Indices out of range are ignored (activation) or answer FALSE / null (queries).
    int GetInputCount() const { return InputCount; }
    int GetOutputCount() const { return OutputCount; }
    const char* GetInputName(int i) const;
    const char* GetOutputName(int i) const;
    // Inline: a behaviour and the frame loop set and read these on every call.
    void ActivateInput(int i, CKBOOL active = TRUE)
    {
        if (i >= 0 && i < InputCount)
            InputActive[i] = active != 0;
    }
    void ActivateOutput(int i, CKBOOL active = TRUE)
    {
        if (i >= 0 && i < OutputCount)
            OutputFlags()[i] = active != 0;
    }
    CKBOOL IsInputActive(int i) const { return i >= 0 && i < InputCount && InputActive[i]; }
    CKBOOL IsOutputActive(int i) const { return i >= 0 && i < OutputCount && OutputFlags()[i]; }
    bool IsAnyInputActive() const
    {
        for (int i = 0; i < InputCount; ++i)
            if (InputActive[i])
                return true;
        return false;
    }

    // --- Parameters -------------------------------------------------------------------------
    int GetInputParameterCount() const { return InputParameterCount; }
    int GetOutputParameterCount() const { return OutputParameterCount; }
    int GetLocalParameterCount() const { return LocalParameterCount; }
    // The handles; an input's or a local's may be made on this first call (see the top of this
    // file).
    CKParameterIn* GetInputParameter(int i) const;
    CKParameterOut* GetOutputParameter(int i) const;
    CKParameterLocal* GetLocalParameter(int i) const;
    // What the handles answer, without making them: name, type (an input's own type, which its
    // own source takes when made its source) and whether a local is a setting. Null or false
    // out of range.
    const char* GetInputParameterName(int i) const;
    // Inline for an input that reads its own value in the block: it has the type it is read as
    // (the Source epoch moves when an input is retyped).
    const CKParameterTypeDesc* GetInputParameterType(int i) const
    {
        if (i >= 0 && i < InputParameterCount && SlotsEpoch == SourceEpochOf()) {
            const InputSlot& slot = InputSlots[i];
            if (slot.OwnValue && (slot.Handle || UnmadeHandles > 0))
                return slot.ReadType;
        }
        return InputParameterType(i);
    }
    const char* GetLocalParameterName(int i) const;
    const CKParameterTypeDesc* GetLocalParameterType(int i) const;
    bool IsLocalParameterSetting(int i) const;
    // What a loader sets an input's or a local's value through, whether or not its handle was
    // made (and without making it). Input i reads its own source from then on
    // (CKParameterIn::EnsureOwnSource), which takes the value as CKParameter::LoadValue would;
    // an input without a type refuses (CKERR_INVALIDPARAMETERTYPE). Local i takes the value as
    // CKParameter::LoadValue would.
    CKERROR LoadInputParameterValue(int i, const CKLoadedValue& value);
    CKERROR LoadLocalParameterValue(int i, const CKLoadedValue& value);

    // Copies input i's value into buffer, which holds a value of the type the behaviour reads
    // input i as (GetInputReadType): never more than that type's size, whatever type the input
    // was given since (CKParameterIn::GetValueAs). Without a source, a value that cannot be
    // handed over, or an out-of-range index, the buffer is left as it was and an error is
    // returned.
    // Inline for the usual read, an input that reads its own value in the block.
    CKERROR GetInputParameterValue(int i, void* buffer) const
    {
        if (i >= 0 && i < InputParameterCount && SlotsEpoch == SourceEpochOf() && buffer) {
            const InputSlot& slot = InputSlots[i];
            if (slot.OwnValue) {
                CopyValueBytes(buffer, BlockStart() + slot.OwnValue, ReadSize(slot));
                return CK_OK;
            }
        }
        return ReadInputValue(i, buffer);
    }
    // The source's data, or null when there is none or the input is not of the type the
    // behaviour reads it as.
    const void* GetInputParameterReadDataPtr(int i) const;
    // The type the behaviour's own code reads input i as: the type its prototype declares at
    // index i, or the type its callback gave the input there (a callback that retypes, inserts
    // or removes inputs reshapes this layout too; anyone else who does keeps it). Null past the
    // layout, where the behaviour reads nothing.
    const CKParameterTypeDesc* GetInputReadType(int i) const;
    // Inline for the usual read, an object's id in the input's own value.
    CKObject* GetInputParameterObject(int i) const
    {
        if (i >= 0 && i < InputParameterCount && SlotsEpoch == SourceEpochOf()) {
            const InputSlot& slot = InputSlots[i];
            if (slot.OwnValue && slot.ReadType->Kind == CKPARAMETERKIND_OBJECT)
                return OwnObject(slot);
        }
        return ReadInputObject(i);
    }
    // size 0 means the type's size. Inline: a behaviour writes its outputs every call, and an
    // output's handle is always made.
    CKERROR SetOutputParameterValue(int i, const void* buffer, int size = 0)
    {
        CKParameter* output = i >= 0 && i < OutputParameterCount ? HandleOf(OutputSlots[i]) : nullptr;
        return output ? output->SetValue(buffer, size) : CKERR_INVALIDPARAMETER;
    }
    CKERROR GetOutputParameterValue(int i, void* buffer) const;
    void* GetOutputParameterWriteDataPtr(int i);
    CKERROR SetOutputParameterObject(int i, CKObject* object);
    CKERROR GetLocalParameterValue(int i, void* buffer) const
    {
        if (i < 0 || i >= LocalParameterCount)
            return CKERR_INVALIDPARAMETER;
        // A value in the block is a local's that is there, its handle made or not made yet: a
        // deleted local's slot is cleared. Read so, a call looks at the slot alone.
        const ValueSlot& slot = LocalSlots[i];
        if (!slot.Value)
            return slot.Handle ? CKERR_NOTINITIALIZED : CKERR_INVALIDPARAMETER;
        if (!buffer)
            return CKERR_INVALIDPARAMETER;
        CopyValueBytes(buffer, BlockStart() + slot.Value, slot.Size);
        return CK_OK;
    }
    // Inline for a local whose handle is made (any local of a behaviour with an owned or
    // structure value); WriteLocalValue for the rest.
    CKERROR SetLocalParameterValue(int i, const void* buffer, int size = 0)
    {
        if (i >= 0 && i < LocalParameterCount)
            if (CKParameter* local = HandleOf(LocalSlots[i]))
                return local->SetValue(buffer, size);
        return WriteLocalValue(i, buffer, size);
    }
    void* GetLocalParameterReadDataPtr(int i) const;
    void* GetLocalParameterWriteDataPtr(int i);

    // Reshaping the inputs (behaviour callbacks). RemoveInputParameter detaches input i and
    // hands it to the caller, who destroys it (CKDestroyObject); InsertInputParameter creates
    // an input of the type index given (CKParameterManager::ParameterGuidToType) at index i,
    // with an own source holding the type's initial value. Both return null on a bad index or
    // type.
    CKParameterIn* RemoveInputParameter(int i);
    CKParameterIn* InsertInputParameter(int i, const char* name, int type);
    CKParameterIn* CreateInputParameter(const char* name, CKGUID type);

    // --- Function, callback, flags, version ------------------------------------------------------
    void SetFunction(CKBEHAVIORFCT function) { Function = function; }
    CKBEHAVIORFCT GetFunction() const { return Function; }
    void SetCallbackFunction(CKBEHAVIORCALLBACKFCT callback, CKDWORD mask, void* argument);
    CKBEHAVIORCALLBACKFCT GetCallbackFunction() const { return Callback; }
    CKDWORD GetFlags() const { return BehaviorFlags; }
    CKDWORD GetPrototypeFlags() const { return Shape->PrototypeFlags; }
    CKDWORD GetVersion() const { return Version; }
    void SetVersion(CKDWORD version) { Version = version; }
    const char* GetPrototypeName() const { return Shape->PrototypeName.c_str(); }
    CKGUID GetPrototypeGuid() const { return PrototypeGuid; }
    void SetPrototypeGuid(CKGUID guid) { PrototypeGuid = guid; }

    // Runs the behaviour function once with a context built from the host's state; a behaviour
    // without a function answers BEHAVIOR_GENERIC_ERROR.
    int Execute(float deltaTime) { return Function ? Function(MakeContext(deltaTime, 0)) : BEHAVIOR_GENERIC_ERROR; }
    // Sends a message to the callback if it has one and its mask lets the message through.
    // Returns the callback's result, or 0 when it was not called.
    int CallCallbackFunction(int message);
    // Starts loading what a call of the behaviour reads (its value block and its owner's
    // placement) without waiting for it. A frame loop that asks this a few behaviours ahead
    // overlaps their memory traffic with the calls before them; it changes nothing.
    void PrefetchCall() const
    {
        // The block's first lines, where a call's slots and values lie, and the owner's first
        // lines, where an entity keeps its placement (CK3dEntity.h orders its members so). A
        // prefetch past the end of either loads a line for nothing and never faults.
        const unsigned char* block = BlockStart();
        for (int line = 0; line < 4; ++line)
            __builtin_prefetch(block + 64 * line);
        if (const CKObject* owner = GetCKContext()->GetObject(Owner))
            for (int line = 0; line < 4; ++line)
                __builtin_prefetch(reinterpret_cast<const unsigned char*>(owner) + 64 * line);
    }
    // Whether the behaviour's callback is running now.
    bool IsInCallback() const { return CallbackDepth > 0; }

    ~CKBehavior() override;

protected:
    friend class CKContext;
    CKBehavior(CKContext* context, const char* name);
    void PreDelete() override;

private:
    // The value block's layout (host/internal/CKValueBlock.h) and the handles made on demand
    // (host/internal/CKBehaviorHandles.h) are kept there, on the members below.
    friend class CKValueBlock;
    friend class CKBehaviorHandles;
    using InputSlot = CKInputSlot;
    using ValueSlot = CKValueSlot;

    unsigned char* At(uint32_t offset) const { return offset ? BlockStart() + offset : nullptr; }
    uint64_t SourceEpochOf() const { return GetCKContext()->GetChangeEpochs().Source(); }
    // The size input i's value is read at (its read type's).
    static int ReadSize(const InputSlot& slot) { return slot.ReadType ? slot.ReadType->Size : 0; }
    // The sizes nearly every read has (a number or an id, a vector) copy without a library call.
    static void CopyValueBytes(void* buffer, const void* value, int size)
    {
        // The buffer holds a value of the read type, whose size this is. Inlined into a caller
        // that reads a number, GCC cannot see that the vector branch is never taken there and
        // warns that it would write past the number.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
        if (size == 4)
            std::memcpy(buffer, value, 4);
        else if (size == 8) // an owned value's pointer
            std::memcpy(buffer, value, 8);
        else if (size == 12)
            std::memcpy(buffer, value, 12);
        else
            std::memcpy(buffer, value, static_cast<size_t>(size));
#pragma GCC diagnostic pop
    }
    // The handle a value slot names, made: null for a slot without one (not made yet, or
    // deleted), as for an id the context no longer has.
    CKParameter* HandleOf(const ValueSlot& slot) const
    {
        return slot.Handle ? static_cast<CKParameter*>(GetCKContext()->GetObject(slot.Handle)) : nullptr;
    }
    // GetInputParameterType's other cases: the handle's type, or the read type of an input whose
    // handle is not made yet.
    const CKParameterTypeDesc* InputParameterType(int i) const;
    // SetLocalParameterValue's other cases: a local whose handle is not made yet, or an index
    // out of range.
    CKERROR WriteLocalValue(int i, const void* buffer, int size);
    // GetInputParameterValue's other cases: an input that reads another parameter, or the first
    // read after a source changed.
    CKERROR ReadInputValue(int i, void* buffer) const;
    // GetInputParameterObject's other cases, as ReadInputValue.
    CKObject* ReadInputObject(int i) const;
    // The object whose id an object input's own value holds, when it is of the input's class.
    CKObject* OwnObject(const InputSlot& slot) const
    {
        CK_ID id;
        std::memcpy(&id, BlockStart() + slot.OwnValue, sizeof id);
        CKObject* object = GetCKContext()->GetObject(id);
        return CKIsChildClassOf(object, slot.ReadType->ObjectClass) ? object : nullptr;
    }
    CKBehaviorContext MakeContext(float deltaTime, int message) const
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
    unsigned char* OutputFlags() const { return InputActive + InputCount; }
    // The value block (null before the first layout): it starts with the input slots.
    unsigned char* BlockStart() const { return reinterpret_cast<unsigned char*>(InputSlots); }

    // The object is 192 bytes, aligned to 64: the base object's line, the line a call reads, and
    // one more line for the rest.
    // Before the call's line, in the base object's tail padding:
    bool Building = false; // made from its prototype now: laid out once at the end
    uint16_t CallbackDepth = 0; // callbacks of this behaviour running, one inside another
    // Input slots: one per input, and past them any read types no input takes up yet.
    int InputSlotCount = 0;

    // What a call touches, in one cache line of its own: the function, the owner, and where the
    // block's parts lie. The block starts with the input slots (BlockStart). The output flags
    // follow the input flags in the block (OutputFlags), and the output slots, which only
    // behaviours with outputs read, lie past the line.
    alignas(64) CKBEHAVIORFCT Function = nullptr;
    InputSlot* InputSlots = nullptr;
    ValueSlot* LocalSlots = nullptr;
    unsigned char* InputActive = nullptr;
    // The context's Source epoch when the input slots' OwnValue were last worked out.
    mutable uint64_t SlotsEpoch = 0;
    CK_ID Owner = 0;
    int InputCount = 0, OutputCount = 0;
    int InputParameterCount = 0, LocalParameterCount = 0, OutputParameterCount = 0;

    ValueSlot* OutputSlots = nullptr;
    const CKBehaviorShape* Shape = nullptr; // the context's, never null once made
    CKBEHAVIORCALLBACKFCT Callback = nullptr;
    void* CallbackArgument = nullptr;
    CKGUID PrototypeGuid;
    // The ids reserved for the handles not made yet: input i's at InputHandleIds + 2i (its own
    // source's next to it), local i's at LocalHandleIds + i. UnmadeHandles counts those left.
    CK_ID InputHandleIds = 0, LocalHandleIds = 0;
    mutable int UnmadeHandles = 0;
    CKDWORD CallbackMask = 0;
    CKDWORD BehaviorFlags = 0;
    CKDWORD Version = 0;
};
