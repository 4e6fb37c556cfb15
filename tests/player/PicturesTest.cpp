// The rasterizer and the snapshot: coverage, depth, hidden objects, and the camera's view.
#include "host/CK3dEntity.h"
#include "host/CKContext.h"
#include "player/outputs/pictures/PictureOutputs.h"
#include "player/outputs/pictures/Raster.h"
#include "player/view/SceneView.h"
#include "tests/support/PngPicture.h"
#include "tests/support/ReadText.h"
#include "tests/support/Scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

const Rgb BLACK{0, 0, 0};
const Rgb RED{255, 0, 0};
const Rgb BLUE{0, 0, 255};

bool Same(Rgb a, Rgb b) { return a.R == b.R && a.G == b.G && a.B == b.B; }

int CountPixels(const Canvas& canvas, Rgb color)
{
    int count = 0;
    for (int y = 0; y < canvas.GetHeight(); ++y)
        for (int x = 0; x < canvas.GetWidth(); ++x)
            count += Same(canvas.GetPixel(x, y), color);
    return count;
}

// The last frame of a scene through its render camera (at the origin, looking along +Z, with a
// horizontal field of view of 1.2 radians), 64 by 48 pixels unless said otherwise; or its map.
Picture Draw(bool map, const std::string& objects, int width, int height, const std::string& sceneName)
{
    std::string path = (std::filesystem::temp_directory_path() /
                        ("kinemora-snapshot-" + std::to_string(getpid()) + ".png"))
                           .string();
    PlayRequest request;
    request.SceneText = R"({"kinemora_scene": 1, "objects": [
        {"name": "Camera", "class": "Camera", "fov": 1.2}, )" + objects + R"(],
        "render": {"camera": "Camera", "width": )" + std::to_string(width) + R"(, "height": )" +
                        std::to_string(height) + "}}";
    request.SceneName = sceneName;
    request.ModulePath = Scenario::ModulePath();
    (map ? request.MapPath : request.SnapshotPath) = path;
    PlayResult result = PlayScene(request);
    EXPECT_EQ(result.ExitCode, 0) << result.Error;
    Picture picture = ReadPng(path);
    std::filesystem::remove(path);
    return picture;
}

Picture Snapshot(const std::string& objects, int width = 64, int height = 48,
                 const std::string& sceneName = "snapshot.json")
{
    return Draw(false, objects, width, height, sceneName);
}

Picture Map(const std::string& objects) { return Draw(true, objects, 64, 48, "map.json"); }

} // namespace

TEST(Canvas, TriangleCoversItsAreaAndTheNearerSurfaceWins)
{
    Canvas canvas(20, 20, BLACK);
    // Half of a 10 by 10 square, far away, then a nearer square over part of it.
    canvas.FillTriangle(MkVector(0, 0, 0.8f), MkVector(10, 0, 0.8f), MkVector(0, 10, 0.8f), RED);
    EXPECT_NEAR(CountPixels(canvas, RED), 50, 6);
    canvas.FillTriangle(MkVector(0, 0, 0.9f), MkVector(20, 0, 0.9f), MkVector(0, 20, 0.9f), BLUE);
    EXPECT_TRUE(Same(canvas.GetPixel(2, 2), RED)) << "behind the red triangle";
    EXPECT_TRUE(Same(canvas.GetPixel(12, 2), BLUE));
    canvas.FillTriangle(MkVector(0, 0, 0.1f), MkVector(4, 0, 0.1f), MkVector(0, 4, 0.1f), BLUE);
    EXPECT_TRUE(Same(canvas.GetPixel(1, 1), BLUE)) << "in front of the red triangle";
}

