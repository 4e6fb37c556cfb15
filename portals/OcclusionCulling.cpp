// Occlusion culling: before each render, every visible occluder in view hides the objects that
// lie wholly behind it as the render context's camera sees them.
#include "portals/PortalsManager.h"

#include "host/CK3dEntity.h"
#include "host/CKAttributeManager.h"
#include "host/CKCamera.h"
#include "host/CKContext.h"
#include "host/CKRenderContext.h"
#include "portals/DebugLineKinds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A face of a convex hull looks toward the eye when n . (c - e) is at most this (c its centre).
constexpr float FACING_TOLERANCE = 1.1920929e-7f;

// An outline edge's Outward closer to its side plane than this share of its length does not
// tell the plane's side (see ComputeOccluderVolume).
constexpr float SIDE_TOLERANCE = 1e-3f;

// The mean of a hull's vertices, taken to the world.
MkVector HullCentre(const OccluderHull& hull, const MkMatrix& world)
{
    double sum[3] = {0.0, 0.0, 0.0};
    for (const MkVector& v : hull.Vertices) {
        sum[0] += v.x;
        sum[1] += v.y;
        sum[2] += v.z;
    }
    double n = static_cast<double>(hull.Vertices.size());
    MkVector local(static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n));
    MkVector centre;
    Mk3DMultiplyMatrixVector(centre, world, local);
    return centre;
}

// A plane that can bound a volume: a unit normal and an offset, all finite.
bool IsUsablePlane(const MkPlane& plane)
{
    return plane.IsValid() && IsFinite(plane.Normal) && std::isfinite(plane.D);
}

enum SphereSide { SPHERE_INSIDE, SPHERE_ACROSS, SPHERE_OUTSIDE };

// Where a sphere lies with respect to the planes: inside them all, across one (and inside or
// across the others), or wholly outside one.
inline SphereSide SphereAgainstPlanes(const std::vector<MkPlane>& planes, const MkVector& centre, float radius)
{
    SphereSide side = SPHERE_INSIDE;
    for (const MkPlane& plane : planes) {
        float distance = plane.Classify(centre);
        if (distance <= -radius)
            continue;
        if (distance > 0.0f)
            return SPHERE_OUTSIDE;
        side = SPHERE_ACROSS;
    }
    return side;
}

// The box of an entity as its hierarchy box counts it: its own geometry, or its position.
MkBbox OwnWorldBox(const CK3dEntity* entity)
{
    MkBbox box = entity->GetOwnBox(FALSE);
    if (!box.IsValid())
        box.Merge(entity->GetWorldMatrix().GetRow(3));
    return box;
}

} // namespace

// --- One occluder's volume ------------------------------------------------------------------------

