// CKContext: object registry, class lists, managers and console.
#include "host/CK3dObject.h"
#include "host/CKContext.h"

#include "host/CK3dEntity.h"
#include "host/CKAttributeManager.h"
#include "host/CKBaseManager.h"
#include "host/CKBehavior.h"
#include "host/CKCamera.h"
#include "host/CKCharacter.h"
#include "host/CKCharacterPart.h"
#include "host/CKCompositeAnimation.h"
#include "host/CKCurve.h"
#include "host/CKCurvePoint.h"
#include "host/CKEntityAnimation.h"
#include "host/CKFlatEntity.h"
#include "host/CKGroup.h"
#include "host/CKMaterial.h"
#include "host/CKMesh.h"
#include "host/CKParameter.h"
#include "host/CKParameterManager.h"
#include "host/CKPlace.h"
#include "host/CKRenderContext.h"
#include "host/CKScene.h"
#include "host/CKTexture.h"
#include "host/internal/CKBehaviorHandles.h"
#include "host/internal/CKContextInternals.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Owns the objects of a session and gives each an id, by which other code can hold it without
// keeping a pointer. Creation constructs the object, then registers it in the id table and in the
// lists of its class and parent classes; DestroyObject undoes this in a fixed order, telling
// managers while the object is still whole. Managers are borrowed, not owned, and are called
// according to their callback masks. Epoch counters are advanced on changes, so that cached
// results elsewhere can tell they are out of date.
CKContext::CKContext()
    : Pool(std::make_unique<CKObjectPool>()), Ids(std::make_unique<CKIdTable>(ObjectSlots, ObjectSlotCount))
{
    ParameterManager = std::make_unique<CKParameterManager>(this);
    AttributeManager = std::make_unique<CKAttributeManager>(this);
}

CKContext::~CKContext()
{
    // Managers still registered outlive us: make sure they do not call back into a dead context.
    for (CKBaseManager* manager : Managers)
        manager->Context = nullptr;
    Managers.clear();
    // Objects go before the parameter manager, whose type descriptions their values use.
    // Destructors free only what each object holds itself, so the order among objects is free
    // but for what an object owns, which goes first (CKIdTable::DestroyNewestFirst).
    for (CK_ID id = 1; id < Ids->End(); ++id)
        if (CKObject* object = Ids->Get(id))
            object->ToBeDeleted = true;
    // Every object was marked before the first destructor runs. DestroyObject does not free a
    // marked object, so a destructor that calls it cannot cause a second delete.
    Ids->DestroyNewestFirst();
    AttributeManager.reset();
    ParameterManager.reset();
}

CK_ID CKContext::Register(CKObject* object)
{
    CK_ID id = Ids->Add(object);
    object->ID = id;
    // Enters the object in the list of its own class and of each ancestor, until the parent id is
    // 0. GetClassID is virtual, so this has to wait until the object is fully constructed; inside
    // a base constructor it would name the base class.
    for (CK_CLASSID cid = object->GetClassID(); cid != 0; cid = CKGetParentClassID(cid))
        Ids->ClassList(cid).PushBack(id);
    if (CKIsChildClassOf(object, CKCID_3DENTITY))
        Epochs.HierarchyChanged();
    return id;
}

void CKContext::CompactTables() { Ids->Compact(); }

int CKContext::GetObjectsCount() const { return Ids->GetLiveCount(); }

size_t CKContext::GetMappedObjectBytes() const { return Pool->GetRegionBytes(); }

void CKContext::RegisterAt(CKObject* object, CK_ID id)
{
    // The caller chooses the id here. Unlike Register, this does not advance the hierarchy epoch,
    // so it suits objects outside the 3D hierarchy, such as the parameters made by its two
    // callers.
    Ids->Put(id, object);
    object->ID = id;
    // The class lists keep the order objects are made in, which for these is not their ids'.
    for (CK_CLASSID cid = object->GetClassID(); cid != 0; cid = CKGetParentClassID(cid))
        Ids->ClassList(cid).PushBack(id);
}

CKParameterIn* CKContext::CreateCKParameterInAt(CK_ID id, const char* name, CKGUID type)
{
    CKParameterIn* parameter = new (this) CKParameterIn(this, name, type);
    RegisterAt(parameter, id);
    return parameter;
}

CKParameterLocal* CKContext::CreateCKParameterLocalAt(CK_ID id, const char* name, CKGUID type)
{
    CKParameterLocal* parameter = new (this) CKParameterLocal(this, name, type);
    RegisterAt(parameter, id);
    return parameter;
}

