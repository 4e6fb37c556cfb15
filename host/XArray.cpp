// Object arrays.
#include "host/XArray.h"

#include "host/CKContext.h"
#include "host/CKObject.h"

// Resolves stored ids to objects and purges arrays of entries that are gone or about to be. Id
// arrays ask the context about each entry, while pointer arrays read the object itself.
// CheckAfterDeletions skips the scan while the caller's saved epoch still matches the context's.
CKObject* XObjectArray::GetObjectA(CKContext* context, int i) const
{
    return context && i >= 0 && i < Size() ? context->GetObject(Items[i]) : nullptr;
}

bool XObjectArray::AddIfNotHere(CKObject* object) { return object && AddIfNotHere(object->GetID()); }

bool XObjectArray::Check(CKContext* context)
{
    size_t before = Items.size();
    // The remaining ids keep their order, and objects merely marked for deletion are dropped too.
    Items.erase(std::remove_if(Items.begin(), Items.end(),
                               [context](CK_ID id) {
                                   CKObject* object = context->GetObject(id);
                                   return !object || object->IsToBeDeleted();
                               }),
                Items.end());
    return Items.size() != before;
}

void XObjectArray::CheckAfterDeletions(CKContext* context, uint64_t& checkedEpoch)
{
    // The context's source epoch moves with every deletion (and with source changes, which
    // only cost a needless check).
    if (checkedEpoch == context->GetChangeEpochs().Source())
        return;
    Check(context);
    checkedEpoch = context->GetChangeEpochs().Source();
}

bool XObjectPointerArray::Check()
{
    size_t before = Items.size();
    // IsToBeDeleted reads through the pointer, so this has to run before a listed object's memory
    // is freed.
    Items.erase(std::remove_if(Items.begin(), Items.end(),
                               [](CKObject* object) { return !object || object->IsToBeDeleted(); }),
                Items.end());
    return Items.size() != before;
}
