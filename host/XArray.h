// Host containers: XArray<T> (a growable array), XObjectArray (object ids) and
// XObjectPointerArray (object pointers). The host's text string is beside it (XString.h).
#pragma once

#include "host/CKDefines.h"

#include <algorithm>
#include <vector>

class CKContext;
class CKObject;

template <class T> class XArray {
public:
    int Size() const { return static_cast<int>(Items.size()); }
    bool IsEmpty() const { return Items.empty(); }
    void PushBack(const T& item) { Items.push_back(item); }
    void Insert(int index, const T& item) { Items.insert(Items.begin() + index, item); }
    void RemoveAt(int index) { Items.erase(Items.begin() + index); }
    bool Remove(const T& item)
    {
        auto it = std::find(Items.begin(), Items.end(), item);
        if (it == Items.end())
            return false;
        Items.erase(it);
        return true;
    }
    int Find(const T& item) const
    {
        auto it = std::find(Items.begin(), Items.end(), item);
        return it == Items.end() ? -1 : static_cast<int>(it - Items.begin());
    }
    bool IsHere(const T& item) const { return Find(item) >= 0; }
    // Empties the array and keeps its storage, so that refilling it allocates nothing.
    void Clear() { Items.clear(); }
    void Reserve(int count) { Items.reserve(count); }
    void Resize(int count) { Items.resize(count); }
    // Gives back the storage past the items (the next PushBack grows it again).
    void Compact() { Items.shrink_to_fit(); }
    T& operator[](int i) { return Items[i]; }
    const T& operator[](int i) const { return Items[i]; }
    T* Begin() { return Items.data(); }
    T* End() { return Items.data() + Items.size(); }
    const T* Begin() const { return Items.data(); }
    const T* End() const { return Items.data() + Items.size(); }
    T* begin() { return Begin(); }
    T* end() { return End(); }
    const T* begin() const { return Begin(); }
    const T* end() const { return End(); }

protected:
    std::vector<T> Items;
};

class XObjectArray : public XArray<CK_ID> {
public:
    // The object of entry i, or null when the index is out of range or the object is gone.
    CKObject* GetObjectA(CKContext* context, int i) const;
    // Appends id unless it is already there; returns whether it was added.
    bool AddIfNotHere(CK_ID id)
    {
        if (IsHere(id))
            return false;
        PushBack(id);
        return true;
    }
    bool AddIfNotHere(CKObject* object);
    // Drops ids of objects that no longer exist; returns whether anything was dropped.
    bool Check(CKContext* context);
    // Check, done only when an object has been deleted since the call that last updated
    // `checkedEpoch`: lists read in loops stay O(1) per read while nothing is deleted.
    void CheckAfterDeletions(CKContext* context, uint64_t& checkedEpoch);
};

class XObjectPointerArray : public XArray<CKObject*> {
public:
    CKObject* GetObjectA(int i) const { return i >= 0 && i < Size() ? Items[i] : nullptr; }
    bool AddIfNotHere(CKObject* object)
    {
        if (!object || IsHere(object))
            return false;
        PushBack(object);
        return true;
    }
    // Drops null entries and objects that are being deleted; returns whether anything was dropped.
    bool Check();
};

class CKObjectDeclaration;
typedef XArray<CKObjectDeclaration*> XObjectDeclarationArray;
