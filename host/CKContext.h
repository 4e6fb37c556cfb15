// CKContext: the host's world. It owns every object (by stable id), the parameter manager and
// the registered managers, and answers the queries the module makes of the running engine.
#pragma once

#include "host/CKDefines.h"
#include "host/CKObject.h"
#include "host/XArray.h"
#include "host/detail/CKChangeEpochs.h"
#include "math/MkMatrix.h"

#include <memory>
#include <string>
#include <vector>

class CKAttributeManager;
class CKBaseManager;
class CKBehavior;
class CKBehaviorPrototype;
struct CKBehaviorShape;
class CKIdTable;
class CKObjectDeclaration;
class CKObjectPool;
class CKParameterIn;
class CKParameterLocal;
class CKParameterManager;
class CKParameterOut;
class CKLevel;
class CKRenderContext;
class CKScene;
class CK3dEntity;

class CKContext {
public:
    CKContext();
    ~CKContext();
    CKContext(const CKContext&) = delete;
    CKContext& operator=(const CKContext&) = delete;

    // --- Objects -------------------------------------------------------------------------
    // Creates an object of a class this host can instantiate (3D entities, objects, flat
    // entities, cameras, curves and their points, groups, render contexts, animations,
    // characters and their parts, ...). Unknown or abstract class: null. `options` are
    // CK_OBJECTCREATION_OPTIONS (CREATION_OPTION_DYNAMIC marks the object IsDynamic);
    // `loadMode`, when not null, receives CKLOAD_OK, or CKLOAD_INVALID when nothing was made.
    // Names need not be unique.
    CKObject* CreateObject(CK_CLASSID cid, const char* name = nullptr, int options = CREATION_OPTION_NONE,
                           int* loadMode = nullptr);
    template <class T> T* CreateObjectOfClass(const char* name = nullptr)
    {
        return static_cast<T*>(CreateObject(T::ClassId, name));
    }
    CKParameterIn* CreateCKParameterIn(const char* name, CKGUID type);
    CKParameterOut* CreateCKParameterOut(const char* name, CKGUID type);
    CKParameterLocal* CreateCKParameterLocal(const char* name, CKGUID type);
    // A behaviour instance built from a declaration's prototype (inputs, outputs, parameters
    // with their default values, settings, function, callback and flags), with the
    // declaration's version. Null when the declaration has no prototype.
    CKBehavior* CreateBehavior(CKObjectDeclaration* declaration, const char* name = nullptr);
    CKBehavior* CreateBehavior(CKBehaviorPrototype* prototype, const char* name = nullptr);

    // Destroys an object: the managers are told first (HandleObjectsDeleting), the object
    // unlinks itself, then it is gone from every list and its id answers null for ever.
    // Objects it owns (a behaviour's parameters) go with it. Null or unknown: CKERR_INVALIDPARAMETER.
    CKERROR DestroyObject(CKObject* object);
    CKERROR DestroyObject(CK_ID id) { return DestroyObject(GetObject(id)); }
    // Destroys every object of the context (each as DestroyObject does), then tells the managers
    // (HandleClearAllDone). The current level and scene go too; new ones are made when next asked for.
    void ClearAll();

    // Null for 0, for an id never given and for the id of a deleted object; also for the id a
    // behaviour reserved for a handle it has not made yet (CKBehavior.h), which only that
    // behaviour hands out.
    CKObject* GetObject(CK_ID id) const { return id < ObjectSlotCount ? ObjectSlots[id] : nullptr; }
    CKObject* GetObjectA(CK_ID id) const { return GetObject(id); }
    // First object of that name (and of that class or a subclass when cid is not 0).
    CKObject* GetObjectByName(const char* name, CK_CLASSID cid = 0) const;
    // Ids of the live objects of class cid or of a subclass, in creation order.
    const XObjectArray& GetObjectsListByClassID(CK_CLASSID cid) const;
    int GetObjectsCountByClassID(CK_CLASSID cid) const { return GetObjectsListByClassID(cid).Size(); }
    // Handles reserved and not made yet count (CKBehavior.h).
    int GetObjectsCount() const;
    // Gives back the room the id table and the class lists grew into past what they hold, once
    // many objects were made in one go (a scene loaded). Objects made later grow them again.
    void CompactTables();

    // --- Parameters, attributes and managers ------------------------------------------------
    CKParameterManager* GetParameterManager() const { return ParameterManager.get(); }
    CKAttributeManager* GetAttributeManager() const { return AttributeManager.get(); }

    // The context takes the manager into its list (not its ownership: the creator deletes it,
    // and a manager's destructor unregisters it). A second manager with the same GUID is refused.
    CKERROR RegisterNewManager(CKBaseManager* manager);
    void UnregisterManager(CKBaseManager* manager);
    CKBaseManager* GetManagerByGuid(CKGUID guid) const;
    int GetManagerCount() const { return static_cast<int>(Managers.size()); }
    CKBaseManager* GetManager(int index) const;

