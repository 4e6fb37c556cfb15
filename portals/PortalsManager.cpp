// PortalsManager: construction, the host's callbacks, switching on and off, automatic portals.
#include "portals/PortalsManager.h"

#include "host/CK3dEntity.h"
#include "host/CKAttributeManager.h"
#include "host/CKBehavior.h"
#include "host/CKContext.h"
#include "host/CKGroup.h"
#include "host/CKMesh.h"
#include "host/CKParameterManager.h"
#include "host/CKPlace.h"
#include "host/CKScene.h"

#include <string>

namespace {

constexpr CKDWORD PORTALS_CALLBACK_MASK = 0x40CAE1;
// Attribute flags and the type-description bit the "Occluder" registration sets.
constexpr CKDWORD OCCLUDER_ATTRIBUTE_FLAGS = 32;
constexpr CKDWORD OCCLUDER_STRUCT_DESCRIPTION_FLAG = 4;

} // namespace

PortalsManager::PortalsManager(CKContext* context) : CKBaseManager(context, PORTALS_MANAGER_GUID, "Portals Manager")
{
    if (context)
        context->RegisterNewManager(this);
}

// The base's destructor unregisters the manager; occluded objects are not shown again, and the
// hulls go with their cache.
PortalsManager::~PortalsManager() = default;

int PortalsManager::HandleEngineStart()
{
    if (!Context)
        return 0; // the context went first: nothing to register with
    CKAttributeManager* attributes = Context->GetAttributeManager();
    CKParameterManager* parameters = Context->GetParameterManager();
    parameters->RegisterNewStructure(OCCLUDER_STRUCT_GUID, "OccluderStruct", "Mesh,Active?", {CKPGUID_MESH, CKPGUID_BOOL});
    if (CKParameterTypeDesc* description = parameters->GetParameterTypeDescription(OCCLUDER_STRUCT_GUID))
        description->Flags |= OCCLUDER_STRUCT_DESCRIPTION_FLAG;
    OccluderAttribute =
        attributes->RegisterNewAttributeType("Occluder", OCCLUDER_STRUCT_GUID, CKCID_3DENTITY, OCCLUDER_ATTRIBUTE_FLAGS);
    attributes->SetAttributeDefaultValue(OccluderAttribute, "0;TRUE");
    attributes->SetAttributeCategory(OccluderAttribute, "Optimizations");
    OccludedObjects.Clear();
    FlatOccluders.clear();
    ReleaseHulls();
    return 0;
}

int PortalsManager::HandleClearAllDone() { return HandleEngineStart(); }

int PortalsManager::HandleEngineEnd()
{
    if (!Context)
        return 0;
    Context->GetAttributeManager()->UnRegisterAttribute(OccluderAttribute);
    Context->GetParameterManager()->UnRegisterParameterType(OCCLUDER_STRUCT_GUID);
    return 0;
}

int PortalsManager::HandleReset()
{
    if (Active)
        HandlePause();
    Active = 0;
    Settings = PortalSettings();
    TransPlaceGroup = nullptr;
    RestoreOccluded();
    return 0;
}

int PortalsManager::HandlePause()
{
    if (!Active || !Context)
        return 0; // switched off: places keep what they have, and so do occluded objects
    for (CK_ID id : Context->GetObjectsListByClassID(CKCID_PLACE)) {
        auto* place = static_cast<CKPlace*>(CKGetObject(id));
        if (place && place->GetPortalCount() != 0) {
            place->SetVisibility(VISIBILITY_SHOW);
            place->GetClipRect() = MkRect();
        }
    }
    if (TransPlaceGroup)
        for (int i = 0; i < TransPlaceGroup->GetObjectCount(); ++i)
            if (auto* member = static_cast<CK3dEntity*>(TransPlaceGroup->GetObjectA(i));
                CKIsChildClassOf(member, CKCID_3DENTITY))
                member->SetVisibility(VISIBILITY_SHOW);
    RestoreOccluded();
    return 0;
}

