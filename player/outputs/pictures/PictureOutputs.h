// The snapshot and the map as outputs of a run: each drawn from the last frame into its PNG
// file, or at chosen frames (PictureFrames), one file per frame or one contact sheet.
#pragma once

#include "player/outputs/OutputFile.h"
#include "player/outputs/PlayOutput.h"
#include "player/outputs/pictures/PictureFrames.h"
#include "player/outputs/pictures/Pictures.h"

#include <memory>
#include <string>
#include <vector>

// What the snapshot and the map share: which frames, the files, the sheet.
class PictureOutput : public PlayOutput {
public:
    PictureOutput(std::string path, PictureFrames frames, const char* what)
        : Path(std::move(path)), Frames(std::move(frames)), What(what)
    {
    }
    bool Open(PlaySession& session, std::string& error) override;
    void AfterFrame(PlaySession& session) override;
    bool Finish(PlaySession& session, PlayStats& stats, std::string& failure) override;

protected:
    // The picture of the frame as the view stands (refreshed), or null with why not.
    virtual std::unique_ptr<Canvas> Draw(PlaySession& session, std::string& error) = 0;
    // Whether a picture is taken after frame `frame` (from 0) plays.
    bool IsTakenAt(const PlaySession& session, int frame) const;

private:
    bool TakeFrames() const { return Frames.Given(); }

    std::string Path;
    PictureFrames Frames;
    const char* What;
    std::vector<int> Chosen;                        // the frames, when given
    std::vector<std::unique_ptr<OutputFile>> Files; // one per frame, or the one file
    std::vector<std::string> Written;               // "view-30.png (480x360)" per file drawn
    std::vector<SheetTile> Tiles;
    size_t Next = 0;        // the next of Chosen to take
    std::string DrawFailure; // the first picture that could not be drawn or written
};

// Through the render camera (--snapshot); the scene must have a render context.
class SnapshotOutput : public PictureOutput {
public:
    explicit SnapshotOutput(std::string path, PictureFrames frames = {})
        : PictureOutput(std::move(path), std::move(frames), "snapshot")
    {
    }
    bool Open(PlaySession& session, std::string& error) override;

private:
    std::unique_ptr<Canvas> Draw(PlaySession& session, std::string& error) override;
};

// The scene seen from above, the front or the side (--map, --map-view), with what the managers
// worked out in its render (the occluders' hulls and what they hid) and each moving entity's
// path up to that frame.
class MapOutput : public PictureOutput {
public:
    explicit MapOutput(std::string path, PictureFrames frames = {}, MapView view = MapView::Top)
        : PictureOutput(std::move(path), std::move(frames), "map"), View(view)
    {
    }
    void BeforeFrame(PlaySession& session, int frame) override;
    void AfterFrame(PlaySession& session) override;

private:
    std::unique_ptr<Canvas> Draw(PlaySession& session, std::string& error) override;

    MapView View;
    MotionTrails Trails;
};
