// `kinemora play` as a function: loads the module, builds the scene, plays its frames and
// writes the outputs asked for. The command and the scenario tests both go through PlayScene,
// so that a test plays a scene exactly as the command does.
#pragma once

#include "player/outputs/PlayOutput.h"
#include "player/outputs/Summary.h"
#include "player/outputs/TraceOutput.h"
#include "player/outputs/pictures/PictureFrames.h"

#include <string>
#include <vector>

struct PlayRequest {
    std::string SceneText; // the scene's JSON
    std::string SceneName; // how messages name it: the path given, or the demo's name
    std::string ModulePath;
    int Frames = -1; // -1: as many as the scene says
    TraceTarget Trace = TraceTarget::None;
    std::string TracePath;                 // for TraceTarget::File
    bool NarrowTrace = false;              // trace only TraceObjects
    std::vector<std::string> TraceObjects; // names of 3D entities
    std::string SnapshotPath;              // PNG of the last frame through the render camera
    PictureFrames SnapshotFrames;          // or of these frames
    std::string MapPath;                   // PNG of the scene seen from above
    PictureFrames MapFrames;
    int MapView = 0;                       // 0 top, 1 front, 2 side (MapView)
    std::string HtmlPath;                  // a page that replays the run in 3D in a browser
    std::string GltfPath;                  // the run as an animated binary glTF file
    bool ShowProgress = false;             // a progress bar on standard error for long runs
    bool ShowWarnings = false;             // the scene's warnings on standard error, once loaded
    bool WarningsAreErrors = false;        // --strict: a warning fails the load (exit 2)
    // Outputs of the caller's own (not owned), played after the ones above, in this order.
    std::vector<PlayOutput*> Outputs;
};

struct PlayResult {
    int ExitCode = 0;  // 0 played; 2 usage or scene error (nothing played); 1 output failed
    std::string Error; // the message for a non-zero exit code; for 1, one escaped line per failed output
    std::string Trace; // TraceTarget::Memory
    std::vector<std::string> Warnings; // the scene's ("file: path: what")
    PlayStats Stats;
};

PlayResult PlayScene(const PlayRequest& request);
