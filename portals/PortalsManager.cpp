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

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The host calls the manager at these moments (every one but Play).
constexpr CKDWORD PORTALS_CALLBACK_MASK = CKMANAGER_FUNC_EngineStart | CKMANAGER_FUNC_EngineEnd | CKMANAGER_FUNC_Reset |
                                          CKMANAGER_FUNC_Pause | CKMANAGER_FUNC_LoadDone | CKMANAGER_FUNC_BeforeSave |
                                          CKMANAGER_FUNC_ClearAllDone | CKMANAGER_FUNC_ObjectsDeleting |
                                          CKMANAGER_FUNC_BeforeRender;
// Attribute flags and the type-description bit the "Occluder" registration sets.
constexpr CKDWORD OCCLUDER_ATTRIBUTE_FLAGS = 32;
constexpr CKDWORD OCCLUDER_STRUCT_DESCRIPTION_FLAG = 4;

// Whether two places' boxes lie more than the tolerance apart on some axis: such a pair gets no
// portal. The test gives the same answer whichever box comes first.
bool BoxesApart(const MkBbox& a, const MkBbox& b, float tolerance)
{
    for (int axis = 0; axis < 3; ++axis)
        if (b.Min[axis] > a.Max[axis] + tolerance || a.Min[axis] > b.Max[axis] + tolerance)
            return true;
    return false;
}

// The places whose boxes lie within the tolerance of a place's box, found without trying every
// pair. Along one axis, two boxes can touch only when neither starts past the other's end plus
// the tolerance. The boxes are sorted by where they start along the axis on which the fewest
// pairs meet that, and a tree keeps the furthest end (plus the tolerance) of every run of that
// order: those starting no later than a box's end plus the tolerance are a prefix of the order,
// and the tree leads to the ones among them that end late enough, visiting only those. Each is
// then tried on all three axes as BoxesApart does. A box with a NaN, or ending before it starts,
// is left out of the order and tried with every place. The cost of one place is the log of the
// places times one more than the boxes meeting its own along that axis.
class TouchingPlaces {
public:
    TouchingPlaces(const std::vector<MkBbox>& boxes, const std::vector<CKPlace*>& present, float tolerance)
        : Boxes(boxes), Present(present), Tolerance(tolerance)
    {
        for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
            if (!present[i])
                continue;
            bool ordered = true;
            for (int axis = 0; axis < 3; ++axis)
                ordered = ordered && boxes[i].Min[axis] <= boxes[i].Max[axis]; // false for a NaN
            (ordered ? Order : Unordered).push_back(i);
        }
        IsUnordered.assign(boxes.size(), 0);
        for (int i : Unordered)
            IsUnordered[i] = 1;
        Axis = QuietestAxis();
        std::sort(Order.begin(), Order.end(), [&](int a, int b) { return Boxes[a].Min[Axis] < Boxes[b].Min[Axis]; });
        Starts.resize(Order.size());
        for (size_t k = 0; k < Order.size(); ++k)
            Starts[k] = Boxes[Order[k]].Min[Axis];
        Leaves = 1;
        while (Leaves < Order.size())
            Leaves *= 2;
        Ends.assign(2 * Leaves, -std::numeric_limits<float>::infinity());
        for (size_t k = 0; k < Order.size(); ++k)
            Ends[Leaves + k] = Boxes[Order[k]].Max[Axis] + Tolerance;
        for (size_t n = Leaves - 1; n >= 1; --n)
            Ends[n] = std::max(Ends[2 * n], Ends[2 * n + 1]);
    }

    // The places touching place i, i itself left out, in the host's order.
    void Find(int i, std::vector<int>& out) const
    {
        out.clear();
        const MkBbox& box = Boxes[i];
        if (IsUnordered[i]) {
            for (int j = 0; j < static_cast<int>(Boxes.size()); ++j)
                if (Present[j] && j != i && !BoxesApart(box, Boxes[j], Tolerance))
                    out.push_back(j);
            return;
        }
        float reach = box.Max[Axis] + Tolerance;
        size_t prefix = std::upper_bound(Starts.begin(), Starts.end(), reach) - Starts.begin();
        Collect(1, 0, Leaves, prefix, box, i, out);
        for (int j : Unordered)
            if (!BoxesApart(box, Boxes[j], Tolerance))
                out.push_back(j);
        std::sort(out.begin(), out.end());
    }