void PortalsManager::ComputeOccluderVolume(CK3dEntity* occluder, const MkFrustum& frustum)
{
    OccluderPlanes.clear();
    SilhouettePoints.clear();
    OccluderHull* hull = GetOccluderHull(occluder);
    if (!hull || hull->Edges.empty())
        return;
    const MkMatrix& world = occluder->GetWorldMatrix();
    MkMatrix inverse;
    bool invertible = Mk3DInverseMatrix(inverse, world);
    NoteOccluderFrame(occluder, invertible);
    if (!invertible)
        return; // a frame flattened to nothing bounds no volume
    MkVector eye; // in the occluder's frame
    Mk3DMultiplyMatrixVector(eye, inverse, frustum.Origin);

    // Which way the back plane faces (toward the eye), and the outline: the edges between a
    // face toward the eye and one away from it (every edge of a flat outline).
    MkVector toward;
    if (hull->Flat) {
        const MkVector& normal = hull->Faces[0].Normal;
        toward = DotProduct(normal, hull->Vertices[0] - eye) > 0.0f ? -normal : normal;
    } else {
        for (const HullFace& face : hull->Faces) {
            if (face.VertexIndices.empty())
                continue;
            MkVector centre;
            for (int v : face.VertexIndices)
                centre += hull->Vertices[v];
            centre *= 1.0f / static_cast<float>(face.VertexIndices.size());
            if (DotProduct(face.Normal, centre - eye) > FACING_TOLERANCE)
                continue;
            toward += face.Normal;
            for (int e : face.EdgeIndices)
                if (e >= 0)
                    ++hull->Edges[e].FrontCount;
        }
    }

    // A side plane through the eye and each outline edge, its positive side away from the hull.
    // The eye on an edge's line, or in the plane of the face beyond it, leaves the plane's side
    // undecided: such a volume is given up.
    //
    // The side is read from the edge's Outward, which lies in one of the edge's faces: on a
    // finely divided round hull the faces along the outline are seen almost edge on, so that
    // Outward lies almost in the side plane and the rounding of the plane can flip its sign (a
    // plane turned inside out cuts the volume short, and what stands behind stays shown). Where
    // Outward is that close to the plane, the side is read from the hull's centre instead,
    // which lies well inside every side plane of a hull that is not flat.
    bool bounded = true;
    bool haveCentre = false;
    MkVector centre; // in the world
    for (HullEdge& edge : hull->Edges) {
        if (edge.FrontCount == 1) {
            MkVector a, b, outward;
            Mk3DMultiplyMatrixVector(a, world, hull->Vertices[edge.A]);
            Mk3DMultiplyMatrixVector(b, world, hull->Vertices[edge.B]);
            SilhouettePoints.push_back(a);
            SilhouettePoints.push_back(b);
            MkPlane plane;
            plane.Create(frustum.Origin, a, b);
            Mk3DRotateVector(outward, world, edge.Outward);
            float side = DotProduct(plane.Normal, outward);
            if (!hull->Flat && IsUsablePlane(plane) && std::fabs(side) <= SIDE_TOLERANCE * outward.Magnitude()) {
                if (!haveCentre) {
                    haveCentre = true;
                    centre = HullCentre(*hull, world);
                }
                side = -plane.Classify(centre);
            }
            if (!IsUsablePlane(plane) || !(side != 0.0f) || !std::isfinite(side))
                bounded = false;
            if (side < 0.0f) {
                plane.Normal = -plane.Normal;
                plane.D = -plane.D;
            }
            OccluderPlanes.push_back(plane);
        }
        if (!hull->Flat)
            edge.FrontCount = 0; // clean for the next computation
    }

    // The back plane, through the outline point farthest along the view and facing the eye, so
    // that only what lies beyond the whole outline counts. Its normal is the hull's normal taken
    // to the world through the inverse transpose of the frame, which keeps it at right angles to
    // the hull under any scale.
    if (bounded && !SilhouettePoints.empty()) {
        MkVector farthest = SilhouettePoints[0];
        float best = DotProduct(farthest, frustum.Dir);
        for (const MkVector& p : SilhouettePoints) {
            float t = DotProduct(p, frustum.Dir);
            if (t > best) {
                best = t;
                farthest = p;
            }
        }
        MkVector normal(DotProduct(inverse.GetRow(0), toward), DotProduct(inverse.GetRow(1), toward),
                        DotProduct(inverse.GetRow(2), toward));
        MkPlane back;
        back.Create(normal, farthest);
        // Facing away from the eye (or with the eye in it) happens only with the eye inside or
        // on the hull: the hull hides nothing then.
        bounded = IsUsablePlane(back) && back.Classify(frustum.Origin) > 0.0f;
        OccluderPlanes.push_back(back);
    } else {
        bounded = false; // no outline: the eye is inside the hull
    }
    if (!bounded) {
        OccluderPlanes.clear();
        SilhouettePoints.clear();
    }
}

// An occluder whose frame cannot be inverted (scaled to zero on an axis) hides nothing, which
// is safe but would go unnoticed: the console says so once, and again only if the occluder has
// been invertible in between. The list is empty in a sound scene, so looking it up costs nothing.
void PortalsManager::NoteOccluderFrame(CK3dEntity* occluder, bool invertible)
{
    if (invertible && FlatOccluders.empty())
        return;
    auto reported = std::find(FlatOccluders.begin(), FlatOccluders.end(), occluder->GetID());
    if (invertible) {
        if (reported != FlatOccluders.end())
            FlatOccluders.erase(reported);
        return;
    }
    if (reported != FlatOccluders.end())
        return;
    FlatOccluders.push_back(occluder->GetID());
    Context->OutputToConsoleEx("The occluder \"%s\" hides nothing: its world matrix cannot be inverted (is "
                               "it scaled to zero on an axis?)",
                               occluder->GetName());
}

