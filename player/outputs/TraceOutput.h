// The trace as an output of a run: one record per frame (TraceWriter) to a file, standard output
// or memory.
#pragma once

#include "player/outputs/OutputFile.h"
#include "player/outputs/PlayOutput.h"
#include "player/outputs/TraceWriter.h"

#include <memory>
#include <string>
#include <vector>

enum class TraceTarget { None, File, Stdout, Memory };

class TraceOutput : public PlayOutput {
public:
    // `path` is for TraceTarget::File, `memory` for TraceTarget::Memory. `objects`, when not
    // null, narrows the trace to the 3D entities of those names (in that order).
    TraceOutput(TraceTarget target, std::string path, std::string* memory, const std::vector<std::string>* objects);

    bool Open(PlaySession& session, std::string& error) override;
    void AfterFrame(PlaySession& session) override;
    bool Finish(PlaySession& session, PlayStats& stats, std::string& failure) override;

private:
    TraceTarget Target;
    std::string Path;
    std::string* Memory;
    const std::vector<std::string>* ObjectNames;
    std::vector<CK_ID> Objects;
    OutputFile File;
    FILE* Out = nullptr;
    std::unique_ptr<TraceWriter> Writer;
};
