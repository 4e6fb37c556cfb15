// The portal pass on grids of rooms, down a corridor and through stages of strip doors, and the
// walk over every route on the small grids it can still finish, to show what each costs as
// scenes grow. "shown" counts the rooms the pass shows, "routes" the place visits of the walk
// over every route. Each scene runs three ways ("search"): 0 the pass as it is, 1 the search
// over rectangles alone, which never hands over to the cells (the pass as it was before them:
// the baseline), 2 every search sent to the cells.
#include "tests/support/PortalSceneBuilders.h"
#include "tests/support/ReferencePortalPass.h"

#include <benchmark/benchmark.h>

#include <limits>

namespace {

// The second argument chooses the search (see above).
void RunPasses(benchmark::State& state, PortalWorld& world)
{
    PortalsManagerProbe probe(*world.Manager);
    if (state.range(1) == 1)
        probe.SetStateBudget(std::numeric_limits<int>::max());
    else if (state.range(1) == 2)
        probe.SetStateBudget(0);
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
BENCHMARK(BM_PortalPassGridWithDoors)
    ->ArgsProduct({{8, 32, 100}, {0, 1, 2}})
    ->ArgNames({"n", "search"})
    ->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_PortalPassGridFacingAWall)
    ->ArgsProduct({{8, 32, 100}, {0, 1, 2}})
    ->ArgNames({"n", "search"})
    ->Unit(benchmark::kMicrosecond);

// The same grids with open links (no door entities): every room is seen, through every route.
void BM_PortalPassGridOpen(benchmark::State& state)
{
    PortalWorld world;
    int n = static_cast<int>(state.range(0));
    BuildGrid(world, n, n, false);
    RunPasses(state, world);
}
BENCHMARK(BM_PortalPassGridOpen)
    ->ArgsProduct({{4, 5, 8, 32}, {0, 1, 2}})
    ->ArgNames({"n", "search"})
    ->Unit(benchmark::kMicrosecond);

// A corridor of rooms seen end-on: every door shows through the one before it.
void BM_PortalPassCorridor(benchmark::State& state)
{
    PortalWorld world;
    BuildCorridor(world, static_cast<int>(state.range(0)));
    RunPasses(state, world);
}
BENCHMARK(BM_PortalPassCorridor)
    ->ArgsProduct({{100, 1000}, {0, 1, 2}})
    ->ArgNames({"n", "search"})
    ->Unit(benchmark::kMicrosecond);

// Four stages of n strip doors, each stage narrowing one edge of the view: n^4 routes, each
// seen through its own rectangle. The rectangle search alone keeps them all, and compares
// every one arriving at a place with every one kept there; with the cells the pass stays
// polynomial. 92 and 1,000 doors with the cells; the baseline only as far as it finishes.
void BM_PortalPassAdversarialStrips(benchmark::State& state)
{
    PortalWorld world;
    BuildAdversarialStrips(world, static_cast<int>(state.range(0)) / 4);
    RunPasses(state, world);
    state.counters["doors"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PortalPassAdversarialStrips)
    ->Args({32, 0})
    ->Args({32, 1})
    ->Args({48, 0})
    ->Args({48, 1})
    ->Args({56, 0})
    ->Args({56, 1})
    ->Args({92, 0})
    ->Args({1000, 0})
    ->ArgNames({"doors", "search"})
    ->Unit(benchmark::kMillisecond);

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
