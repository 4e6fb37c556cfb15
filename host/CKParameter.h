// Parameters: CKParameter holds a typed value (CKParameterOut for behaviour outputs,
// CKParameterLocal for local parameters, settings and input sources); CKParameterIn is a
// behaviour input that reads its value from a source parameter, or through another input
// whose value it shares.
//
// Where values live: a behaviour's locals, settings, outputs and its inputs' own sources keep
// their values in the behaviour's value block (CKBehavior.h), so that a behaviour reads them
// from one place; the parameter objects are handles onto that block. Any other parameter keeps
// its value in storage of its own.
#pragma once

#include "host/CKObject.h"
#include "host/CKParameterManager.h"

#include <cstring>
#include <memory>
#include <string>

class CKBehavior;

// A value as a loader (a scene file's) hands it over: text in the type's syntax
// (CKParameterTypes.h) when Text is not null, otherwise the bytes of a value of the type at
// Buffer, Size of them (0: the type's size; an owned type's is a pointer to a value object, which
// is copied).
struct CKLoadedValue {
    const char* Text = nullptr;
    const void* Buffer = nullptr;
    int Size = 0;
};

class CKParameter : public CKObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_PARAMETER;
    CK_CLASSID GetClassID() const override { return ClassId; }
    ~CKParameter() override;

    // Type GUID; (0, 0) when the parameter has no known type.
    CKGUID GetGUID() const;
    int GetType() const;
    const CKParameterTypeDesc* GetTypeDesc() const { return Type; }
    // Changes the type; the value becomes the new type's initial value.
    CKERROR SetGUID(CKGUID guid);
    int GetDataSize() const { return Type ? Type->Size : 0; }

    // Copies the value's bytes (the type's size) into buffer. An owned value (2D curve, object
    // array) is copied as its pointer, which stays the parameter's.
    CKERROR GetValue(void* buffer, CKBOOL update = TRUE) const;
    CKERROR ReadValue(void* buffer, CKBOOL update = TRUE) const { return GetValue(buffer, update); }
    // size 0 means the type's size; a larger size is refused. For an owned value, buffer holds
    // a pointer to a value object of the type, which is copied into the parameter's own.
    // Inline for the write most behaviours make every call, a number or an id of four bytes,
    // whole: the rest goes through WriteValue.
    CKERROR SetValue(const void* buffer, int size = 0)
    {
        if (Type && buffer && Type->Size == 4 && (size == 0 || size == 4) &&
            (Type->Kind == CKPARAMETERKIND_PLAIN || Type->Kind == CKPARAMETERKIND_OBJECT)) {
            std::memcpy(Data, buffer, 4);
            ++WriteCount;
            return CK_OK;
        }
        return WriteValue(buffer, size);
    }
    // Copies another parameter's value (same type, or plain and object values by their common
    // bytes as CKParameterIn::GetValue does).
    CKERROR CopyValue(const CKParameter* source);
    void* GetReadDataPtr(CKBOOL /*update*/ = TRUE) { return Type ? Data : nullptr; }
    void* GetWriteDataPtr()
    {
        ++WriteCount;
        return Type ? Data : nullptr;
    }
    void* GetDataPointer(CKBOOL update = TRUE) { return GetReadDataPtr(update); }
    const void* GetReadDataPtr(CKBOOL /*update*/ = TRUE) const { return Type ? Data : nullptr; }
    // The object an object-typed value names, if it still exists and is of the type's class.
    CKObject* GetValueObject(CKBOOL update = TRUE) const;

    // Text syntax of the type (CKParameterTypes.h). false leaves the value unchanged.
    bool SetStringValue(const char* text);
    // A value as a loader reads it: SetStringValue for a text, SetValue for bytes. A text the
    // syntax refuses answers CKERR_INVALIDPARAMETER.
    CKERROR LoadValue(const CKLoadedValue& value);
    std::string GetStringValue() const;

    // The object this parameter belongs to (a behaviour, or the input it is the source of).
    CKObject* GetOwner() const;
    void SetOwner(CKObject* owner);

    // Whether the value was written since the parameter was made (SetValue, CopyValue, a write
    // pointer taken, or CKParameterOut::DataChanged): the trace leaves unwritten outputs out.
    bool WasWritten() const { return WriteCount > 0; }
    int GetWriteCount() const { return WriteCount; }

    static constexpr int MAX_DATA_SIZE = 64;

protected:
    friend class CKContext;
    // A behaviour, its handles and its block place the value in the block, take it out, and
    // reset the write count of defaults.
    friend class CKBehavior;
    friend class CKBehaviorHandles;
    friend class CKValueBlock;
    CKParameter(CKContext* context, const char* name, CKGUID type);
    void PreDelete() override;

private:
    // SetValue's general case.
    CKERROR WriteValue(const void* buffer, int size);
    void ReleaseValue();
    void InitialiseValue();
    // Takes the value out of a behaviour's block into storage of its own (the parameter leaves
    // the behaviour, or the behaviour goes first).
    void MoveToOwnStorage();
    // A handle made on demand takes the value its behaviour already keeps at `data` in its block
    // (`room` bytes there), as it stands.
    void AdoptBlockValue(CKBehavior* owner, unsigned char* data, int room);

    const CKParameterTypeDesc* Type = nullptr;
    CK_ID Owner = 0;

protected:
    int WriteCount = 0;

