// PortalsManager: the module's engine manager. Before every render it shows again what the last
// render's occlusion hid, hides the objects that lie wholly behind the scene's occluders (3D
// entities with the "Occluder" attribute) as the render's camera sees them, and, while a "Portal
// Management" behaviour has switched it on and the context is playing, runs the portal pass:
// every place with portals is hidden, and the places that can be seen from the camera's place
// through a chain of visible portals are shown again, each with the screen rectangle it is seen
// through.
//
// Occlusion (OccluderHulls.cpp, OcclusionCulling.cpp) works on the hull each occluder's mesh
// stands for, built once per mesh (when a load is done, or when first needed) and kept until the
// engine starts again or the mesh is deleted. For each visible occluder in view it bounds the
// volume the hull hides from the eye with planes: one through the eye and each edge of the
// hull's outline as the eye sees it, and a back plane across the hull. What lies wholly inside
// every plane is hidden for that render: a hierarchy as a whole when its box does, otherwise
// each 3dObject in view whose bounding sphere (or, when that crosses a plane, its box) does.
//
// The pass (PortalTraversal.cpp) gives what a walk over every route of places from the camera
// would give, visit after visit (the places shown in the order they are first reached, each
// place's clip rectangle the union of the rectangles it is reached through, the TransPlace
// objects shown in the order they are first seen), but without walking every route: routes are
// as many as the simple paths of the place graph, which grow exponentially on a grid of rooms.
#pragma once

#include "host/CKBaseManager.h"
#include "host/XArray.h"
#include "math/MkBbox.h"
#include "math/MkFrustum.h"
#include "math/MkMatrix.h"
#include "math/MkPlane.h"
#include "math/MkRect.h"
#include "math/MkVector.h"
#include "portals/OccluderHulls.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CKBehavior;
class CKCamera;
class CKGroup;
class CKMesh;
class CKPlace;
class CK3dEntity;

constexpr CKGUID PORTALS_MANAGER_GUID(0x2AF20FE2, 0x3C0570A7);
constexpr CKGUID OCCLUDER_STRUCT_GUID(0x91BD2165, 0xB29BBE5A);

// What "Portal Management" hands the manager on every run; the pass reads them at each render.
struct PortalSettings {
    // Cameras to traverse from instead of the player render context's, or null. Members that
    // are not cameras are passed over. Not owned.
    CKGroup* DebugCameras = nullptr;
    // The "Portal Management" behaviour that ran last, or null: the pass takes its "TransPlace
    // Objects" and fills its three outputs. Not owned.
    CKBehavior* ControllingBehavior = nullptr;
    // How many places deep the pass goes: 1 shows only the places holding the camera point, 2
    // their neighbours too; 0 (or less) sets no limit.
    int TraversalDepth = 0;
};

class PortalsManager : public CKBaseManager {
public:
    explicit PortalsManager(CKContext* context);
    ~PortalsManager() override;

    int HandleClearAllDone() override;
    int HandleEngineStart() override;
    int HandleEngineEnd() override;
    int HandleReset() override;
    int HandlePause() override;
    int HandleObjectsDeleting(CK_ID* ids, int count) override;
    int HandleLoadDone() override;
    int HandleBeforeSave() override;
    int HandleBeforeRender(CKRenderContext* renderContext) override;
    CKDWORD GetCallbackMask() override;

    // Creates a portal entity between every two places whose boxes touch and that are not
    // linked yet, named "Portal <first>-<second>" after their order in the host's list. One run
    // makes at most AUTO_PORTAL_LIMIT portals: past it, it stops with a line on the console and
    // keeps what it made.
    virtual void AutoCreatePortals();
    static constexpr int AUTO_PORTAL_LIMIT = 100000;

    // 1 switches portal visibility on; 0 switches it off and shows every place with portals.
    void SetActive(int flag);
    // Takes the settings the next renders' passes use, in place of the last ones. A reset
    // forgets them, and a deleted group or behaviour is forgotten as it goes.
    void Configure(const PortalSettings& settings);

