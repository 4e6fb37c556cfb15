// The snapshot and the map as outputs of a run: each drawn once, from the last frame, into its
// PNG file.
#pragma once

#include "player/outputs/OutputFile.h"
#include "player/outputs/PlayOutput.h"

#include <string>

// The last frame through the render camera (--snapshot); the scene must have a render context.
class SnapshotOutput : public PlayOutput {
public:
    explicit SnapshotOutput(std::string path) : Path(std::move(path)) {}
    bool Open(PlaySession& session, std::string& error) override;
    bool Finish(PlaySession& session, PlayStats& stats, std::string& failure) override;

private:
    std::string Path;
    OutputFile File;
};

// The scene seen from above after the last frame (--map), with what the managers worked out in
// its render (the occluders' hulls and what they hid).
class MapOutput : public PlayOutput {
public:
    explicit MapOutput(std::string path) : Path(std::move(path)) {}
    bool Open(PlaySession& session, std::string& error) override;
    void BeforeFrame(PlaySession& session, int frame) override;
    bool Finish(PlaySession& session, PlayStats& stats, std::string& failure) override;

private:
    std::string Path;
    OutputFile File;
};
