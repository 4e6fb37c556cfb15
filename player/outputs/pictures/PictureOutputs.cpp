// Pictures of a run: at its end, or at chosen frames as files or one contact sheet.
#include "player/outputs/pictures/PictureOutputs.h"

#include "host/CKRenderContext.h"
#include "player/outputs/pictures/Pictures.h"
#include "player/scene/Scene.h"
#include "player/view/SceneView.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

// --- Frames ---------------------------------------------------------------------------------

namespace {

// A whole number from 0, all digits.
bool ReadFrameNumber(const std::string& text, int& value)
{
    // Nine digits at most keeps the value within 999999999, which fits an int, so atoi cannot
    // overflow. Signs and spaces fail the digit test, and empty text is refused rather than read
    // as 0.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoi(text.c_str());
    return true;
}

} // namespace

// Returns early with the whole argument as the path unless the text after the last '@' looks like
// frames. Beyond that point the text must read in full, either as "every:" with a number or as a
// comma list, or the call fails with an error.
bool SplitPictureFrames(const std::string& argument, std::string& path, PictureFrames& frames, std::string& error)
{
    path = argument;
    frames = PictureFrames();
    size_t at = argument.rfind('@');
    if (at == std::string::npos)
        return true;
    std::string spec = argument.substr(at + 1);
    // What starts as frames do is taken as frames; "me@home.png" is a path.
    if (!spec.empty() && !(spec[0] >= '0' && spec[0] <= '9') && spec.rfind("every", 0) != 0)
        return true;
    path = argument.substr(0, at);
    if (path.empty()) {
        error = "no file name before \"@" + spec + "\"";
        return false;
    }
    // The colon is part of the match. A bare "every" falls through to the list below, where it
    // fails as a frame number.
    if (spec.rfind("every:", 0) == 0) {
        if (!ReadFrameNumber(spec.substr(6), frames.Every) || frames.Every == 0) {
            error = "\"@" + spec + "\": every takes a whole number of frames from 1, as in @every:10";
            return false;
        }
        return true;
    }
    size_t start = 0;
    // Empty items are kept so that they fail. "1,,2" gives "1" and then "", and "1," leaves start
    // at the end of the text, where substr returns "" as the last item.
    for (;;) {
        size_t comma = spec.find(',', start);
        std::string item = spec.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int frame = 0;
        if (!ReadFrameNumber(item, frame)) {
            error = "\"@" + spec + "\": expected frame numbers separated by commas, as in @0,30,60, or @every:10";
            return false;
        }
        frames.Listed.push_back(frame);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::sort(frames.Listed.begin(), frames.Listed.end());
    // unique drops only neighbouring repeats, so it needs the sort before it: "@30,0,30" becomes
    // 0, 30, 30 and then 0, 30.
    frames.Listed.erase(std::unique(frames.Listed.begin(), frames.Listed.end()), frames.Listed.end());
    return true;
}

// On success chosen is ascending without repeats, whichever form was given. IsTakenAt's binary
// search and AfterFrame's single step through Chosen both depend on that order.
bool PictureFrames::Resolve(int frames, std::vector<int>& chosen, std::string& error) const
{
    chosen.clear();
    if (frames <= 0) {
        error = "no frame is played, so there is none to take";
        return false;
    }
    if (Every > 0) {
        // Frame 0 counts too, hence the + 1: 95 frames with every 10 give 94 / 10 + 1 = 10
        // pictures, at frames 0 to 90. The limit is tested on this count before anything is added
        // to the list.
        long long count = (frames - 1) / Every + 1;
        if (count > MAX_FRAME_PICTURES) {
            error = "@every:" + std::to_string(Every) + " over " + std::to_string(frames) + " frames makes " +
                    std::to_string(count) + " pictures, more than " + std::to_string(MAX_FRAME_PICTURES) +
                    " (the limit): take fewer";
            return false;
        }
        for (int frame = 0; frame < frames; frame += Every)
            chosen.push_back(frame);
        return true;
    }
    if (Listed.size() > static_cast<size_t>(MAX_FRAME_PICTURES)) {
        error = std::to_string(Listed.size()) + " frames are more than " + std::to_string(MAX_FRAME_PICTURES) +
                " pictures (the limit)";
        return false;
    }
    // The list is ascending, so the error names the smallest frame that is out of range.
    for (int frame : Listed)
        if (frame >= frames) {
            error = "frame " + std::to_string(frame) + " is past the run's last frame, " + std::to_string(frames - 1);
            return false;
        }
    chosen = Listed;
    return true;
}

std::string FramePicturePath(const std::string& path, int frame)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot starts an extension only inside the file name and not as its first character.
    // "out.d/view" at frame 30 becomes "out.d/view-30", and "out/.view" becomes "out/.view-30".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1 || dot == 0)
        return path + "-" + std::to_string(frame);
    return path.substr(0, dot) + "-" + std::to_string(frame) + path.substr(dot);
}

// --- Pictures as outputs -------------------------------------------------------------------------

namespace {

// "view-30.png (480x360)", as the summary names a picture written.
std::string DescribeWritten(const OutputFile& file, const Canvas& picture)
{
    return file.GetPath() + " (" + std::to_string(picture.GetWidth()) + "x" + std::to_string(picture.GetHeight()) +
           ")";
}

} // namespace

