// Behaviour instances: the API over the value block (host/internal/CKValueBlock.cpp) and the
// handles made on demand (host/internal/CKBehaviorHandles.cpp).
#include "host/CKBehavior.h"

#include "host/CKContext.h"
#include "host/CKParameter.h"
#include "host/internal/CKBehaviorHandles.h"
#include "host/internal/CKValueBlock.h"

#include <vector>

// Serves a behaviour's parameters from its value block and from handles that may not be made yet.
// Most accessors check the index, then ask the made handle, or fall back on the slot and the
// shared Shape for an unmade one. Input reads get their slot from CKValueBlock::ReadyInput, copy
// from the block when the input reads its own value, and go through the handle otherwise. Calls
// that add or remove an input make all handles first, then lay the block out again.
CKBehavior::CKBehavior(CKContext* context, const char* name) : CKSceneObject(context, name) {}

// The parameters whose values lie in the block are gone by now: they go in PreDelete, or,
// when the context itself goes, before their behaviour (they are made after it, and the context
// destroys the newest objects first).
CKBehavior::~CKBehavior() { CKValueBlock::Free(*this); }

// Three lines: the base object's, the one a call reads, and the rest (CKBehavior.h).
static_assert(sizeof(CKBehavior) == 192, "a behaviour's members fit three cache lines");

// Destroys the parameters while the block holding their values still exists; the destructor frees
// it afterwards. Inputs go first, then outputs, then locals.
void CKBehavior::PreDelete()
{
    CKContext* context = GetCKContext();
    // Handles never made give their ids back.
    CKBehaviorHandles::GiveBackUnmade(*this);
    // A copy: destroying an input makes it forget itself from the slots.
    std::vector<CKParameterIn*> inputs;
    for (int i = 0; i < InputParameterCount; ++i)
        inputs.push_back(CKBehaviorHandles::Input(*this, InputSlots[i]));
    for (CKParameterIn* input : inputs)
        if (input)
            context->DestroyObject(input);
    InputParameterCount = 0;
    for (int i = 0; i < OutputParameterCount; ++i)
        if (CKParameter* output = CKBehaviorHandles::Value(*this, OutputSlots[i]))
            context->DestroyObject(output);
    for (int i = 0; i < LocalParameterCount; ++i)
        if (CKParameter* local = CKBehaviorHandles::Value(*this, LocalSlots[i]))
            context->DestroyObject(local);
    // With the counts at zero, the accessors' range checks turn down every index from here on.
    OutputParameterCount = LocalParameterCount = 0;
}

// Keeps the id rather than the pointer, so GetOwner answers null once the owner has been deleted.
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
    // Although const, this may create the handle in the context. A behaviour being deleted makes
    // no new one, since PreDelete has already given the reserved ids back.
    if (CKBehaviorHandles::IsUnmadeInput(*this, i) && !IsToBeDeleted())
        return CKBehaviorHandles::MakeInput(*this, i);
    return CKBehaviorHandles::Input(*this, InputSlots[i]);
}

CKParameterOut* CKBehavior::GetOutputParameter(int i) const
{
    // Outputs have no unmade case: their handles are always made, so a lookup is enough.
    return i >= 0 && i < OutputParameterCount ? static_cast<CKParameterOut*>(CKBehaviorHandles::Value(*this, OutputSlots[i])) : nullptr;
}

CKParameterLocal* CKBehavior::GetLocalParameter(int i) const
{
    if (i < 0 || i >= LocalParameterCount)
        return nullptr;
    if (CKBehaviorHandles::IsUnmadeLocal(*this, i) && !IsToBeDeleted())
        return CKBehaviorHandles::MakeLocal(*this, i);
    return static_cast<CKParameterLocal*>(CKBehaviorHandles::Value(*this, LocalSlots[i]));
}

const char* CKBehavior::GetInputParameterName(int i) const
{
    if (i < 0 || i >= InputParameterCount)
        return nullptr;
    // The made handle is asked first. Shape is shared by all behaviours of the prototype and
    // describes the inputs as declared there, so it speaks only for an input whose handle is
    // unmade.
    if (const CKParameterIn* input = CKBehaviorHandles::Input(*this, InputSlots[i]))
        return input->GetName();
    return CKBehaviorHandles::IsUnmadeInput(*this, i) ? Shape->InputParameters[static_cast<size_t>(i)].Name.c_str() : nullptr;
}

const CKParameterTypeDesc* CKBehavior::InputParameterType(int i) const
{
    if (i < 0 || i >= InputParameterCount)
        return nullptr;
    if (const CKParameterIn* input = CKBehaviorHandles::Input(*this, InputSlots[i]))
        return input->GetTypeDesc();
    return CKBehaviorHandles::IsUnmadeInput(*this, i) ? InputSlots[i].ReadType : nullptr;
}