// --- Tests against the planes ---------------------------------------------------------------------

bool PortalsManager::IsWorldBoxBehindPlanes(const MkBbox& box) const
{
    for (const MkPlane& plane : OccluderPlanes)
        if (PlaneBoxSide(plane, box) >= 0.0f)
            return false;
    return true;
}

bool PortalsManager::IsBehindPlanes(CK3dEntity* entity, const MkVector& centre, float radius) const
{
    SphereSide side = SphereAgainstPlanes(OccluderPlanes, centre, radius);
    return side == SPHERE_INSIDE || (side == SPHERE_ACROSS && IsOwnBoxBehindPlanes(entity));
}

bool PortalsManager::IsOwnBoxBehindPlanes(CK3dEntity* entity) const
{
    MkBbox local = entity->GetOwnBox(TRUE);
    if (!local.IsValid())
        return false; // a point on a plane is not inside it
    const MkMatrix& world = entity->GetWorldMatrix();
    for (const MkPlane& plane : OccluderPlanes)
        if (PlaneOrientedBoxSide(plane, local, world) >= 0.0f)
            return false;
    return true;
}

// IsOwnBoxBehindPlanes with the box the view keeps.
bool PortalsManager::IsLocalBoxBehindPlanes(int node) const
{
    const MkBbox& local = CullLocalBoxes[node];
    if (!local.IsValid())
        return false;
    const MkMatrix& world = CullEntities[node]->GetWorldMatrix();
    for (const MkPlane& plane : OccluderPlanes)
        if (PlaneOrientedBoxSide(plane, local, world) >= 0.0f)
            return false;
    return true;
}

bool PortalsManager::IsBoxOccluded(CK3dEntity* entity) const
{
    return IsWorldBoxBehindPlanes(entity->GetHierarchyBox(FALSE));
}

bool PortalsManager::IsObjectOccluded(CK3dEntity* entity) const
{
    return IsBehindPlanes(entity, entity->GetCentre(), entity->GetBoundingRadius());
}

// --- The view of the scene, kept from render to render --------------------------------------------

int PortalsManager::AddCullNode(CK3dEntity* entity)
{
    int node = static_cast<int>(CullEntities.size());
    uint8_t flags = 0;
    if (entity->GetChildCount() > 0)
        flags |= CULL_HAS_CHILDREN;
    if (entity->GetClassId() == CKCID_3DOBJECT)
        flags |= CULL_OBJECT;
    CullEntities.push_back(entity);
    CullFlags.push_back(flags);
    CullEnds.push_back(node + 1);
    CullSpheres.emplace_back();
    CullStamps.push_back(0);
    CullLocalBoxes.push_back(flags & CULL_OBJECT ? entity->GetOwnBox(TRUE) : MkBbox());
    CK_ID id = entity->GetID();
    if (id >= CullIdStamp.size()) {
        CullIdStamp.resize(id + 1, 0);
        CullNodeOfId.resize(id + 1, -1);
    }
    CullIdStamp[id] = CullStamp;
    CullNodeOfId[id] = node;
    return node;
}

int PortalsManager::CullNodeOf(const CK3dEntity* entity) const
{
    CK_ID id = entity->GetID();
    return id < CullIdStamp.size() && CullIdStamp[id] == CullStamp ? CullNodeOfId[id] : -1;
}

bool PortalsManager::IsVisibleNow(CK3dEntity* occluder) const
{
    if (CullViewFresh)
        if (int node = CullNodeOf(occluder); node >= 0)
            return (CullFlags[node] & CULL_VISIBLE) != 0;
    // Not hidden by this render (only nodes are): as showing again what the last one hid leaves it.
    return WasOccluded(occluder->GetID()) || occluder->IsVisible();
}

