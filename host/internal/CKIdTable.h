// CKIdTable: a context's objects by id, and its lists of object ids per class.
//
// An id is an index into the table, given once: a deleted object's slot stays empty for ever, so
// a stale id answers null. Ids can be reserved ahead for objects made later (a behaviour's
// handles, made when first asked for, CKBehaviorHandles.h): they count as live objects from
// then on, answer null until their object is put there, and an id given back stays unused, as a
// deleted object's does.
#pragma once

#include "host/internal/HostOnly.h"

#include "host/CKDefines.h"
#include "host/XArray.h"

#include <vector>

class CKObject;

class CKIdTable {
public:
    // `slots` and `count` are where the context's inline GetObject reads the table from; the
    // table keeps them current whenever its storage moves or its size changes.
    CKIdTable(CKObject* const*& slots, CK_ID& count);
    // Every object must be gone by then (DestroyNewestFirst).
    ~CKIdTable() = default;
    CKIdTable(const CKIdTable&) = delete;
    CKIdTable& operator=(const CKIdTable&) = delete;

    CKObject* Get(CK_ID id) const { return id < Slots.size() ? Slots[id] : nullptr; }
    // One past the highest id given or reserved.
    CK_ID End() const { return static_cast<CK_ID>(Slots.size()); }
    int GetLiveCount() const { return LiveCount; }

    // Takes the object in under the next id, which it returns; counts it live.
    CK_ID Add(CKObject* object);
    // `count` ids in a row for objects made later; the first is returned.
    CK_ID Reserve(int count);
    // Puts an object under an id Reserve gave.
    void Put(CK_ID id, CKObject* object) { Slots[id] = object; }
    // A reserved id whose object will never be made.
    void GiveBack() { --LiveCount; }
    // The object leaves its slot, for good, and is handed to the caller, who destroys it (its
    // id answers null meanwhile).
    CKObject* Take(CK_ID id);
    // Destroys every object, the newest first: what an object owns is made after it (a
    // behaviour's parameters, whose values lie in its block), so owners outlive what they own.
    void DestroyNewestFirst();

    // The ids of the objects of class cid (and of its subclasses, as the caller adds them);
    // an empty list for an unknown class.
    XObjectArray& ClassList(CK_CLASSID cid);
    void ClearClassLists();
    // Gives back the room the table and the lists grew into past what they hold.
    void Compact();

private:
    void Publish() const
    {
        SlotsView = Slots.data();
        CountView = static_cast<CK_ID>(Slots.size());
    }

    std::vector<CKObject*> Slots; // index = id; slot 0 unused; owns what it holds
    std::vector<XObjectArray> ClassLists; // index = class id
    XObjectArray NoClass;
    int LiveCount = 0;
    CKObject* const*& SlotsView;
    CK_ID& CountView;
};