    int IsActive() const { return Active; }
    const PortalSettings& GetSettings() const { return Settings; }
    // The "Occluder" attribute's type, registered at engine start (-1 before).
    int GetOccluderAttribute() const { return OccluderAttribute; }

private:
    friend class PortalsManagerProbe;

    // Shows every object occlusion hid in the last render, and forgets them.
    void RestoreOccluded();
    // A render's occlusion: the last render's list is kept aside while the culling decides
    // what this render hides (without touching any entity), then only the objects whose
    // occlusion changed have their visibility set: shown again if no longer hidden, hidden
    // with the mode the walk chose. What anyone reads of an entity between renders is what
    // showing everything again and hiding it anew would have left.
    void BeginOcclusion();
    void FinishOcclusion();
    // Whether occlusion hid the object in the last render (while BeginOcclusion's list is
    // aside).
    bool WasOccluded(CK_ID id) const
    {
        return id < OccludedSlot.size() && OccludedSlot[id].Round == PreviousRound && OccludedSlot[id].Index >= 0;
    }
    // OccludedObjects as the render fills it and as deletions empty it. A deleted object leaves
    // a null in its place, found through OccludedSlot, so that a deletion costs the same however
    // many objects are hidden; the nulls are swept out (keeping the order) once they are half
    // the array, and before the probe reads it.
    void AddOccluded(CK3dEntity* entity);
    void ForgetOccluded();
    void CompactOccluded();

    // The portal pass: nothing unless active and playing.
    void RunPortalPass();

    // --- Occlusion --------------------------------------------------------------------------
    // The hull an occluder stands for: that of the mesh its "Occluder" attribute names, or of
    // the mesh it shows when the attribute names none. Built when first asked for and shared by
    // every occluder of that mesh. Null when the attribute says inactive, or there is no mesh.
    OccluderHull* GetOccluderHull(CK3dEntity* occluder);
    // Deletes every hull.
    void ReleaseHulls();
    // Hides, for this render, what lies wholly behind each visible occluder of the current scene
    // as the render context's camera sees it. Nothing without a camera: there is no eye.
    void CullByOccluders(CKRenderContext* renderContext);
    // Fills OccluderPlanes and SilhouettePoints for one occluder, the eye at the frustum's
    // origin. Left empty when the occluder hides nothing from there: no hull, the eye inside it
    // or in the plane of a flat one, a frame or hull too degenerate to bound a volume.
    void ComputeOccluderVolume(CK3dEntity* occluder, const MkFrustum& frustum);
    // Whether the entity's hierarchy box, or the entity alone, lies inside every plane.
    bool IsBoxOccluded(CK3dEntity* entity) const;
    bool IsObjectOccluded(CK3dEntity* entity) const;

    int Active = 0;
    PortalSettings Settings;
    int OccluderAttribute = -1;
    XObjectPointerArray OccludedObjects;       // hidden by occlusion in the current render
    // By object id: its index in OccludedObjects, or -1; valid where the round is this render's.
    struct OccludedSlotEntry {
        uint32_t Round = 0;
        int Index = -1;
    };
    std::vector<OccludedSlotEntry> OccludedSlot;
    uint32_t OccludedRound = 1;
    uint32_t PreviousRound = 0;                // the round of PreviousOccluded, during a render
    XObjectPointerArray PreviousOccluded;      // the last render's, during a render
    std::vector<uint8_t> OccludedModes;        // the mode each of this render's was hidden with
    int OccludedHoles = 0; // nulls left in OccludedObjects by deletions
    std::vector<CKPlace*> PlacePath;           // the places of the route being walked
    MkMatrix ViewProjection;                   // of the camera being traversed from
    XObjectArray* RenderedPlaces = nullptr;    // "Rendered Places" of the controlling behaviour, or null
    XObjectArray* RenderedTransPlace = nullptr; // "Rendered TransPlace Objects", or null
    CKGroup* TransPlaceGroup = nullptr;        // its "TransPlace Objects", as the pass took it; not owned