int PortalsManager::HandleObjectsDeleting(CK_ID* ids, int count)
{
    OccludedObjects.Check();
    // The behaviour and groups the pass reads are borrowed: forget any that is going. A mesh
    // takes its hull with it, so that one made later at its address is not taken for it.
    for (int i = 0; ids && i < count; ++i) {
        if (CKObject* object = CKGetObject(ids[i]); CKIsChildClassOf(object, CKCID_MESH))
            HullCache.erase(static_cast<const CKMesh*>(object));
        if (Settings.ControllingBehavior && Settings.ControllingBehavior->GetID() == ids[i]) {
            Settings.ControllingBehavior = nullptr;
            RenderedPlaces = RenderedTransPlace = nullptr;
        }
        if (Settings.DebugCameras && Settings.DebugCameras->GetID() == ids[i])
            Settings.DebugCameras = nullptr;
        if (TransPlaceGroup && TransPlaceGroup->GetID() == ids[i])
            TransPlaceGroup = nullptr;
    }
    return 0;
}

// Every occluder's hull is built now rather than in the first render. The list is copied:
// building reads attributes, and the live list is the attribute manager's.
int PortalsManager::HandleLoadDone()
{
    if (!Context)
        return 0;
    XObjectPointerArray occluders = Context->GetAttributeManager()->GetGlobalAttributeListPtr(OccluderAttribute);
    for (CKObject* object : occluders)
        if (CKIsChildClassOf(object, CKCID_3DENTITY))
            GetOccluderHull(static_cast<CK3dEntity*>(object));
    return 0;
}

int PortalsManager::HandleBeforeSave()
{
    RestoreOccluded(); // nothing is saved in the hidden state occlusion gave it
    return 0;
}

int PortalsManager::HandleBeforeRender(CKRenderContext* renderContext)
{
    RestoreOccluded();
    CullByOccluders(renderContext);
    RunPortalPass();
    return 0;
}

CKDWORD PortalsManager::GetCallbackMask() { return PORTALS_CALLBACK_MASK; }

void PortalsManager::SetActive(int flag)
{
    Active = flag;
    if (flag || !Context)
        return;
    for (CK_ID id : Context->GetObjectsListByClassID(CKCID_PLACE)) {
        auto* place = static_cast<CKPlace*>(CKGetObject(id));
        if (place && place->GetPortalCount() != 0)
            place->SetVisibility(VISIBILITY_SHOW);
    }
}

void PortalsManager::Configure(const PortalSettings& settings) { Settings = settings; }

void PortalsManager::RestoreOccluded()
{
    for (CKObject* object : OccludedObjects)
        if (CKIsChildClassOf(object, CKCID_3DENTITY))
            static_cast<CK3dEntity*>(object)->SetVisibility(VISIBILITY_SHOW);
    OccludedObjects.Clear();
}

void PortalsManager::AutoCreatePortals()
{
    if (!Context)
        return;
    const float TOLERANCE = CKPlace::PORTAL_FIT_TOLERANCE;
    // Creating entities adds to other class lists only: this one stays as it is.
    const XObjectArray& places = Context->GetObjectsListByClassID(CKCID_PLACE);
    CKLevel* level = Context->GetCurrentLevel();
    CKScene* scene = Context->GetCurrentScene();
    for (int i = 0; i < places.Size(); ++i) {
        auto* a = static_cast<CKPlace*>(Context->GetObjectA(places[i]));
        if (!a)
            continue;
        MkBbox boxA = a->GetHierarchyBox(FALSE);
        for (int j = 0; j < places.Size(); ++j) {
            auto* b = static_cast<CKPlace*>(Context->GetObjectA(places[j]));
            if (j == i || !b)
                continue;
            MkBbox boxB = b->GetHierarchyBox(FALSE);
            bool apart = false;
            for (int axis = 0; axis < 3; ++axis)
                apart = apart || boxB.Min[axis] > boxA.Max[axis] + TOLERANCE ||
                        boxA.Min[axis] > boxB.Max[axis] + TOLERANCE;
            if (apart)
                continue;
            bool linked = false;
            for (int k = 0; k < b->GetPortalCount() && !linked; ++k)
                linked = b->GetPortal(k) == a;
            MkMatrix fitted;
            if (linked || !a->FitPortal(b, &fitted))
                continue;
            std::string name = std::string("Portal ") + a->GetName() + "-" + b->GetName();
            auto* portal = static_cast<CK3dEntity*>(Context->CreateObject(CKCID_3DENTITY, name.c_str(), 0, nullptr));
            if (!portal)
                continue;
            portal->SetEntityFlags(portal->GetEntityFlags() | ENTITY_FLAG_PORTAL);
            portal->SetWorldMatrix(fitted, FALSE);
            a->LinkPortal(b, portal);
            level->AddObject(portal);
            scene->AddObjectToScene(portal, TRUE);
            scene->Activate(portal, TRUE);
        }
    }
}
