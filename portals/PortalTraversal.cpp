// The portal pass: which places the camera sees through portals, the rectangle each is seen
// through, and in what order they and the TransPlace objects are first reached.
//
// The walk over routes. From each place holding the camera point, with the whole screen: show
// the place, show the TransPlace objects it overlaps that are seen through the rectangle, then
// for each portal that leads to a place not on the route, is open, and whose projected box
// overlaps the rectangle, narrow the rectangle to that overlap and go on from the place behind.
// A place is visited once per route that reaches it, and routes are as many as the simple paths
// of the place graph: exponentially many on a grid of rooms.
//
// What the pass computes instead gives the same result in polynomial time:
// - A route that passes a place twice can be cut to a simple route: the portals it keeps are
//   met in the same order, so every overlap test still holds, its rectangle is at least as
//   large, and it has no more steps. So the places reached, and the union of the rectangles
//   they are reached through, are those of all walks (routes that may repeat places) within
//   the depth limit. Explore() finds them as a breadth-first search over (place, rectangle,
//   depth) states, keeping at each place only the states that no kept state holds (a larger or
//   equal rectangle at no greater depth reaches everything a smaller one does).
// - That search is quick while routes share their rectangles, as they do through rooms and
//   corridors, but the rectangles can multiply stage by stage (doors side by side, each stage
//   narrowing another edge of the view), and the states with them. When a place comes to hold
//   more than StateBudget of them, the search is done again over the cells that the portals'
//   edges cut the screen into (PortalCells.cpp), whose cost does not grow with the routes.
// - The order of first visits is the order of the walk over routes; VisitInOrder() walks it,
//   but goes down a portal only when the routes beyond it reach a place or TransPlace object
//   not shown yet. Explore() (or the cells), kept off the places of the current route, answers
//   that. It stops as soon as everything the camera reaches has been shown.
// Nothing here allocates once the arrays have grown to the scene's size.
#include "portals/PortalsManager.h"

#include "host/CK3dEntity.h"
#include "host/CKBehavior.h"
#include "host/CKCamera.h"
#include "host/CKContext.h"
#include "host/CKGroup.h"
#include "host/CKMesh.h"
#include "host/CKParameter.h"
#include "host/CKPlace.h"
#include "host/CKRenderContext.h"
#include "math/MkFrustum.h"
#include "portals/DebugLineKinds.h"

#include <cmath>

