// Occluder hulls: the flatness test, flat outlines, convex hulls through qhull's reentrant
// library, and the manager's cache of one hull per mesh. The only file that uses qhull.
#include "portals/OccluderHulls.h"

#include "host/CK3dEntity.h"
#include "host/CKMesh.h"
#include "host/CKParameter.h"
#include "math/MkPlane.h"
#include "portals/PortalsManager.h"

#include <libqhull_r/qhull_ra.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

// How far a vertex may lie from the plane of the others for the mesh to count as flat.
constexpr float FLAT_TOLERANCE = 1.1920929e-6f;

// The first attempt verifies its result (Tv) on meshes of up to VERIFIED_HULL_VERTICES; joggled
// attempts merge coplanar facets (C-0) on the joggled points. Qs searches every point for the
// initial simplex, Pp drops precision warnings, W and E set the widths below which qhull takes
// points as coplanar.
constexpr char HULL_COMMAND[] = "qhull Qs Pp C-0 W1e-6 E1.0e-8 Tv";
constexpr char UNVERIFIED_HULL_COMMAND[] = "qhull Qs Pp C-0 W1e-6 E1.0e-8";
constexpr char JOGGLED_COMMAND_FORMAT[] = "qhull Qs QJ%G C-0 Pp W1e-6 E1.0e-8";

const MkVector& PointAt(const CKBYTE* positions, CKDWORD stride, int i)
{
    return *reinterpret_cast<const MkVector*>(positions + static_cast<size_t>(stride) * static_cast<size_t>(i));
}

// The plane through the first point and the first two further points that span one (the zero
// plane when none do).
MkPlane FirstSpanningPlane(const CKBYTE* positions, CKDWORD stride, int count)
{
    MkPlane plane;
    const MkVector& p0 = PointAt(positions, stride, 0);
    int second = 1;
    while (second < count && PointAt(positions, stride, second) == p0)
        ++second;
    for (int third = second + 1; third < count && !plane.IsValid(); ++third)
        plane.Create(p0, PointAt(positions, stride, second), PointAt(positions, stride, third));
    return plane;
}

// --- Convex hulls from qhull ---------------------------------------------------------------------

// The corners of every facet, facet after facet, in the order qh_facet3vertex gives them (round
// the facet), as qhull vertex ids, into [out, end). False when a facet's corners do not fill
// what its vertex set announced.
bool WalkFacetCorners(qhT* qh, unsigned* out, const unsigned* end)
{
    facetT* facet;
    FORALLfacets {
        setT* corners = qh_facet3vertex(qh, facet);
        vertexT *vertex, **vertexp;
        FOREACHvertex_(corners) {
            if (out == end)
                break;
            *out++ = vertex->id;
        }
        bool fits = qh_setsize(qh, corners) == qh_setsize(qh, facet->vertices);
        qh_settempfree(qh, &corners);
        if (!fits)
            return false;
    }
    return out == end;
}

// qh_facet3vertex reports a facet whose sides do not close up through qhull's error exit, a
// longjmp to qh->errexit (and with no jump set, an exit of the process). The jump is set here,
// where nothing that owns anything lies between it and qhull, and such a hull is given up.
bool GatherFacetCorners(qhT* qh, unsigned* out, const unsigned* end)
{
    if (setjmp(qh->errexit)) {
        qh_settempfree_all(qh);
        qh->NOerrexit = True;
        return false;
    }
    qh->NOerrexit = False;
    bool gathered = WalkFacetCorners(qh, out, end);
    qh->NOerrexit = True;
    return gathered;
}

