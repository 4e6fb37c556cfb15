// Playing a scene from its text to its trace, summary and pictures.
#include "player/app/Play.h"

#include "host/CK3dEntity.h"
#include "host/CKContext.h"
#include "host/CKRenderContext.h"
#include "math/MkMatrix.h"
#include "player/app/PlayerHost.h"
#include "player/app/Progress.h"
#include "player/outputs/OutputFile.h"
#include "player/outputs/TerminalText.h"
#include "player/outputs/TraceWriter.h"
#include "player/outputs/pictures/Pictures.h"
#include "player/outputs/replay/HtmlReplay.h"
#include "player/scene/SceneJson.h"
#include "player/scene/SceneLoader.h"
#include "player/view/SceneView.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One line of the message that names the outputs that failed, escaped for the terminal.
std::string WriteFailure(const char* what, const std::string& where, const std::string& reason)
{
    return EscapeForTerminal(std::string("kinemora: writing the ") + what + " to " + where + " failed: " + reason);
}

// Named 3D entities of the scene (their index in the view) with the world matrices they start
// with.
struct StartPlacement {
    int Index;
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

    OutputFile traceFile, snapshotFile, mapFile;
    if (request.Trace == TraceTarget::File && !traceFile.Open(request.TracePath, "trace", error))
        return Failure(2, error);
    if (!request.SnapshotPath.empty() && !snapshotFile.Open(request.SnapshotPath, "snapshot", error))
        return Failure(2, error);
    if (!request.MapPath.empty() && !mapFile.Open(request.MapPath, "map", error))
        return Failure(2, error);
    // The page inlines three.js: without it there is no page to write, so nothing plays.
    ThreeLibrary three;
    OutputFile htmlFile;
    if (!request.HtmlPath.empty()) {
        if (!LoadThreeLibrary(ThreeDirectory(), three, error))
            return Failure(2, "kinemora: --html: " + error);
        if (!htmlFile.Open(request.HtmlPath, "page", error))
            return Failure(2, error);
    }

    PlayResult result;
    PlayStats& stats = result.Stats;
    stats.SceneName = request.SceneName;
    stats.Description = scene.Description;
    int frames = request.Frames >= 0 ? request.Frames : scene.Frames;

    SceneView view(context, scene.RenderContext);
    view.Refresh();
    std::vector<StartPlacement> start;
    for (int i = 0; i < view.GetCount(); ++i)
        if (const CK3dEntity* entity = view.Get(i).Entity)
            start.push_back({i, entity->GetWorldMatrix()});

    FramePlayer player(context, scene, frames);
    FILE* traceOut = request.Trace == TraceTarget::File ? traceFile.Get()
                     : request.Trace == TraceTarget::Stdout ? stdout
                                                            : nullptr;
    std::unique_ptr<TraceWriter> trace;
    if (request.Trace != TraceTarget::None)
        trace = std::make_unique<TraceWriter>(context, scene, player, view, traceOut, &result.Trace,
                                              request.NarrowTrace ? &traceObjects : nullptr);
    std::unique_ptr<HtmlReplay> replay;
    if (!request.HtmlPath.empty())
        replay = std::make_unique<HtmlReplay>(context, scene, player, view, request.SceneName);

    ProgressBar progress(request.ShowProgress, frames);
    auto begin = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        // The map shows what the managers worked out in the last render (occluders' shadows).
        if (mapFile && scene.RenderContext && frame == frames - 1)
            scene.RenderContext->EnableDebugLines(TRUE);
        player.PlayFrame();
        if (trace)
            trace->WriteFrame();
        if (replay)
            replay->RecordFrame();
        // Console lines belong to the frame that wrote them.
        context.ClearConsoleLines();
        progress.Update(frame + 1);
    }
    stats.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    progress.Finish();

    stats.Frames = player.GetFramesPlayed();
    stats.SceneTimeMs = player.GetTimeMs();
    stats.Counters = player.GetCounters();
    view.Refresh();
    for (const StartPlacement& placement : start) {
        const CK3dEntity* entity = view.Get(placement.Index).Entity;
        if (!entity)
            continue;
        ++stats.Objects;
        if (entity->GetWorldMatrix() != placement.World)
            ++stats.ObjectsMoved;
    }

    // Every output that failed is named, each on its line with the system's reason.
    std::vector<std::string> failures;
    if (trace) {
        std::string reason;
        if (!trace->IsGood())
            reason = trace->GetErrorText();
        if (traceFile) {
            std::string closing;
            if (!traceFile.Commit(closing) && reason.empty())
                reason = closing;
        } else if (traceOut && reason.empty() && (std::fflush(traceOut) != 0 || std::ferror(traceOut))) {
            reason = std::strerror(errno);
        }
        if (!reason.empty())
            failures.push_back(WriteFailure("trace", request.Trace == TraceTarget::File ? request.TracePath
                                                                                        : "standard output",
                                            reason));
        else if (request.Trace == TraceTarget::File)
            stats.Outputs.push_back("trace " + request.TracePath);
    }
    int width = 0, height = 0;
    for (OutputFile* picture : {&snapshotFile, &mapFile}) {
        if (!*picture)
            continue;
        bool snapshot = picture == &snapshotFile;
        std::string reason;
        bool drawn = snapshot ? WriteSnapshot(scene, view, picture->Get(), width, height, error, request.ShowProgress)
                              : WriteMap(context, scene, view, picture->Get(), width, height, error,
                                         request.ShowProgress);
        if (!drawn)
            picture->Abandon();
        if (drawn && picture->Commit(reason))
            stats.Outputs.push_back(std::string(picture->GetWhat()) + " " + picture->GetPath() + " (" +
                                    std::to_string(width) + "x" + std::to_string(height) + ")");
        else
            failures.push_back(WriteFailure(picture->GetWhat(), picture->GetPath(), drawn ? reason : error));
    }
    if (replay) {
        PageOutput page(htmlFile.Get());
        std::string reason;
        if (!replay->WritePage(three, page, error)) {
            htmlFile.Abandon();
            failures.push_back(WriteFailure("page", request.HtmlPath, error));
        } else if (!htmlFile.Commit(reason)) {
            failures.push_back(WriteFailure("page", request.HtmlPath, reason));
        } else {
            stats.Outputs.push_back("page " + request.HtmlPath + " (" + std::to_string((page.GetSize() + 1023) / 1024) +
                                    " KiB): open it in a browser to watch the run");
        }
    }
    if (!failures.empty()) {
        std::string message;
        for (const std::string& failure : failures)
            message += (message.empty() ? "" : "\n") + failure;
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

std::string FormatSummary(const PlayStats& stats)
{
    char line[512];
    std::string text;
    double perFrameUs = stats.Frames > 0 ? stats.WallSeconds * 1e6 / stats.Frames : 0.0;
    std::snprintf(line, sizeof line, ": %d frame%s played (%.3f s of scene time) in %.3f ms, %.1f us per frame\n",
                  stats.Frames, stats.Frames == 1 ? "" : "s", stats.SceneTimeMs / 1000.0, stats.WallSeconds * 1000.0,
                  perFrameUs);
    text += EscapeForTerminal(stats.SceneName) + line;
    if (!stats.Description.empty())
        text += "  " + EscapeForTerminal(stats.Description) + "\n";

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
        text += "wrote " + EscapeForTerminal(output) + "\n";
    return text;
}