TEST(Canvas, LinesAreContinuousAndClippedToThePicture)
{
    Canvas canvas(40, 40, BLACK);
    // A steep, thin line from far outside: every row it crosses inside gets a pixel.
    canvas.DrawLine(MkVector(5, -1000, 0.5f), MkVector(15, 39.5f, 0.5f), RED, 1.0f);
    for (int y = 0; y < 40; ++y) {
        int inRow = 0;
        for (int x = 0; x < 40; ++x)
            inRow += Same(canvas.GetPixel(x, y), RED);
        EXPECT_GE(inRow, 1) << "row " << y;
    }
    canvas.DrawFlatLine(0, 20, 39, 20, BLUE, 1.0f, 1.0f);
    for (int x = 0; x < 40; ++x)
        EXPECT_TRUE(Same(canvas.GetPixel(x, 20), BLUE)) << "column " << x;
}

// Characters the font lacks are drawn as a question mark each (one per UTF-8 sequence), and
// coordinates far outside the picture are clamped: under the sanitizers, nothing is read or
// written out of bounds.
TEST(Canvas, TextOutsidePrintableAsciiAndFarShapesStayInBounds)
{
    const struct {
        const char* text;
        const char* drawnAs;
    } cases[] = {
        {"Cam\xc3\xa9ra", "Cam?ra"},
        {"DEL\x7f", "DEL?"},
        {"\x01\x1b[2J", "??[2J"},
        {"bad \xff\xfe byte", "bad ?? byte"},
        {"\xe2\x82\xac 5", "? 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawnAs);
        EXPECT_EQ(Canvas::TextWidth(c.text), Canvas::TextWidth(c.drawnAs));
        Canvas canvas(80, 20, BLACK), expected(80, 20, BLACK);
        canvas.DrawText(2, 2, c.text, RED);
        expected.DrawText(2, 2, c.drawnAs, RED);
        EXPECT_EQ(CountPixels(canvas, RED), CountPixels(expected, RED));
        EXPECT_GT(CountPixels(canvas, RED), 0);
    }
    Canvas canvas(20, 20, BLACK);
    canvas.FillRect(-1e30f, -1e30f, 1e30f, 1e30f, RED);
    EXPECT_EQ(CountPixels(canvas, RED), 400);
    canvas.FillDisc(1e30f, 5, 4, BLUE);
    EXPECT_EQ(CountPixels(canvas, RED), 400) << "a disc far to the right shows nowhere";
    canvas.FillTriangle(MkVector(-1e10f, -1e10f, 0.5f), MkVector(1e10f, -1e10f, 0.5f), MkVector(0, 1e10f, 0.5f), BLUE);
    EXPECT_EQ(CountPixels(canvas, BLUE), 400) << "a triangle far larger than the picture covers it";
}

TEST(Snapshot, ShowsWhatIsInFrontOfTheCameraAndNotWhatIsHidden)
{
    const char* wall = R"({"name": "Wall", "class": "FlatEntity", "size": [4, 4], "position": [0, 0, 5]})";
    Picture alone = Snapshot(wall);
    ASSERT_EQ(alone.Width, 64);
    ASSERT_EQ(alone.Height, 48);
    // Samples stay off the middle row: the camera stands at y = 0, where the ground grid is
    // seen edge-on.
    Rgb background = alone.At(1, 1);
    Rgb wallColor = alone.At(32, 20);
    EXPECT_FALSE(Same(wallColor, background)) << "the wall fills the middle of the view";

    Picture hidden = Snapshot(std::string(wall) + R"(, {"name": "Blocker", "class": "FlatEntity", "size": [1, 1],
        "position": [0, 0, 3], "visible": false})");
    EXPECT_TRUE(Same(hidden.At(32, 20), wallColor)) << "a hidden object is not drawn";

    Picture blocked = Snapshot(std::string(wall) + R"(, {"name": "Blocker", "class": "FlatEntity", "size": [1, 1],
        "position": [0, 0, 3]})");
    EXPECT_FALSE(Same(blocked.At(32, 20), wallColor)) << "the nearer object covers the wall";
    EXPECT_TRUE(Same(blocked.At(20, 16), wallColor)) << "around it the wall still shows";

    Picture behind = Snapshot(std::string(wall) + R"(, {"name": "Blocker", "class": "FlatEntity", "size": [1, 1],
        "position": [0, 0, 8]})");
    EXPECT_TRUE(Same(behind.At(32, 20), wallColor)) << "an object behind the wall is covered by it";

    Picture turned = Snapshot(R"({"name": "Wall", "class": "FlatEntity", "size": [4, 4], "position": [0, 0, -5]})");
    EXPECT_TRUE(Same(turned.At(32, 20), background)) << "what is behind the camera is not drawn";
}

