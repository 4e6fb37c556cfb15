// Occluder hulls: the flatness test, the outline of flat meshes, convex hulls through qhull with
// its joggled retries, degenerate meshes, and the manager's cache of one hull per mesh.
#include "host/CK3dObject.h"
#include "tests/support/MathExpect.h"
#include "tests/support/OcclusionScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

namespace {

const CKBYTE* Bytes(const std::vector<MkVector>& points) { return reinterpret_cast<const CKBYTE*>(points.data()); }

bool Flat(const std::vector<MkVector>& points)
{
    return IsFlat(Bytes(points), sizeof(MkVector), static_cast<int>(points.size()));
}

struct FlatCase {
    const char* name;
    std::vector<MkVector> points;
    bool flat;
};

const FlatCase FLAT_CASES[] = {
    {"three points", {{0, 0, 0}, {1, 0, 0}, {0, 5, 3}}, true},
    {"a square", {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}, true},
    {"a turned square", {{0, 0, 0}, {1, 1, 1}, {2, 0, 2}, {3, 1, 3}}, true},
    // The tolerance is 1.1920929e-6: a square bent by 2e-6 at one corner is not flat, one bent
    // by 1e-6 is.
    {"bent by 2e-6 at one corner", {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 2e-6f}}, false},
    {"bent by 1e-6 at one corner", {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 1e-6f}}, true},
    // The first three points on one line span no plane: the first three that do are used.
    {"a box whose first three corners are on one edge",
     {{-1, -1, -1}, {0, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, 1}}, false},
    {"a flat mesh whose first three corners are on one line",
     {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}}, true},
    {"every point on one line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}}, true},
    {"every point at one place", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, true},
};

TEST(OccluderHulls, FlatnessIsDecidedAgainstAPlaneTheFirstPointsSpan)
{
    for (const FlatCase& c : FLAT_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Flat(c.points), c.flat);
    }
}

TEST(OccluderHulls, TheJoggleScheduleGrowsBy20PercentUpToTwoHundredths)
{
    std::vector<float> joggles;
    for (float j = NextJoggle(FIRST_JOGGLE); j < MAX_JOGGLE; j = NextJoggle(j))
        joggles.push_back(j);
    ASSERT_EQ(joggles.size(), 119u);
    EXPECT_NEAR(joggles[0], 2.4e-12f, 1e-18f);
    EXPECT_NEAR(joggles[1], 4.08e-12f, 1e-18f);
    EXPECT_NEAR(joggles[2], 6.096e-12f, 1e-18f);
    EXPECT_NEAR(joggles.back(), 0.0185f, 0.0001f);
}

// Whether every vertex index and edge index of the hull is in range.
void ExpectConsistent(const OccluderHull& hull)
{
    int vertices = static_cast<int>(hull.Vertices.size()), edges = static_cast<int>(hull.Edges.size());
    for (const HullEdge& e : hull.Edges) {
        EXPECT_TRUE(e.A >= 0 && e.A < vertices && e.B >= 0 && e.B < vertices);
        EXPECT_NE(e.A, e.B);
    }
    for (const HullFace& f : hull.Faces) {
        for (int v : f.VertexIndices)
            EXPECT_TRUE(v >= 0 && v < vertices);
        for (int e : f.EdgeIndices)
            EXPECT_TRUE(e >= 0 && e < edges);
    }
}

