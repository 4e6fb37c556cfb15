// "Automatically Create Portals" on places overlapping as one (every pair touches: the run stops
// at its limit past 447 places) and on a square grid of rooms side by side (each touches the
// eight around it), beside trying every pair of places against every other (the baseline) on
// the sizes it still finishes. Each iteration builds its scene afresh, outside the timing.
#include "tests/support/PortalSceneBuilders.h"
#include "tests/portals/ReferenceAutoPortals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

void AddOverlapping(PortalWorld& world, int count)
{
    for (int i = 0; i < count; ++i)
        world.AddPlace("P" + std::to_string(i), MkVector(0.001f * i, 0, 0), MkVector(1, 1, 1));
}

void AddGridded(PortalWorld& world, int count)
{
    int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(count))));
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            world.AddPlace("R" + std::to_string(x) + "_" + std::to_string(z), MkVector(x * 4.0f + 2, 1.5f, z * 4.0f + 2),
                           MkVector(2, 1.5f, 2));
}

// The second argument: 0 the manager's run, 1 the baseline.
void RunAutoPortals(benchmark::State& state, void (*build)(PortalWorld&, int))
{
    int portals = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<PortalWorld>();
        build(*world, static_cast<int>(state.range(0)));
        int before = world->Context.GetObjectsCountByClassID(CKCID_3DENTITY);
        state.ResumeTiming();
        if (state.range(1) == 1)
            ReferenceAutoCreatePortals(world->Context);
        else
            world->Manager->AutoCreatePortals();
        state.PauseTiming();
        portals = world->Context.GetObjectsCountByClassID(CKCID_3DENTITY) - before;
        world.reset();
        state.ResumeTiming();
    }
    state.counters["portals"] = portals;
}

void BM_AutoPortalsOverlapping(benchmark::State& state) { RunAutoPortals(state, AddOverlapping); }
BENCHMARK(BM_AutoPortalsOverlapping)
    ->Args({300, 0})
    ->Args({300, 1})
    ->Args({1000, 0})
    ->Args({3000, 0})
    ->ArgNames({"places", "baseline"})
    ->Unit(benchmark::kMillisecond);

void BM_AutoPortalsGridded(benchmark::State& state) { RunAutoPortals(state, AddGridded); }
BENCHMARK(BM_AutoPortalsGridded)
    ->Args({1600, 0})
    ->Args({1600, 1})
    ->Args({10000, 0})
    ->ArgNames({"places", "baseline"})
    ->Unit(benchmark::kMillisecond);

} // namespace