    // Hulls by mesh. Keyed by the mesh's address, as long as the mesh lives: a deleted mesh's
    // hull goes with it, so that a mesh made later at the same address gets its own.
    struct MeshAddressHash {
        size_t operator()(const CKMesh* mesh) const { return reinterpret_cast<uintptr_t>(mesh) >> 8; }
    };
    std::unordered_map<const CKMesh*, std::unique_ptr<OccluderHull>, MeshAddressHash> HullCache;
    // The occluder being processed: the world end points of its outline's edges as the eye sees
    // them (two per edge), and the planes bounding what it hides (their negative sides): one per
    // outline edge, in edge order, then the back plane.
    std::vector<MkVector> SilhouettePoints;
    std::vector<MkPlane> OccluderPlanes;

    // --- What the culling walks (OcclusionCulling.cpp) --------------------------------------
    // The entities reached from the render context's roots, depth first, with what the walks
    // read of each, in arrays kept from render to render: a root with nothing below it that is
    // not a 3dObject is left out. The view is brought up to date when the first occluder of a
    // render has planes, from the context's change epochs: made anew when the hierarchy, a
    // mesh or the render context changed or objects were deleted; otherwise a node's sphere is
    // worked out again only when its world stamp moved, whether it is in view only when it
    // moved or the frustum did, and its visibility read again only when some visibility
    // changed other than by occlusion. Visibility is mirrored: the walks change only the
    // flags, and FinishOcclusion the entities.
    enum : uint8_t {
        CULL_HAS_CHILDREN = 1,
        CULL_VISIBLE = 2,   // visible at this point of the render
        CULL_CANDIDATE = 4, // visible when the render began, a 3dObject, in view: tried alone
        CULL_OBJECT = 8,    // a 3dObject
        CULL_IN_VIEW = 16,  // its sphere is not wholly outside the drawn context's frustum
        CULL_SHOWN = 32,    // visible when the render began (occlusion's hiding undone)
        CULL_HIDDEN = 64,   // hidden by occlusion in the render that last brought the view up
    };
    // Brings the view up to date for this render (once a render).
    void RefreshCullView(CKRenderContext* renderContext);
    // Makes the nodes from every root of the render context anew (their spheres, visibility
    // and view left for RefreshCullView).
    void BuildCullView(CKRenderContext* renderContext);
    int AddCullNode(CK3dEntity* entity);
    int CullNodeOf(const CK3dEntity* entity) const;
    // Whether the occluder is visible at this point of the render.
    bool IsVisibleNow(CK3dEntity* occluder) const;
    const MkBbox& CullHierarchyBox(int node);
    void ComputeCullBoxes();
    void HideCullNode(int node, int mode);
    void TryHidingAlone(int node);
    // The walk over the nodes [first, end) (whole hierarchies), never hiding `skipped`'s (the
    // occluder's): a visible entity with children whose hierarchy box lies behind is hidden
    // with its hierarchy; otherwise its children are walked, and then it is tried alone.
    void HideOccludedIn(int first, int end, int skipped);
    // Whether a sphere (and, when it crosses a plane, the entity's own box) or a world box lies
    // inside every plane.
    bool IsBehindPlanes(CK3dEntity* entity, const MkVector& centre, float radius) const;
    bool IsOwnBoxBehindPlanes(CK3dEntity* entity) const;
    bool IsLocalBoxBehindPlanes(int node) const;
    bool IsWorldBoxBehindPlanes(const MkBbox& box) const;
    // Adds the occluder's hull and outline to the render context's debug lines.
    void ExplainOccluder(CKRenderContext* renderContext, CK3dEntity* occluder);
    // Writes to the console, once, that an occluder hides nothing because its world matrix
    // cannot be inverted; an invertible one is forgotten, so that it is reported again should
    // it flatten again.
    void NoteOccluderFrame(CK3dEntity* occluder, bool invertible);
    std::vector<CK_ID> FlatOccluders; // reported as not invertible, and not invertible since

