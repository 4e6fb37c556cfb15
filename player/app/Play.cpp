// Playing a scene from its text to its outputs: the trace, pictures, page and summary.
#include "player/app/Play.h"

#include "host/CKContext.h"
#include "player/app/PlayerHost.h"
#include "player/app/Progress.h"
#include "player/outputs/gltf/GltfOutput.h"
#include "player/outputs/pictures/PictureOutputs.h"
#include "player/outputs/replay/ReplayOutput.h"
#include "player/scene/SceneJson.h"
#include "player/scene/SceneLoader.h"
#include "player/view/SceneView.h"

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Scene errors start with the scene's name; the others say they come from kinemora.
PlayResult Failure(int code, const std::string& message)
{
    PlayResult result;
    result.ExitCode = code;
    result.Error = message;
    return result;
}

} // namespace

PlayResult PlayScene(const PlayRequest& request)
{
    Json document;
    std::string error;
    if (!ParseSceneText(request.SceneText, request.SceneName, document, error))
        return Failure(2, error);

    PlayerHost host;
    if (!host.Start(request.ModulePath, error))
        return Failure(2, "kinemora: " + error);
    CKContext& context = host.GetContext();
    Scene scene;
    SceneLoadOptions options;
    options.WarningsAreErrors = request.WarningsAreErrors;
    if (!LoadScene(context, host.GetModule(), document, request.SceneName, scene, error, options))
        return Failure(2, error);
    if (request.ShowWarnings)
        for (const std::string& warning : scene.Warnings)
            std::fprintf(stderr, "warning: %s\n", warning.c_str());
    context.NotifyLoadDone();
    // Playing starts from the scene as loaded: the managers are told the simulation is reset.
    context.NotifyReset();

    PlayResult result;
    result.Warnings = scene.Warnings;
    PlayStats& stats = result.Stats;
    stats.SceneName = request.SceneName;
    stats.Description = scene.Description;
    int frames = request.Frames >= 0 ? request.Frames : scene.Frames;
    FramePlayer player(context, scene, frames);
    SceneView view(context, scene.RenderContext);
    PlaySession session{context, scene, player, view, request.SceneName, frames, request.ShowProgress};

    // The outputs asked for, in the order their failures are told, the summary's counts, then the
    // caller's own. Each opens before anything plays.
    std::vector<std::unique_ptr<PlayOutput>> owned;
    if (request.Trace != TraceTarget::None)
        owned.push_back(std::make_unique<TraceOutput>(request.Trace, request.TracePath, &result.Trace,
                                                      request.NarrowTrace ? &request.TraceObjects : nullptr));
    if (!request.SnapshotPath.empty())
        owned.push_back(std::make_unique<SnapshotOutput>(request.SnapshotPath, request.SnapshotFrames));
    if (!request.MapPath.empty())
        owned.push_back(
            std::make_unique<MapOutput>(request.MapPath, request.MapFrames, static_cast<MapView>(request.MapView)));
    if (!request.HtmlPath.empty())
        owned.push_back(std::make_unique<ReplayOutput>(request.HtmlPath));
    if (!request.GltfPath.empty())
        owned.push_back(std::make_unique<GltfOutput>(request.GltfPath));
    owned.push_back(std::make_unique<SummaryOutput>());
    std::vector<PlayOutput*> outputs;
    for (const std::unique_ptr<PlayOutput>& output : owned)
        outputs.push_back(output.get());
    outputs.insert(outputs.end(), request.Outputs.begin(), request.Outputs.end());
    for (PlayOutput* output : outputs)
        if (!output->Open(session, error))
            return Failure(2, error);

    ProgressBar progress(request.ShowProgress, frames);
    auto begin = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        for (PlayOutput* output : outputs)
            output->BeforeFrame(session, frame);
        player.PlayFrame();
        for (PlayOutput* output : outputs)
            output->AfterFrame(session);
        // Console lines belong to the frame that wrote them.
        context.ClearConsoleLines();
        progress.Update(frame + 1);
    }
    stats.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    progress.Finish();

    stats.Frames = player.GetFramesPlayed();
    stats.SceneTimeMs = player.GetTimeMs();
    stats.Counters = player.GetCounters();
    // Every output that failed is named, each on its line with the system's reason.
    std::string message;
    for (PlayOutput* output : outputs) {
        std::string failure;
        if (!output->Finish(session, stats, failure))
            message += (message.empty() ? "" : "\n") + failure;
    }
    if (!message.empty()) {
        result.ExitCode = 1;
        result.Error = message;
    }
    // Playing stops (the pictures show the last frame as it was rendered), then the scene is
    // cleared and the engine ends.
    context.NotifyPause();
    context.ClearAll();
    host.Stop();
    return result;
}