CKObject* CKContext::CreateObject(CK_CLASSID cid, const char* name, int options, int* loadMode)
{
    // Set to failure first, so the early return for an unknown class already reports it.
    if (loadMode)
        *loadMode = CKLOAD_INVALID;
    CKObject* object = nullptr;
    switch (cid) {
    case CKCID_3DENTITY:
        object = new (this) CK3dEntity(this, name);
        break;
    case CKCID_3DOBJECT:
        object = new (this) CK3dObject(this, name);
        break;
    case CKCID_FLATENTITY:
        object = new (this) CKFlatEntity(this, name);
        break;
    case CKCID_CAMERA:
        object = new (this) CKCamera(this, name);
        break;
    case CKCID_CURVE:
        object = new (this) CKCurve(this, name);
        break;
    case CKCID_CURVEPOINT:
        object = new (this) CKCurvePoint(this, name);
        break;
    case CKCID_PLACE:
        object = new (this) CKPlace(this, name);
        break;
    case CKCID_SCENE:
        object = new (this) CKScene(this, name);
        break;
    case CKCID_LEVEL:
        object = new (this) CKLevel(this, name);
        break;
    case CKCID_GROUP:
        object = new (this) CKGroup(this, name);
        break;
    case CKCID_RENDERCONTEXT:
        object = new (this) CKRenderContext(this, name);
        break;
    case CKCID_MESH:
        object = new (this) CKMesh(this, name);
        break;
    case CKCID_MATERIAL:
        object = new (this) CKMaterial(this, name);
        break;
    case CKCID_TEXTURE:
        object = new (this) CKTexture(this, name);
        break;
    case CKCID_ENTITYANIMATION:
        object = new (this) CKEntityAnimation(this, name);
        break;
    case CKCID_GLOBALANIMATION:
        object = new (this) CKGlobalAnimation(this, name);
        break;
    case CKCID_COMPOSITEANIMATION:
        object = new (this) CKCompositeAnimation(this, name);
        break;
    case CKCID_CHARACTER:
        object = new (this) CKCharacter(this, name);
        break;
    case CKCID_CHARACTERPART:
        object = new (this) CKCharacterPart(this, name);
        break;
    // Classes without a case, behaviours and parameters among them, end here with null before any
    // id is taken. Those two have creation functions of their own below.
    default:
        return nullptr;
    }
    object->Dynamic = (options & CREATION_OPTION_DYNAMIC) != 0;
    Register(object);
    if (loadMode)
        *loadMode = CKLOAD_OK;
    return object;
}

CKParameterIn* CKContext::CreateCKParameterIn(const char* name, CKGUID type)
{
    CKParameterIn* parameter = new (this) CKParameterIn(this, name, type);
    Register(parameter);
    return parameter;
}

CKParameterOut* CKContext::CreateCKParameterOut(const char* name, CKGUID type)
{
    CKParameterOut* parameter = new (this) CKParameterOut(this, name, type);
    Register(parameter);
    return parameter;
}

CKParameterLocal* CKContext::CreateCKParameterLocal(const char* name, CKGUID type)
{
    CKParameterLocal* parameter = new (this) CKParameterLocal(this, name, type);
    Register(parameter);
    return parameter;
}

CKBehavior* CKContext::CreateBehavior(CKBehaviorPrototype* prototype, const char* name)
{
    // The overload that takes a declaration passes GetPrototype() straight in, so a creation
    // function that failed also ends here as null.
    if (!prototype)
        return nullptr;
    CKBehavior* behavior = new (this) CKBehavior(this, name ? name : prototype->GetName());
    Register(behavior);
    // Runs after Register, so the behaviour already has its id when its parts are made, and they
    // come after it in the order ClearAll relies on.
    CKBehaviorHandles::MakeFromPrototype(*behavior, prototype);
    return behavior;
}

CKBehavior* CKContext::CreateBehavior(CKObjectDeclaration* declaration, const char* name)
{
    if (!declaration)
        return nullptr;
    CKBehavior* behavior = CreateBehavior(declaration->GetPrototype(), name);
    if (behavior) {
        // Version and guid come from the declaration, not the prototype, and are set last; code
        // that runs while the behaviour is being built does not see them yet.
        behavior->SetVersion(declaration->GetVersion());
        behavior->SetPrototypeGuid(declaration->GetGuid());
    }
    return behavior;
}

