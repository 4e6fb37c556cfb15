// CKParameter, CKParameterOut, CKParameterLocal and CKParameterIn.
#include "host/CKParameter.h"

#include "host/CKBehavior.h"
#include "host/CKContext.h"
#include "host/internal/CKContextInternals.h"
#include "host/internal/CKValueBlock.h"

#include <cstring>

void CKParameterStructureInitialise(CKContext* context, const CKParameterTypeDesc& type, void* data);

namespace {

// Copies a value between two types' storages as a raw read: the same type copies all its
// bytes (an owned value's pointer included); plain values of different types copy their common
// leading bytes; object ids go between object types. Anything else is incompatible.
CKERROR ConvertRaw(const CKParameterTypeDesc* to, void* dst, const CKParameterTypeDesc* from, const void* src)
{
    if (!to || !from)
        return CKERR_INVALIDPARAMETERTYPE;
    if (to == from) {
        // The common sizes (a number or an id, a vector) are copied without a library call:
        // inputs are read for every behaviour every frame.
        if (to->Size == 4)
            std::memcpy(dst, src, 4);
        else if (to->Size == 12)
            std::memcpy(dst, src, 12);
        else
            std::memcpy(dst, src, static_cast<size_t>(to->Size));
        return CK_OK;
    }
    if (to->Kind == CKPARAMETERKIND_PLAIN && from->Kind == CKPARAMETERKIND_PLAIN) {
        std::memcpy(dst, src, static_cast<size_t>(to->Size < from->Size ? to->Size : from->Size));
        return CK_OK;
    }
    if (to->Kind == CKPARAMETERKIND_OBJECT && from->Kind == CKPARAMETERKIND_OBJECT) {
        std::memcpy(dst, src, sizeof(CK_ID));
        return CK_OK;
    }
    return CKERR_INCOMPATIBLEPARAMETERS;
}

// Plain values and object ids are bytes that mean nothing outside the process; owned values
// and structures hold pointers and ids that only a reader of their own type may take.
bool IsBytes(const CKParameterTypeDesc* type)
{
    return type->Kind == CKPARAMETERKIND_PLAIN || type->Kind == CKPARAMETERKIND_OBJECT;
}

// Hands a value of type `from` to a reader's buffer that holds a value of type `to`: never more
// than `to`'s size (see CKParameterIn::GetValueAs).
CKERROR DeliverRaw(const CKParameterTypeDesc* to, void* dst, const CKParameterTypeDesc* from, const void* src)
{
    if (!to || !from)
        return CKERR_INVALIDPARAMETERTYPE;
    if (to == from) {
        std::memcpy(dst, src, static_cast<size_t>(to->Size));
        return CK_OK;
    }
    if (!IsBytes(to) || !IsBytes(from))
        return CKERR_INCOMPATIBLEPARAMETERS;
    std::memcpy(dst, src, static_cast<size_t>(to->Size < from->Size ? to->Size : from->Size));
    return CK_OK;
}

CKObject* ObjectOfValue(CKContext* context, const CKParameterTypeDesc* type, const void* data)
{
    if (!type || type->Kind != CKPARAMETERKIND_OBJECT)
        return nullptr;
    CK_ID id;
    std::memcpy(&id, data, sizeof id);
    CKObject* object = context->GetObject(id);
    return object && CKIsChildClassOf(object, type->ObjectClass) ? object : nullptr;
}

} // namespace

// --- CKParameter ---------------------------------------------------------------------------

CKParameter::CKParameter(CKContext* context, const char* name, CKGUID type)
    : CKObject(context, name), OwnStorage(std::make_unique<ValueStorage>())
{
    Type = context->GetParameterManager()->GetParameterTypeDescription(type);
    Data = OwnStorage->Bytes;
    Room = MAX_DATA_SIZE;
    InitialiseValue();
}

CKParameter::~CKParameter()
{
    // Owned value objects are plain memory and can go now; structure members are objects of
    // the context and went in PreDelete (or go with the context itself).
    if (Type && Type->Kind == CKPARAMETERKIND_OWNED)
        ReleaseValue();
    if (StorageOwner)
        CKValueBlock::ForgetParameter(*StorageOwner, this);
}

void CKParameter::PreDelete()
{
    if (Type && Type->Kind == CKPARAMETERKIND_STRUCTURE)
        ReleaseValue();
    // An input's own source deleted on its own: the input no longer has one.
    if (CKObject* owner = GetOwner(); owner && owner->GetClassID() == CKCID_PARAMETERIN) {
        auto* input = static_cast<CKParameterIn*>(owner);
        if (input->OwnSource == this)
            input->OwnSource = nullptr;
    }
}