namespace {

enum { OUTPUT_CURRENT_PLACES, OUTPUT_RENDERED_PLACES, OUTPUT_RENDERED_TRANSPLACE };
enum { INPUT_TRANSPLACE_OBJECTS = 2 };

const MkRect WHOLE_SCREEN(0.0f, 0.0f, 1.0f, 1.0f);

// The object array an output of the controlling behaviour holds, or null when it has no such
// output. `write` takes it through the write pointer (the value counts as written).
XObjectArray* OutputArray(CKBehavior* beh, int index, bool write)
{
    CKParameterOut* output = beh->GetOutputParameter(index);
    if (!output || output->GetGUID() != CKPGUID_OBJECTARRAY)
        return nullptr;
    void* data = write ? beh->GetOutputParameterWriteDataPtr(index) : output->GetDataPointer();
    return data ? *static_cast<XObjectArray**>(data) : nullptr;
}

bool Holds(const MkRect& outer, const MkRect& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

bool IsFiniteRect(const MkRect& r)
{
    return !std::isnan(r.left) && !std::isnan(r.top) && !std::isnan(r.right) && !std::isnan(r.bottom);
}

// A projected portal box is an opening only when it covers some of the screen: one of no width
// or no height (a door scaled to nothing, a flat door seen exactly edge on) lets nothing through.
bool HasArea(const MkRect& r)
{
    return r.right > r.left && r.bottom > r.top;
}

// Stamps tell this pass's (or camera's, or search's) entries from stale ones; on wrapping
// round, every stamp is cleared so that none can match by chance.
template <class Stamps> uint32_t NextStamp(uint32_t& stamp, Stamps& stamps)
{
    if (++stamp == 0) {
        for (auto& s : stamps)
            s = 0;
        stamp = 1;
    }
    return stamp;
}

} // namespace

// --- The pass ---------------------------------------------------------------------------------

void PortalsManager::RunPortalPass()
{
    if (!Active || !Context || !Context->IsPlaying())
        return;
    RenderedPlaces = RenderedTransPlace = nullptr;
    TransPlaceGroup = nullptr;
    if (Settings.ControllingBehavior) {
        if (XObjectArray* current = OutputArray(Settings.ControllingBehavior, OUTPUT_CURRENT_PLACES, true))
            current->Clear();
        if ((RenderedPlaces = OutputArray(Settings.ControllingBehavior, OUTPUT_RENDERED_PLACES, false)))
            RenderedPlaces->Clear();
        if ((RenderedTransPlace = OutputArray(Settings.ControllingBehavior, OUTPUT_RENDERED_TRANSPLACE, false)))
            RenderedTransPlace->Clear();
        CKObject* group = Settings.ControllingBehavior->GetInputParameterObject(INPUT_TRANSPLACE_OBJECTS);
        TransPlaceGroup = CKIsChildClassOf(group, CKCID_GROUP) ? static_cast<CKGroup*>(group) : nullptr;
        for (int i = 0; TransPlaceGroup && i < TransPlaceGroup->GetObjectCount(); ++i)
            if (!CKIsChildClassOf(TransPlaceGroup->GetObjectA(i), CKCID_3DENTITY)) {
                Context->OutputToConsoleEx("The TransPlace Group passed to the building block \"Portal Management\" "
                                           "contain invalid objects");
                TransPlaceGroup = nullptr;
            }
    }

    // The places with portals lead the graph's places, in the host's order. Only they are
    // hidden; every place the pass can reach starts it with its clip rectangle unset, since a
    // clip rectangle is the union of the rectangles a place is reached through in this pass (a
    // place without portals that no route reaches now keeps none of an earlier pass's).
    BuildPlaceGraph();
    for (const PlaceNode& node : Places) {
        if (node.HasPortals)
            node.Place->SetVisibility(VISIBILITY_HIDE_HIERARCHY);
        node.Place->GetClipRect() = MkRect();
    }
    for (const TransNode& node : Trans)
        node.Object->SetVisibility(VISIBILITY_HIDE_HIERARCHY);
    PlacePath.clear();
    InOrder = RenderedPlaces || RenderedTransPlace || TransPlaceGroup;

    if (Settings.DebugCameras) {
        // Members that are not cameras have no view to traverse from.
        for (int i = 0; i < Settings.DebugCameras->GetObjectCount(); ++i)
            if (CKObject* member = Settings.DebugCameras->GetObjectA(i); CKIsChildClassOf(member, CKCID_CAMERA))
                TraverseFromCamera(static_cast<CKCamera*>(member));
        return;
    }
    CKRenderContext* player = Context->GetPlayerRenderContext();
    if (CKCamera* camera = player ? player->GetViewCamera() : nullptr)
        TraverseFromCamera(camera);
}

int PortalsManager::PlaceIndex(CKPlace* place)
{
    CK_ID id = place->GetID();
    if (id >= IdStamp.size()) {
        IdStamp.resize(id + 1, 0);
        IdToPlace.resize(id + 1, -1);
    }
    if (IdStamp[id] == PassStamp)
        return IdToPlace[id];
    IdStamp[id] = PassStamp;
    IdToPlace[id] = static_cast<int>(Places.size());
    PlaceNode node;
    node.Place = place;
    node.HasPortals = place->GetPortalCount() != 0;
    Places.push_back(node);
    return IdToPlace[id];
}

void PortalsManager::BuildPlaceGraph()
{
    // The places and their links change only when a link is made or undone or an object is
    // deleted: until then the last pass's graph is kept, and only what a pass writes is reset.
    if (GraphLinkEpoch != Context->GetPortalLinkEpoch() || GraphDeletionEpoch != Context->GetDeletionEpoch()) {
        GraphLinkEpoch = Context->GetPortalLinkEpoch();
        GraphDeletionEpoch = Context->GetDeletionEpoch();
        NextStamp(PassStamp, IdStamp);
        Places.clear();
        Links.clear();
        // Places with portals first, in the host's order; the places their links lead to
        // follow (a link can lead to a place that has none of its own).
        for (CK_ID id : Context->GetObjectsListByClassID(CKCID_PLACE)) {
            auto* place = static_cast<CKPlace*>(CKGetObject(id));
            if (place && place->GetPortalCount() != 0)
                PlaceIndex(place);
        }
        for (size_t i = 0; i < Places.size(); ++i) {
            CKPlace* place = Places[i].Place;
            int count = place->GetPortalCount();
            int first = static_cast<int>(Links.size());
            for (int k = 0; k < count; ++k) {
                LinkNode link;
                CKPlace* to = place->GetPortal(k, &link.Portal);
                link.To = to ? PlaceIndex(to) : -1;
                Links.push_back(link);
            }
            Places[i].FirstLink = first; // after PlaceIndex, which may have grown Places
            Places[i].LinkCount = count;
        }
    } else {
        for (PlaceNode& node : Places) {
            node.Rendered = node.Reachable = node.OnPath = node.ClipSet = false;
            node.TransIndex = -1;
            node.FirstTrans = node.TransCount = 0;
        }
    }
    // Boxes move with their places, and TransPlace objects come from the behaviour: both are
    // taken afresh at every pass.
    PlaceBoxes.clear();
    for (const PlaceNode& node : Places)
        PlaceBoxes.push_back(node.Place->GetHierarchyBox(FALSE));
    Trans.clear();
    TransOfPlace.clear();
    if (TransPlaceGroup) {
        for (int i = 0; i < TransPlaceGroup->GetObjectCount(); ++i) {
            TransNode node;
            node.Object = static_cast<CK3dEntity*>(TransPlaceGroup->GetObjectA(i));
            node.Box = node.Object->GetHierarchyBox(FALSE);
            Trans.push_back(node);
            CK_ID id = node.Object->GetID();
            if (id < IdStamp.size() && IdStamp[id] == PassStamp)
                Places[IdToPlace[id]].TransIndex = static_cast<int>(Trans.size()) - 1;
        }
        for (size_t i = 0; i < Places.size(); ++i) {
            Places[i].FirstTrans = static_cast<int>(TransOfPlace.size());
            for (size_t t = 0; t < Trans.size(); ++t)
                if (MkIntersect::AABBAABB(Trans[t].Box, PlaceBoxes[i]))
                    TransOfPlace.push_back(static_cast<int>(t));
            Places[i].TransCount = static_cast<int>(TransOfPlace.size()) - Places[i].FirstTrans;
        }
    }
    if (ReachHead.size() < Places.size()) {
        ReachHead.resize(Places.size(), -1);
        ReachStamp.resize(Places.size(), 0);
        ReachCount.resize(Places.size(), 0);
    }
    // Room for what a pass usually fills, so that a camera walking into a part of the scene it
    // has not seen yet does not make the arrays grow (they only ever grow, once, past this).
    size_t cameras = Settings.DebugCameras ? static_cast<size_t>(Settings.DebugCameras->GetObjectCount()) : 1;
    Reach.reserve(2 * (Places.size() + Links.size()));
    Stack.reserve(Places.size());
    PlacePath.reserve(Places.size());
    Roots.reserve(Places.size());
    if (RenderedPlaces)
        RenderedPlaces->Reserve(static_cast<int>(Places.size() * cameras));
    if (RenderedTransPlace)
        RenderedTransPlace->Reserve(static_cast<int>(Trans.size() * cameras));
    if (Settings.ControllingBehavior)
        if (XObjectArray* current = OutputArray(Settings.ControllingBehavior, OUTPUT_CURRENT_PLACES, false))
            current->Reserve(static_cast<int>(Places.size() * cameras));
}

// Whether a route standing in `rect` goes on through the link; `next` receives its rectangle.
bool PortalsManager::LinkStep(LinkNode& link, const MkRect& rect, MkRect& next)
{
    if (link.To < 0)
        return false;
    if (!link.Portal) {
        next = rect; // an opening without an entity: always open, narrows nothing
        return true;
    }
    if (!LinkInView(link))
        return false;
    next = link.Rect;
    return RectIntersect(next, rect);
}

bool PortalsManager::LinkInView(LinkNode& link)
{
    if (link.CameraStamp != CameraStamp) {
        link.CameraStamp = CameraStamp;
        link.Open = link.Portal->IsActiveInCurrentScene() != 0;
        if (link.Open) {
            // Without a mesh a portal is the cube -1..1 of its own frame.
            MkBbox local = link.Portal->GetActiveMesh()
                               ? link.Portal->GetOwnBox(TRUE)
                               : MkBbox(MkVector::axis0() - MkVector::axis1(), MkVector::axis0() + MkVector::axis1());
            MkMatrix toScreen;
            Mk3DMultiplyMatrix4(toScreen, ViewProjection, link.Portal->GetWorldMatrix());
            unsigned int orFlags = 0, andFlags = 0;
            link.Open = MkTransformBox2D(toScreen, local, WHOLE_SCREEN, link.Rect, orFlags, andFlags) != 0 &&
                        IsFiniteRect(link.Rect) && HasArea(link.Rect);
        }
    }
    return link.Open;
}

PortalsManager::TransNode& PortalsManager::TransInView(int t)
{
    TransNode& node = Trans[t];
    if (node.CameraStamp != CameraStamp) {
        node.CameraStamp = CameraStamp;
        unsigned int orFlags = 0, andFlags = 0;
        node.InView = MkTransformBox2D(ViewProjection, node.Box, WHOLE_SCREEN, node.Rect, orFlags, andFlags) != 0 &&
                      IsFiniteRect(node.Rect);
    }
    return node;
}

void PortalsManager::TraverseFromCamera(CKCamera* camera)
{
    // Links keep the stamp of the camera they were last seen from; on wrapping round they are
    // all cleared, so that none can match by chance.
    if (++CameraStamp == 0) {
        for (LinkNode& link : Links)
            link.CameraStamp = 0;
        CameraStamp = 1;
        CellCameraStamp = 0;
    }
    MkVector eye;
    camera->Transform(&eye, MkVector(0.0f, 0.0f, camera->GetNearDistance()), nullptr);
    // A host that explains renders learns which view the pass had.
    if (CKRenderContext* player = Context->GetPlayerRenderContext())
        player->AddDebugLine(DEBUG_LINE_PASS_CAMERA, camera->GetWorldMatrix().GetRow(3), eye, camera);
    MkMatrix projection;
    camera->GetProjection(projection);
    Mk3DMultiplyMatrix4(ViewProjection, projection, camera->GetInverseWorldMatrix());

    XObjectArray* current = Settings.ControllingBehavior
                                ? OutputArray(Settings.ControllingBehavior, OUTPUT_CURRENT_PLACES, true)
                                : nullptr;
    for (PlaceNode& node : Places)
        node.Reachable = false;
    for (TransNode& node : Trans)
        node.Reachable = false;

    // Every place holding the camera point is a start, with the whole screen.
    NextStamp(ReachRound, ReachStamp);
    Reach.clear();
    Roots.clear();
    for (size_t i = 0; i < Places.size(); ++i) {
        if (!Places[i].HasPortals || !PointInBox(PlaceBoxes[i], eye))
            continue;
        if (current)
            current->PushBack(Places[i].Place->GetID());
        Roots.push_back(static_cast<int>(i));
        SeedReach(static_cast<int>(i), 0, WHOLE_SCREEN);
    }

    if (Roots.empty()) {
        ShowUnreachedFallback();
    } else {
        UseCells = StateBudget <= 0;
        ReachOverflow = false;
        if (!UseCells)
            Explore(false, false);
        if (UseCells || ReachOverflow) {
            // The rectangles multiply past the budget: what was marked is marked again by the
            // cells, from the start.
            UseCells = true;
            for (PlaceNode& node : Places) {
                node.Reachable = false;
                if (!Settings.DebugCameras && node.ClipSet) {
                    node.ClipSet = false;
                    node.Place->GetClipRect() = MkRect();
                }
            }
            for (TransNode& node : Trans)
                node.Reachable = false;
            BuildCellSpace();
            CellSearch(Roots.data(), static_cast<int>(Roots.size()), 0, ScreenCells(), false, false);
        }
        if (InOrder) {
            TargetsLeft = 0;
            for (const PlaceNode& node : Places)
                TargetsLeft += node.Reachable && !node.Rendered;
            for (const TransNode& node : Trans)
                TargetsLeft += node.Reachable && !node.Object->IsVisible();
            for (size_t r = 0; r < Roots.size() && TargetsLeft > 0; ++r)
                VisitInOrder(Roots[r]);
        }
        for (size_t i = 0; i < Places.size(); ++i)
            if (Places[i].Reachable)
                ShowPlace(static_cast<int>(i));
    }

    if (Settings.ControllingBehavior) {
        if (CKParameterOut* output = Settings.ControllingBehavior->GetOutputParameter(OUTPUT_CURRENT_PLACES))
            output->DataChanged();
        if (CKParameterOut* output = Settings.ControllingBehavior->GetOutputParameter(OUTPUT_RENDERED_PLACES))
            output->DataChanged();
    }
}

// No place holds the camera point: everything is shown, nothing clipped.
void PortalsManager::ShowUnreachedFallback()
{
    for (PlaceNode& node : Places) {
        if (!node.HasPortals)
            continue;
        node.Place->SetVisibility(VISIBILITY_SHOW);
        node.Rendered = true;
        if (RenderedPlaces)
            RenderedPlaces->PushBack(node.Place->GetID());
    }
    for (TransNode& node : Trans) {
        node.Object->SetVisibility(VISIBILITY_SHOW);
        if (RenderedTransPlace)
            RenderedTransPlace->PushBack(node.Object->GetID());
    }
}

// --- Reaching places ----------------------------------------------------------------------------

void PortalsManager::SeedReach(int place, int depth, const MkRect& rect)
{
    if (ReachStamp[place] != ReachRound) {
        ReachStamp[place] = ReachRound;
        ReachHead[place] = -1;
        ReachCount[place] = 0;
    }
    // Without a depth limit a rectangle reaches as far from any depth.
    bool limited = Settings.TraversalDepth > 0;
    for (int s = ReachHead[place]; s >= 0; s = Reach[s].NextAtPlace)
        if ((!limited || Reach[s].Depth <= depth) && Holds(Reach[s].Rect, rect))
            return;
    if (++ReachCount[place] > StateBudget) {
        ReachOverflow = true;
        return;
    }
    Reach.push_back({place, depth, rect, ReachHead[place]});
    ReachHead[place] = static_cast<int>(Reach.size()) - 1;
}

// A place not yet visited in this pass. Visiting one may also show it as a TransPlace object,
// which is why places count even when the outputs have no "Rendered Places".
bool PortalsManager::IsNewPlace(const PlaceNode& node) const { return !node.Rendered; }

bool PortalsManager::IsNewTrans(int t) const { return Trans[t].Reachable && !Trans[t].Object->IsVisible(); }

bool PortalsManager::Explore(bool avoidPath, bool stopAtNew)
{
    // States are taken in the order they were kept, so by rising depth.
    for (size_t s = 0; s < Reach.size(); ++s) {
        const ReachState state = Reach[s];
        PlaceNode& node = Places[state.Place];
        if (stopAtNew && IsNewPlace(node))
            return true;
        if (!stopAtNew) {
            node.Reachable = true;
            if (!Settings.DebugCameras) {
                MkRect& clip = node.Place->GetClipRect();
                if (!node.ClipSet)
                    clip = state.Rect;
                else
                    RectUnion(clip, state.Rect);
                node.ClipSet = true;
            }
        }
        for (int i = node.FirstTrans; i < node.FirstTrans + node.TransCount; ++i) {
            int t = TransOfPlace[i];
            TransNode& trans = TransInView(t);
            MkRect seen = trans.Rect;
            if (!trans.InView || !RectIntersect(seen, state.Rect))
                continue;
            if (stopAtNew && IsNewTrans(t))
                return true;
            trans.Reachable = trans.Reachable || !stopAtNew;
        }
        if (!CanExpand(state.Depth))
            continue;
        for (int k = node.FirstLink; k < node.FirstLink + node.LinkCount; ++k) {
            LinkNode& link = Links[k];
            MkRect next;
            if (link.To < 0 || (avoidPath && Places[link.To].OnPath) || !LinkStep(link, state.Rect, next))
                continue;
            SeedReach(link.To, state.Depth + 1, next);
            if (ReachOverflow)
                return false;
        }
    }
    return false;
}

// --- Visiting in the walk's order ----------------------------------------------------------------

void PortalsManager::ShowPlace(int place)
{
    PlaceNode& node = Places[place];
    // A place of the TransPlace group that the walk shows before any TransPlace test did (the
    // camera's own place always) is a TransPlace object shown, and listed as one.
    if (node.TransIndex >= 0 && !node.Place->IsVisible()) {
        if (Trans[node.TransIndex].Reachable)
            --TargetsLeft;
        if (RenderedTransPlace)
            RenderedTransPlace->PushBack(node.Place->GetID());
    }
    node.Place->SetVisibility(VISIBILITY_SHOW);
    if (node.Rendered)
        return;
    node.Rendered = true;
    if (RenderedPlaces)
        RenderedPlaces->PushBack(node.Place->GetID()); // not there yet: Rendered says so
    --TargetsLeft;
}

void PortalsManager::TestTransPlace(int place, const MkRect& rect)
{
    const PlaceNode& node = Places[place];
    for (int i = node.FirstTrans; i < node.FirstTrans + node.TransCount; ++i) {
        int t = TransOfPlace[i];
        TransNode& trans = TransInView(t);
        if (trans.Object->IsVisible())
            continue; // already shown in this pass
        MkRect seen = trans.Rect;
        if (!trans.InView || !RectIntersect(seen, rect))
            continue;
        trans.Object->SetVisibility(VISIBILITY_SHOW);
        if (RenderedTransPlace)
            RenderedTransPlace->PushBack(trans.Object->GetID());
        --TargetsLeft;
    }
}

void PortalsManager::VisitInOrder(int root)
{
    auto enter = [this](int place, int depth, const MkRect& rect) {
        PlaceNode& node = Places[place];
        node.OnPath = true;
        PlacePath.push_back(node.Place);
        ShowPlace(place);
        TestTransPlace(place, rect);
        Stack.push_back({place, depth, rect, CanExpand(depth) ? 0 : node.LinkCount});
    };
    Stack.clear();
    enter(root, 0, WHOLE_SCREEN);
    while (!Stack.empty() && TargetsLeft > 0) {
        Frame& frame = Stack.back();
        const PlaceNode& node = Places[frame.Place];
        if (frame.NextLink >= node.LinkCount) {
            Places[frame.Place].OnPath = false;
            PlacePath.pop_back();
            Stack.pop_back();
            continue;
        }
        LinkNode& link = Links[node.FirstLink + frame.NextLink++];
        int previous = Stack.size() >= 2 ? Stack[Stack.size() - 2].Place : -1;
        MkRect next;
        if (link.To < 0 || link.To == previous || Places[link.To].OnPath || !LinkStep(link, frame.Rect, next))
            continue;
        // Down this portal only if the routes beyond it reach something not shown yet.
        int depth = frame.Depth + 1;
        if (!IsNewPlace(Places[link.To])) {
            bool found = false;
            if (!UseCells) {
                NextStamp(ReachRound, ReachStamp);
                Reach.clear();
                ReachOverflow = false;
                SeedReach(link.To, depth, next);
                found = Explore(true, true);
                UseCells = ReachOverflow;
            }
            if (UseCells) {
                int to = link.To;
                BuildCellSpace();
                found = CellSearch(&to, 1, depth, RouteCells(static_cast<int>(&link - Links.data())), true, true);
            }
            if (!found)
                continue;
        }
        enter(link.To, depth, next); // (frame is not used past here: enter may move the stack)
    }
    // Everything reached was shown: the rest of the walk would change nothing.
    for (const Frame& frame : Stack)
        Places[frame.Place].OnPath = false;
    Stack.clear();
    PlacePath.clear();
}
