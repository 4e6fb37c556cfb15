// Writing the glTF file (`kinemora play --gltf`): what recording the frames and writing the file
// cost, and how big the file grows per object and frame.
//
//   BM_GltfExport/objects/moving  a generated scene of boxes, 100 frames; with moving:1 each box
//                                 is moved and turned every frame (a translation and a rotation
//                                 key per object per frame, the most a file holds short of
//                                 scaling too), with moving:0 they stand still (no keys)
//
// The time is what the file adds to a run: recording after every frame (record_ms), then
// building the file and writing it (write_ms), in this thread's CPU time, so that other work on
// the machine does not count. Playing the frames is not counted. file_bytes is the file's size
// and bytes_per_object_frame that size over objects x frames.
//
// Seen on the shared 2-core machine (RelWithDebInfo, another build running): 10,000 moving boxes
// record in 119 ms and write in 505 ms (0.62 s in all), a file of 45.8 MB, 45.8 bytes per object
// per frame (28 of them the translation's and rotation's floats, the rest each node's JSON and
// its two accessors); standing still, 0.22 s and 1.6 bytes per object per frame (the boxes
// share one mesh per colour, and no node has a key).
#include "host/CKContext.h"
#include "bench/HandLoopTiming.h"
#include "player/app/FramePlayer.h"
#include "player/app/PlayerHost.h"
#include "player/outputs/gltf/GltfExport.h"
#include "player/scene/SceneJson.h"
#include "player/scene/SceneLoader.h"
#include "player/view/SceneView.h"
#include "tests/support/SceneBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

void BM_GltfExport(benchmark::State& state)
{
    const int frames = 100;
    const int objects = static_cast<int>(state.range(0));
    std::string sceneText = BoxesScene(objects, state.range(1) != 0).Text();
    std::string error;
    size_t fileBytes = 0;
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
        GltfExport file(host.GetContext(), player, view, "bench.json");
        double record = 0.0;
        for (int frame = 0; frame < frames; ++frame) {
            player.PlayFrame();
            double begin = ThreadSeconds();
            file.RecordFrame();
            record += ThreadSeconds() - begin;
        }
        double begin = ThreadSeconds();
        std::string bytes;
        FILE* out = std::tmpfile();
        bool written = out && file.Write(bytes, error) && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() &&
                       std::fflush(out) == 0;
        double write = ThreadSeconds() - begin;
        if (out)
            std::fclose(out);
        if (!written) {
            state.SkipWithError(("the file was not written: " + error).c_str());
            return;
        }
        state.SetIterationTime(record + write);
        recordSeconds += record;
        writeSeconds += write;
        fileBytes = bytes.size();
    }
    double iterations = static_cast<double>(state.iterations());
    state.counters["record_ms"] = recordSeconds * 1000.0 / iterations;
    state.counters["write_ms"] = writeSeconds * 1000.0 / iterations;
    state.counters["file_bytes"] = static_cast<double>(fileBytes);
    state.counters["bytes_per_object_frame"] = static_cast<double>(fileBytes) / static_cast<double>(objects * frames);
}
BENCHMARK(BM_GltfExport)
    ->ArgNames({"objects", "moving"})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