    XObjectPointerArray OccluderList; // the scene's occluders, as the pass found them
    // Each occluder's volume as the last render worked it out, by its place in OccluderList,
    // with what it was worked out from; a new hull (a deleted mesh's may be made again at its
    // address: the Deletion epoch tells), frame, eye or view direction works it out again.
    struct OccluderVolume {
        CK_ID Occluder = 0;
        const OccluderHull* Hull = nullptr;
        uint64_t WorldStamp = 0, DeletionEpoch = 0;
        MkVector Eye, Dir;
        std::vector<MkPlane> Planes;
        std::vector<MkVector> Silhouette;
    };
    std::vector<OccluderVolume> OccluderVolumes;
    // ComputeOccluderVolume for the index-th occluder of OccluderList, or what it gave last time.
    void KeptOccluderVolume(int index, CK3dEntity* occluder, const MkFrustum& frustum);
    bool CullViewFresh = false;       // brought up to date in this render
    bool CullViewKept = false;        // the nodes stand for the scene as RefreshCullView last saw it
    // What the view was last brought up to date against.
    const CKRenderContext* CullViewContext = nullptr;
    const CKRenderContext* CullDrawnContext = nullptr;
    MkPlane CullFrustum[MkFrustum::PLANE_COUNT];
    uint64_t CullHierarchyEpoch = 0, CullDeletionEpoch = 0, CullGeometryEpoch = 0, CullTransformEpoch = 0;
    uint64_t CullVisibilityEpoch = 0; // when the flags last matched every entity; 0: unknown
    std::vector<CK3dEntity*> CullEntities;
    std::vector<uint8_t> CullFlags;
    std::vector<int> CullEnds;          // one past the last node of each node's subtree
    std::vector<MkVector4> CullSpheres; // world centre and radius, of 3dObjects
    std::vector<uint64_t> CullStamps;   // the world stamp each sphere was worked out at
    std::vector<MkBbox> CullLocalBoxes; // own boxes in the local frame, of 3dObjects
    std::vector<MkBbox> CullBoxes;      // hierarchy boxes of nodes with children
    bool CullBoxesBuilt = false;        // worked out for this render's view
    std::vector<int> CullNodeOfId;      // node by object id, valid where CullIdStamp matches
    std::vector<uint32_t> CullIdStamp;
    uint32_t CullStamp = 0;
    std::vector<int> CullStack;
    std::vector<std::pair<int, int>> CullBuildStack; // node, next child

    // One traversal from one camera, within a pass (which has built the place graph): shows
    // the places it sees from the places holding its camera point, and fills "Current Places".
    void TraverseFromCamera(CKCamera* camera);

    // --- The pass's view of the scene (PortalTraversal.cpp) ---------------------------------
    // Places by index and their links (kept while no link changes and nothing is deleted),
    // the TransPlace objects and which places they overlap (taken at every pass), in arrays
    // kept from pass to pass, so that a warm pass allocates nothing.
    struct PlaceNode {
        CKPlace* Place = nullptr;
        int FirstLink = 0, LinkCount = 0;
        int FirstTrans = 0, TransCount = 0; // its overlapping TransPlace objects, in group order
        int TransIndex = -1;                // its own index among the TransPlace objects, or -1
        bool HasPortals = false;
        bool Rendered = false;    // visited (and so in "Rendered Places") in this pass
        bool Reachable = false;   // reached by the current camera's walk
        bool OnPath = false;      // on the route being walked
        bool ClipSet = false;     // its clip rectangle was written in this pass
    };
    struct LinkNode {
        int To = -1;                 // index of the place it leads to
        CK3dEntity* Portal = nullptr; // null: always open, narrows nothing
        uint32_t CameraStamp = 0;    // camera for which Open and Rect were worked out
        bool Open = false;
        MkRect Rect;
    };
    struct TransNode {
        CK3dEntity* Object = nullptr;
        MkBbox Box;                  // its hierarchy box
        uint32_t CameraStamp = 0;
        bool InView = false;
        MkRect Rect;
        bool Reachable = false;
    };
    // A place reached through a rectangle at a number of links from the camera's place.
    struct ReachState {
        int Place;
        int Depth;
        MkRect Rect;
        int NextAtPlace; // the previous state kept at the same place, or -1
    };
    struct Frame {
        int Place;
        int Depth;
        MkRect Rect;
        int NextLink; // the link to try next
    };
    // A rectangle in cell indices (see PortalCells.cpp): the cells and edge points a route can
    // still pass, per axis a run [X0, X1] and [Y0, Y1]; empty when a first index passes a last.
    struct CellBox {
        int X0 = 0, X1 = -1, Y0 = 0, Y1 = -1;
        bool IsEmpty() const { return X0 > X1 || Y0 > Y1; }
    };
    // A rectangle by the indices of its edges among the sorted edge values of each axis.
    struct CellEdges {
        int Left = -1, Top = -1, Right = -1, Bottom = -1; // -1: lets nothing through
    };