TEST(OccluderHulls, AQuadIsFlatAndStandsForItsFourSidedOutline)
{
    CKContext context;
    OccluderHull hull;
    BuildOccluderHull(hull, QuadMesh(context));
    EXPECT_EQ(hull.Flat, 1);
    ASSERT_EQ(hull.Vertices.size(), 4u);
    ASSERT_EQ(hull.Edges.size(), 4u) << "the shared diagonal is not an edge";
    ASSERT_EQ(hull.Faces.size(), 1u);
    ExpectNear(hull.Faces[0].Normal, MkVector(0, 0, -1)); // its first triangle's
    EXPECT_TRUE(hull.Faces[0].VertexIndices.empty());
    ExpectConsistent(hull);
    for (const HullEdge& e : hull.Edges) {
        MkVector a = hull.Vertices[e.A], b = hull.Vertices[e.B];
        EXPECT_FALSE(a.x != b.x && a.y != b.y) << "a side, not the diagonal";
        MkVector middle = (a + b) * 0.5f;
        EXPECT_GT(DotProduct(e.Outward, middle), 0.0f) << "Outward points away from the middle";
        EXPECT_NEAR(e.Outward.z, 0.0f, 1e-6f) << "in the quad's plane";
        EXPECT_EQ(e.FrontCount, 1);
    }
}