namespace {

// Where a point of the camera's frame lands in a picture `width` pixels wide: the 1.2 radian
// field spans the width, pixels are square, y grows downward.
MkVector2 ScreenOf(const MkVector& p, int width, int height)
{
    float pixelsPerUnit = width * 0.5f / std::tan(0.6f);
    return MkVector2(width * 0.5f + p.x / p.z * pixelsPerUnit, height * 0.5f - p.y / p.z * pixelsPerUnit);
}

} // namespace

TEST(Snapshot, AMeshCoversThePixelsItProjectsTo)
{
    // A square 2 by 2 at depth 10, set off below and left of its entity's origin so that the
    // name drawn beside the origin stays off it. The camera's height is that of the ground grid,
    // which it sees edge-on along the middle row, above the square.
    const int width = 160, height = 120;
    Picture picture = Snapshot(R"({"name": "Square", "class": "3dObject", "position": [0, 0, 10],
        "mesh": {"positions": [[-3, -3, 0], [-3, -1, 0], [-1, -1, 0], [-1, -3, 0]], "faces": [[0, 1, 2], [0, 2, 3]]}})",
                               width, height);
    ASSERT_EQ(picture.Width, width);
    MkVector2 topLeft = ScreenOf(MkVector(-3, -1, 10), width, height);
    MkVector2 bottomRight = ScreenOf(MkVector(-1, -3, 10), width, height);
    Rgb color = picture.At(static_cast<int>((topLeft.x + bottomRight.x) * 0.5f),
                           static_cast<int>((topLeft.y + bottomRight.y) * 0.5f));
    ASSERT_FALSE(Same(color, picture.At(1, 1))) << "the square's middle is drawn";

    int covered = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!Same(picture.At(x, y), color))
                continue;
            ++covered;
            // Only pixels whose centres lie inside (with a pixel of slack for rounding).
            EXPECT_TRUE(x + 0.5f > topLeft.x - 1.0f && x + 0.5f < bottomRight.x + 1.0f && y + 0.5f > topLeft.y - 1.0f &&
                        y + 0.5f < bottomRight.y + 1.0f)
                << "pixel " << x << ", " << y << " is outside the square";
        }
    float side = bottomRight.x - topLeft.x;
    EXPECT_NEAR(covered, side * side, 2.0f * side) << "the square covers its projected area";
}

TEST(Snapshot, MeshesUseTheDepthBufferAndHiddenOnesAreNotDrawn)
{
    // A box listed (and so drawn) before a wall: where it is nearer it stays on top. Colours
    // follow the order of the objects, hidden ones included, so every picture has the box first.
    const char* wall = R"({"name": "Wall", "class": "3dObject", "mesh": "quad", "position": [0, 1, 8], "scale": [3, 3, 3]})";
    auto box = [](float z, bool visible) {
        return R"({"name": "Box", "class": "3dObject", "mesh": "box", "scale": [0.5, 0.5, 0.5], "position": [0, 1.2, )" +
               std::to_string(z) + "], \"visible\": " + (visible ? "true" : "false") + "}, ";
    };
    // (32, 12) is where the box shows in front of the wall, (20, 8) on the wall beside it.
    Picture hidden = Snapshot(box(5, false) + wall);
    Rgb wallColor = hidden.At(20, 8);
    ASSERT_FALSE(Same(wallColor, hidden.At(1, 1))) << "the quad is drawn";
    EXPECT_TRUE(Same(hidden.At(32, 12), wallColor)) << "a hidden mesh is not drawn";

    Picture front = Snapshot(box(5, true) + wall);
    EXPECT_FALSE(Same(front.At(32, 12), wallColor)) << "the nearer box covers the wall drawn after it";
    EXPECT_TRUE(Same(front.At(20, 8), wallColor)) << "around the box the wall still shows";

    Picture behind = Snapshot(box(12, true) + wall);
    EXPECT_TRUE(Same(behind.At(32, 12), wallColor)) << "the wall covers the box behind it";
}