const char* CKBehavior::GetLocalParameterName(int i) const
{
    if (i < 0 || i >= LocalParameterCount)
        return nullptr;
    if (const CKParameter* local = CKBehaviorHandles::Value(*this, LocalSlots[i]))
        return local->GetName();
    return CKBehaviorHandles::IsUnmadeLocal(*this, i) ? Shape->LocalParameters[static_cast<size_t>(i)].Name.c_str() : nullptr;
}

const CKParameterTypeDesc* CKBehavior::GetLocalParameterType(int i) const
{
    if (i < 0 || i >= LocalParameterCount)
        return nullptr;
    if (const CKParameter* local = CKBehaviorHandles::Value(*this, LocalSlots[i]))
        return local->GetTypeDesc();
    return CKBehaviorHandles::IsUnmadeLocal(*this, i) ? Shape->LocalParameters[static_cast<size_t>(i)].Type : nullptr;
}

bool CKBehavior::IsLocalParameterSetting(int i) const
{
    if (i < 0 || i >= LocalParameterCount)
        return false;
    if (const CKParameter* local = CKBehaviorHandles::Value(*this, LocalSlots[i]))
        return static_cast<const CKParameterLocal*>(local)->IsSetting();
    return CKBehaviorHandles::IsUnmadeLocal(*this, i) && Shape->LocalParameters[static_cast<size_t>(i)].IsSetting;
}

CKERROR CKBehavior::LoadInputParameterValue(int i, const CKLoadedValue& value)
{
    if (i < 0 || i >= InputParameterCount)
        return CKERR_INVALIDPARAMETER;
    if (CKBehaviorHandles::IsUnmadeInput(*this, i)) // it reads its own source already
        return CKLoadValue(GetCKContext(), InputSlots[i].ReadType, At(InputSlots[i].OwnValue), value);
    CKParameterIn* input = CKBehaviorHandles::Input(*this, InputSlots[i]);
    if (!input)
        return CKERR_INVALIDPARAMETER;
    // An input that was reading another parameter is switched to its own source here, so the
    // loaded value does not overwrite the other parameter. Null means the input has no type to
    // make a source of.
    CKParameterLocal* source = input->EnsureOwnSource();
    return source ? source->LoadValue(value) : CKERR_INVALIDPARAMETERTYPE;
}

CKERROR CKBehavior::LoadLocalParameterValue(int i, const CKLoadedValue& value)
{
    if (i < 0 || i >= LocalParameterCount)
        return CKERR_INVALIDPARAMETER;
    if (CKBehaviorHandles::IsUnmadeLocal(*this, i)) {
        ValueSlot& slot = LocalSlots[i];
        CKERROR error =
            CKLoadValue(GetCKContext(), Shape->LocalParameters[static_cast<size_t>(i)].Type, At(slot.Value), value);
        // A refused value is not counted, so Writes moves only when the local took one.
        if (error == CK_OK)
            ++slot.Writes;
        return error;
    }
    CKParameter* local = CKBehaviorHandles::Value(*this, LocalSlots[i]);
    return local ? local->LoadValue(value) : CKERR_INVALIDPARAMETER;
}

CKERROR CKBehavior::ReadInputValue(int i, void* buffer) const
{
    const InputSlot* slot = CKValueBlock::ReadyInput(*this, i);
    if (!slot)
        return CKERR_INVALIDPARAMETER;
    // OwnValue is an offset into the block. The block starts with the input slots, so no value
    // lies at offset 0 and 0 can mean that there is none.
    if (slot->OwnValue && buffer) {
        CopyValueBytes(buffer, At(slot->OwnValue), ReadSize(*slot));
        return CK_OK;
    }
    CKParameterIn* input = CKBehaviorHandles::Input(*this, *slot);
    if (!input) // gone, or not made yet and no buffer to fill
        return CKERR_INVALIDPARAMETER;
    // The input may have been retyped since the layout, so the value is asked for as the read
    // type, the one the caller's buffer was sized for.
    return input->GetValueAs(slot->ReadType, buffer);
}

const void* CKBehavior::GetInputParameterReadDataPtr(int i) const
{
    const InputSlot* slot = CKValueBlock::ReadyInput(*this, i);
    if (!slot)
        return nullptr;
    if (slot->OwnValue)
        return At(slot->OwnValue);
    CKParameterIn* input = CKBehaviorHandles::Input(*this, *slot);
    if (!input)
        return nullptr;
    // A bare pointer cannot be adapted to the read type as GetValueAs does, so the input must have
    // exactly that type.
    return input->GetTypeDesc() == slot->ReadType ? input->GetReadDataPtr() : nullptr;
}

const CKParameterTypeDesc* CKBehavior::GetInputReadType(int i) const
{
    // Bounded by the slots, not the inputs: with 3 slots and 2 inputs, index 2 still has a read
    // type although GetInputParameter(2) is null.
    return i >= 0 && i < InputSlotCount ? InputSlots[i].ReadType : nullptr;
}