CKERROR CKContext::DestroyObject(CKObject* object)
{
    // The id must still lead back to this very pointer, so an object that belongs to another
    // context, or was not registered, is refused.
    if (!object || object->Context != this || GetObject(object->ID) != object)
        return CKERR_INVALIDPARAMETER;
    if (object->ToBeDeleted)
        return CK_OK; // already on its way out (a dependency destroying its owner)
    // Set before any outside code is called: a manager or PreDelete that asks for the same object
    // again returns at the check above instead of starting over.
    object->ToBeDeleted = true;
    Epochs.ObjectDeleted();
    CK_ID id = object->ID;
    // Walks a copy, since a handler may register or unregister managers. The object is still in
    // the table at this point, so handlers can look the id up.
    for (CKBaseManager* manager : std::vector<CKBaseManager*>(Managers))
        if (manager->GetCallbackMask() & CKMANAGER_FUNC_ObjectsDeleting)
            manager->HandleObjectsDeleting(&id, 1);
    // Its attributes' parameters are its own: they go first.
    if (CKIsChildClassOf(object, CKCID_BEOBJECT))
        AttributeManager->ForgetObject(static_cast<CKBeObject*>(object));
    // Comes before the removal from the lists and the table, while the object is complete and its
    // virtual methods still reach the derived class.
    object->PreDelete();
    // This one is kept as a plain pointer, unlike the current level, scene and drawn render
    // context, which are ids, so it has to be cleared by hand.
    if (object == static_cast<CKObject*>(PlayerRenderContext))
        PlayerRenderContext = nullptr;
    Epochs.SourceChanged(); // the object may have been a parameter some input reads
    // ClearAll empties the class lists in one go at its end, so searching them for every single
    // object is skipped while it runs.
    if (!ClearingAll)
        for (CK_CLASSID cid = object->GetClassID(); cid != 0; cid = CKGetParentClassID(cid))
            Ids->ClassList(cid).Remove(id);
    if (CKIsChildClassOf(object, CKCID_3DENTITY))
        Epochs.HierarchyChanged();
    // Take is evaluated before the delete, so the table has given the object up by the time its
    // destructor runs.
    delete Ids->Take(id);
    return CK_OK;
}

void CKContext::ClearAll()
{
    // In the order they were made: what an object owns (a behaviour's parameters, an input's
    // own source, an object's attribute values) is made after it and goes with it, through its
    // owner, which is how such objects are always destroyed.
    // Meanwhile the class lists still name the objects already gone, which GetObject gives as
    // null, as it does for any deleted id a list holds.
    ClearingAll = true;
    // End() is read again on each step, so an object that a callback creates at a higher id during
    // the clear is destroyed too. Ids whose object went with its owner read as null and are
    // skipped.
    for (CK_ID id = 1; id < Ids->End(); ++id)
        if (CKObject* object = Ids->Get(id); object && !object->ToBeDeleted)
            DestroyObject(object);
    ClearingAll = false;
    Ids->ClearClassLists();
    CurrentLevel = CurrentScene = 0;
    // Sent last, when the class lists are empty and the level and scene ids are 0. Managers stay
    // registered through a clear, so they can start afresh from here.
    NotifyClearAllDone();
}

CKLevel* CKContext::GetCurrentLevel()
{
    // The level is made on first use. As it is held by id, a deleted level reads as null here and
    // is replaced by a new one, under a new pointer; callers should ask again rather than keep the
    // old pointer.
    CKObject* level = GetObject(CurrentLevel);
    if (!level) {
        level = CreateObject(CKCID_LEVEL);
        CurrentLevel = level->GetID();
    }
    return static_cast<CKLevel*>(level);
}

CKScene* CKContext::GetCurrentScene()
{
    CKObject* scene = GetObject(CurrentScene);
    if (!scene) {
        scene = CreateObject(CKCID_SCENE);
        CurrentScene = scene->GetID();
    }
    return static_cast<CKScene*>(scene);
}

CKObject* CKContext::GetObjectByName(const char* name, CK_CLASSID cid) const
{
    if (!name)
        return nullptr;
    // Scans the whole table, so the cost grows with the number of ids. When several objects share
    // the name, the lowest id wins; a cid of 0 accepts any class, and another cid also accepts
    // classes derived from it.
    for (CK_ID id = 1; id < Ids->End(); ++id)
        if (CKObject* object = Ids->Get(id); object && !object->ToBeDeleted &&
                                               std::strcmp(object->GetName(), name) == 0 &&
                                               (cid == 0 || CKIsChildClassOf(object, cid)))
            return object;
    return nullptr;
}

// This is the live list, not a copy: creating or destroying objects changes it under a caller that
// is walking it.
const XObjectArray& CKContext::GetObjectsListByClassID(CK_CLASSID cid) const { return Ids->ClassList(cid); }

CKERROR CKContext::RegisterNewManager(CKBaseManager* manager)
{
    // A guid identifies one manager, so a second one with the same guid is refused, as is
    // registering the same manager twice. The context does not delete what it stores here.
    if (!manager || GetManagerByGuid(manager->GetGuid()))
        return CKERR_INVALIDPARAMETER;
    Managers.push_back(manager);
    return CK_OK;
}

void CKContext::UnregisterManager(CKBaseManager* manager)
{
    // Removes by pointer; a manager that is not in the list changes nothing.
    Managers.erase(std::remove(Managers.begin(), Managers.end(), manager), Managers.end());
}

