// Pictures written at the end of a run.
#include "player/outputs/pictures/PictureOutputs.h"

#include "host/CKRenderContext.h"
#include "player/outputs/pictures/Pictures.h"
#include "player/scene/Scene.h"
#include "player/view/SceneView.h"

namespace {

// Draws the picture into the file, `draw(file, width, height, error)` on the view as the last
// frame left it, and puts it in place, or says why not.
template <class Draw>
bool FinishPicture(PlaySession& session, OutputFile& file, Draw draw, PlayStats& stats, std::string& failure)
{
    session.View.Refresh();
    int width = 0, height = 0;
    std::string error, reason;
    bool drawn = draw(file.Get(), width, height, error);
    if (!drawn)
        file.Abandon();
    if (drawn && file.Commit(reason)) {
        stats.Outputs.push_back(std::string(file.GetWhat()) + " " + file.GetPath() + " (" + std::to_string(width) +
                                "x" + std::to_string(height) + ")");
        return true;
    }
    failure = OutputFailure(file.GetWhat(), file.GetPath(), drawn ? reason : error);
    return false;
}

} // namespace

bool SnapshotOutput::Open(PlaySession& session, std::string& error)
{
    if (!session.TheScene.RenderContext) {
        error = "kinemora: --snapshot: " + session.SceneName +
                " has no \"render\" section, so there is no camera to take the picture with";
        return false;
    }
    return File.Open(Path, "snapshot", error);
}

bool SnapshotOutput::Finish(PlaySession& session, PlayStats& stats, std::string& failure)
{
    auto draw = [&](FILE* out, int& width, int& height, std::string& error) {
        return WriteSnapshot(session.TheScene, session.View, out, width, height, error, session.ShowProgress);
    };
    return FinishPicture(session, File, draw, stats, failure);
}

bool MapOutput::Open(PlaySession&, std::string& error)
{
    return File.Open(Path, "map", error);
}

// The map shows what the managers worked out in the last render (occluders' shadows), which
// they explain only while asked.
void MapOutput::BeforeFrame(PlaySession& session, int frame)
{
    if (session.TheScene.RenderContext && frame == session.Frames - 1)
        session.TheScene.RenderContext->EnableDebugLines(TRUE);
}

bool MapOutput::Finish(PlaySession& session, PlayStats& stats, std::string& failure)
{
    auto draw = [&](FILE* out, int& width, int& height, std::string& error) {
        return WriteMap(session.Context, session.TheScene, session.View, out, width, height, error,
                        session.ShowProgress);
    };
    return FinishPicture(session, File, draw, stats, failure);
}