TEST(OccluderHulls, ABoxIsItsConvexHullWithEachEdgeSharedByTwoFaces)
{
    CKContext context;
    for (CKMesh* mesh : {BoxMesh(context), [&] {
             // The same cube with each side's own four corners (24 vertices), as scene files
             // make it: the hull has the eight corners.
             std::vector<MkVector> corners;
             std::vector<int> faces;
             const MkVector axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
             for (int axis = 0; axis < 3; ++axis)
                 for (float sign : {-1.0f, 1.0f}) {
                     MkVector n = axes[axis] * sign, u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
                     int base = static_cast<int>(corners.size());
                     corners.insert(corners.end(), {n - u - v, n - u + v, n + u + v, n + u - v});
                     faces.insert(faces.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
                 }
             return MakeMesh(context, "sides", corners, faces);
         }()}) {
        SCOPED_TRACE(mesh->GetName());
        OccluderHull hull;
        BuildOccluderHull(hull, mesh);
        EXPECT_EQ(hull.Flat, 0);
        ASSERT_EQ(hull.Vertices.size(), 8u);
        ASSERT_EQ(hull.Faces.size(), 6u) << "coplanar triangles merge into the box's sides";
        ASSERT_EQ(hull.Edges.size(), 12u);
        ExpectConsistent(hull);
        std::map<int, int> faceUses;
        for (const HullFace& face : hull.Faces) {
            EXPECT_EQ(face.VertexIndices.size(), 4u);
            ASSERT_EQ(face.EdgeIndices.size(), 4u);
            // Every corner of a side is on the side's plane, which faces out.
            for (int v : face.VertexIndices)
                EXPECT_NEAR(DotProduct(face.Normal, hull.Vertices[v]), 1.0f, 1e-5f);
            for (int e : face.EdgeIndices)
                ++faceUses[e];
        }
        for (const auto& [edge, uses] : faceUses)
            EXPECT_EQ(uses, 2) << "edge " << edge;
        for (const HullEdge& e : hull.Edges) {
            MkVector middle = (hull.Vertices[e.A] + hull.Vertices[e.B]) * 0.5f;
            EXPECT_GT(DotProduct(e.Outward, middle), 0.0f) << "Outward points away from the box's inside";
            EXPECT_EQ(e.FrontCount, 0);
        }
    }
}

TEST(OccluderHulls, AQuadBentBy2e6GoesThroughQhull)
{
    CKContext context;
    CKMesh* bent = QuadMesh(context, "bent");
    bent->SetVertexPosition(3, MkVector(1, -1, 2e-6f));
    OccluderHull hull;
    BuildOccluderHull(hull, bent);
    EXPECT_EQ(hull.Flat, 0);
    // Four points barely off one plane: qhull gives a hull of them (joggling them if it has to),
    // with every edge between two faces.
    ASSERT_EQ(hull.Vertices.size(), 4u);
    EXPECT_GE(hull.Faces.size(), 2u);
    ExpectConsistent(hull);
}

// Past VERIFIED_HULL_VERTICES qhull no longer checks its own result: the checks it made are made
// here instead, on points of a sphere (each a corner of the hull, whose faces are about twice
// the points), turned and scaled unevenly, at the last verified size and just past it. The hull
// is closed (every edge between two faces, vertices - edges + faces = 2), convex (every vertex
// on or behind every face) and holds every point of the mesh.
TEST(OccluderHulls, AHullPastTheVerifiedSizeIsClosedConvexAndHoldsEveryPoint)
{
    for (int count : {VERIFIED_HULL_VERTICES, VERIFIED_HULL_VERTICES + 1}) {
        SCOPED_TRACE(std::to_string(count) + " points");
        std::mt19937 random(static_cast<unsigned>(count));
        std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
        MkMatrix frame;
        Mk3DMatrixFromEulerAngles(frame, 0.3f, -1.1f, 2.0f);
        frame.SetRow(0, frame.GetRow(0) * 3.0f);
        frame.SetRow(2, frame.GetRow(2) * 0.5f);
        std::vector<MkVector> points;
        while (static_cast<int>(points.size()) < count) {
            MkVector p(coordinate(random), coordinate(random), coordinate(random));
            float length = p.Magnitude();
            if (length > 1.0f || length < 0.1f)
                continue;
            MkVector q;
            Mk3DMultiplyMatrixVector(q, frame, p * (1.0f / length));
            points.push_back(q);
        }
        CKContext context;
        OccluderHull hull;
        BuildOccluderHull(hull, MakeMesh(context, "sphere", points, {0, 1, 2}));
        ASSERT_EQ(hull.Flat, 0);
        ASSERT_GT(hull.Faces.size(), static_cast<size_t>(count));
        ExpectConsistent(hull);
        std::vector<int> faceUses(hull.Edges.size(), 0);
        for (const HullFace& face : hull.Faces)
            for (int e : face.EdgeIndices)
                ++faceUses[e];
        EXPECT_EQ(std::count(faceUses.begin(), faceUses.end(), 2), static_cast<long>(faceUses.size()));
        EXPECT_EQ(static_cast<long>(hull.Vertices.size()) - static_cast<long>(hull.Edges.size()) +
                      static_cast<long>(hull.Faces.size()),
                  2);
        // Each face's plane passes through its first corner; nothing lies in front of it beyond
        // rounding (the points are about 3 from the centre).
        int outside = 0;
        for (const HullFace& face : hull.Faces) {
            float d = DotProduct(face.Normal, hull.Vertices[face.VertexIndices[0]]);
            for (const MkVector& p : points)
                outside += DotProduct(face.Normal, p) - d > 1e-4f;
        }
        EXPECT_EQ(outside, 0);
    }
}

TEST(OccluderHulls, DegenerateMeshesGiveAnEmptyHull)
{
    CKContext context;
    // Vertices without faces: flat, with no triangle to take a normal from.
    auto* bare = context.CreateObjectOfClass<CKMesh>("bare");
    bare->SetVertexCount(4);
    // Triangles of no area only (three points on a line).
    CKMesh* sliver = MakeMesh(context, "sliver", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2});
    // A square with a triangle of no area along its bottom side (corner 4 on that side): the
    // rim's sides there belong to no triangle with an inside.
    CKMesh* rim = MakeMesh(context, "rim", {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {0, -1, 0}},
                           {0, 1, 2, 0, 2, 3, 0, 4, 3});
    for (CKMesh* mesh : {bare, sliver, rim}) {
        SCOPED_TRACE(mesh->GetName());
        OccluderHull hull;
        BuildOccluderHull(hull, mesh);
        EXPECT_EQ(hull.Flat, 1);
        EXPECT_TRUE(hull.Edges.empty());
    }
}