TEST(Snapshot, AModelFileIsFoundBesideTheSceneAndDrawn)
{
    // tests/data/quad.obj is the square -1..1 at z = -0.5 once loaded; at depth 4.5 it spans
    // about 15 pixels either side of the middle of a 64-pixel view.
    std::string scene = TestSourcePath() + "/tests/data/model-scene.json";
    Picture picture = Snapshot(R"({"name": "Model", "class": "3dObject", "mesh": {"file": "quad.obj"},
        "position": [0, 1.5, 5]})", 64, 48, scene);
    ASSERT_EQ(picture.Width, 64);
    Rgb background = picture.At(1, 1);
    MkVector2 inside = ScreenOf(MkVector(-0.5f, 1.0f, 4.5f), 64, 48);
    EXPECT_FALSE(Same(picture.At(static_cast<int>(inside.x), static_cast<int>(inside.y)), background));
    MkVector2 outside = ScreenOf(MkVector(-1.3f, 1.0f, 4.5f), 64, 48);
    EXPECT_TRUE(Same(picture.At(static_cast<int>(outside.x), static_cast<int>(outside.y)), background));
}

namespace {

const Rgb LABEL_TEXT{226, 230, 236};

// A wall 4 by 4 at depth 5, an occluder or not, and a box behind it, all over a wide ground
// (which sets the map's extent whatever is drawn).
std::string WallAndBox(bool occluding)
{
    return std::string(R"({"name": "Ground", "class": "FlatEntity", "size": [40, 40], "position": [0, -3, 10],
        "dir": [0, -1, 0], "up": [0, 0, 1]},
        {"name": "Wall", "class": "3dObject", "mesh": "quad", "position": [0, 0, 5], "scale": [2, 2, 1],
         "attributes": {"Occluder": {"active": )") +
           (occluding ? "true" : "false") + R"(}}},
        {"name": "Box", "class": "3dObject", "mesh": "box", "position": [0, 0, 10], "scale": [0.3, 0.3, 0.3]})";
}

int CountPixels(const Picture& picture, Rgb color)
{
    int count = 0;
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            count += Same(picture.At(x, y), color);
    return count;
}

} // namespace

TEST(Snapshot, AnObjectAnOccluderHidesIsLeftOutNameAndAll)
{
    // The wall covers the box either way; what shows the box drawn is its name, written over
    // everything beside its origin.
    Picture open = Snapshot(WallAndBox(false), 320, 240);
    Picture occluded = Snapshot(WallAndBox(true), 320, 240);
    int openText = CountPixels(open, LABEL_TEXT), occludedText = CountPixels(occluded, LABEL_TEXT);
    EXPECT_GT(occludedText, 0) << "the wall's name is written";
    EXPECT_GT(openText, occludedText + 20) << "and the box's too, unless it is occluded";
}

TEST(Map, AnOccludersHullAndShadowAreDrawnOverTheScene)
{
    Picture off = Map(WallAndBox(false));
    Picture on = Map(WallAndBox(true));
    ASSERT_EQ(on.Width, off.Width);
    ASSERT_EQ(on.Height, off.Height);
    // The shadow behind the wall (a wedge out to the map's edge) and the wall's outline are
    // drawn in violet over what is there; the box is not drawn.
    int changed = 0, bluer = 0;
    for (int y = 0; y < on.Height; ++y)
        for (int x = 0; x < on.Width; ++x) {
            Rgb a = off.At(x, y), b = on.At(x, y);
            if (Same(a, b))
                continue;
            ++changed;
            bluer += b.B > a.B && b.B - b.G > a.B - a.G;
        }
    EXPECT_GT(changed, 5000);
    EXPECT_GT(bluer, changed * 3 / 4);
}

// --- Pictures over time --------------------------------------------------------------------------

TEST(PictureFrames, FileNamesTakeTheirFramesAndBadOnesAreRefused)
{
    struct SplitCase {
        const char* argument;
        const char* path;           // "" when refused
        std::vector<int> listed;    // ascending, once each
        int every;
    };
    const SplitCase cases[] = {
        {"view.png", "view.png", {}, 0},
        {"view.png@30,0,60,30", "view.png", {0, 30, 60}, 0},
        {"out/view.png@every:10", "out/view.png", {}, 10},
        {"me@home.png", "me@home.png", {}, 0}, // an '@' that is part of the name
        {"view.png@", "", {}, 0},
        {"view.png@1,,2", "", {}, 0},
        {"view.png@every:0", "", {}, 0},
        {"view.png@every:", "", {}, 0},
        {"@0", "", {}, 0},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.argument);
        std::string path, error;
        PictureFrames frames;
        bool read = SplitPictureFrames(c.argument, path, frames, error);
        EXPECT_EQ(read, c.path[0] != '\0') << error;
        if (!read)
            continue;
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(frames.Listed, c.listed);
        EXPECT_EQ(frames.Every, c.every);
    }
    EXPECT_EQ(FramePicturePath("out/view.png", 30), "out/view-30.png");
    EXPECT_EQ(FramePicturePath("a.b/view", 3), "a.b/view-3");