// Converts qhull's result into `hull`; false (the hull then being left half-made) when the
// result is not a closed polyhedron as expected.
bool ConvertQhullResult(qhT* qh, OccluderHull& hull)
{
    facetT* facet;
    vertexT* vertex;
    unsigned maxFacetId = 0, maxVertexId = 0;
    size_t cornerCount = 0;
    FORALLfacets {
        maxFacetId = std::max(maxFacetId, facet->id);
        cornerCount += static_cast<size_t>(qh_setsize(qh, facet->vertices));
    }
    FORALLvertices
        maxVertexId = std::max(maxVertexId, vertex->id);

    // Vertices in qhull's order; the map is sized by the largest id, which merging can take past
    // the number of input points.
    std::vector<int> vertexMap(maxVertexId + 1, -1);
    FORALLvertices {
        vertexMap[vertex->id] = static_cast<int>(hull.Vertices.size());
        hull.Vertices.emplace_back(static_cast<float>(vertex->point[0]), static_cast<float>(vertex->point[1]),
                                   static_cast<float>(vertex->point[2]));
    }

    std::vector<unsigned> corners(cornerCount);
    if (!GatherFacetCorners(qh, corners.data(), corners.data() + corners.size()))
        return false;
    std::vector<int> facetMap(maxFacetId + 1, -1);
    size_t nextCorner = 0;
    FORALLfacets {
        if (!facet->normal)
            return false;
        facetMap[facet->id] = static_cast<int>(hull.Faces.size());
        HullFace face;
        face.Normal = MkVector(static_cast<float>(facet->normal[0]), static_cast<float>(facet->normal[1]),
                               static_cast<float>(facet->normal[2]));
        int count = qh_setsize(qh, facet->vertices);
        for (int i = 0; i < count; ++i) {
            unsigned id = corners[nextCorner++];
            if (id > maxVertexId || vertexMap[id] < 0)
                return false;
            face.VertexIndices.push_back(vertexMap[id]);
        }
        face.EdgeIndices.assign(static_cast<size_t>(count), -1);
        hull.Faces.push_back(std::move(face));
    }

    // Edges. Each edge two faces share is made once, by the face that comes first, with its
    // Outward in the other face's plane, from that face's centre to the edge's middle.
    std::vector<int> sharedAt(hull.Vertices.size(), -1); // a vertex's place in the other face
    std::vector<HullEdge> faceEdges;                     // the edges of the face at hand
    FORALLfacets {
        HullFace& face = hull.Faces[facetMap[facet->id]];
        int sides = static_cast<int>(face.EdgeIndices.size());
        faceEdges.clear();
        facetT *neighbor, **neighborp;
        int k = 0;
        FOREACHneighbor_(facet) {
            if (k >= sides || neighbor->id > maxFacetId || facetMap[neighbor->id] < 0)
                return false;
            if (face.EdgeIndices[k] < 0) {
                HullFace& other = hull.Faces[facetMap[neighbor->id]];
                int d = qh_setindex(neighbor->neighbors, facet);
                if (d < 0 || d >= static_cast<int>(other.EdgeIndices.size()))
                    return false;
                // The first and the last of this face's corners (in its order) that the other
                // face has too.
                MkVector centre;
                for (int j = 0; j < static_cast<int>(other.VertexIndices.size()); ++j) {
                    sharedAt[other.VertexIndices[j]] = facetMap[neighbor->id];
                    centre += hull.Vertices[other.VertexIndices[j]];
                }
                centre *= 1.0f / static_cast<float>(other.VertexIndices.size());
                int a = -1, b = -1;
                for (int v : face.VertexIndices)
                    if (sharedAt[v] == facetMap[neighbor->id]) {
                        if (a < 0)
                            a = v;
                        else
                            b = v;
                    }
                if (a < 0 || b < 0)
                    return false;
                HullEdge edge;
                edge.A = a;
                edge.B = b;
                edge.Outward = (hull.Vertices[a] + hull.Vertices[b]) * 0.5f - centre;
                face.EdgeIndices[k] = static_cast<int>(hull.Edges.size());
                other.EdgeIndices[d] = face.EdgeIndices[k];
                hull.Edges.push_back(edge);
            }
            faceEdges.push_back(hull.Edges[face.EdgeIndices[k]]);
            ++k;
        }
        // Sides left without a neighbour: the first pair of consecutive corners not yet an edge
        // of this face (as A, B in that order), else the closing pair, along the face's normal.
        auto held = [&](int a, int b) {
            for (const HullEdge& e : faceEdges)
                if (e.A == a && e.B == b)
                    return true;
            return false;
        };
        const std::vector<int>& v = face.VertexIndices;
        for (; k < sides; ++k) {
            int a = -1, b = -1;
            for (int j = 0; j + 1 < static_cast<int>(v.size()) && a < 0; ++j)
                if (!held(v[j], v[j + 1])) {
                    a = v[j];
                    b = v[j + 1];
                }
            if (a < 0 && !v.empty() && !held(v.front(), v.back())) {
                a = v.front();
                b = v.back();
            }
            if (a < 0)
                continue; // no pair left: the slot stays unassigned
            HullEdge edge;
            edge.A = a;
            edge.B = b;
            edge.Outward = face.Normal;
            face.EdgeIndices[k] = static_cast<int>(hull.Edges.size());
            hull.Edges.push_back(edge);
            faceEdges.push_back(edge);
        }
    }
    return true;
}

} // namespace

