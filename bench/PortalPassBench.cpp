// The portal pass on grids of rooms and down a corridor, and the walk over every route on the
// small grids it can still finish, to show what each costs as scenes grow. "shown" counts the
// rooms the pass shows, "routes" the place visits of the walk over every route.
#include "tests/support/PortalSceneBuilders.h"
#include "tests/support/ReferencePortalPass.h"

#include <benchmark/benchmark.h>

namespace {

void RunPasses(benchmark::State& state, PortalWorld& world)
{
    for (auto _ : state)
        world.Manager->HandleBeforeRender(world.View);
    state.counters["shown"] = world.Output(1).Size();
    state.counters["places"] = static_cast<double>(world.Context.GetObjectsCountByClassID(CKCID_PLACE));
}

// A grid of n x n rooms with doors, the camera in a corner room looking across it.
void BM_PortalPassGridWithDoors(benchmark::State& state)
{
    PortalWorld world;
    int n = static_cast<int>(state.range(0));
    BuildGrid(world, n, n, true);
    RunPasses(state, world);
}
BENCHMARK(BM_PortalPassGridWithDoors)->Arg(8)->Arg(32)->Arg(100)->Unit(benchmark::kMicrosecond);

// The same grids with the camera facing the wall behind it: only its own room is seen. What
// is left is the pass's share per place (every place with portals is hidden, and its box
// tested against the camera point, before the walk starts).
void BM_PortalPassGridFacingAWall(benchmark::State& state)
{
    PortalWorld world;
    int n = static_cast<int>(state.range(0));
    BuildGrid(world, n, n, true);
    world.View->GetViewCamera()->SetOrientation(MkVector(-1, 0, 0), MkVector(0, 1, 0));
    RunPasses(state, world);
}
BENCHMARK(BM_PortalPassGridFacingAWall)->Arg(8)->Arg(32)->Arg(100)->Unit(benchmark::kMicrosecond);

// The same grids with open links (no door entities): every room is seen, through every route.
void BM_PortalPassGridOpen(benchmark::State& state)
{
    PortalWorld world;
    int n = static_cast<int>(state.range(0));
    BuildGrid(world, n, n, false);
    RunPasses(state, world);
}
BENCHMARK(BM_PortalPassGridOpen)->Arg(4)->Arg(5)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// A corridor of rooms seen end-on: every door shows through the one before it.
void BM_PortalPassCorridor(benchmark::State& state)
{
    PortalWorld world;
    BuildCorridor(world, static_cast<int>(state.range(0)));
    RunPasses(state, world);
}
BENCHMARK(BM_PortalPassCorridor)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The walk over every route on open grids: one visit per simple path from the camera's room.
void BM_WalkOverEveryRouteGridOpen(benchmark::State& state)
{
    PortalWorld world;
    int n = static_cast<int>(state.range(0));
    BuildGrid(world, n, n, false);
    ReferencePortalPass walk(*world.Manager);
    for (auto _ : state)
        walk.Run();
    state.counters["shown"] = world.Output(1).Size();
    state.counters["routes"] = static_cast<double>(walk.Visits);
}
BENCHMARK(BM_WalkOverEveryRouteGridOpen)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
