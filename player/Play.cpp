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
#include "player/TerminalText.h"
#include "player/TraceWriter.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An output file. A regular file (or a new one) is written under a temporary name beside it
// and renamed over the path once complete, so that a failed write leaves no half-written file
// and an old file in place; anything else (a device, a pipe) is written directly. Output files
// are opened before anything plays, so that a path that cannot be written stops the run as a
// usage error instead of after a long play.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Abandon(); }

    bool Open(const std::string& path, const char* what, std::string& error)
    {
        Path = path;
        What = what;
        struct stat info;
        bool direct = stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
        if (direct) {
            File = std::fopen(path.c_str(), "wb");
        } else {
            std::string name = path + ".tmp-XXXXXX";
            int fd = mkstemp(name.data());
            if (fd >= 0) {
                Temporary = name;
                fchmod(fd, 0666 & ~CurrentUmask()); // the permissions a plain new file gets
                File = fdopen(fd, "wb");
                if (!File)
                    close(fd);
            }
        }
        if (!File) {
            error = std::string("kinemora: cannot write the ") + what + " to " + path + ": " + std::strerror(errno);
            Abandon();
        }
        return File != nullptr;
    }

    FILE* Get() const { return File; }
    explicit operator bool() const { return File != nullptr; }

    // Flushes, closes and puts the file in place; false with the system's reason otherwise.
    bool Commit(std::string& reason)
    {
        errno = 0;
        bool ok = std::fflush(File) == 0 && !std::ferror(File);
        int error = errno;
        if (std::fclose(File) != 0 && ok) {
            ok = false;
            error = errno;
        }
        File = nullptr;
        if (ok && !Temporary.empty() && std::rename(Temporary.c_str(), Path.c_str()) != 0) {
            ok = false;
            error = errno;
        }
        if (ok)
            Temporary.clear();
        else
            reason = error ? std::strerror(error) : "write error";
        Abandon();
        return ok;
    }

    // Closes without putting anything in place.
    void Abandon()
    {
        if (File)
            std::fclose(File);
        File = nullptr;
        if (!Temporary.empty())
            std::remove(Temporary.c_str());
        Temporary.clear();
    }

    const std::string& GetPath() const { return Path; }
    const char* GetWhat() const { return What; }

private:
    static mode_t CurrentUmask()
    {
        mode_t mask = umask(0);
        umask(mask);
        return mask;
    }

    std::string Path, Temporary;
    const char* What = "";
    FILE* File = nullptr;
};

// One line of the message that names the outputs that failed, escaped for the terminal.
std::string WriteFailure(const char* what, const std::string& where, const std::string& reason)
{
    return EscapeForTerminal(std::string("kinemora: writing the ") + what + " to " + where + " failed: " + reason);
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

    OutputFile traceFile, snapshotFile, mapFile;
    if (request.Trace == TraceTarget::File && !traceFile.Open(request.TracePath, "trace", error))
        return Failure(2, error);
    if (!request.SnapshotPath.empty() && !snapshotFile.Open(request.SnapshotPath, "snapshot", error))
        return Failure(2, error);
    if (!request.MapPath.empty() && !mapFile.Open(request.MapPath, "map", error))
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
    FILE* traceOut = request.Trace == TraceTarget::File ? traceFile.Get()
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
        bool drawn = snapshot ? WriteSnapshot(context, scene, picture->Get(), width, height, error, request.ShowProgress)
                              : WriteMap(context, scene, picture->Get(), width, height, error, request.ShowProgress);
        if (!drawn)
            picture->Abandon();
        if (drawn && picture->Commit(reason))
            stats.Outputs.push_back(std::string(picture->GetWhat()) + " " + picture->GetPath() + " (" +
                                    std::to_string(width) + "x" + std::to_string(height) + ")");
        else
            failures.push_back(WriteFailure(picture->GetWhat(), picture->GetPath(), drawn ? reason : error));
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
