// The player's frame loop on a generated scene of 10,000 entities, each moved by its own
// "Translate" every frame.
//
// What these show, side by side in one run: the cost per call of the behaviour function alone,
// and the cost of a whole frame divided by the calls it makes. Their difference is the
// scheduler's own share per call (activation, dispatch, reading and clearing outputs, links,
// trace off), which stays below the cost of the call it schedules. With trace:1 the difference
// also holds writing the frame's record (to /dev/null). `allocs_per_frame` counts the heap
// allocations made while frames play (tests/support/CountingAllocator.h): 0 once the scene is loaded.
// Times are this thread's CPU time, so that other work on the machine does not count.
#include "host/CKBehavior.h"
#include "host/CKContext.h"
#include "bench/HandLoopTiming.h"
#include "player/app/FramePlayer.h"
#include "player/app/PlayerHost.h"
#include "player/outputs/TraceWriter.h"
#include "player/scene/SceneJson.h"
#include "player/scene/SceneLoader.h"
#include "player/view/SceneView.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/SceneBuilder.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int ENTITIES = 10000;

// `count` entities on a grid 100 wide, each moved by its own "Translate" every frame.
SceneBuilder GeneratedScene(int count)
{
    SceneBuilder scene;
    for (int i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        scene.Object({{"name", "E" + n}, {"position", {i % 100, 0, i / 100}}});
        scene.Behavior(
            EveryFrameBehavior("T" + n, "Translate", "E" + n, {{"Translate Vector", {0.001, 0, 0.0005}}}));
    }
    return scene;
}

// The generated scene, loaded once through the player's own loader.
struct LoadedScene {
    PlayerHost Host;
    Scene TheScene;
    bool Ok = false;

    LoadedScene()
    {
        std::string error;
        Json document;
        Ok = Host.Start(KINEMORA_MODULE_PATH, error) &&
             ParseSceneText(GeneratedScene(ENTITIES).Text(), "generated.json", document, error) &&
             LoadScene(Host.GetContext(), Host.GetModule(), document, "generated.json", TheScene, error);
        if (!Ok)
            std::fprintf(stderr, "cannot load the generated scene: %s\n", error.c_str());
    }
};

LoadedScene& Shared()
{
    static LoadedScene scene;
    return scene;
}

// The behaviour functions called directly, one context per behaviour prepared beforehand.
struct DirectCalls {
    std::vector<CKBehaviorContext> Contexts;
    std::vector<CKBEHAVIORFCT> Functions;

    explicit DirectCalls(LoadedScene& loaded)
    {
        for (const SceneBehavior& slot : loaded.TheScene.Behaviors) {
            CKBehaviorContext context;
            context.Behavior = slot.Behavior;
            context.DeltaTime = 16.0f;
            context.Context = &loaded.Host.GetContext();
            context.ParameterManager = loaded.Host.GetContext().GetParameterManager();
            Contexts.push_back(context);
            Functions.push_back(slot.Behavior->GetFunction());
        }
    }

    void CallAll()
    {
        for (size_t i = 0; i < Contexts.size(); ++i)
            benchmark::DoNotOptimize(Functions[i](Contexts[i]));
    }
};