    std::vector<int> chosen;
    std::string error;
    PictureFrames every;
    every.Every = 10;
    ASSERT_TRUE(every.Resolve(25, chosen, error));
    EXPECT_EQ(chosen, (std::vector<int>{0, 10, 20}));
    every.Every = 1;
    EXPECT_FALSE(every.Resolve(MAX_FRAME_PICTURES + 1, chosen, error));
    PictureFrames listed;
    listed.Listed = {5, 40};
    EXPECT_FALSE(listed.Resolve(40, chosen, error));
    EXPECT_EQ(error, "frame 40 is past the run's last frame, 39");
}

// Each picture of a contact sheet is its frame: the portal scene's walker moves through the
// rooms, so no two tiles are alike.
TEST(Pictures, AContactSheetHoldsOneDifferentTilePerFrame)
{
    std::filesystem::path sheetPath = std::filesystem::temp_directory_path() /
                                      ("kinemora-sheet-" + std::to_string(getpid()) + ".png");
    PlayRequest request;
    request.SceneText = ReadText(TestSourcePath() + "/scenes/portals.json");
    request.SceneName = "portals.json";
    request.ModulePath = Scenario::ModulePath();
    request.SnapshotPath = sheetPath.string();
    request.SnapshotFrames.Listed = {0, 45, 89};
    request.SnapshotFrames.Sheet = true;
    PlayResult result = PlayScene(request);
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    Picture sheet = ReadPng(sheetPath.string());
    std::filesystem::remove(sheetPath);
    // Three 480 x 360 tiles, two to a row, 6 pixels apart below a 22-pixel title.
    ASSERT_EQ(sheet.Width, 6 + 2 * (480 + 6));
    ASSERT_EQ(sheet.Height, 22 + 6 + 2 * (360 + 6));
    auto differing = [&](int a, int b) {
        int count = 0;
        for (int y = 40; y < 360; ++y) // below the frame labels
            for (int x = 0; x < 480; ++x) {
                Rgb pa = sheet.At(6 + (a % 2) * 486 + x, 28 + (a / 2) * 366 + y);
                Rgb pb = sheet.At(6 + (b % 2) * 486 + x, 28 + (b / 2) * 366 + y);
                count += !Same(pa, pb);
            }
        return count;
    };
    EXPECT_GT(differing(0, 1), 1000);
    EXPECT_GT(differing(1, 2), 1000);
    EXPECT_GT(differing(0, 2), 1000);
    // The fourth cell is empty.
    EXPECT_TRUE(Same(sheet.At(6 + 486 + 240, 28 + 366 + 180), BACKGROUND));
}

