// CKBehaviorHandles: a behaviour's parameter handles, made from its prototype or when first
// asked for.
//
// A behaviour whose inputs and locals all hold plain values or object ids is made without their
// CKParameterIn and CKParameterLocal objects: their ids are reserved in the order they would
// have been made (each input, its own source, the outputs, the locals), so every object keeps
// the id it always had; their names and types come from the prototype's CKBehaviorShape, and
// their values are in the block as ever. A handle is made under its reserved id, on the value
// already in the block, when first asked for; anything that lays the block out again makes every
// handle first, so a slot without a handle only exists in the layout the behaviour was made
// with. Until it is made, a reserved id answers null and the handle is on no class list; a
// handle never made gives its id back when its behaviour is deleted. Outputs, and behaviours
// with an owned or structure value, make their handles at once.
#pragma once

#include "host/internal/HostOnly.h"

#include "host/CKBehavior.h"

class CKBehaviorPrototype;
class CKParameter;
class CKParameterIn;
class CKParameterLocal;

class CKBehaviorHandles {
public:
    using InputSlot = CKInputSlot;
    using ValueSlot = CKValueSlot;

    // Makes a new behaviour's parameters, or reserves their ids, lays its block out and gives
    // the values their defaults; takes the prototype's function, callback and flags.
    static void MakeFromPrototype(CKBehavior& beh, CKBehaviorPrototype* prototype);

    // The handle a slot names, or null when there is none (deleted, detached or not made yet).
    static CKParameterIn* Input(const CKBehavior& beh, const InputSlot& slot);
    static CKParameter* Value(const CKBehavior& beh, const ValueSlot& slot);

    // Whether input i / local i has a reserved id and no handle yet.
    static bool IsUnmadeInput(const CKBehavior& beh, int i)
    {
        return !beh.InputSlots[i].Handle && beh.InputSlots[i].OwnValue && beh.UnmadeHandles > 0;
    }
    static bool IsUnmadeLocal(const CKBehavior& beh, int i)
    {
        return !beh.LocalSlots[i].Handle && beh.LocalSlots[i].Value && beh.UnmadeHandles > 0;
    }
    static CKParameterIn* MakeInput(const CKBehavior& beh, int i);
    static CKParameterLocal* MakeLocal(const CKBehavior& beh, int i);
    // Makes every handle not made yet: before anything lays the block out again.
    static void MakeAll(const CKBehavior& beh);
    // The behaviour is going: the ids of handles never made are given back.
    static void GiveBackUnmade(CKBehavior& beh);

private:
    // The context's shape for this prototype, made when none matches it as it stands.
    static const CKBehaviorShape* ShapeOf(CKContext* context, const CKBehaviorPrototype* prototype);
};