void CKParameter::MoveToOwnStorage()
{
    if (!StorageOwner)
        return;
    OwnStorage = std::make_unique<ValueStorage>();
    std::memset(OwnStorage->Bytes, 0, sizeof OwnStorage->Bytes);
    std::memcpy(OwnStorage->Bytes, Data, static_cast<size_t>(Room < MAX_DATA_SIZE ? Room : MAX_DATA_SIZE));
    Data = OwnStorage->Bytes;
    Room = MAX_DATA_SIZE;
    StorageOwner = nullptr;
}

void CKParameter::AdoptBlockValue(CKBehavior* owner, unsigned char* data, int room)
{
    OwnStorage.reset();
    Data = data;
    Room = room;
    StorageOwner = owner;
}

void CKInitialiseValue(CKContext* context, const CKParameterTypeDesc* type, unsigned char* data, int room)
{
    std::memset(data, 0, static_cast<size_t>(room));
    if (!type)
        return;
    if (type->Kind == CKPARAMETERKIND_STRUCTURE)
        CKParameterStructureInitialise(context, *type, data);
    else if (type->Initialise)
        type->Initialise(context, data);
}

void CKParameter::InitialiseValue() { CKInitialiseValue(GetCKContext(), Type, Data, Room); }

void CKParameter::ReleaseValue()
{
    if (!Type)
        return;
    if (Type->Kind == CKPARAMETERKIND_STRUCTURE) {
        const CK_ID* members = reinterpret_cast<const CK_ID*>(Data);
        for (size_t i = 0; i < Type->MemberTypes.size(); ++i)
            GetCKContext()->DestroyObject(members[i]);
    } else if (Type->Release) {
        Type->Release(GetCKContext(), Data);
    }
    std::memset(Data, 0, static_cast<size_t>(Room));
}

CKGUID CKParameter::GetGUID() const { return Type ? Type->Guid : CKGUID(); }

int CKParameter::GetType() const
{
    return GetCKContext()->GetParameterManager()->ParameterGuidToType(GetGUID());
}

CKERROR CKParameter::SetGUID(CKGUID guid)
{
    const CKParameterTypeDesc* type = GetCKContext()->GetParameterManager()->GetParameterTypeDescription(guid);
    if (!type)
        return CKERR_INVALIDPARAMETERTYPE;
    ReleaseValue();
    Type = type;
    // In a behaviour's block the value has the room of its old type: the block is laid out again
    // for the new one (which also tells the behaviour what it now reads there).
    if (StorageOwner)
        CKValueBlock::LayOutAgain(*StorageOwner);
    InitialiseValue();
    return CK_OK;
}

CKERROR CKParameter::GetValue(void* buffer, CKBOOL) const
{
    if (!Type)
        return CKERR_NOTINITIALIZED;
    if (!buffer)
        return CKERR_INVALIDPARAMETER;
    std::memcpy(buffer, Data, static_cast<size_t>(Type->Size));
    return CK_OK;
}

CKERROR CKWriteValue(CKContext* context, const CKParameterTypeDesc* type, unsigned char* data, const void* buffer,
                     int size)
{
    if (!type)
        return CKERR_NOTINITIALIZED;
    if (!buffer || size < 0 || size > type->Size)
        return CKERR_INVALIDPARAMETER;
    switch (type->Kind) {
    case CKPARAMETERKIND_PLAIN:
    case CKPARAMETERKIND_OBJECT: {
        // A number or an id, written by most behaviours every call, copies without a library
        // call.
        int bytes = size == 0 ? type->Size : size;
        if (bytes == 4)
            std::memcpy(data, buffer, 4);
        else
            std::memcpy(data, buffer, static_cast<size_t>(bytes));
        break;
    }
    case CKPARAMETERKIND_OWNED:
        // buffer holds a pointer to a value object of this type: copy that object into ours.
        if (type->Copy)
            type->Copy(context, data, buffer);
        break;
    case CKPARAMETERKIND_STRUCTURE:
        return CKERR_INVALIDPARAMETERTYPE; // members are set one by one
    }
    return CK_OK;
}

CKERROR CKParameter::WriteValue(const void* buffer, int size)
{
    CKERROR error = CKWriteValue(GetCKContext(), Type, Data, buffer, size);
    if (error == CK_OK)
        ++WriteCount;
    return error;
}

