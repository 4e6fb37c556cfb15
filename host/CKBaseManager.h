// CKBaseManager: an engine manager, called by the host at fixed points of the context's life.
// A manager names the callbacks it implements with GetCallbackMask(); the host calls only
// those. Every callback returns 0 by default and does nothing.
#pragma once

#include "host/CKDefines.h"

#include <string>

class CKContext;
class CKObject;
class CKRenderContext;

// Bits of GetCallbackMask(), one per callback.
enum CKMANAGER_CALLBACK : CKDWORD {
    CKMANAGER_FUNC_EngineStart = 0x000001,
    CKMANAGER_FUNC_EngineEnd = 0x000020,
    CKMANAGER_FUNC_Reset = 0x000040,
    CKMANAGER_FUNC_Pause = 0x000080,
    CKMANAGER_FUNC_Play = 0x000100,
    CKMANAGER_FUNC_LoadDone = 0x000200,
    CKMANAGER_FUNC_BeforeSave = 0x000800,
    CKMANAGER_FUNC_ClearAllDone = 0x004000,
    CKMANAGER_FUNC_ObjectsDeleting = 0x008000,
    CKMANAGER_FUNC_BeforeRender = 0x400000,
};

class CKBaseManager {
public:
    CKBaseManager(CKContext* context, CKGUID guid, const char* name);
    // Unregisters the manager from its context if it is still registered.
    virtual ~CKBaseManager();
    CKBaseManager(const CKBaseManager&) = delete;
    CKBaseManager& operator=(const CKBaseManager&) = delete;

    virtual int HandleClearAllDone() { return 0; }
    virtual int HandleEngineStart() { return 0; }
    virtual int HandleEngineEnd() { return 0; }
    virtual int HandleReset() { return 0; }
    virtual int HandlePause() { return 0; }
    virtual int HandleObjectsDeleting(CK_ID* /*ids*/, int /*count*/) { return 0; }
    virtual int HandleLoadDone() { return 0; }
    virtual int HandleBeforeSave() { return 0; }
    virtual int HandleBeforeRender(CKRenderContext* /*renderContext*/) { return 0; }
    virtual CKDWORD GetCallbackMask() { return 0; }

    CKGUID GetGuid() const { return Guid; }
    const char* GetName() const { return Name.c_str(); }
    CKContext* GetCKContext() const { return Context; }
    // The object of an id in this manager's context, or null.
    CKObject* CKGetObject(CK_ID id) const;

protected:
    CKContext* Context;

private:
    friend class CKContext; // clears Context when the context goes first
    CKGUID Guid;
    std::string Name;
};