    void BuildPlaceGraph();
    int PlaceIndex(CKPlace* place);
    bool LinkStep(LinkNode& link, const MkRect& rect, MkRect& next);
    // Works out, once per camera, whether the link's portal is open and the rectangle it is seen
    // through; false when it lets nothing through.
    bool LinkInView(LinkNode& link);
    TransNode& TransInView(int t);
    bool CanExpand(int depth) const
    {
        return Settings.TraversalDepth <= 0 || depth < Settings.TraversalDepth - 1;
    }
    // Walks every place reachable from the states already in Reach (all places reachable,
    // ignoring places on the path when `avoidPath`), keeping at each place only rectangles not
    // held by one already kept there at no greater depth. With `stopAtNew` it stops, answering
    // true, at the first place or TransPlace object not yet shown. When a place comes to hold
    // more than StateBudget rectangles it gives up, with ReachOverflow set: the cell search
    // answers instead.
    bool Explore(bool avoidPath, bool stopAtNew);
    void SeedReach(int place, int depth, const MkRect& rect);

    // --- The cell search (PortalCells.cpp) ---------------------------------------------------
    // What Explore answers, worked out over the cells the portals' edges cut the screen into,
    // with a cost bounded by cells x (places + links) whatever the number of routes.
    void BuildCellSpace();
    CellEdges CellEdgesOf(const MkRect& rect) const;
    // The cells a route still passes after going through a link with these edges.
    static CellBox CellStep(const CellBox& box, const CellEdges& edges);
    CellBox ScreenCells() const;
    // The cells of the route the in-order walk stands on, gone on through `link`.
    CellBox RouteCells(int link) const;
    // From `seeds` (all at `depth`, seen through `box`), as Explore: with `stopAtNew` whether a
    // place or TransPlace object not shown yet is reached (avoiding the route's places when
    // `avoidPath`); without, marks what is reached and writes the clip rectangles.
    bool CellSearch(const int* seeds, int seedCount, int depth, const CellBox& box, bool avoidPath, bool stopAtNew);
    int CellSlot(int place);
    // What the cells that arrived at a place in one band show: true when stopping at something new.
    bool CellArrive(int place, int band, bool stopAtNew);
    void CellExpand(int place, int band, bool avoidPath);
    bool IsNewPlace(const PlaceNode& node) const;
    bool IsNewTrans(int t) const;
    void VisitInOrder(int root);
    void ShowPlace(int place);
    void TestTransPlace(int place, const MkRect& rect);
    void ShowUnreachedFallback();

    std::vector<PlaceNode> Places;
    std::vector<MkBbox> PlaceBoxes;
    std::vector<LinkNode> Links;
    std::vector<TransNode> Trans;
    std::vector<int> TransOfPlace; // overlapping TransPlace objects of each place, CSR by place
    std::vector<ReachState> Reach;
    std::vector<int> ReachHead;   // per place: the last state kept there, or -1
    std::vector<uint32_t> ReachStamp;
    uint32_t ReachRound = 0;
    std::vector<Frame> Stack;
    std::vector<int> Roots;       // places holding the camera point
    uint64_t GraphLinkEpoch = 0;  // the context's epochs when the graph was built
    uint64_t GraphDeletionEpoch = 0;
    std::vector<int> IdToPlace;   // place index by object id, valid where IdStamp matches
    std::vector<uint32_t> IdStamp;
    uint32_t PassStamp = 0;
    uint32_t CameraStamp = 0;
    int TargetsLeft = 0;          // reachable places and objects not shown yet
    bool InOrder = false;         // the outputs want the order of first visits
    int StateBudget = 24;         // rectangles one place may hold before the cell search takes over
    bool ReachOverflow = false;   // Explore gave up
    bool UseCells = false;        // this camera's searches go to the cells
    std::vector<int> ReachCount;  // per place: the rectangles kept there