CKERROR CKParameter::CopyValue(const CKParameter* source)
{
    if (!source || !Type || !source->Type)
        return CKERR_INVALIDPARAMETER;
    if (source == this)
        return CK_OK;
    if (Type == source->Type && Type->Kind == CKPARAMETERKIND_OWNED) {
        if (Type->Copy)
            Type->Copy(GetCKContext(), Data, source->Data);
    } else if (Type == source->Type && Type->Kind == CKPARAMETERKIND_STRUCTURE) {
        const CK_ID* to = reinterpret_cast<const CK_ID*>(Data);
        const CK_ID* from = reinterpret_cast<const CK_ID*>(source->Data);
        for (size_t i = 0; i < Type->MemberTypes.size(); ++i) {
            auto* dst = static_cast<CKParameter*>(GetCKContext()->GetObject(to[i]));
            auto* src = static_cast<CKParameter*>(GetCKContext()->GetObject(from[i]));
            if (dst && src)
                dst->CopyValue(src);
        }
    } else {
        CKERROR error = ConvertRaw(Type, Data, source->Type, source->Data);
        if (error != CK_OK)
            return error;
    }
    ++WriteCount;
    return CK_OK;
}

CKObject* CKParameter::GetValueObject(CKBOOL) const { return ObjectOfValue(GetCKContext(), Type, Data); }

bool CKParseValue(CKContext* context, const CKParameterTypeDesc* type, unsigned char* data, const char* text)
{
    if (!type || !type->FromText)
        return false;
    if (type->Kind == CKPARAMETERKIND_PLAIN || type->Kind == CKPARAMETERKIND_OBJECT) {
        // Parse into a copy, so that a bad text leaves the value exactly as it was.
        alignas(16) unsigned char scratch[CKParameter::MAX_DATA_SIZE];
        std::memcpy(scratch, data, static_cast<size_t>(type->Size));
        if (!type->FromText(context, *type, text ? text : "", scratch))
            return false;
        std::memcpy(data, scratch, static_cast<size_t>(type->Size));
        return true;
    }
    return type->FromText(context, *type, text ? text : "", data);
}

bool CKParameter::SetStringValue(const char* text)
{
    if (!CKParseValue(GetCKContext(), Type, Data, text))
        return false;
    ++WriteCount;
    return true;
}

CKERROR CKLoadValue(CKContext* context, const CKParameterTypeDesc* type, unsigned char* data,
                    const CKLoadedValue& value)
{
    if (value.Text)
        return CKParseValue(context, type, data, value.Text) ? CK_OK : CKERR_INVALIDPARAMETER;
    return CKWriteValue(context, type, data, value.Buffer, value.Size);
}

CKERROR CKParameter::LoadValue(const CKLoadedValue& value)
{
    if (value.Text)
        return SetStringValue(value.Text) ? CK_OK : CKERR_INVALIDPARAMETER;
    return SetValue(value.Buffer, value.Size);
}

std::string CKParameter::GetStringValue() const
{
    std::string text;
    if (Type && Type->ToText)
        Type->ToText(GetCKContext(), *Type, Data, text);
    return text;
}

CKObject* CKParameter::GetOwner() const { return GetCKContext()->GetObject(Owner); }

void CKParameter::SetOwner(CKObject* owner) { Owner = owner ? owner->GetID() : 0; }

// --- CKParameterIn -------------------------------------------------------------------------

CKParameterIn::CKParameterIn(CKContext* context, const char* name, CKGUID type) : CKObject(context, name)
{
    Type = context->GetParameterManager()->GetParameterTypeDescription(type);
}

void CKParameterIn::PreDelete()
{
    if (CKBehavior* owner = GetOwner())
        CKValueBlock::ForgetInput(*owner, this);
    if (OwnSource) {
        CKParameterLocal* source = OwnSource;
        OwnSource = nullptr;
        GetCKContext()->DestroyObject(source);
    }
}

CKGUID CKParameterIn::GetGUID() const { return Type ? Type->Guid : CKGUID(); }

int CKParameterIn::GetType() const
{
    return GetCKContext()->GetParameterManager()->ParameterGuidToType(GetGUID());
}

CKERROR CKParameterIn::SetGUID(CKGUID guid, CKBOOL updateSource, const char* newName)
{
    const CKParameterTypeDesc* type = GetCKContext()->GetParameterManager()->GetParameterTypeDescription(guid);
    if (!type)
        return CKERR_INVALIDPARAMETERTYPE;
    Type = type;
    // A behaviour's callback retyping its own input reshapes what the behaviour reads there.
    if (CKBehavior* owner = GetOwner(); owner && owner->IsInCallback())
        CKValueBlock::SetInputReadType(*owner, this);
    if (updateSource && OwnSource && DirectSource == OwnSource->GetID() && OwnSource->GetTypeDesc() != type)
        OwnSource->SetGUID(guid);
    CKContextInternals::Epochs(*GetCKContext()).SourceChanged(); // what the owner reads from its block may have changed
    if (newName)
        SetName(newName);
    return CK_OK;
}

CKParameter* CKParameterIn::GetDirectSource() const
{
    CKObject* object = GetCKContext()->GetObject(DirectSource);
    return object && CKIsChildClassOf(object, CKCID_PARAMETER) ? static_cast<CKParameter*>(object) : nullptr;
}