void PortalsManager::BuildCullView(CKRenderContext* renderContext)
{
    if (++CullStamp == 0) { // the stamps went round: forget every old one
        std::fill(CullIdStamp.begin(), CullIdStamp.end(), 0);
        CullStamp = 1;
    }
    CullEntities.clear();
    CullFlags.clear();
    CullEnds.clear();
    CullSpheres.clear();
    CullStamps.clear();
    CullLocalBoxes.clear();
    const XObjectArray& roots = renderContext->GetRootEntities();
    for (int i = 0; i < roots.Size(); ++i) {
        auto* root = static_cast<CK3dEntity*>(roots.GetObjectA(Context, i));
        if (!root)
            continue;
        // Depth first, without recursion: hierarchies can be deep.
        int node = AddCullNode(root);
        if (!(CullFlags[node] & (CULL_HAS_CHILDREN | CULL_OBJECT))) {
            // Nothing below it and never tried alone: nothing a walk could do.
            CullEntities.pop_back();
            CullFlags.pop_back();
            CullEnds.pop_back();
            CullSpheres.pop_back();
            CullStamps.pop_back();
            CullLocalBoxes.pop_back();
            CullIdStamp[root->GetID()] = 0;
            continue;
        }
        CullBuildStack.clear();
        CullBuildStack.emplace_back(node, 0);
        while (!CullBuildStack.empty()) {
            auto [parent, next] = CullBuildStack.back();
            CK3dEntity* entity = CullEntities[parent];
            if (next < entity->GetChildCount()) {
                CullBuildStack.back().second = next + 1;
                if (CK3dEntity* child = entity->GetChild(next))
                    CullBuildStack.emplace_back(AddCullNode(child), 0);
            } else {
                CullEnds[parent] = static_cast<int>(CullEntities.size());
                CullBuildStack.pop_back();
            }
        }
    }
}

void PortalsManager::RefreshCullView(CKRenderContext* renderContext)
{
    CullViewFresh = true;
    CullBoxesBuilt = false;
    const CKChangeEpochs& epochs = Context->GetChangeEpochs();
    // The nodes, what each is and which one hangs below which.
    bool rebuilt = !CullViewKept || CullViewContext != renderContext || CullHierarchyEpoch != epochs.Hierarchy() ||
                   CullDeletionEpoch != epochs.Deletion() || CullGeometryEpoch != epochs.Geometry();
    if (rebuilt) {
        BuildCullView(renderContext);
        CullViewKept = true;
        CullViewContext = renderContext;
        CullHierarchyEpoch = epochs.Hierarchy();
        CullDeletionEpoch = epochs.Deletion();
        CullGeometryEpoch = epochs.Geometry();
    }
    // Spheres: a world stamp moves with the world matrix, and the mesh is as it was.
    bool moved = rebuilt || CullTransformEpoch != epochs.Transform();
    CullTransformEpoch = epochs.Transform();
    // Visibility: the flags of the last render stand unless something else changed one.
    bool reread = rebuilt || CullVisibilityEpoch != epochs.Visibility();
    // In view: what IsOutOfView answers, against the frustum of the context being drawn.
    const CKRenderContext* drawn = Context->GetDrawnRenderContext();
    bool newFrustum = rebuilt || drawn != CullDrawnContext;
    if (drawn) {
        const MkFrustum& frustum = drawn->GetViewFrustum();
        for (int p = 0; p < MkFrustum::PLANE_COUNT; ++p)
            if (std::memcmp(&frustum.Planes[p], &CullFrustum[p], sizeof(MkPlane)) != 0) {
                newFrustum = true;
                CullFrustum[p] = frustum.Planes[p];
            }
    }
    CullDrawnContext = drawn;

    const int count = static_cast<int>(CullEntities.size());
    for (int node = 0; node < count; ++node) {
        uint8_t flags = CullFlags[node];
        bool shown;
        if (reread) {
            CK3dEntity* entity = CullEntities[node];
            shown = WasOccluded(entity->GetID()) || entity->IsVisible();
        } else {
            shown = (flags & (CULL_SHOWN | CULL_HIDDEN)) != 0; // what occlusion hid is shown again
        }
        flags &= CULL_HAS_CHILDREN | CULL_OBJECT | CULL_IN_VIEW;
        if (flags & CULL_OBJECT) {
            bool sphereMoved = false;
            if (moved) {
                CK3dEntity* entity = CullEntities[node];
                uint64_t stamp = entity->GetWorldStamp();
                if (rebuilt || stamp != CullStamps[node]) {
                    // What GetCentre and GetBoundingRadius answer, from one sphere.
                    MkVector centre;
                    float radius;
                    entity->GetBoundingSphere(centre, radius);
                    CullSpheres[node] = MkVector4(centre.x, centre.y, centre.z, radius);
                    CullStamps[node] = stamp;
                    sphereMoved = true;
                }
            }
            if (sphereMoved || newFrustum) {
                const MkVector4& sphere = CullSpheres[node];
                if (drawn && drawn->IsSphereOutOfView(MkVector(sphere.x, sphere.y, sphere.z), sphere.w))
                    flags &= ~CULL_IN_VIEW;
                else
                    flags |= CULL_IN_VIEW;
            }
            if (shown && (flags & CULL_IN_VIEW))
                flags |= CULL_CANDIDATE;
        }
        if (shown)
            flags |= CULL_SHOWN | CULL_VISIBLE;
        CullFlags[node] = flags;
    }
}

