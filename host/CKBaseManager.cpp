// CKBaseManager.
#include "host/CKBaseManager.h"

#include "host/CKContext.h"

// Ties a manager to its context; the destructor unregisters only if the context still finds this
// same manager under its GUID.
CKBaseManager::CKBaseManager(CKContext* context, CKGUID guid, const char* name)
    : Context(context), Guid(guid), Name(name ? name : "")
{
}

CKBaseManager::~CKBaseManager()
{
    if (Context && Context->GetManagerByGuid(Guid) == this)
        Context->UnregisterManager(this);
}

CKObject* CKBaseManager::CKGetObject(CK_ID id) const { return Context ? Context->GetObject(id) : nullptr; }