CKERROR CKParameterIn::SetDirectSource(CKParameter* source)
{
    DirectSource = source ? source->GetID() : 0;
    SharedSource = 0;
    CKContextInternals::Epochs(*GetCKContext()).SourceChanged();
    return CK_OK;
}

CKParameterIn* CKParameterIn::GetSharedSource() const
{
    CKObject* object = GetCKContext()->GetObject(SharedSource);
    return object && object->GetClassID() == CKCID_PARAMETERIN ? static_cast<CKParameterIn*>(object) : nullptr;
}

CKERROR CKParameterIn::ShareSourceWith(CKParameterIn* other)
{
    if (other)
        for (CKParameterIn* in = other; in; in = in->GetSharedSource())
            if (in == this)
                return CKERR_INVALIDPARAMETER;
    SharedSource = other ? other->GetID() : 0;
    if (other)
        DirectSource = 0;
    CKContextInternals::Epochs(*GetCKContext()).SourceChanged();
    return CK_OK;
}

CKParameter* CKParameterIn::GetRealSource() const
{
    uint64_t epoch = GetCKContext()->GetChangeEpochs().Source();
    if (CachedEpoch != epoch) {
        CachedSource = ResolveSource();
        CachedEpoch = epoch;
    }
    return CachedSource;
}

CKParameter* CKParameterIn::ResolveSource() const
{
    if (!SharedSource)
        return GetDirectSource(); // the usual case: no share to follow
    const CKParameterIn* in = this;
    // Shares are loop-free (ShareSourceWith refuses loops); the bound is a second guard.
    for (int hops = 0; hops < 256; ++hops) {
        CKParameterIn* shared = in->GetSharedSource();
        if (!shared)
            return in->SharedSource ? nullptr : in->GetDirectSource(); // a deleted share feeds nothing
        in = shared;
    }
    return nullptr;
}

CKERROR CKParameterIn::GetValue(void* buffer, CKBOOL) const
{
    CKParameter* source = GetRealSource();
    if (!source)
        return CKERR_NOTINITIALIZED;
    if (!buffer)
        return CKERR_INVALIDPARAMETER;
    return ConvertRaw(Type, buffer, source->GetTypeDesc(), source->GetReadDataPtr());
}

CKERROR CKParameterIn::GetValueAs(const CKParameterTypeDesc* reader, void* buffer) const
{
    if (reader == Type)
        return GetValue(buffer); // the usual case: the input has the type it is read as
    CKParameter* source = GetRealSource();
    if (!source)
        return CKERR_NOTINITIALIZED;
    if (!buffer)
        return CKERR_INVALIDPARAMETER;
    if (!reader)
        return CKERR_INVALIDPARAMETERTYPE;
    alignas(16) unsigned char value[CKParameter::MAX_DATA_SIZE];
    CKERROR error = ConvertRaw(Type, value, source->GetTypeDesc(), source->GetReadDataPtr());
    if (error != CK_OK)
        return error;
    return DeliverRaw(reader, buffer, Type, value);
}

bool CKValueFitsReader(const CKParameterTypeDesc* value, const CKParameterTypeDesc* reader)
{
    if (!value || !reader)
        return false;
    return value == reader || (IsBytes(value) && IsBytes(reader) && value->Size <= reader->Size);
}

const void* CKParameterIn::GetReadDataPtr(CKBOOL) const
{
    CKParameter* source = GetRealSource();
    if (!source || !Type || source->GetTypeDesc() != Type)
        return nullptr;
    return source->GetReadDataPtr();
}

CKObject* CKParameterIn::GetValueObject(CKBOOL) const
{
    CKParameter* source = GetRealSource();
    if (!source || !Type || Type->Kind != CKPARAMETERKIND_OBJECT)
        return nullptr;
    CKObject* object = source->GetValueObject();
    return object && CKIsChildClassOf(object, Type->ObjectClass) ? object : nullptr;
}

CKParameterLocal* CKParameterIn::EnsureOwnSource()
{
    if (!Type)
        return nullptr;
    if (!OwnSource) {
        OwnSource = GetCKContext()->CreateCKParameterLocal(GetName(), Type->Guid);
        OwnSource->SetOwner(this);
        // The new source's value joins the owner's block.
        if (CKBehavior* owner = GetOwner())
            CKValueBlock::LayOutAgain(*owner);
    } else if (OwnSource->GetTypeDesc() != Type) {
        OwnSource->SetGUID(Type->Guid);
    }
    SetDirectSource(OwnSource);
    return OwnSource;
}

CKBehavior* CKParameterIn::GetOwner() const
{
    CKObject* object = GetCKContext()->GetObject(Owner);
    return object && object->GetClassID() == CKCID_BEHAVIOR ? static_cast<CKBehavior*>(object) : nullptr;
}