// Hierarchy boxes of every node with children, as GetHierarchyBox gives them, children before
// their parents so that each box is built from those below it once.
void PortalsManager::ComputeCullBoxes()
{
    CullBoxesBuilt = true;
    CullBoxes.resize(CullEntities.size());
    for (int node = static_cast<int>(CullEntities.size()) - 1; node >= 0; --node) {
        if (!(CullFlags[node] & CULL_HAS_CHILDREN))
            continue;
        MkBbox box = OwnWorldBox(CullEntities[node]);
        for (int child = node + 1; child < CullEnds[node]; child = CullEnds[child])
            box.Merge(CullFlags[child] & CULL_HAS_CHILDREN ? CullBoxes[child] : OwnWorldBox(CullEntities[child]));
        CullBoxes[node] = box;
    }
}

const MkBbox& PortalsManager::CullHierarchyBox(int node)
{
    if (!CullBoxesBuilt)
        ComputeCullBoxes();
    return CullBoxes[node];
}

// An entity is hidden at most once a render: it must be visible to be hidden, and hiding it
// makes it invisible, so OccludedObjects takes it without a search. The entity itself is hidden
// when the render's culling is done (FinishOcclusion).
void PortalsManager::HideCullNode(int node, int mode)
{
    CullFlags[node] = static_cast<uint8_t>((CullFlags[node] & ~CULL_VISIBLE) | CULL_HIDDEN);
    AddOccluded(CullEntities[node]);
    OccludedModes.push_back(static_cast<uint8_t>(mode));
}

inline void PortalsManager::TryHidingAlone(int node)
{
    const uint8_t WANTED = CULL_CANDIDATE | CULL_VISIBLE;
    if ((CullFlags[node] & WANTED) != WANTED)
        return;
    const MkVector4& sphere = CullSpheres[node];
    SphereSide side = SphereAgainstPlanes(OccluderPlanes, MkVector(sphere.x, sphere.y, sphere.z), sphere.w);
    if (side == SPHERE_INSIDE || (side == SPHERE_ACROSS && IsLocalBoxBehindPlanes(node)))
        HideCullNode(node, VISIBILITY_HIDE);
}

// --- The pass -------------------------------------------------------------------------------------

// Depth first, without recursion.
void PortalsManager::HideOccludedIn(int first, int end, int skipped)
{
    CullStack.clear();
    for (int node = first;;) {
        while (!CullStack.empty() && CullEnds[CullStack.back()] <= node) {
            TryHidingAlone(CullStack.back());
            CullStack.pop_back();
        }
        if (node >= end)
            break;
        if (node == skipped) { // the occluder and what hangs below it are never hidden by it
            node = CullEnds[node];
            continue;
        }
        if (CullFlags[node] & CULL_HAS_CHILDREN) {
            if ((CullFlags[node] & CULL_VISIBLE) && IsWorldBoxBehindPlanes(CullHierarchyBox(node))) {
                HideCullNode(node, VISIBILITY_HIDE_HIERARCHY);
                node = CullEnds[node];
            } else {
                CullStack.push_back(node++);
            }
            continue;
        }
        TryHidingAlone(node++);
    }
}

void PortalsManager::ExplainOccluder(CKRenderContext* renderContext, CK3dEntity* occluder)
{
    if (const OccluderHull* hull = GetOccluderHull(occluder)) {
        const MkMatrix& world = occluder->GetWorldMatrix();
        for (const HullEdge& edge : hull->Edges) {
            MkVector a, b;
            Mk3DMultiplyMatrixVector(a, world, hull->Vertices[edge.A]);
            Mk3DMultiplyMatrixVector(b, world, hull->Vertices[edge.B]);
            renderContext->AddDebugLine(DEBUG_LINE_OCCLUDER_HULL, a, b, occluder);
        }
    }
    for (size_t i = 0; i + 1 < SilhouettePoints.size(); i += 2)
        renderContext->AddDebugLine(DEBUG_LINE_OCCLUDER_SILHOUETTE, SilhouettePoints[i], SilhouettePoints[i + 1],
                                    occluder);
}