    // Host notifications, delivered to every manager whose callback mask asks for them.
    void NotifyEngineStart();
    void NotifyEngineEnd();
    void NotifyReset();
    void NotifyPause();
    void NotifyLoadDone();
    void NotifyBeforeSave();
    void NotifyClearAllDone();
    void NotifyBeforeRender(CKRenderContext* renderContext);

    // --- Level and scene ---------------------------------------------------------------------
    // The running level and its scene, made (unnamed) when first asked for.
    CKLevel* GetCurrentLevel();
    CKScene* GetCurrentScene();

    // --- Running state ---------------------------------------------------------------------
    CKBOOL IsPlaying() const { return Playing; }
    void SetPlaying(CKBOOL playing) { Playing = playing != 0; }
    CKRenderContext* GetPlayerRenderContext() const { return PlayerRenderContext; }
    void SetPlayerRenderContext(CKRenderContext* renderContext);
    // The render context being drawn: set while NotifyBeforeRender runs, null otherwise.
    CKRenderContext* GetDrawnRenderContext() const;

    // Console lines written by the module (printf-style); the player reads and clears them.
    void OutputToConsoleEx(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void OutputToConsole(const char* text);
    const std::vector<std::string>& GetConsoleLines() const { return ConsoleLines; }
    void ClearConsoleLines() { ConsoleLines.clear(); }

    // --- What holders of object ids, caches and portal graphs check ----------------------------
    // The counters the context moves when something a cache may depend on changes.
    const CKChangeEpochs& GetChangeEpochs() const { return Epochs; }
    // Counts deletions: holders of object ids that compact lazily check it.
    uint64_t GetDeletionEpoch() const { return Epochs.Deletion(); }
    // Changes whenever a place's portal links are made or undone.
    uint64_t GetPortalLinkEpoch() const { return Epochs.PortalLink(); }
    // The bytes the context's objects take in regions mapped apart from the C allocator (which
    // its own accounting does not see), for accounting.
    size_t GetMappedObjectBytes() const;

private:
    // The host's own sources reach what follows through CKContextInternals
    // (host/internal/CKContextInternals.h), and nothing else does.
    friend struct CKContextInternals;

    // Where objects and behaviours' value blocks live (host/internal/CKObjectPool.h). Declared
    // first, it is destroyed last, after every object.
    std::unique_ptr<CKObjectPool> Pool;
    CKChangeEpochs Epochs;
    // Scratch storage reused by entity operations (walking a chain of ancestors, a hierarchy,
    // saving children's matrices), so that moving entities allocates nothing once warm.
    std::vector<const CK3dEntity*> EntityChainScratch;
    std::vector<MkMatrix> MatrixScratch;
    std::vector<const CK3dEntity*> HierarchyScratch;

    CK_ID Register(CKObject* object);
    // Makes an object under an id reserved for it (CKIdTable::Reserve).
    CKParameterIn* CreateCKParameterInAt(CK_ID id, const char* name, CKGUID type);
    CKParameterLocal* CreateCKParameterLocalAt(CK_ID id, const char* name, CKGUID type);
    void RegisterAt(CKObject* object, CK_ID id);

    // Every object by id, and the class lists (host/internal/CKIdTable.h). GetObject reads the
    // table's slots through ObjectSlots and ObjectSlotCount, which the table keeps current (and
    // which are declared first, so that they are set before the table first writes them).
    CKObject* const* ObjectSlots = nullptr;
    CK_ID ObjectSlotCount = 0;
    std::unique_ptr<CKIdTable> Ids;
    // Set while ClearAll destroys everything: the class lists are emptied once at its end, not
    // an id at a time (each removal moves the rest of its list).
    bool ClearingAll = false;
    std::unique_ptr<CKParameterManager> ParameterManager;
    std::unique_ptr<CKAttributeManager> AttributeManager;
    CK_ID CurrentLevel = 0;
    CK_ID CurrentScene = 0;
    std::vector<CKBaseManager*> Managers;
    std::vector<std::string> ConsoleLines;
    // One per prototype behaviours were made from (CKBehavior::ShapeOf).
    std::vector<std::unique_ptr<CKBehaviorShape>> BehaviorShapes;
    CKRenderContext* PlayerRenderContext = nullptr; // cleared when it is deleted
    CK_ID DrawnRenderContext = 0;
    bool Playing = true;
};

// Destroys an object through its own context (flags and dependencies are this host's defaults).
CKERROR CKDestroyObject(CKObject* object, CKDWORD flags = 0, void* dependencies = nullptr);