private:
    struct alignas(16) ValueStorage {
        unsigned char Bytes[MAX_DATA_SIZE];
    };
    // The value: in StorageOwner's block, or in OwnStorage when StorageOwner is null. Room is
    // the number of bytes there, at least the type's size.
    unsigned char* Data = nullptr;
    CKBehavior* StorageOwner = nullptr;
    int Room = 0;
    std::unique_ptr<ValueStorage> OwnStorage;
};

class CKParameterOut : public CKParameter {
public:
    static constexpr CK_CLASSID ClassId = CKCID_PARAMETEROUT;
    CK_CLASSID GetClassID() const override { return ClassId; }
    // Tells readers the value changed in place; this host reads values live, so it only counts.
    void DataChanged() { ++WriteCount; }

protected:
    friend class CKContext;
    using CKParameter::CKParameter;
};

class CKParameterLocal : public CKParameter {
public:
    static constexpr CK_CLASSID ClassId = CKCID_PARAMETERLOCAL;
    CK_CLASSID GetClassID() const override { return ClassId; }
    // Settings are local parameters that an author edits, rather than state of the behaviour.
    bool IsSetting() const { return Setting; }
    void SetAsSetting(bool setting) { Setting = setting; }

protected:
    friend class CKContext;
    using CKParameter::CKParameter;

private:
    bool Setting = false;
};


// Whether GetValueAs hands a value of type `value` to a reader of type `reader` whole: the
// same type, or plain values and object ids no larger than the reader's.
bool CKValueFitsReader(const CKParameterTypeDesc* value, const CKParameterTypeDesc* reader);

class CKParameterIn : public CKObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_PARAMETERIN;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // Type GUID; (0, 0) when the input has no known type.
    CKGUID GetGUID() const;
    int GetType() const;
    const CKParameterTypeDesc* GetTypeDesc() const { return Type; }
    // Retypes the input (and renames it when newName is given). With updateSource TRUE the
    // input's own source, if it is its direct source, is retyped too and takes the new type's
    // initial value; otherwise sources keep their type and value, and reads convert (GetValue).
    CKERROR SetGUID(CKGUID guid, CKBOOL updateSource = FALSE, const char* newName = nullptr);

    // The parameter this input reads from (null: none, or the input shares another's value).
    CKParameter* GetDirectSource() const;
    CKERROR SetDirectSource(CKParameter* source);
    // The input whose value this one shares (null: none). A share that would close a loop is
    // refused with CKERR_INVALIDPARAMETER.
    CKParameterIn* GetSharedSource() const;
    CKERROR ShareSourceWith(CKParameterIn* other);
    // The parameter that finally feeds this input, following shared inputs; null when none.
    CKParameter* GetRealSource() const;

    // Copies the source's value into buffer, which holds a value of the input's type. Without
    // a source the buffer is left exactly as it was and CKERR_NOTINITIALIZED is returned, which
    // is what keeps a behaviour's preset. When the source's type differs from the input's,
    // plain values are copied by their common leading bytes (an Angle read as Euler Angles
    // fills the first angle) and object ids between object types; any other pair copies
    // nothing (CKERR_INCOMPATIBLEPARAMETERS).
    CKERROR GetValue(void* buffer, CKBOOL update = TRUE) const;
    // The same value (as GetValue gives it at the input's type) handed to a buffer that holds
    // a value of type `reader`, and never more than that: what a behaviour reads when the
    // input was retyped from outside it. Plain values and object ids go by their leading
    // bytes (a Matrix read as a Vector gives its first three numbers); an owned or structure
    // value goes only to a reader of its own type, and a reader of such a type takes nothing
    // else (CKERR_INCOMPATIBLEPARAMETERS). A null reader reads nothing
    // (CKERR_INVALIDPARAMETERTYPE). On any error the buffer is left as it was.
    CKERROR GetValueAs(const CKParameterTypeDesc* reader, void* buffer) const;
    // The source's data, or null when there is none or its type differs from the input's.
    const void* GetReadDataPtr(CKBOOL update = TRUE) const;
    // The object named by the source's value, or null when there is none, it is gone, or it is
    // not of the class the input's type requires.
    CKObject* GetValueObject(CKBOOL update = TRUE) const;

    // The source parameter this input owns (created with the behaviour for its default value),
    // or null.
    CKParameterLocal* GetOwnSource() const { return OwnSource; }
    // Makes the input read from an own source of its current type, creating or retyping it as
    // needed (a retyped source takes the type's initial value). Null if the input has no type.
    CKParameterLocal* EnsureOwnSource();

    CKBehavior* GetOwner() const;

protected:
    friend class CKContext;
    friend class CKBehavior;
    friend class CKBehaviorHandles;
    friend class CKValueBlock;
    friend class CKParameter; // an own source deleted on its own is forgotten
    CKParameterIn(CKContext* context, const char* name, CKGUID type);
    void PreDelete() override;

private:
    // Whether the input reads its own source directly: the case a behaviour reads from its block.
    bool ReadsOwnSource() const { return OwnSource && !SharedSource && DirectSource == OwnSource->GetID(); }
    const CKParameterTypeDesc* Type = nullptr;
    CKParameter* ResolveSource() const;

    CK_ID DirectSource = 0;
    CK_ID SharedSource = 0;
    // The real source as last resolved, valid while the context's Source epoch is unchanged
    // (no source set anywhere and no object deleted since): reads skip the id lookups.
    mutable CKParameter* CachedSource = nullptr;
    mutable uint64_t CachedEpoch = 0;
    CK_ID Owner = 0;
    CKParameterLocal* OwnSource = nullptr;
};
