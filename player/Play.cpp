// Playing a scene from its text to its trace, summary and pictures.
#include "player/Play.h"

#include "host/CK3dEntity.h"
#include "host/CKContext.h"
#include "host/CKRenderContext.h"
#include "math/MkMatrix.h"
#include "player/Pictures.h"
#include "player/PlayerHost.h"
#include "player/Progress.h"
#include "player/SceneJson.h"
#include "player/SceneLoader.h"
#include "player/TraceWriter.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};
using FilePointer = std::unique_ptr<FILE, FileCloser>;

// Output files are opened before anything plays, so that a path that cannot be written stops
// the run as a usage error instead of after a long play.
bool OpenOutput(const std::string& path, const char* what, FilePointer& file, std::string& error)
{
    file.reset(std::fopen(path.c_str(), "wb"));
    if (!file)
        error = std::string("kinemora: cannot write the ") + what + " to " + path + ": " + std::strerror(errno);
    return file != nullptr;
}

// Named 3D entities of the scene with the world matrices they start with.
struct StartPlacement {
    CK_ID Id;
    MkMatrix World;
};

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
    if (!LoadScene(context, host.GetModule(), document, request.SceneName, scene, error))
        return Failure(2, error);
    context.NotifyLoadDone();
    // Playing starts from the scene as loaded: the managers are told the simulation is reset.
    context.NotifyReset();

    // The objects a narrowed trace shows must be named 3D entities of the scene.
    std::vector<CK_ID> traceObjects;
    for (const std::string& name : request.TraceObjects) {
        CKObject* object = context.GetObjectByName(name.c_str(), CKCID_3DENTITY);
        if (!object)
            return Failure(2, "kinemora: --trace-objects: the scene has no 3D entity named \"" + name + "\"");
        traceObjects.push_back(object->GetID());
    }
    if (!request.SnapshotPath.empty() && !scene.RenderContext)
        return Failure(2, "kinemora: --snapshot: " + request.SceneName +
                              " has no \"render\" section, so there is no camera to take the picture with");

    FilePointer traceFile, snapshotFile, mapFile;
    if (request.Trace == TraceTarget::File && !OpenOutput(request.TracePath, "trace", traceFile, error))
        return Failure(2, error);
    if (!request.SnapshotPath.empty() && !OpenOutput(request.SnapshotPath, "snapshot", snapshotFile, error))
        return Failure(2, error);
    if (!request.MapPath.empty() && !OpenOutput(request.MapPath, "map", mapFile, error))
        return Failure(2, error);

    PlayResult result;
    PlayStats& stats = result.Stats;
    stats.SceneName = request.SceneName;
    stats.Description = scene.Description;
    int frames = request.Frames >= 0 ? request.Frames : scene.Frames;

    std::vector<StartPlacement> start;
    for (CK_ID id : context.GetObjectsListByClassID(CKCID_3DENTITY)) {
        auto* entity = static_cast<CK3dEntity*>(context.GetObject(id));
        if (entity && entity->GetName()[0] != '\0')
            start.push_back({id, entity->GetWorldMatrix()});
    }

    FramePlayer player(context, scene, frames);
    FILE* traceOut = request.Trace == TraceTarget::File ? traceFile.get()
                     : request.Trace == TraceTarget::Stdout ? stdout
                                                            : nullptr;
    std::unique_ptr<TraceWriter> trace;
    if (request.Trace != TraceTarget::None)
        trace = std::make_unique<TraceWriter>(context, scene, player, traceOut, &result.Trace,
                                              request.NarrowTrace ? &traceObjects : nullptr);

    ProgressBar progress(request.ShowProgress, frames);
    auto begin = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        // The map shows what the managers worked out in the last render (occluders' shadows).
        if (mapFile && scene.RenderContext && frame == frames - 1)
            scene.RenderContext->EnableDebugLines(TRUE);
        player.PlayFrame();
        if (trace)
            trace->WriteFrame();
        // Console lines belong to the frame that wrote them.
        context.ClearConsoleLines();
        progress.Update(frame + 1);
    }
    stats.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    progress.Finish();

    stats.Frames = player.GetFramesPlayed();
    stats.SceneTimeMs = player.GetTimeMs();
    stats.Counters = player.GetCounters();
    for (const StartPlacement& placement : start) {
        auto* entity = static_cast<CK3dEntity*>(context.GetObject(placement.Id));
        if (!entity)
            continue;
        ++stats.Objects;
        if (entity->GetWorldMatrix() != placement.World)
            ++stats.ObjectsMoved;
    }

    if (trace) {
        if (traceOut)
            std::fflush(traceOut);
        if (!trace->IsGood() || (traceOut && std::ferror(traceOut))) {
            result.ExitCode = 1;
            result.Error = "kinemora: writing the trace failed" +
                           (request.Trace == TraceTarget::File ? " (" + request.TracePath + ")" : std::string());
        } else if (request.Trace == TraceTarget::File) {
            stats.Outputs.push_back("trace " + request.TracePath);
        }
    }
    int width = 0, height = 0;
    if (snapshotFile) {
        if (WriteSnapshot(context, scene, snapshotFile.get(), width, height, error) &&
            std::fflush(snapshotFile.get()) == 0)
            stats.Outputs.push_back("snapshot " + request.SnapshotPath + " (" + std::to_string(width) + "x" +
                                    std::to_string(height) + ")");
        else if (result.ExitCode == 0)
            result = Failure(1, "kinemora: writing the snapshot " + request.SnapshotPath + " failed: " + error);
    }
    if (mapFile) {
        if (WriteMap(context, scene, mapFile.get(), width, height, error) && std::fflush(mapFile.get()) == 0)
            stats.Outputs.push_back("map " + request.MapPath + " (" + std::to_string(width) + "x" +
                                    std::to_string(height) + ")");
        else if (result.ExitCode == 0)
            result = Failure(1, "kinemora: writing the map " + request.MapPath + " failed: " + error);
    }
    // Playing stops (the pictures show the last frame as it was rendered), then the scene is
    // cleared and the engine ends.
    context.NotifyPause();
    context.ClearAll();
    host.Stop();
    return result;
}