private:
    // The pairs of ordered boxes that meet along an axis: all of them but those where one starts
    // past the other's end plus the tolerance (of a pair apart, only one of the two can).
    long long MeetingPairs(int axis) const
    {
        std::vector<float> starts;
        for (int i : Order)
            starts.push_back(Boxes[i].Min[axis]);
        std::sort(starts.begin(), starts.end());
        long long n = static_cast<long long>(Order.size()), apart = 0;
        for (int i : Order)
            apart += starts.end() - std::upper_bound(starts.begin(), starts.end(), Boxes[i].Max[axis] + Tolerance);
        return n * (n - 1) / 2 - apart;
    }
    int QuietestAxis() const
    {
        int best = 0;
        long long fewest = MeetingPairs(0);
        for (int axis = 1; axis < 3; ++axis)
            if (long long pairs = MeetingPairs(axis); pairs < fewest) {
                fewest = pairs;
                best = axis;
            }
        return best;
    }
    // The boxes of positions [lo, hi) of the order, below `prefix`, that end late enough to meet
    // `box` along the axis, tried on every axis.
    void Collect(size_t node, size_t lo, size_t hi, size_t prefix, const MkBbox& box, int self,
                 std::vector<int>& out) const
    {
        if (lo >= prefix || !(Ends[node] >= box.Min[Axis]))
            return;
        if (hi - lo == 1) {
            int j = Order[lo];
            if (j != self && !BoxesApart(box, Boxes[j], Tolerance))
                out.push_back(j);
            return;
        }
        size_t mid = (lo + hi) / 2;
        Collect(2 * node, lo, mid, prefix, box, self, out);
        Collect(2 * node + 1, mid, hi, prefix, box, self, out);
    }

    const std::vector<MkBbox>& Boxes;
    const std::vector<CKPlace*>& Present;
    float Tolerance;
    int Axis = 0;
    std::vector<int> Order;        // ordered boxes, by where they start along Axis
    std::vector<int> Unordered;    // the others, in the host's order
    std::vector<uint8_t> IsUnordered;
    std::vector<float> Starts;     // where the boxes of Order start
    size_t Leaves = 1;
    std::vector<float> Ends;       // tree: the furthest end plus the tolerance below each node
};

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
    ForgetOccluded();
    CullViewKept = false;
    OccluderVolumes.clear();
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
    if (!ids)
        CompactOccluded(); // no ids to go by: what is being deleted is dropped all the same
    // The behaviour and groups the pass reads are borrowed: forget any that is going. A mesh
    // takes its hull with it, so that one made later at its address is not taken for it. An
    // object occlusion hid leaves its place empty.
    for (int i = 0; ids && i < count; ++i) {
        if (ids[i] < OccludedSlot.size() && OccludedSlot[ids[i]].Round == OccludedRound &&
            OccludedSlot[ids[i]].Index >= 0) {
            OccludedObjects[OccludedSlot[ids[i]].Index] = nullptr;
            OccludedSlot[ids[i]].Index = -1;
            if (++OccludedHoles * 2 > OccludedObjects.Size())
                CompactOccluded();
        }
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
    BeginOcclusion();
    CullByOccluders(renderContext);
    FinishOcclusion();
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
        if (CKIsChildClassOf(object, CKCID_3DENTITY)) // null: deleted since
            static_cast<CK3dEntity*>(object)->SetVisibility(VISIBILITY_SHOW);
    ForgetOccluded();
}

void PortalsManager::BeginOcclusion()
{
    std::swap(PreviousOccluded, OccludedObjects);
    OccludedObjects.Clear();
    OccludedModes.clear();
    OccludedHoles = 0;
    PreviousRound = OccludedRound;
    if (++OccludedRound == 0) { // the rounds went round: forget every old one but the last
        for (OccludedSlotEntry& slot : OccludedSlot)
            slot = OccludedSlotEntry();
        PreviousRound = 1;
        OccludedRound = 2;
        for (int i = 0; i < PreviousOccluded.Size(); ++i)
            if (CKObject* object = PreviousOccluded[i])
                OccludedSlot[object->GetID()] = {PreviousRound, i};
    }
}

// Hides what this render hid and was not hidden so (an entity hidden last time keeps its mode
// when it still has it), then shows again what the last render hid and this one did not.
void PortalsManager::FinishOcclusion()
{
    for (int i = 0; i < OccludedObjects.Size(); ++i) {
        auto* entity = static_cast<CK3dEntity*>(OccludedObjects[i]);
        if (entity->GetVisibility() != OccludedModes[i])
            entity->SetVisibility(OccludedModes[i]);
    }
    for (CKObject* object : PreviousOccluded) {
        if (!CKIsChildClassOf(object, CKCID_3DENTITY)) // null: deleted since
            continue;
        const OccludedSlotEntry& slot = OccludedSlot[object->GetID()];
        if (!(slot.Round == OccludedRound && slot.Index >= 0))
            static_cast<CK3dEntity*>(object)->SetVisibility(VISIBILITY_SHOW);
    }
    PreviousOccluded.Clear();
    OccludedModes.clear();
    // The view's flags now match every entity, if this render brought them up to date.
    CullVisibilityEpoch = CullViewFresh && Context ? Context->GetChangeEpochs().Visibility() : 0;
    CullViewFresh = false;
}

