// CKContextInternals: the one door from the host's own sources into a context's private state:
// its pool, its change epochs, its id table, its scratch storage and its behaviour shapes.
// Each class keeps its caches and writes the epochs through here; a module, seeing only the
// public CKContext.h, reads the epochs and can write none of it.
#pragma once

#include "host/internal/HostOnly.h"

#include "host/CKContext.h"
#include "host/internal/CKIdTable.h"
#include "host/internal/CKObjectPool.h"

struct CKContextInternals {
    static CKObjectPool& Pool(CKContext& context) { return *context.Pool; }
    static CKChangeEpochs& Epochs(CKContext& context) { return context.Epochs; }
    static CKIdTable& Ids(CKContext& context) { return *context.Ids; }
    static std::vector<const CK3dEntity*>& EntityChainScratch(CKContext& context)
    {
        return context.EntityChainScratch;
    }
    static std::vector<const CK3dEntity*>& HierarchyScratch(CKContext& context) { return context.HierarchyScratch; }
    static std::vector<MkMatrix>& MatrixScratch(CKContext& context) { return context.MatrixScratch; }
    static std::vector<std::unique_ptr<CKBehaviorShape>>& BehaviorShapes(CKContext& context)
    {
        return context.BehaviorShapes;
    }
    static CKParameterIn* CreateParameterInAt(CKContext& context, CK_ID id, const char* name, CKGUID type)
    {
        return context.CreateCKParameterInAt(id, name, type);
    }
    static CKParameterLocal* CreateParameterLocalAt(CKContext& context, CK_ID id, const char* name, CKGUID type)
    {
        return context.CreateCKParameterLocalAt(id, name, type);
    }
};
