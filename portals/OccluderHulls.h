// Occluder hulls: the simple closed shape a mesh stands for when it hides what lies behind it.
// A flat mesh (every vertex in one plane) stands for its outline; any other mesh for the convex
// hull of its vertices, built with qhull. Hulls are in the mesh's frame.
#pragma once

#include "host/CKDefines.h"
#include "math/MkVector.h"

#include <vector>

class CKMesh;

// A face of a hull: its corners in order round it, the edges along its sides, and its outward
// unit normal. A flat hull has one face, with no corners or sides listed: its edges are the
// outline's, and its normal the mesh's.
struct HullFace {
    std::vector<int> VertexIndices; // into OccluderHull::Vertices, in cyclic order
    std::vector<int> EdgeIndices;   // into OccluderHull::Edges, one per side; -1 while unassigned
    MkVector Normal;
};

struct HullEdge {
    int A = -1, B = -1; // end vertices
    // Points from the shape across the edge, away from the shape's inside. In a convex hull it
    // lies in the plane of one of the two faces that share the edge, from that face's centre to
    // the edge's middle; in a flat outline it lies in the mesh's plane, out of the triangle the
    // edge belongs to.
    MkVector Outward;
    // Faces using the edge that face the eye: always 1 in a flat outline; in a convex hull 0 at
    // rest, counted up while an occluded volume is worked out and set back to 0 after.
    int FrontCount = 0;
};

struct OccluderHull {
    std::vector<HullFace> Faces;
    std::vector<MkVector> Vertices;
    std::vector<HullEdge> Edges;
    int Flat = 0; // 1 when the mesh was found flat
};

// Whether `count` points, `stride` bytes apart from `positions`, lie in one plane: within
// 1.1920929e-6 of the plane through the first three, or, when those three span no plane, through
// the first point and the first two further points that do. Fewer than four points, and points
// that span no plane at all (all on one line or at one place), are flat.
bool IsFlat(const CKBYTE* positions, CKDWORD stride, int count);

// Builds the hull of a mesh into `hull` (emptied first): the outline when the mesh is flat, the
// convex hull of its vertices otherwise. Degenerate meshes give an empty hull (no edges), which
// hides nothing.
void BuildOccluderHull(OccluderHull& hull, const CKMesh* mesh);

// The outline of a flat mesh: the sides of its triangles that belong to one triangle only, with
// the vertices they use, and one face holding the mesh's normal (that of its first triangle of
// some area). Empty when the mesh has no faces, when every triangle has no area, or when an
// outline side belongs to a triangle of no area (no side of it is the outside).
void BuildFlatOutline(OccluderHull& hull, const CKMesh* mesh);

// The convex hull of `count` points, `stride` bytes apart, through qhull, into `hull` (its
// arrays emptied first, its Flat left as it is): first as the points stand,
// then, while qhull fails, with the input joggled by ever larger amounts (NextJoggle) up to
// MAX_JOGGLE. When every attempt fails the hull stays empty; qhull reports why on standard error.
void BuildConvexHull(OccluderHull& hull, const CKBYTE* positions, CKDWORD stride, int count);

// qhull's verification (its option Tv) checks every input point against every face of the hull
// it made: it changes nothing in the hull, but its cost grows with the points times the faces,
// minutes for 100,000 points on a sphere. The first attempt verifies meshes of up to this many
// vertices and leaves it out above; the joggled attempts never verify.
constexpr int VERIFIED_HULL_VERTICES = 5000;
// The options of the first attempt on `count` points.
const char* FirstHullCommand(int count);

// The joggles tried run from FIRST_JOGGLE through NextJoggle while below MAX_JOGGLE: 2.4e-12,
// 4.08e-12, 6.096e-12, ..., 119 of them, the largest about 0.0185 (in the points' units).
constexpr float FIRST_JOGGLE = 1e-12f;
constexpr float MAX_JOGGLE = 0.02f;
float NextJoggle(float joggle);
