// The outputs of a run, behind one interface: PlayScene opens each one before anything plays,
// hands it every frame and finishes it after the last, in the order the request lists them. The
// trace, the snapshot, the map, the replay page and the summary are each one class; a caller
// may add its own (PlayRequest::Outputs).
#pragma once

#include "player/app/FramePlayer.h"

#include <string>
#include <vector>

class CKContext;
class SceneView;
struct Scene;

// What the summary reports.
struct PlayStats {
    std::string SceneName;
    std::string Description;
    int Frames = 0;
    double SceneTimeMs = 0.0;
    double WallSeconds = 0.0; // time the frames took
    PlayCounters Counters;
    int Objects = 0;      // named 3D entities of the scene
    int ObjectsMoved = 0; // of those, the ones whose world matrix changed
    std::vector<std::string> Outputs; // files written, as "trace out.jsonl"
};

// The run, as the outputs see it: the scene loaded in its context, the frame loop playing it and
// the one view of it that every output reads.
struct PlaySession {
    CKContext& Context;
    const Scene& TheScene;
    const FramePlayer& Player;
    SceneView& View;
    const std::string& SceneName; // how messages name the scene
    int Frames;                   // the frames the run plays
    bool ShowProgress;            // work that takes long may show its progress on standard error
};

class PlayOutput {
public:
    virtual ~PlayOutput() = default;

    // With the scene loaded, before anything plays: checks that the output can be made and opens
    // what it writes (an OutputFile), so that a path that cannot be written stops the run before
    // a long play. False, with the message, ends the run as a usage error (exit code 2).
    virtual bool Open(PlaySession& session, std::string& error) = 0;
    // Before frame `frame` (from 0) plays.
    virtual void BeforeFrame(PlaySession& /*session*/, int /*frame*/) {}
    // After each frame; the view is refreshed by whoever reads it (SceneView::Refresh).
    virtual void AfterFrame(PlaySession& /*session*/) {}
    // After the last frame, with the scene as it left it: writes what is left, puts the file in
    // place and names it in stats.Outputs. False with the line that says what failed
    // (OutputFailure); the run then ends with exit code 1, after every output has finished.
    virtual bool Finish(PlaySession& session, PlayStats& stats, std::string& failure) = 0;
};

// "kinemora: writing the trace to out.jsonl failed: No space left on device", escaped for the
// terminal: the line for an output that failed (`what` as OutputFile names it).
std::string OutputFailure(const std::string& what, const std::string& where, const std::string& reason);