const char* FirstHullCommand(int count) { return count <= VERIFIED_HULL_VERTICES ? HULL_COMMAND : UNVERIFIED_HULL_COMMAND; }

float NextJoggle(float joggle) { return static_cast<float>((static_cast<double>(joggle) + 1e-12) * 1.2); }

bool IsFlat(const CKBYTE* positions, CKDWORD stride, int count)
{
    if (count < 4)
        return true;
    MkPlane plane;
    plane.Create(PointAt(positions, stride, 0), PointAt(positions, stride, 1), PointAt(positions, stride, 2));
    if (!plane.IsValid())
        plane = FirstSpanningPlane(positions, stride, count);
    if (!plane.IsValid())
        return true; // every point on one line, or at one place
    for (int i = 3; i < count; ++i)
        if (std::fabs(plane.Classify(PointAt(positions, stride, i))) > FLAT_TOLERANCE)
            return false;
    return true;
}

void BuildFlatOutline(OccluderHull& hull, const CKMesh* mesh)
{
    CKDWORD positionStride = 0, normalStride = 0;
    const CKBYTE* positions = mesh->GetPositions(&positionStride);
    const CKBYTE* normals = mesh->GetFaceNormals(&normalStride);
    const int* indices = mesh->GetFaceIndices().data();
    int faceCount = mesh->GetFaceCount();
    // The mesh's normal: its first triangle's, or that of the first with some area.
    int normalFace = 0;
    while (normalFace < faceCount && PointAt(normals, normalStride, normalFace).SquareMagnitude() == 0.0f)
        ++normalFace;
    if (normalFace == faceCount)
        return; // no faces, or none with an area: no side has an outside

    // Every side once, in the order first met, with the number of triangles using it.
    struct Side {
        HullEdge Edge;
        int Uses;
    };
    std::vector<Side> sides;
    std::unordered_map<uint64_t, int> sideIndex;
    sideIndex.reserve(static_cast<size_t>(faceCount) * 2);
    for (int f = 0; f < faceCount; ++f) {
        const MkVector& normal = PointAt(normals, normalStride, f);
        for (int corner = 0; corner < 3; ++corner) {
            int first = indices[f * 3 + corner], second = indices[f * 3 + (corner + 1) % 3];
            auto lo = static_cast<uint32_t>(std::min(first, second)), hi = static_cast<uint32_t>(std::max(first, second));
            uint64_t key = (static_cast<uint64_t>(lo) << 32) | hi;
            auto [it, added] = sideIndex.emplace(key, static_cast<int>(sides.size()));
            if (!added) {
                ++sides[it->second].Uses;
                continue;
            }
            Side side;
            side.Edge.A = static_cast<int>(lo);
            side.Edge.B = static_cast<int>(hi);
            const MkVector& from = PointAt(positions, positionStride, first);
            side.Edge.Outward = CrossProduct(PointAt(positions, positionStride, second) - from, normal);
            side.Edge.FrontCount = 1;
            side.Uses = 1;
            sides.push_back(side);
        }
    }

    std::vector<int> vertexMap(static_cast<size_t>(mesh->GetVertexCount()), -1);
    for (Side& side : sides) {
        if (side.Uses != 1)
            continue;
        if (side.Edge.Outward.SquareMagnitude() == 0.0f) {
            // A side of the rim that belongs to a triangle of no area has no outside to point to.
            hull.Vertices.clear();
            hull.Edges.clear();
            return;
        }
        for (int* end : {&side.Edge.A, &side.Edge.B}) {
            if (vertexMap[*end] < 0) {
                vertexMap[*end] = static_cast<int>(hull.Vertices.size());
                hull.Vertices.push_back(PointAt(positions, positionStride, *end));
            }
            *end = vertexMap[*end];
        }
        hull.Edges.push_back(side.Edge);
    }
    HullFace face;
    face.Normal = PointAt(normals, normalStride, normalFace);
    hull.Faces.push_back(face);
}

