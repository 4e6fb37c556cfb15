// CKIdTable: objects by id and the class lists.
#include "host/internal/CKIdTable.h"

#include "host/CKObject.h"

CKIdTable::CKIdTable(CKObject* const*& slots, CK_ID& count) : SlotsView(slots), CountView(count)
{
    Slots.push_back(nullptr); // id 0 is "no object"
    ClassLists.resize(CKCID_MAXCLASSID);
    Publish();
}

CK_ID CKIdTable::Add(CKObject* object)
{
    CK_ID id = End();
    Slots.push_back(object);
    ++LiveCount;
    Publish();
    return id;
}

CK_ID CKIdTable::Reserve(int count)
{
    CK_ID first = End();
    Slots.resize(Slots.size() + static_cast<size_t>(count));
    LiveCount += count;
    Publish();
    return first;
}

CKObject* CKIdTable::Take(CK_ID id)
{
    CKObject* object = Slots[id];
    Slots[id] = nullptr;
    --LiveCount;
    return object;
}

void CKIdTable::DestroyNewestFirst()
{
    // Each object leaves the table before it is destroyed, as a deleted one does: while its
    // destructor runs, its id and every newer one answer null.
    while (!Slots.empty()) {
        CKObject* object = Slots.back();
        Slots.pop_back();
        Publish();
        delete object;
    }
}

XObjectArray& CKIdTable::ClassList(CK_CLASSID cid)
{
    if (cid <= 0 || cid >= static_cast<CK_CLASSID>(ClassLists.size())) {
        NoClass.Clear();
        return NoClass;
    }
    return ClassLists[static_cast<size_t>(cid)];
}

void CKIdTable::ClearClassLists()
{
    for (XObjectArray& list : ClassLists)
        list.Clear();
}

void CKIdTable::Compact()
{
    Slots.shrink_to_fit();
    Publish();
    for (XObjectArray& list : ClassLists)
        list.Compact();
}