void BM_TranslateFunctionAlone(benchmark::State& state)
{
    LoadedScene& loaded = Shared();
    if (!loaded.Ok) {
        state.SkipWithError("scene not loaded");
        return;
    }
    DirectCalls calls(loaded);
    for (auto _ : state)
        calls.CallAll();
    state.counters["calls"] = static_cast<double>(calls.Contexts.size());
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * calls.Contexts.size(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The function leaves "Out" fired; the frame loop below starts from clean outputs.
    for (const SceneBehavior& slot : loaded.TheScene.Behaviors)
        slot.Behavior->ActivateOutput(0, FALSE);
}

void BM_WholeFrame(benchmark::State& state)
{
    LoadedScene& loaded = Shared();
    if (!loaded.Ok) {
        state.SkipWithError("scene not loaded");
        return;
    }
    bool traced = state.range(0) != 0;
    FramePlayer player(loaded.Host.GetContext(), loaded.TheScene, 1 << 30);
    FILE* sink = traced ? std::fopen("/dev/null", "w") : nullptr;
    SceneView view(loaded.Host.GetContext(), loaded.TheScene.RenderContext);
    std::unique_ptr<TraceWriter> trace;
    if (traced)
        trace = std::make_unique<TraceWriter>(loaded.Host.GetContext(), loaded.TheScene, player, view, sink, nullptr,
                                              nullptr);
    // One frame to warm up: host scratch arrays and the trace buffer reach their sizes.
    player.PlayFrame();
    if (trace)
        trace->WriteFrame();

    long long calls = player.GetCounters().Calls;
    StartCountingAllocations();
    double begin = ThreadSeconds();
    for (auto _ : state) {
        player.PlayFrame();
        if (trace)
            trace->WriteFrame();
        loaded.Host.GetContext().ClearConsoleLines();
    }
    double frameSeconds = ThreadSeconds() - begin;
    long long allocations = StopCountingAllocations();
    calls = player.GetCounters().Calls - calls;

    // The same number of calls made directly, timed the same way, for the scheduler's share.
    DirectCalls direct(loaded);
    double directBegin = ThreadSeconds();
    for (int64_t i = 0; i < state.iterations(); ++i)
        direct.CallAll();
    double directSeconds = ThreadSeconds() - directBegin;
    for (const SceneBehavior& slot : loaded.TheScene.Behaviors)
        slot.Behavior->ActivateOutput(0, FALSE);

    double frameNs = frameSeconds * 1e9 / static_cast<double>(calls);
    double functionNs = directSeconds * 1e9 / static_cast<double>(calls);
    state.counters["calls_per_frame"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
    state.counters["frame_ns_per_call"] = frameNs;
    state.counters["function_ns_per_call"] = functionNs;
    state.counters["scheduler_ns_per_call"] = frameNs - functionNs;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    if (sink)
        std::fclose(sink);
}

// A scene of `count` entities, flat or each the child of the one before, with one behaviour
// moving the first every frame.
SceneBuilder ManyObjectsScene(int count, bool chain)
{
    SceneBuilder scene;
    for (int i = 0; i < count; ++i) {
        Json object = {{"name", "E" + std::to_string(i)}, {"position", {1, 0, 0}}};
        if (chain && i > 0)
            object["parent"] = "E" + std::to_string(i - 1);
        scene.Object(object);
    }
    return scene.Behavior(EveryFrameBehavior("move", "Translate", "E0", {{"Translate Vector", {0, 1, 0}}}));
}

// Parsing, loading, one frame and its trace record (to /dev/null) of a scene of many objects:
// the time per object stays flat from 10,000 to 100,000, for a flat scene and a deep chain.
void BM_LoadPlayAndTrace(benchmark::State& state)
{
    int count = static_cast<int>(state.range(0));
    bool chain = state.range(1) != 0;
    std::string text = ManyObjectsScene(count, chain).Text();
    FILE* sink = std::fopen("/dev/null", "w");
    double seconds = 0.0;
    for (auto _ : state) {
        double begin = ThreadSeconds();
        PlayerHost host;
        std::string error;
        Json document;
        Scene scene;
        if (!host.Start(KINEMORA_MODULE_PATH, error) || !ParseSceneText(text, "many.json", document, error) ||
            !LoadScene(host.GetContext(), host.GetModule(), document, "many.json", scene, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        FramePlayer player(host.GetContext(), scene, 1);
        SceneView view(host.GetContext(), scene.RenderContext);
        TraceWriter trace(host.GetContext(), scene, player, view, sink, nullptr, nullptr);
        player.PlayFrame();
        trace.WriteFrame();
        seconds += ThreadSeconds() - begin;
    }
    std::fclose(sink);
    state.counters["us_per_object"] = seconds * 1e6 / (static_cast<double>(state.iterations()) * count);
}

} // namespace

BENCHMARK(BM_TranslateFunctionAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeFrame)->Arg(0)->ArgName("trace")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeFrame)->Arg(1)->ArgName("trace")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPlayAndTrace)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"objects", "chain"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_MAIN();
