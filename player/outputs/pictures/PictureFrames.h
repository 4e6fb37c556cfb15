// The frames a picture is taken at, as `--snapshot` and `--map` take them after the file name:
// "view.png@0,30,60" (those frames) or "view.png@every:10" (frames 0, 10, 20, ...). Without
// them a picture shows the last frame.
#pragma once

#include <string>
#include <vector>

// At most this many pictures per option, whether files or tiles of a sheet.
constexpr int MAX_FRAME_PICTURES = 100;

struct PictureFrames {
    std::vector<int> Listed; // ascending, each once
    int Every = 0;           // > 0: every that many frames from 0
    bool Sheet = false;      // one contact sheet in the file rather than one file per frame

    bool Given() const { return !Listed.empty() || Every > 0; }
    // The frames of a run of `frames` frames, or false with why not (a frame past the run, too
    // many pictures).
    bool Resolve(int frames, std::vector<int>& chosen, std::string& error) const;
};

// Splits "view.png@0,30" into the path and the frames. A path without '@', or whose last '@' is
// followed by neither a digit nor "every", is the path alone. False, with what is wrong, for frames that do not
// read ("@", "@1,,2", "@every:0").
bool SplitPictureFrames(const std::string& argument, std::string& path, PictureFrames& frames, std::string& error);

// The file of one frame's picture: "view.png" at frame 30 is "view-30.png".
std::string FramePicturePath(const std::string& path, int frame);