void PortalsManager::AddOccluded(CK3dEntity* entity)
{
    CK_ID id = entity->GetID();
    if (id >= OccludedSlot.size())
        OccludedSlot.resize(id + 1);
    OccludedSlot[id] = {OccludedRound, OccludedObjects.Size()};
    OccludedObjects.PushBack(entity);
}

// Empties the array without reading what it holds: the slots of this round go stale at once.
void PortalsManager::ForgetOccluded()
{
    OccludedObjects.Clear();
    OccludedHoles = 0;
    if (++OccludedRound == 0) {
        for (OccludedSlotEntry& slot : OccludedSlot)
            slot = OccludedSlotEntry();
        OccludedRound = 1;
    }
}

// Sweeps out the nulls and the objects being deleted, keeping the order, and indexes the rest.
void PortalsManager::CompactOccluded()
{
    for (CKObject* object : OccludedObjects)
        if (object)
            OccludedSlot[object->GetID()].Index = -1;
    OccludedObjects.Check();
    for (int i = 0; i < OccludedObjects.Size(); ++i)
        OccludedSlot[OccludedObjects[i]->GetID()].Index = i;
    OccludedHoles = 0;
}

// Every place is taken in the host's order, and for each the places whose boxes touch its own,
// in the same order; a pair gets a portal when the second lists no link to the first yet and
// the first fits one. TouchingPlaces finds each place's touching places without trying every
// pair, and the links already made are kept in a set rather than looked up place by place, so
// that the cost grows with the places and the pairs that touch, not with their cube.
void PortalsManager::AutoCreatePortals()
{
    if (!Context)
        return;
    // Creating entities adds to other class lists only: this one stays as it is, and so do the
    // places' boxes (a portal entity hangs below no place).
    const XObjectArray& list = Context->GetObjectsListByClassID(CKCID_PLACE);
    const int count = list.Size();
    CKLevel* level = Context->GetCurrentLevel();
    CKScene* scene = Context->GetCurrentScene();
    std::vector<CKPlace*> places(count, nullptr);
    std::vector<MkBbox> boxes(count);
    for (int i = 0; i < count; ++i)
        if ((places[i] = static_cast<CKPlace*>(Context->GetObjectA(list[i]))))
            boxes[i] = places[i]->GetHierarchyBox(FALSE);
    TouchingPlaces touching(boxes, places, CKPlace::PORTAL_FIT_TOLERANCE);

    // The links already made, as (place, place it leads to) by id.
    auto key = [](const CKPlace* from, const CKPlace* to) {
        return static_cast<uint64_t>(from->GetID()) << 32 | to->GetID();
    };
    std::unordered_set<uint64_t> linked;
    for (CKPlace* place : places)
        for (int k = 0; place && k < place->GetPortalCount(); ++k)
            if (CKPlace* to = place->GetPortal(k))
                linked.insert(key(place, to));

    int made = 0;
    std::vector<int> others;
    for (int i = 0; i < count; ++i) {
        CKPlace* a = places[i];
        if (!a)
            continue;
        touching.Find(i, others);
        for (int j : others) {
            CKPlace* b = places[j];
            MkMatrix fitted;
            if (linked.count(key(b, a)) || !a->FitPortal(b, &fitted))
                continue;
            if (made == AUTO_PORTAL_LIMIT) {
                Context->OutputToConsoleEx("Automatically Create Portals stopped after %d portals: more places "
                                           "touch than that, and the rest are left without portals",
                                           AUTO_PORTAL_LIMIT);
                return;
            }
            std::string name = std::string("Portal ") + a->GetName() + "-" + b->GetName();
            auto* portal = static_cast<CK3dEntity*>(Context->CreateObject(CKCID_3DENTITY, name.c_str(), 0, nullptr));
            if (!portal)
                continue;
            ++made;
            portal->SetEntityFlags(portal->GetEntityFlags() | ENTITY_FLAG_PORTAL);
            portal->SetWorldMatrix(fitted, FALSE);
            a->LinkPortal(b, portal); // both ways: each place now lists the other
            linked.insert(key(a, b));
            linked.insert(key(b, a));
            level->AddObject(portal);
            scene->AddObjectToScene(portal, TRUE);
            scene->Activate(portal, TRUE);
        }
    }
}