TEST(OccluderHulls, QhullFailingOnEveryJoggleLeavesTheHullEmpty)
{
    // Three points cannot make a simplex in three dimensions: every attempt fails, the first
    // and the 119 joggled ones, each reported by qhull. The sanitizer build checks that nothing
    // leaks.
    const std::vector<MkVector> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 5}};
    OccluderHull hull;
    hull.Edges.resize(1); // emptied by the builder
    testing::internal::CaptureStderr();
    BuildConvexHull(hull, Bytes(points), sizeof(MkVector), static_cast<int>(points.size()));
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(hull.Faces.empty() && hull.Vertices.empty() && hull.Edges.empty());
    size_t attempts = 0;
    for (size_t at = report.find("QH6214"); at != std::string::npos; at = report.find("QH6214", at + 1))
        ++attempts;
    EXPECT_EQ(attempts, 120u) << report.substr(0, 400);

    // A second build on good points after the failures: qhull's state was released properly.
    std::vector<MkVector> tetrahedron = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    BuildConvexHull(hull, Bytes(tetrahedron), sizeof(MkVector), 4);
    EXPECT_EQ(hull.Faces.size(), 4u);
    EXPECT_EQ(hull.Edges.size(), 6u);
}

// --- The manager's cache -----------------------------------------------------------------------------

TEST(OccluderHullCache, OccludersSharingAMeshShareItsHull)
{
    OcclusionWorld world;
    PortalsManagerProbe probe(*world.Manager);
    CK3dObject* left = world.AddOccluder("left", world.Quad, AlignedMatrix(MkVector(-3, 0, 5)));
    CK3dObject* right = world.AddOccluder("right", world.Quad, AlignedMatrix(MkVector(3, 0, 5), MkVector(2, 1, 1)));
    const OccluderHull* hull = probe.Hull(left);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(probe.Hull(right), hull);
    EXPECT_EQ(probe.CachedHullCount(), 1u);

    // The attribute may name another mesh: the occluder then stands for that one.
    world.SetOccluderValue(right, "box;TRUE");
    const OccluderHull* boxHull = probe.Hull(right);
    ASSERT_NE(boxHull, nullptr);
    EXPECT_NE(boxHull, hull);
    EXPECT_EQ(boxHull->Flat, 0);

    // Inactive: no hull, and the one cached for its mesh stays.
    world.SetOccluderValue(left, "0;FALSE");
    EXPECT_EQ(probe.Hull(left), nullptr);
    EXPECT_EQ(probe.CachedHullCount(), 2u);

    // Without a mesh of its own or named, an occluder stands for nothing.
    auto* marker = world.Context.CreateObjectOfClass<CK3dEntity>("marker");
    marker->SetAttribute(world.Manager->GetOccluderAttribute());
    EXPECT_EQ(probe.Hull(marker), nullptr);
}

TEST(OccluderHullCache, HullsAreBuiltWhenALoadIsDoneAndGoWithTheirMeshOrAtEngineStart)
{
    OcclusionWorld world;
    PortalsManagerProbe probe(*world.Manager);
    CK3dObject* wall = world.AddOccluder("wall", world.Quad, AlignedMatrix(MkVector(0, 0, 5)));
    world.AddOccluder("pillar", world.Box, AlignedMatrix(MkVector(3, 0, 5)));
    world.Manager->HandleLoadDone();
    EXPECT_EQ(probe.CachedHullCount(), 2u);

    // The hull is kept as built while the mesh lives, even if its vertices change.
    const OccluderHull* hull = probe.Hull(wall);
    world.Quad->SetVertexPosition(0, MkVector(-5, -5, 0));
    EXPECT_EQ(probe.Hull(wall), hull);
    ExpectNear(hull->Vertices[0], MkVector(-1, -1, 0));

    world.Context.DestroyObject(world.Quad);
    EXPECT_EQ(probe.CachedHullCount(), 1u) << "a deleted mesh takes its hull along";
    EXPECT_EQ(probe.Hull(wall), nullptr);
    world.Manager->HandleEngineStart();
    EXPECT_EQ(probe.CachedHullCount(), 0u);
}

} // namespace
