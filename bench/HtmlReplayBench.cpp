// Writing the replay page (`kinemora play --html`): what recording the frames and writing the file
// cost, and how big the page grows per object and frame.
//
//   BM_ReplayPage/objects/moving  a generated scene of boxes, 100 frames; with moving:1 each box
//                                 is moved and turned every frame (every placement changes in
//                                 every frame, the most a page holds), with moving:0 they stand
//                                 still (one placement each)
//   BM_DemoPage/frames            the demo scene played for that many frames
//
// The time is what the page adds to a run: recording after every frame (record_ms), reading
// three.js, building the page and writing it to a file (write_ms), in this thread's CPU time,
// so that other work on the machine does not count. Playing the frames is not counted.
// page_bytes is the file's size and bytes_per_object_frame that size over objects x frames.
#include "host/CKContext.h"
#include "player/app/DemoScene.h"
#include "bench/HandLoopTiming.h"
#include "player/app/FramePlayer.h"
#include "player/app/PlayerHost.h"
#include "player/outputs/replay/HtmlReplay.h"
#include "player/scene/SceneJson.h"
#include "player/scene/SceneLoader.h"
#include "player/view/SceneView.h"
#include "tests/support/SceneBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

// Plays `frames` frames of the scene, recording each, and writes the page to a file, as
// `kinemora play --html` does; the time spent on the page alone goes to the benchmark.
void PlayAndWrite(benchmark::State& state, const std::string& sceneText, int frames)
{
    ThreeLibrary three;
    std::string error;
    size_t pageBytes = 0, objects = 0;
    double recordSeconds = 0.0, writeSeconds = 0.0;
    for (auto _ : state) {
        PlayerHost host;
        Json document;
        Scene scene;
        if (!host.Start(KINEMORA_MODULE_PATH, error) || !ParseSceneText(sceneText, "bench.json", document, error) ||
            !LoadScene(host.GetContext(), host.GetModule(), document, "bench.json", scene, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        FramePlayer player(host.GetContext(), scene, frames);
        SceneView view(host.GetContext(), scene.RenderContext);
        HtmlReplay replay(host.GetContext(), scene, player, view, "bench.json");
        double record = 0.0;
        for (int frame = 0; frame < frames; ++frame) {
            player.PlayFrame();
            double begin = ThreadSeconds();
            replay.RecordFrame();
            record += ThreadSeconds() - begin;
        }
        double begin = ThreadSeconds();
        FILE* file = std::tmpfile();
        PageOutput out(file);
        bool written = file && LoadThreeLibrary(ThreeDirectory(), three, error) && replay.WritePage(three, out, error) &&
                       std::fflush(file) == 0;
        double write = ThreadSeconds() - begin;
        if (file)
            std::fclose(file);
        if (!written) {
            state.SkipWithError(("the page was not written: " + error).c_str());
            return;
        }
        state.SetIterationTime(record + write);
        recordSeconds += record;
        writeSeconds += write;
        pageBytes = out.GetSize();
        objects = replay.GetObjectCount();
    }
    double iterations = static_cast<double>(state.iterations());
    state.counters["record_ms"] = recordSeconds * 1000.0 / iterations;
    state.counters["write_ms"] = writeSeconds * 1000.0 / iterations;
    state.counters["page_bytes"] = static_cast<double>(pageBytes);
    state.counters["bytes_per_object_frame"] = static_cast<double>(pageBytes) / static_cast<double>(objects * frames);
}

void BM_ReplayPage(benchmark::State& state)
{
    PlayAndWrite(state, BoxesScene(static_cast<int>(state.range(0)), state.range(1) != 0).Text(), 100);
}
BENCHMARK(BM_ReplayPage)
    ->ArgNames({"objects", "moving"})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_DemoPage(benchmark::State& state)
{
    PlayAndWrite(state, DemoSceneText(), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_DemoPage)->ArgName("frames")->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