// An output of the test's own that records the trails as the map does and draws the side map
// after the last frame, keeping where world points fall on it.
class SideMap : public PlayOutput {
public:
    bool Open(PlaySession&, std::string&) override { return true; }
    void AfterFrame(PlaySession& session) override
    {
        session.View.Refresh();
        Trails.Record(session.View, session.Player.GetFramesPlayed() - 1);
    }
    bool Finish(PlaySession& session, PlayStats&, std::string&) override
    {
        session.View.Refresh();
        Picture = DrawMap(session.Context, session.TheScene, session.View, MapView::Side, &Trails, false, &Frame);
        auto* lift = static_cast<CK3dEntity*>(session.Context.GetObjectByName("Lift", CKCID_3DENTITY));
        Color = session.View.Get(session.View.IndexOf(lift)).Color;
        return true;
    }
    MotionTrails Trails;
    std::unique_ptr<Canvas> Picture;
    MapFrame Frame;
    Rgb Color;
};

// The side view puts z to the right and y up: a lift rising while it drifts along x and z draws
// its trail where the trace puts it, at its height, with x left out.
TEST(Map, ASideMapDrawsATrailAtTheHeightsTheTraceGives)
{
    PlayRequest request;
    request.SceneText = R"({"kinemora_scene": 1, "frames": 40,
        "objects": [{"name": "Lift", "position": [1, 0, 0]}, {"name": "Floor", "class": "3dObject", "mesh": "quad",
                     "position": [0, -1, 0], "dir": [0, -1, 0], "up": [0, 0, 1], "scale": [6, 6, 1]}],
        "behaviors": [{"name": "rise", "behavior": "Translate", "owner": "Lift",
                       "inputs": {"Translate Vector": [0.5, 0.2, 0.1]}, "every_frame": ["In"]}]})";
    request.SceneName = "lift.json";
    request.ModulePath = Scenario::ModulePath();
    request.Trace = TraceTarget::Memory;
    SideMap map;
    request.Outputs.push_back(&map);
    PlayResult result = PlayScene(request);
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    ASSERT_TRUE(map.Picture);
    std::vector<nlohmann::json> records;
    std::istringstream lines(result.Trace);
    for (std::string line; std::getline(lines, line);)
        records.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(records.size(), 40u);

    // The trail's dots (about ten over the run, at round frame numbers) at the trace's positions.
    const Canvas& picture = *map.Picture;
    for (int frame = 0; frame <= 30; frame += 10) {
        SCOPED_TRACE(frame);
        const nlohmann::json& p = records[static_cast<size_t>(frame)]["objects"]["Lift"]["position"];
        float y = p[1].get<float>(), z = p[2].get<float>();
        // z to the right and y up, from the frame's own extent and scale: x plays no part.
        float sx = static_cast<float>(map.Frame.Left + (z - map.Frame.MinAcross) * map.Frame.Scale);
        float sy = static_cast<float>(map.Frame.Top + (map.Frame.MaxUp - y) * map.Frame.Scale);
        MkVector screen = map.Frame.ToScreen(MkVector(p[0].get<float>() + 100.0f, y, z));
        EXPECT_NEAR(screen.x, sx, 1e-3);
        EXPECT_NEAR(screen.y, sy, 1e-3);
        Rgb dot = picture.GetPixel(static_cast<int>(sx), static_cast<int>(sy));
        EXPECT_NEAR(dot.R, map.Color.R, 40);
        EXPECT_NEAR(dot.G, map.Color.G, 40);
        EXPECT_NEAR(dot.B, map.Color.B, 40);
        // Ten pixels to the right, where the rising path is well above, there is no trail.
        Rgb below = picture.GetPixel(static_cast<int>(sx) + 10, static_cast<int>(sy));
        EXPECT_FALSE(std::abs(below.R - map.Color.R) < 20 && std::abs(below.G - map.Color.G) < 20 &&
                     std::abs(below.B - map.Color.B) < 20);
    }
}
