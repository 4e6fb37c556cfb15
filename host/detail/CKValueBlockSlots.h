// The slots that open a behaviour's value block. Their layout is public because CKBehavior's
// inline reads (GetInputParameterValue, GetInputParameterObject, GetLocalParameterValue) go
// through them; the block itself is laid out and kept by host/internal/CKValueBlock.h.
//
// A slot is 16 bytes: it names its handle by id, which the context resolves (ids are never
// reused, so a handle deleted or not made yet resolves to null), and its value by its offset
// from the block's start, 0 for none.
#pragma once

#include "host/CKDefines.h"

#include <cstdint>

struct CKParameterTypeDesc;

struct CKInputSlot {
    const CKParameterTypeDesc* ReadType = nullptr; // CKBehavior::GetInputReadType
    CK_ID Handle = 0; // 0 once the input is deleted or detached, or not made yet
    // The own source's value in the block, when the input reads it at ReadType; worked out again
    // for every slot whenever the context's Source epoch has moved (CKBehavior::SlotsEpoch).
    uint32_t OwnValue = 0;
};

struct CKValueSlot {
    CK_ID Handle = 0; // 0 once the parameter is deleted, or not made yet
    uint32_t Value = 0;
    int Size = 0;   // the type's size; 0 without a type
    int Writes = 0; // writes before the handle was made, which it then counts from
};

static_assert(sizeof(CKInputSlot) == 16 && sizeof(CKValueSlot) == 16);
