// Occlusion: the cull pass before a render, and the building of occluder hulls, each beside a
// hand-written measure of what it cannot do without (bench/HandLoopTiming.h):
//   BM_CullPass   one render's occlusion through the host (the manager shows what the last
//                 render hid, works out each occluder's planes and walks the scene), with 8
//                 walls before a field of boxes; beside a loop that tests each box's bounding
//                 sphere against the same planes, held in contiguous arrays (the limit);
//   BM_HullBuild  BuildOccluderHull on a mesh of 8 (a box's corners), 1,000 or 100,000 points
//                 scattered in a ball; beside qhull alone on the same points, with the options of
//                 the builder's first attempt, and its memory released.
// Each reports its cost per call, the other's, and their ratio, in the thread's CPU time.
// BM_CloseAfterOcclusion clears a scene of 100,000 boxes, half of them hidden by occlusion.
// BM_HullBuildOnSphere builds hulls of up to 1,000,000 points on a sphere, beside qhull with
// its verification on the sizes that finishes.
#include "bench/HandLoopTiming.h"
#include "bench/OcclusionHandLoop.h"
#include "host/CK3dObject.h"
#include "tests/support/OcclusionScene.h"

#include <libqhull_r/qhull_ra.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int OCCLUDERS = 8;

// Eight walls 2 wide and 3 high, 5 apart across the view 20 ahead of the eye (the outer ones
// partly out of view), and `count` boxes 0.6 across scattered behind and beside them: some out
// of view, some behind a wall, most in view.
struct CullWorld {
    OcclusionWorld World;
    std::vector<CK3dObject*> Walls;
    // The hand loop's copy: each box's bounding sphere, the planes of each wall that has some
    // (as the pass works them out), and which boxes are hidden.
    std::vector<MkVector4> Spheres;
    std::vector<std::vector<MkPlane>> Planes;
    std::vector<unsigned char> Hidden;

    explicit CullWorld(int count)
    {
        for (int i = 0; i < OCCLUDERS; ++i)
            Walls.push_back(World.AddOccluder("wall" + std::to_string(i), World.Quad,
                                              AlignedMatrix(MkVector(-17.5f + 5.0f * i, 0, 20), MkVector(1, 1.5f, 1))));
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> x(-40.0f, 40.0f), y(-5.0f, 5.0f), z(22.0f, 60.0f);
        for (int i = 0; i < count; ++i) {
            MkVector position{x(random), y(random), z(random)}; // braces: drawn in this order
            CK3dObject* box = World.AddObject("box" + std::to_string(i), World.Box,
                                              AlignedMatrix(position, MkVector(0.3f, 0.3f, 0.3f)));
            MkVector centre = box->GetCentre();
            Spheres.emplace_back(centre.x, centre.y, centre.z, box->GetBoundingRadius());
        }
        Hidden.resize(Spheres.size());
        World.Manager->HandleLoadDone();
        const MkMatrix& eye = World.Eye->GetWorldMatrix();
        MkFrustum frustum(eye.GetRow(3), eye.GetRow(0), eye.GetRow(1), eye.GetRow(2), World.Eye->GetNearDistance(),
                          World.Eye->GetFarDistance(), World.Eye->GetFieldOfView(), 4.0f / 3.0f);
        PortalsManagerProbe probe(*World.Manager);
        for (CK3dObject* wall : Walls)
            if (const std::vector<MkPlane>& planes = probe.ComputeOccluderVolume(wall, frustum); !planes.empty())
                Planes.push_back(planes);
    }

    void HandLoop() { HideSpheresBehindPlanes(Planes, Spheres, Hidden); }
};

void BM_CullPass(benchmark::State& state)
{
    CullWorld world(static_cast<int>(state.range(0)));
    TimeBesideHandLoop(
        state, 1, [&](int) { world.World.Render(); }, [&](int) { world.HandLoop(); }, world.Hidden.data());
    int handHidden = 0;
    for (unsigned char h : world.Hidden)
        handHidden += h;
    state.counters["hidden"] = PortalsManagerProbe(*world.World.Manager).OccludedObjects().Size();
    state.counters["hand_hidden"] = handHidden;
    state.counters["walls_with_planes"] = static_cast<double>(world.Planes.size());
}
BENCHMARK(BM_CullPass)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Closing a scene (the context cleared, as the player does at the end) of `count` boxes of which
// a wall hides about half, right after a render ("occluded" 1), beside the same scene closed
// with nothing hidden ("occluded" 0, the objects shown again first): each deletion tells the
// manager, which drops the object from what it hid, so both should cost alike.
void BM_CloseAfterOcclusion(benchmark::State& state)
{
    int count = static_cast<int>(state.range(0));
    int hidden = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<OcclusionWorld>();
        world->AddOccluder("wall", world->Quad, AlignedMatrix(MkVector(-12, 0, 20), MkVector(20, 20, 1)));
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> x(-40.0f, 40.0f), y(-5.0f, 5.0f), z(22.0f, 60.0f);
        for (int i = 0; i < count; ++i) {
            MkVector position{x(random), y(random), z(random)};
            world->AddObject("box" + std::to_string(i), world->Box, AlignedMatrix(position, MkVector(0.3f, 0.3f, 0.3f)));
        }
        world->Manager->HandleLoadDone();
        world->Render();
        hidden = PortalsManagerProbe(*world->Manager).OccludedObjects().Size();
        if (state.range(1) == 0)
            world->Manager->HandleBeforeSave(); // shows what occlusion hid, and forgets it
        state.ResumeTiming();
        world->Context.ClearAll();
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["hidden"] = hidden;
}
BENCHMARK(BM_CloseAfterOcclusion)
    ->ArgsProduct({{100000}, {0, 1}})
    ->ArgNames({"boxes", "occluded"})
    ->Unit(benchmark::kMillisecond);