// What ComputeOccluderVolume reads is the hull, the occluder's world matrix, and the eye and view
// direction: while none of them changed, the planes and outline of the last render stand (and the
// console was told what it should be already).
void PortalsManager::KeptOccluderVolume(int index, CK3dEntity* occluder, const MkFrustum& frustum)
{
    if (index >= static_cast<int>(OccluderVolumes.size()))
        OccluderVolumes.resize(static_cast<size_t>(index) + 1);
    OccluderVolume& kept = OccluderVolumes[static_cast<size_t>(index)];
    const OccluderHull* hull = GetOccluderHull(occluder);
    uint64_t stamp = occluder->GetWorldStamp(), deletions = Context->GetChangeEpochs().Deletion();
    if (kept.Occluder == occluder->GetID() && kept.Hull == hull && kept.WorldStamp == stamp &&
        kept.DeletionEpoch == deletions && kept.Eye == frustum.Origin && kept.Dir == frustum.Dir) {
        OccluderPlanes = kept.Planes;
        SilhouettePoints = kept.Silhouette;
        return;
    }
    ComputeOccluderVolume(occluder, frustum);
    kept.Occluder = occluder->GetID();
    kept.Hull = hull;
    kept.WorldStamp = stamp;
    kept.DeletionEpoch = deletions;
    kept.Eye = frustum.Origin;
    kept.Dir = frustum.Dir;
    kept.Planes = OccluderPlanes;
    kept.Silhouette = SilhouettePoints;
}

void PortalsManager::CullByOccluders(CKRenderContext* renderContext)
{
    if (!Context || !renderContext)
        return;
    const XObjectPointerArray& occluders = Context->GetAttributeManager()->GetAttributeListPtr(OccluderAttribute);
    if (occluders.IsEmpty())
        return;
    CKCamera* camera = renderContext->GetViewCamera();
    if (!camera)
        return; // no camera, no eye: nothing is hidden in this render
    OccluderList = occluders;
    const MkMatrix& view = camera->GetWorldMatrix();
    int width = 1, height = 1;
    camera->GetAspectRatio(width, height);
    // The walks read only the eye (the origin) and the view direction of the frustum.
    MkFrustum frustum(view.GetRow(3), view.GetRow(0), view.GetRow(1), view.GetRow(2), camera->GetNearDistance(),
                      camera->GetFarDistance(), camera->GetFieldOfView(),
                      static_cast<float>(width) / static_cast<float>(height));
    bool explain = renderContext->AreDebugLinesEnabled();
    for (int index = 0; index < OccluderList.Size(); ++index) {
        CKObject* object = OccluderList[index];
        if (!CKIsChildClassOf(object, CKCID_3DENTITY))
            continue;
        auto* occluder = static_cast<CK3dEntity*>(object);
        // An occluder hidden by an earlier one, or hidden by the user, occludes nothing.
        if (occluder->IsOutOfView() || !IsVisibleNow(occluder))
            continue;
        KeptOccluderVolume(index, occluder, frustum);
        if (explain)
            ExplainOccluder(renderContext, occluder);
        if (OccluderPlanes.empty())
            continue;
        // HideOccluded on every root in turn: the view holds their hierarchies one after the
        // other, in the roots' order, so the walk goes over it at once.
        if (!CullViewFresh)
            RefreshCullView(renderContext);
        int hiddenBefore = OccludedObjects.Size();
        HideOccludedIn(0, static_cast<int>(CullEntities.size()), CullNodeOf(occluder));
        if (explain)
            for (int i = hiddenBefore; i < OccludedObjects.Size(); ++i) {
                auto* hidden = static_cast<CK3dEntity*>(OccludedObjects[i]);
                renderContext->AddDebugLine(DEBUG_LINE_OCCLUDED, occluder->GetWorldMatrix().GetRow(3),
                                            hidden->GetWorldMatrix().GetRow(3), hidden, occluder);
            }
    }
}
