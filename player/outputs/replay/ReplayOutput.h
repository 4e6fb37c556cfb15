// The replay page as an output of a run (--html): the run recorded frame by frame (HtmlReplay)
// and written at the end into one page with three.js inlined.
#pragma once

#include "player/outputs/OutputFile.h"
#include "player/outputs/PlayOutput.h"
#include "player/outputs/replay/HtmlReplay.h"

#include <memory>
#include <string>

class ReplayOutput : public PlayOutput {
public:
    explicit ReplayOutput(std::string path) : Path(std::move(path)) {}
    bool Open(PlaySession& session, std::string& error) override;
    void AfterFrame(PlaySession& session) override;
    bool Finish(PlaySession& session, PlayStats& stats, std::string& failure) override;

private:
    std::string Path;
    OutputFile File;
    ThreeLibrary Three;
    std::unique_ptr<HtmlReplay> Replay;
};