CKObject* CKBehavior::ReadInputObject(int i) const
{
    const InputSlot* slot = CKValueBlock::ReadyInput(*this, i);
    if (!slot)
        return nullptr;
    // OwnObject also checks the object's class against the read type, so an id of another class
    // gives null.
    if (slot->OwnValue && slot->ReadType->Kind == CKPARAMETERKIND_OBJECT)
        return OwnObject(*slot);
    CKParameterIn* input = CKBehaviorHandles::Input(*this, *slot);
    return input ? input->GetValueObject() : nullptr;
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
    // Without the check on the kind, an id could be written over a number of the same size. A bad
    // index gets this same error.
    if (!output || !output->GetTypeDesc() || output->GetTypeDesc()->Kind != CKPARAMETERKIND_OBJECT)
        return CKERR_INVALIDPARAMETERTYPE;
    return output->SetValue(&id, sizeof id);
}

CKERROR CKBehavior::WriteLocalValue(int i, const void* buffer, int size)
{
    // An unmade local is written straight into the block, without making its handle. Made locals
    // and bad indices go on to GetLocalParameter, which repeats the range check.
    if (i >= 0 && i < LocalParameterCount && CKBehaviorHandles::IsUnmadeLocal(*this, i)) {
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
    // The value lies in the block whether or not the handle is made, so one path serves both. No
    // write is counted here, unlike in GetLocalParameterWriteDataPtr.
    return i >= 0 && i < LocalParameterCount ? At(LocalSlots[i].Value) : nullptr;
}

void* CKBehavior::GetLocalParameterWriteDataPtr(int i)
{
    if (i >= 0 && i < LocalParameterCount && CKBehaviorHandles::IsUnmadeLocal(*this, i)) {
        // Counted when the pointer is handed out, because what the caller then stores through it
        // cannot be seen. A caller that stores nothing is counted too.
        ++LocalSlots[i].Writes;
        return At(LocalSlots[i].Value);
    }
    CKParameterLocal* local = GetLocalParameter(i);
    return local ? local->GetWriteDataPtr() : nullptr;
}

CKParameterIn* CKBehavior::CreateInputParameter(const char* name, CKGUID type)
{
    // Unmade handles are matched by index to Shape and to their reserved ids, input i's being at
    // InputHandleIds + 2i. An input moved from 1 to 2 would look at + 4 instead of + 2, so all are
    // made before the inputs change.
    CKBehaviorHandles::MakeAll(*this);
    CKParameterIn* input = GetCKContext()->CreateCKParameterIn(name, type);
    input->Owner = GetID();
    CKValueBlock::LayOut(*this, CKValueBlock::WithInput(*this, InputParameterCount, input), InputParameterCount + 1);
    return input;
}

CKParameterIn* CKBehavior::RemoveInputParameter(int i)
{
    CKParameterIn* input = GetInputParameter(i);
    if (!input)
        return nullptr;
    CKBehaviorHandles::MakeAll(*this);
    // The detached input takes its own source's value with it.
    if (input->OwnSource)
        input->OwnSource->MoveToOwnStorage();
    input->Owner = 0;
    // Comes after MoveToOwnStorage, since the own source's value lies in the block that is being
    // replaced.
    CKValueBlock::LayOut(*this, CKValueBlock::WithoutInput(*this, i), InputParameterCount - 1);
    return input;
}

CKParameterIn* CKBehavior::InsertInputParameter(int i, const char* name, int type)
{
    CKGUID guid = GetCKContext()->GetParameterManager()->ParameterTypeToGuid(type);
    // An index equal to the count is allowed and appends: with 2 inputs, 0, 1 and 2 are valid.
    if (i < 0 || i > GetInputParameterCount() || !guid.IsValid())
        return nullptr;
    CKBehaviorHandles::MakeAll(*this);
    CKParameterIn* input = GetCKContext()->CreateCKParameterIn(name, guid);
    input->Owner = GetID();
    CKValueBlock::LayOut(*this, CKValueBlock::WithInput(*this, i, input), InputParameterCount + 1);
    // Done once the input has its slot. CreateInputParameter leaves this step out, so an input
    // made there is not given its own source.
    input->EnsureOwnSource();
    return input;
}

void CKBehavior::SetCallbackFunction(CKBEHAVIORCALLBACKFCT callback, CKDWORD mask, void* argument)
{
    Callback = callback;
    CallbackMask = mask;
    CallbackArgument = argument;
}

// A mask of 8 lets only message 3 through. Messages outside 0 to 31 have no bit in the mask and
// are dropped before the shift.
int CKBehavior::CallCallbackFunction(int message)
{
    // A message's bit in the mask is 1 << message.
    if (!Callback || message < 0 || message >= 32 || !(CallbackMask & (1u << message)))
        return 0;
    CKBehaviorContext context = MakeContext(0.0f, message);
    // Set here only: a call never reads it, so its line stays out of the call's way.
    context.CallbackArg = CallbackArgument;
    // A count rather than a flag, because a callback can trigger another on the same behaviour.
    // The depth then goes 0, 1, 2, 1, 0, and IsInCallback stays true until the outer one returns.
    ++CallbackDepth;
    int result = Callback(context);
    --CallbackDepth;
    return result;
}