// Opens the files that AfterFrame and Finish write to later: a single one for a last-frame picture
// or a sheet, otherwise one per chosen frame.
bool PictureOutput::Open(PlaySession& session, std::string& error)
{
    std::string option = std::string("--") + What;
    if (!TakeFrames()) {
        Files.push_back(std::make_unique<OutputFile>());
        return Files.back()->Open(Path, What, error);
    }
    if (!Frames.Resolve(session.Frames, Chosen, error)) {
        error = "kinemora: " + option + " " + Path + ": " + error;
        return false;
    }
    if (Frames.Sheet) {
        Files.push_back(std::make_unique<OutputFile>());
        return Files.back()->Open(Path, What, error);
    }
    // Files are added in the order of Chosen, so that an index into one is an index into the
    // other; AfterFrame relies on this.
    for (int frame : Chosen) {
        Files.push_back(std::make_unique<OutputFile>());
        if (!Files.back()->Open(FramePicturePath(Path, frame), What, error))
            return false;
    }
    return true;
}

bool PictureOutput::IsTakenAt(const PlaySession& session, int frame) const
{
    if (!TakeFrames())
        return frame == session.Frames - 1;
    return std::binary_search(Chosen.begin(), Chosen.end(), frame);
}

// Next points at the earliest chosen frame not yet reached, so one comparison per frame is enough.
// A last-frame picture is left to Finish.
void PictureOutput::AfterFrame(PlaySession& session)
{
    if (!TakeFrames() || Next >= Chosen.size())
        return;
    // The played count already includes the frame just finished, so its index is one less.
    int frame = session.Player.GetFramesPlayed() - 1;
    if (Chosen[Next] != frame)
        return;
    size_t index = Next++;
    // After one failure the remaining pictures are skipped, and Finish reports that first error.
    if (!DrawFailure.empty())
        return;
    session.View.Refresh();
    std::string error;
    std::unique_ptr<Canvas> picture = Draw(session, error);
    if (!picture) {
        DrawFailure = error;
        return;
    }
    if (Frames.Sheet) {
        // Tiles are kept small: a sheet of many large pictures would be too large to hold.
        int factor = (picture->GetWidth() + SHEET_TILE_WIDTH - 1) / SHEET_TILE_WIDTH;
        // The factor is rounded up so that a tile does not exceed the tile width: a picture 2.5
        // times as wide is shrunk by 3. One that already fits is moved in unchanged.
        Tiles.push_back({frame, factor > 1 ? ShrinkPicture(*picture, factor) : std::move(picture)});
        return;
    }
    OutputFile& file = *Files[index];
    if (!picture->WritePng(file.Get(), error)) {
        DrawFailure = error;
        return;
    }
    Written.push_back(DescribeWritten(file, *picture));
}

// Draws what could not be drawn during the run, the last frame or the sheet; separate files per
// frame were already written by AfterFrame. Files are committed only when there was no error, and
// one failure abandons them all.
bool PictureOutput::Finish(PlaySession& session, PlayStats& stats, std::string& failure)
{
    std::string error = DrawFailure;
    if (error.empty() && !TakeFrames()) {
        // The last frame, as the run left it (the scene as loaded when no frame played).
        session.View.Refresh();
        std::unique_ptr<Canvas> picture = Draw(session, error);
        if (picture && picture->WritePng(Files[0]->Get(), error))
            Written.push_back(DescribeWritten(*Files[0], *picture));
    } else if (error.empty() && Frames.Sheet) {
        std::unique_ptr<Canvas> sheet =
            DrawContactSheet(Tiles, session.SceneName + ": " + What + " at " + std::to_string(Tiles.size()) + " frames");
        if (sheet->WritePng(Files[0]->Get(), error))
            Written.push_back(DescribeWritten(*Files[0], *sheet) + ", " + std::to_string(Tiles.size()) + " frames");
    }
    Tiles.clear();
    if (!error.empty()) {
        for (std::unique_ptr<OutputFile>& file : Files)
            file->Abandon();
        failure = OutputFailure(What, Path, error);
        return false;
    }
    std::string reason;
    for (std::unique_ptr<OutputFile>& file : Files)
        if (!file->Commit(reason)) {
            for (std::unique_ptr<OutputFile>& other : Files)
                other->Abandon();
            failure = OutputFailure(What, file->GetPath(), reason);
            return false;
        }
    // Reached only after every commit succeeded, so a failed output adds nothing to the stats.
    for (const std::string& written : Written)
        stats.Outputs.push_back(std::string(What) + " " + written);
    return true;
}

bool SnapshotOutput::Open(PlaySession& session, std::string& error)
{
    // Tested before the base class opens any file.
    if (!session.TheScene.RenderContext) {
        error = "kinemora: --snapshot: " + session.SceneName +
                " has no \"render\" section, so there is no camera to take the picture with";
        return false;
    }
    return PictureOutput::Open(session, error);
}

std::unique_ptr<Canvas> SnapshotOutput::Draw(PlaySession& session, std::string& error)
{
    return DrawSnapshot(session.TheScene, session.View, error, session.ShowProgress);
}

// The map shows what the managers worked out in the render of its frame (occluders' shadows),
// which they explain only while asked. Once asked they go on (other outputs may ask too).
void MapOutput::BeforeFrame(PlaySession& session, int frame)
{
    // Asked before the frame is played, since the explanation is made during its render. A scene
    // without a render context skips this and still gets its map.
    if (session.TheScene.RenderContext && IsTakenAt(session, frame))
        session.TheScene.RenderContext->EnableDebugLines(TRUE);
}

// Runs on every frame, not just the chosen ones, because the trails build up over the whole run.
// Recording comes before the base call so that a map drawn at this frame includes the frame's own
// entry.
void MapOutput::AfterFrame(PlaySession& session)
{
    session.View.Refresh();
    Trails.Record(session.View, session.Player.GetFramesPlayed() - 1);
    PictureOutput::AfterFrame(session);
}

std::unique_ptr<Canvas> MapOutput::Draw(PlaySession& session, std::string& error)
{
    (void)error; // a map can always be drawn
    return DrawMap(session.Context, session.TheScene, session.View, View, &Trails, session.ShowProgress);
}