std::string FormatSummary(const PlayStats& stats)
{
    char line[512];
    std::string text;
    double perFrameUs = stats.Frames > 0 ? stats.WallSeconds * 1e6 / stats.Frames : 0.0;
    std::snprintf(line, sizeof line, "%s: %d frame%s played (%.3f s of scene time) in %.3f ms, %.1f us per frame\n",
                  stats.SceneName.c_str(), stats.Frames, stats.Frames == 1 ? "" : "s", stats.SceneTimeMs / 1000.0,
                  stats.WallSeconds * 1000.0, perFrameUs);
    text += line;
    if (!stats.Description.empty())
        text += "  " + stats.Description + "\n";

    static const char* const RESULT_NAMES[PlayCounters::RESULT_KINDS] = {
        "OK (0)", "run next frame (1)", "generic error (40960)", "no owner (40964)", "parameter error (40968)",
        "other codes"};
    std::string results;
    for (int kind = 0; kind < PlayCounters::RESULT_KINDS; ++kind) {
        if (stats.Counters.Results[kind] == 0)
            continue;
        std::snprintf(line, sizeof line, "%s%lld %s", results.empty() ? "" : ", ", stats.Counters.Results[kind],
                      RESULT_NAMES[kind]);
        results += line;
    }
    std::snprintf(line, sizeof line, "behaviours: %lld call%s%s%s\n", stats.Counters.Calls,
                  stats.Counters.Calls == 1 ? "" : "s", results.empty() ? "" : ": ", results.c_str());
    text += line;
    std::snprintf(line, sizeof line, "objects: %d of %d moved\n", stats.ObjectsMoved, stats.Objects);
    text += line;
    for (const std::string& output : stats.Outputs)
        text += "wrote " + output + "\n";
    return text;
}