CKBaseManager* CKContext::GetManagerByGuid(CKGUID guid) const
{
    for (CKBaseManager* manager : Managers)
        if (manager->GetGuid() == guid)
            return manager;
    return nullptr;
}

CKBaseManager* CKContext::GetManager(int index) const
{
    return index >= 0 && index < GetManagerCount() ? Managers[index] : nullptr;
}

namespace {

// Calls one callback on every manager that asks for it. The list is copied first because a
// callback may register or unregister managers.
template <class Call> void Notify(const std::vector<CKBaseManager*>& managers, CKDWORD bit, Call call)
{
    std::vector<CKBaseManager*> copy(managers);
    // A manager that is unregistered during the pass is still in the copy and still gets its call,
    // so it must stay alive until the pass is over.
    for (CKBaseManager* manager : copy)
        if (manager->GetCallbackMask() & bit)
            call(manager);
}

} // namespace

void CKContext::NotifyEngineStart()
{
    Notify(Managers, CKMANAGER_FUNC_EngineStart, [](CKBaseManager* m) { m->HandleEngineStart(); });
}
void CKContext::NotifyEngineEnd()
{
    Notify(Managers, CKMANAGER_FUNC_EngineEnd, [](CKBaseManager* m) { m->HandleEngineEnd(); });
}
void CKContext::NotifyReset()
{
    Notify(Managers, CKMANAGER_FUNC_Reset, [](CKBaseManager* m) { m->HandleReset(); });
}
void CKContext::NotifyPause()
{
    Notify(Managers, CKMANAGER_FUNC_Pause, [](CKBaseManager* m) { m->HandlePause(); });
}
void CKContext::NotifyLoadDone()
{
    Notify(Managers, CKMANAGER_FUNC_LoadDone, [](CKBaseManager* m) { m->HandleLoadDone(); });
}
void CKContext::NotifyBeforeSave()
{
    Notify(Managers, CKMANAGER_FUNC_BeforeSave, [](CKBaseManager* m) { m->HandleBeforeSave(); });
}
void CKContext::NotifyClearAllDone()
{
    Notify(Managers, CKMANAGER_FUNC_ClearAllDone, [](CKBaseManager* m) { m->HandleClearAllDone(); });
}
void CKContext::NotifyBeforeRender(CKRenderContext* renderContext)
{
    // The render context begins its frame before any manager sees it. A null one is allowed and is
    // handed to the managers as null.
    if (renderContext)
        renderContext->BeginRender();
    // Stored as an id, so GetDrawnRenderContext gives null if a handler destroys the context
    // during the pass.
    DrawnRenderContext = renderContext ? renderContext->GetID() : 0;
    // Called every frame, so the list is walked by index rather than copied; the size is read
    // on every step in case a manager unregisters itself.
    for (size_t i = 0; i < Managers.size(); ++i)
        if (Managers[i]->GetCallbackMask() & CKMANAGER_FUNC_BeforeRender)
            Managers[i]->HandleBeforeRender(renderContext);
    // Back to 0, so that outside this pass no render context counts as being drawn.
    DrawnRenderContext = 0;
}

CKRenderContext* CKContext::GetDrawnRenderContext() const
{
    CKObject* object = GetObject(DrawnRenderContext);
    return object && CKIsChildClassOf(object, CKCID_RENDERCONTEXT) ? static_cast<CKRenderContext*>(object) : nullptr;
}

void CKContext::SetPlayerRenderContext(CKRenderContext* renderContext)
{
    PlayerRenderContext = renderContext;
}

void CKContext::OutputToConsoleEx(const char* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    // Formatting takes two passes, one to measure and one to write, and a va_list cannot be read
    // twice, so the measuring pass uses up a copy.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    // An empty result, or a negative length from a formatting error, skips the writing but still
    // adds an empty line to the console.
    if (length > 0) {
        line.resize(static_cast<size_t>(length));
        // The length leaves out the terminator: "x=%d" with 5 measures 3, so the string gets 3
        // characters and the call is given 4, the last being the string's own closing null.
        std::vsnprintf(line.data(), line.size() + 1, format, args);
    }
    va_end(args);
    ConsoleLines.push_back(std::move(line));
}

// The text is stored as it stands, so percent signs in it have no special meaning, unlike in
// OutputToConsoleEx.
void CKContext::OutputToConsole(const char* text) { ConsoleLines.emplace_back(text ? text : ""); }

CKERROR CKDestroyObject(CKObject* object, CKDWORD, void*)
{
    // Null has to be caught here, because the context that does the work is reached through the
    // object. The flags and the last argument are ignored.
    if (!object)
        return CKERR_INVALIDPARAMETER;
    return object->GetCKContext()->DestroyObject(object);
}
