// The replay page, recorded while the scene plays and written at the end.
#include "player/outputs/replay/ReplayOutput.h"

bool ReplayOutput::Open(PlaySession& session, std::string& error)
{
    // The page inlines three.js: without it there is no page to write, so nothing plays.
    if (!LoadThreeLibrary(ThreeDirectory(), Three, error)) {
        error = "kinemora: --html: " + error;
        return false;
    }
    if (!File.Open(Path, "page", error))
        return false;
    Replay = std::make_unique<HtmlReplay>(session.Context, session.TheScene, session.Player, session.View,
                                          session.SceneName);
    return true;
}

void ReplayOutput::AfterFrame(PlaySession&)
{
    Replay->RecordFrame();
}

bool ReplayOutput::Finish(PlaySession&, PlayStats& stats, std::string& failure)
{
    PageOutput page(File.Get());
    std::string error, reason;
    if (!Replay->WritePage(Three, page, error)) {
        File.Abandon();
        failure = OutputFailure("page", Path, error);
        return false;
    }
    if (!File.Commit(reason)) {
        failure = OutputFailure("page", Path, reason);
        return false;
    }
    stats.Outputs.push_back("page " + Path + " (" + std::to_string((page.GetSize() + 1023) / 1024) +
                            " KiB): open it in a browser to watch the run");
    return true;
}
