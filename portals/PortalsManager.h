// PortalsManager: the module's engine manager. Before every render it shows again what the last
// render's occlusion hid and, while a "Portal Management" behaviour has switched it on and the
// context is playing, runs the portal pass: every place with portals is hidden, and the places
// that can be seen from the camera's place through a chain of visible portals are shown again,
// each with the screen rectangle it is seen through.
//
// Occlusion works on the hull each occluder's mesh stands for (OccluderHulls.cpp), built once
// per mesh (when a load is done, or when first needed) and kept until the engine starts again or
// the mesh is deleted.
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
#include "math/MkMatrix.h"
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

// Screen rectangles, as the pass narrows and gathers them. RectIntersect clips `target` to
// `other` and answers whether they overlap; a rectangle touching `target` only on its left or
// top edge counts as disjoint (and leaves `target` as it was), one touching its right or bottom
// edge does not.
void RectUnion(MkRect& target, const MkRect& other);
bool RectIntersect(MkRect& target, const MkRect& other);
// Both bounds included.
bool PointInBox(const MkBbox& box, const MkVector& point);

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
    // linked yet, named "Portal <first>-<second>" after their order in the host's list.
    virtual void AutoCreatePortals();

    // 1 switches portal visibility on; 0 switches it off and shows every place with portals.
    void SetActive(int flag);
    // Shows every object occlusion hid in the last render, and forgets them.
    void RestoreOccluded();

    // The portal pass: nothing unless active and playing.
    void RunPortalPass();

    // --- Occlusion --------------------------------------------------------------------------
    // The hull an occluder stands for: that of the mesh its "Occluder" attribute names, or of
    // the mesh it shows when the attribute names none. Built when first asked for and shared by
    // every occluder of that mesh. Null when the attribute says inactive, or there is no mesh.
    OccluderHull* GetOccluderHull(CK3dEntity* occluder);
    // Deletes every hull.
    void ReleaseHulls();

    int Active = 0;
    int TraversalDepth = 0;                   // 0 (or less): no limit
    CKGroup* DebugCameras = nullptr;          // not owned
    CKBehavior* ControllingBehavior = nullptr; // the "Portal Management" that ran last; not owned
    int OccluderAttribute = -1;
    XObjectPointerArray OccludedObjects;       // hidden by occlusion in the current render
    std::vector<CKPlace*> PlacePath;           // the places of the route being walked
    MkMatrix ViewProjection;                   // of the camera being traversed from
    XObjectArray* RenderedPlaces = nullptr;    // "Rendered Places" of ControllingBehavior, or null
    XObjectArray* RenderedTransPlace = nullptr; // "Rendered TransPlace Objects", or null
    CKGroup* TransPlaceGroup = nullptr;        // not owned

    // Hulls by mesh. Keyed by the mesh's address, as long as the mesh lives: a deleted mesh's
    // hull goes with it, so that a mesh made later at the same address gets its own.
    struct MeshAddressHash {
        size_t operator()(const CKMesh* mesh) const { return reinterpret_cast<uintptr_t>(mesh) >> 8; }
    };
    std::unordered_map<const CKMesh*, std::unique_ptr<OccluderHull>, MeshAddressHash> HullCache;

private:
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

    void BuildPlaceGraph();
    int PlaceIndex(CKPlace* place);
    bool LinkStep(LinkNode& link, const MkRect& rect, MkRect& next);
    TransNode& TransInView(int t);
    bool CanExpand(int depth) const { return TraversalDepth <= 0 || depth < TraversalDepth - 1; }
    // Walks every place reachable from the states already in Reach (all places reachable,
    // ignoring places on the path when `avoidPath`), keeping at each place only rectangles not
    // held by one already kept there at no greater depth. With `stopAtNew` it stops, answering
    // true, at the first place or TransPlace object not yet shown.
    bool Explore(bool avoidPath, bool stopAtNew);
    void SeedReach(int place, int depth, const MkRect& rect);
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
};