    // The cells of the current camera: the sorted distinct edge values of each axis (the
    // screen's, the open portals' and the TransPlace objects' in view), the edges of every
    // link and TransPlace object among them, and the bit sets of the search.
    uint32_t CellCameraStamp = 0;
    std::vector<float> CellXs, CellYs;
    std::vector<CellEdges> LinkCells, TransCells;
    int CellWords = 0;            // 64-bit words of one row of cells
    int WordLo = 0, WordHi = -1;  // the words the current search can touch
    std::vector<uint64_t> CellRMask; // the bits of the points just right of an edge value
    std::vector<uint64_t> CellBits;  // per slot: reached, arriving, arriving next; three rows each
    std::vector<uint64_t> CellOut;   // three rows: what passes one link
    // Per slot, the words its rows may hold bits in: a search touches only those, so that its
    // cost follows the columns the routes still pass rather than the whole screen.
    struct WordRange {
        int Lo = 1, Hi = 0; // empty
        bool IsEmpty() const { return Lo > Hi; }
        void Add(int lo, int hi)
        {
            if (lo > hi)
                return;
            if (IsEmpty()) {
                Lo = lo;
                Hi = hi;
            } else {
                Lo = lo < Lo ? lo : Lo;
                Hi = hi > Hi ? hi : Hi;
            }
        }
    };
    struct SlotWords {
        WordRange Arriving, Next, Written; // Written: every word set since the slot was cleared
    };
    std::vector<SlotWords> CellSlotWords;
    std::vector<int> SlotOfPlace;
    std::vector<int> SlotPlaces;
    std::vector<int> CellLayer, CellNextLayer;
    std::vector<uint8_t> CellInNext;
    std::vector<int> CellMinX, CellMaxX, CellMinY, CellMaxY; // cells reaching each place
};

// What the manager works out along the way, for its tests and benchmarks, which check the steps
// of the culling and the pass one by one. The module reaches the manager through the callbacks,
// SetActive, Configure and AutoCreatePortals alone.
class PortalsManagerProbe {
public:
    explicit PortalsManagerProbe(PortalsManager& manager) : Manager(manager) {}

    // What occlusion hid in the current render, in the order it hid them.
    const XObjectPointerArray& OccludedObjects() const
    {
        Manager.CompactOccluded();
        return Manager.OccludedObjects;
    }
    // The TransPlace group the last pass took from its behaviour, or null.
    const CKGroup* TransPlaceGroup() const { return Manager.TransPlaceGroup; }
    // The meshes the hull cache holds (a mesh whose hull could not be made counts too).
    size_t CachedHullCount() const { return Manager.HullCache.size(); }

    // The hull an occluder stands for, built and cached as a render would.
    const OccluderHull* Hull(CK3dEntity* occluder) { return Manager.GetOccluderHull(occluder); }
    // Works out one occluder's volume as the culling does, the eye at the frustum's origin, and
    // gives its planes: empty when the occluder hides nothing from there.
    const std::vector<MkPlane>& ComputeOccluderVolume(CK3dEntity* occluder, const MkFrustum& frustum)
    {
        Manager.ComputeOccluderVolume(occluder, frustum);
        return Manager.OccluderPlanes;
    }
    // The last volume worked out, by a render or above, and the outline it was made from.
    const std::vector<MkPlane>& OccluderPlanes() const { return Manager.OccluderPlanes; }
    const std::vector<MkVector>& SilhouettePoints() const { return Manager.SilhouettePoints; }
    // Whether an entity's hierarchy box, or the entity alone, lies in that volume.
    bool IsBoxOccluded(CK3dEntity* entity) const { return Manager.IsBoxOccluded(entity); }
    bool IsObjectOccluded(CK3dEntity* entity) const { return Manager.IsObjectOccluded(entity); }
    // How many rectangles the pass's search keeps at one place before it hands the search to
    // the cells: 0 sends every search to the cells. Both give the same results.
    void SetStateBudget(int budget) { Manager.StateBudget = budget; }
    int StateBudget() const { return Manager.StateBudget; }

private:
    PortalsManager& Manager;
};
