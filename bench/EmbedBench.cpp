// kinemora::Scene (kinemora/Kinemora.h) on a generated scene of 10,000 entities: Step() and
// WorldMatrices() as a program calls them, the figures bench/python_overhead.py sets the Python
// module's calls beside (run both from the bench folder; docs in its header).
//
// Two scenes: "still" has no behaviour, so a step is the frame loop and the facade alone; "moving"
// turns every entity with its own "Rotate" every frame. Times are the process's CPU time, so that
// other work on the machine does not count.
#include "kinemora/Kinemora.h"

#include "tests/support/SceneBuilder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int ENTITIES = 10000;

// `count` entities on a grid 100 wide; with `moving`, each turned about Y every frame by its own
// "Rotate". bench/python_overhead.py writes the same scene.
std::string GeneratedScene(int count, bool moving)
{
    SceneBuilder scene;
    for (int i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        scene.Object({{"name", "E" + n}, {"position", {i % 100, 0, i / 100}}});
        if (moving)
            scene.Behavior(EveryFrameBehavior("R" + n, "Rotate", "E" + n,
                                              {{"Axis Of Rotation", {0, 1, 0}}, {"Angle Of Rotation", 0.01}}));
    }
    return scene.Text();
}

std::unique_ptr<kinemora::Scene> Load(bool moving, benchmark::State& state)
{
    std::string error;
    std::unique_ptr<kinemora::Scene> scene =
        kinemora::Scene::Load(kinemora::SceneText{GeneratedScene(ENTITIES, moving), "generated.json"}, &error);
    if (!scene)
        state.SkipWithError(error.c_str());
    return scene;
}

void BM_Step(benchmark::State& state)
{
    std::unique_ptr<kinemora::Scene> scene = Load(state.range(0) != 0, state);
    if (!scene)
        return;
    scene->Step();
    for (auto _ : state)
        scene->Step();
    state.SetLabel(state.range(0) ? "moving" : "still");
}
BENCHMARK(BM_Step)->ArgName("moving")->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_WorldMatrices(benchmark::State& state)
{
    std::unique_ptr<kinemora::Scene> scene = Load(true, state);
    if (!scene)
        return;
    scene->Step();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene->WorldMatrices());
    state.counters["entities"] = ENTITIES;
}
BENCHMARK(BM_WorldMatrices)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_WorldMatrixByName(benchmark::State& state)
{
    std::unique_ptr<kinemora::Scene> scene = Load(true, state);
    if (!scene)
        return;
    scene->Step();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene->WorldMatrix("E5000"));
}
BENCHMARK(BM_WorldMatrixByName)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
