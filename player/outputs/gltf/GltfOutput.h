// The run as an animated binary glTF file, as an output of a run (--gltf): recorded frame by
// frame (GltfExport) and written at the end under a temporary name, like the other outputs.
#pragma once

#include "player/outputs/OutputFile.h"
#include "player/outputs/PlayOutput.h"
#include "player/outputs/gltf/GltfExport.h"

#include <memory>
#include <string>

class GltfOutput : public PlayOutput {
public:
    explicit GltfOutput(std::string path) : Path(std::move(path)) {}
    bool Open(PlaySession& session, std::string& error) override;
    void AfterFrame(PlaySession& session) override;
    bool Finish(PlaySession& session, PlayStats& stats, std::string& failure) override;

private:
    std::string Path;
    OutputFile File;
    std::unique_ptr<GltfExport> Export;
};