void BuildConvexHull(OccluderHull& hull, const CKBYTE* positions, CKDWORD stride, int count)
{
    hull.Faces.clear();
    hull.Vertices.clear();
    hull.Edges.clear();
    // qhull is built for double precision here: the points go over as doubles, and its results
    // come back as floats.
    std::vector<coordT> points(static_cast<size_t>(count > 0 ? count : 0) * 3);
    for (int i = 0; i < count; ++i) {
        const MkVector& p = PointAt(positions, stride, i);
        points[i * 3] = p.x;
        points[i * 3 + 1] = p.y;
        points[i * 3 + 2] = p.z;
    }
    qhT state;
    qhT* qh = &state;
    QHULL_LIB_CHECK
    qh_zero(qh, stderr);
    char command[sizeof JOGGLED_COMMAND_FORMAT + 32];
    std::strcpy(command, FirstHullCommand(count));
    int exitCode = qh_new_qhull(qh, 3, count, points.data(), False, command, nullptr, stderr);
    for (float joggle = FIRST_JOGGLE; exitCode != 0;) {
        joggle = NextJoggle(joggle);
        if (joggle >= MAX_JOGGLE)
            break;
        qh_freeqhull(qh, !qh_ALL);
        std::snprintf(command, sizeof command, JOGGLED_COMMAND_FORMAT, static_cast<double>(joggle));
        exitCode = qh_new_qhull(qh, 3, count, points.data(), False, command, nullptr, stderr);
    }
    if (exitCode == 0 && !ConvertQhullResult(qh, hull)) {
        hull.Faces.clear(); // a result we cannot follow hides nothing
        hull.Vertices.clear();
        hull.Edges.clear();
    }
    qh_freeqhull(qh, !qh_ALL);
    int longLeft = 0, longTotal = 0;
    qh_memfreeshort(qh, &longLeft, &longTotal);
}

void BuildOccluderHull(OccluderHull& hull, const CKMesh* mesh)
{
    hull = OccluderHull();
    CKDWORD stride = 0;
    const CKBYTE* positions = mesh->GetPositions(&stride);
    int count = mesh->GetVertexCount();
    hull.Flat = IsFlat(positions, stride, count) ? 1 : 0;
    if (hull.Flat)
        BuildFlatOutline(hull, mesh);
    else
        BuildConvexHull(hull, positions, stride, count);
}

// --- The manager's hulls ----------------------------------------------------------------------------

OccluderHull* PortalsManager::GetOccluderHull(CK3dEntity* occluder)
{
    CKParameterOut* value = occluder ? occluder->GetAttributeParameter(OccluderAttribute) : nullptr;
    if (!value)
        return nullptr;
    CKObject* named = nullptr;
    if (value->GetGUID() == OCCLUDER_STRUCT_GUID) {
        // The structure's members: "Mesh", then "Active?".
        const CK_ID* members = static_cast<const CK_ID*>(value->GetDataPointer(TRUE));
        CKObject* meshMember = CKGetObject(members[0]);
        CKObject* activeMember = CKGetObject(members[1]);
        int active = 0;
        if (CKIsChildClassOf(activeMember, CKCID_PARAMETER) &&
            static_cast<CKParameter*>(activeMember)->GetGUID() == CKPGUID_BOOL)
            static_cast<CKParameter*>(activeMember)->ReadValue(&active, FALSE);
        if (!active)
            return nullptr;
        if (CKIsChildClassOf(meshMember, CKCID_PARAMETER))
            named = static_cast<CKParameter*>(meshMember)->GetValueObject(FALSE);
    } else {
        named = value->GetValueObject(FALSE);
    }
    // No mesh named: the occluder stands for the mesh it shows.
    const CKMesh* mesh =
        CKIsChildClassOf(named, CKCID_MESH) ? static_cast<const CKMesh*>(named) : occluder->GetActiveMesh();
    if (!mesh)
        return nullptr;
    std::unique_ptr<OccluderHull>& hull = HullCache[mesh];
    if (!hull) {
        hull = std::make_unique<OccluderHull>();
        BuildOccluderHull(*hull, mesh);
    }
    return hull.get();
}

void PortalsManager::ReleaseHulls() { HullCache.clear(); }