// `count` points: the corners of the cube -1..1 for 8, otherwise scattered evenly in the ball of
// radius 1, or on its sphere (`onSphere`: every point is a corner of the hull).
std::vector<MkVector> HullPoints(int count, bool onSphere)
{
    std::vector<MkVector> points;
    if (count == 8) {
        for (int i = 0; i < 8; ++i)
            points.emplace_back(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
        return points;
    }
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    while (static_cast<int>(points.size()) < count) {
        MkVector p{coordinate(random), coordinate(random), coordinate(random)};
        float length = p.Magnitude();
        if (length > 1.0f || length < 0.1f)
            continue;
        points.push_back(onSphere ? p * (1.0f / length) : p);
    }
    return points;
}

// qhull alone on the points with `command`, its memory released; gives the number of facets.
int QhullAlone(std::vector<coordT>& coordinates, const char* command)
{
    qhT state;
    qhT* qh = &state;
    qh_zero(qh, stderr);
    char options[64];
    std::strcpy(options, command);
    int facets = 0;
    if (qh_new_qhull(qh, 3, static_cast<int>(coordinates.size() / 3), coordinates.data(), False, options, nullptr,
                     stderr) == 0)
        facets = qh->num_facets;
    qh_freeqhull(qh, !qh_ALL);
    int longLeft = 0, longTotal = 0;
    qh_memfreeshort(qh, &longLeft, &longTotal);
    return facets;
}

// The builder beside qhull alone with the options of the builder's first attempt, on points in
// a ball (most of them inside the hull).
void BM_HullBuild(benchmark::State& state)
{
    CKContext context;
    int count = static_cast<int>(state.range(0));
    std::vector<MkVector> points = HullPoints(count, false);
    CKMesh* mesh = MakeMesh(context, "points", points, {});
    std::vector<coordT> coordinates;
    for (const MkVector& p : points)
        coordinates.insert(coordinates.end(), {p.x, p.y, p.z});
    OccluderHull hull;
    int qhullFacets = 0;
    TimeBesideHandLoop(
        state, 1, [&](int) { BuildOccluderHull(hull, mesh); },
        [&](int) { qhullFacets = QhullAlone(coordinates, FirstHullCommand(count)); }, &qhullFacets);
    state.counters["faces"] = static_cast<double>(hull.Faces.size());
    state.counters["qhull_facets"] = qhullFacets;
}
BENCHMARK(BM_HullBuild)->Arg(8)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Points on a sphere, every one a corner of the hull: the hull's faces are about twice the
// points. The builder once per iteration ("verified" 0), beside qhull alone with the options
// every hull was built with before, verification (Tv) included ("verified" 1): it checks every
// point against every face, so its cost grows with the square of the points, and it runs only
// on the sizes it finishes in seconds.
void BM_HullBuildOnSphere(benchmark::State& state)
{
    int count = static_cast<int>(state.range(0));
    std::vector<MkVector> points = HullPoints(count, true);
    CKContext context;
    CKMesh* mesh = MakeMesh(context, "points", points, {});
    std::vector<coordT> coordinates;
    for (const MkVector& p : points)
        coordinates.insert(coordinates.end(), {p.x, p.y, p.z});
    OccluderHull hull;
    int facets = 0;
    for (auto _ : state) {
        double start = ThreadSeconds();
        if (state.range(1) == 1)
            facets = QhullAlone(coordinates, "qhull Qs Pp C-0 W1e-6 E1.0e-8 Tv");
        else
            BuildOccluderHull(hull, mesh);
        state.SetIterationTime(ThreadSeconds() - start);
    }
    state.counters["faces"] = static_cast<double>(state.range(1) == 1 ? facets : hull.Faces.size());
}
BENCHMARK(BM_HullBuildOnSphere)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({30000, 0})
    ->Args({30000, 1})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->ArgNames({"points", "verified"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
