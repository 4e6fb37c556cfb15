// The replay page's record and file: every frame of the trace is in the page, read back as the
// page's script reads it; world matrices are the host's own; scene text cannot break out of the
// page; a missing or damaged three.js, an unwritable path or an oversized record leave no page.
#include "host/CK3dEntity.h"
#include "host/CKContext.h"
#include "player/app/FramePlayer.h"
#include "player/app/PlayerHost.h"
#include "player/outputs/replay/HtmlReplay.h"
#include "player/scene/SceneJson.h"
#include "player/scene/SceneLoader.h"
#include "player/view/SceneView.h"
#include "tests/support/ReadText.h"
#include "tests/support/ReplayPage.h"
#include "tests/support/Scenario.h"
#include "tests/support/SceneBuilder.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct ReplayRun {
    PlayResult Result;
    std::vector<Json> Trace;
    std::string Html;
};

// Plays a scene as `kinemora play --trace --html` does, keeping both.
ReplayRun PlayWithPage(const std::string& sceneText, const std::string& sceneName)
{
    TemporaryFolder dir("replay");
    PlayRequest request;
    request.SceneText = sceneText;
    request.SceneName = sceneName;
    request.ModulePath = Scenario::ModulePath();
    request.Trace = TraceTarget::Memory;
    request.HtmlPath = (dir.Path / "replay.html").string();
    ReplayRun run;
    run.Result = PlayScene(request);
    std::istringstream lines(run.Result.Trace);
    for (std::string line; std::getline(lines, line);)
        run.Trace.push_back(Json::parse(line));
    run.Html = ReadText(request.HtmlPath);
    return run;
}

// Rooms, a sheared child, a hidden object and a curve that grows: what the demo lacks.
//  - "Sheared" turns every frame under "Frame", a turned parent scaled unevenly, which moves:
//    its world axes are neither unit nor square to each other;
//  - "Statue" stands in "RoomB", which the portal pass hides behind a shut door: hidden with
//    its place, while "Ghost", hidden by the scene, hides itself and not its "Tail";
//  - "Add Control Point" makes a point "X" every frame: objects that join during the run,
//    under one name, while the curve's line changes, and "measure" gives its length (a float)
//    and steps (an int), "angles" the sheared child's angles: numeric outputs of each kind.
const char* const EDGE_SCENE = R"({"kinemora_scene": 1, "frames": 12, "description": "edge cases",
  "objects": [
    {"name": "RoomA", "class": "Place", "mesh": "box", "position": [0, 1.5, 2], "scale": [2, 1.5, 2]},
    {"name": "RoomB", "class": "Place", "mesh": "box", "position": [0, 1.5, 6], "scale": [2, 1.5, 2]},
    {"name": "Door", "position": [0, 1, 4], "scale": [0.5, 1, 0.05], "active": false},
    {"name": "Statue", "class": "3dObject", "mesh": "box", "parent": "RoomB", "position": [0, 0.5, 6.2],
     "scale": [0.2, 0.5, 0.2]},
    {"name": "Eye", "class": "Camera", "position": [0, 1.6, 0.5], "fov": 1.2, "near": 0.1, "far": 100},
    {"name": "Frame", "position": [5, 1, 0], "euler": [0.3, 0.7, 0.2], "scale": [2, 0.5, 1]},
    {"name": "Sheared", "class": "3dObject", "mesh": "box", "parent": "Frame", "position": [1, 2, 3],
     "euler": [0.5, 0, 0.4], "scale": [1, 0.3, 0.6]},
    {"name": "Ghost", "class": "3dObject", "mesh": "box", "visible": false, "position": [-4, 1, 0]},
    {"name": "Tail", "class": "FlatEntity", "size": [0.5, 0.25], "parent": "Ghost", "position": [-4, 2, 0]},
    {"name": "Track", "class": "Curve", "points": [{"position": [0, 0, 0]}, {"position": [10, 0, 0]}]}
  ],
  "portals": [{"from": "RoomA", "to": "RoomB", "entity": "Door"}],
  "behaviors": [
    {"name": "portals", "behavior": "Portal Management", "start": ["On"]},
    {"name": "turn", "behavior": "Rotate", "owner": "Sheared",
     "inputs": {"Axis Of Rotation": [0, 1, 0.5], "Angle Of Rotation": 0.2}, "every_frame": ["In"]},
    {"name": "carry", "behavior": "Translate", "owner": "Frame",
     "inputs": {"Translate Vector": [0.25, 0, -0.1]}, "every_frame": ["In"]},
    {"name": "add", "behavior": "Add Control Point", "owner": "Track",
     "inputs": {"Position": [30, 0, 0]}, "every_frame": ["In"]},
    {"name": "measure", "behavior": "Get Curve Properties", "owner": "Track", "every_frame": ["In"]},
    {"name": "angles", "behavior": "Get Euler Orientation", "owner": "Sheared", "every_frame": ["In"]}
  ],
  "render": {"camera": "Eye", "width": 320, "height": 240}})";

void ExpectVectorNear(const std::vector<float>& actual, const Json& expected, float tolerance, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t k = 0; k < actual.size(); ++k)
        EXPECT_NEAR(actual[k], expected[k].get<float>(), tolerance) << what << "[" << k << "]";
}

// Everything the trace says of a frame, read back from the page: which objects exist, their
// placement, scale, visibility, parent and size, places' clip rectangles, and what each
// behaviour did. Positions and scales are the same floats; axes are the matrix rows made unit.
void ExpectFrameInPage(const ReplayPage& page, const Json& record, int frame)
{
    const Json& objects = record["objects"];
    const Json& sceneObjects = page.Scene["objects"];
    for (size_t i = 0; i < sceneObjects.size(); ++i) {
        std::string name = sceneObjects[i]["name"];
        std::vector<int32_t> state = page.Value<int32_t>("state", static_cast<int>(i), frame);
        bool present = !state.empty() && state[0] != ReplayPage::STATE_ABSENT;
        EXPECT_EQ(present, objects.contains(name)) << name << " at frame " << frame;
    }
    for (const auto& [name, o] : objects.items()) {
        SCOPED_TRACE(name + " at frame " + std::to_string(frame));
        int i = page.ObjectIndex(name);
        ASSERT_GE(i, 0) << "not in the page";
        ExpectVectorNear(page.Value<float>("position", i, frame), o["position"], 0.0f, "position");
        ExpectVectorNear(page.Value<float>("scale", i, frame), o["scale"], 0.0f, "scale");
        std::vector<float> axes = page.Value<float>("axes", i, frame);
        std::vector<float> units = page.Value<float>("unitAxes", i, frame);
        ASSERT_EQ(axes.size(), 9u);
        const char* names[3] = {"right", "up", "dir"};
        for (int row = 0; row < 3; ++row) {
            std::vector<float> axis(axes.begin() + 3 * row, axes.begin() + 3 * row + 3);
            if (units.size() == 9) {
                axis.assign(units.begin() + 3 * row, units.begin() + 3 * row + 3);
            } else {
                float length = std::hypot(axis[0], axis[1], axis[2]);
                for (float& v : axis)
                    v /= length;
            }
            ExpectVectorNear(axis, o[names[row]], 1e-5f, names[row]);
        }
        std::vector<int32_t> state = page.Value<int32_t>("state", i, frame);
        EXPECT_EQ(state[0] == ReplayPage::STATE_DRAWN, o["visible"].get<bool>());
        Json parent = state[1] > 0 ? page.Scene["objects"][state[1] - 1]["name"] : Json();
        EXPECT_EQ(parent, o["parent"]);
        if (state[0] == ReplayPage::STATE_OCCLUDED) {
            // Hidden by occlusion: what hides it is one of the run's occluders.
            ASSERT_GT(state[3], 0) << "an occluded object names its occluder";
            bool listed = false;
            for (const Json& occluder : page.Scene["occluders"])
                listed = listed || occluder["object"] == state[3] - 1;
            EXPECT_TRUE(listed) << "hidden by " << page.Scene["objects"][state[3] - 1]["name"];
        } else if (!o["visible"].get<bool>()) {
            // What hides it is itself or an ancestor.
            ASSERT_GT(state[3], 0) << "a hidden object names what hides it";
            Json hider = page.Scene["objects"][state[3] - 1]["name"];
            Json up = name;
            while (!up.is_null() && up != hider)
                up = objects[up.get<std::string>()]["parent"];
            EXPECT_EQ(up, hider) << "hidden by " << hider << ", not itself nor an ancestor";
        }
        if (o.contains("size"))
            ExpectVectorNear(page.Value<float>("size", i, frame), o["size"], 0.0f, "size");
    }
    for (const auto& [name, place] : record["places"].items())
        ExpectVectorNear(page.Value<float>("clip", page.ObjectIndex(name), frame), place["clip"], 0.0f,
                         name + " clip at frame " + std::to_string(frame));

    const Json& behaviors = page.Scene["behaviors"];
    int width = 2 + page.Scene["firedWords"].get<int>();
    for (size_t k = 0; k < behaviors.size(); ++k) {
        std::string name = behaviors[k]["name"];
        SCOPED_TRACE(name + " at frame " + std::to_string(frame));
        std::vector<int32_t> runs = page.Value<int32_t>("runs", static_cast<int>(k), frame);
        ASSERT_EQ(runs.size(), static_cast<size_t>(width));
        const Json& entry = record["behaviors"].contains(name) ? record["behaviors"][name] : Json();
        EXPECT_EQ(runs[0], entry.is_null() ? 0 : entry.value("runs", 1));
        if (entry.is_null())
            continue;
        EXPECT_EQ(runs[1], entry["result"].get<int>());
        Json fired = Json::array();
        for (size_t o = 0; o < behaviors[k]["outputs"].size(); ++o)
            if (static_cast<uint32_t>(runs[2 + o / 32]) >> (o % 32) & 1)
                fired.push_back(behaviors[k]["outputs"][o]);
        EXPECT_EQ(fired, entry["fired"]);
        // Its numeric outputs: those the trace lists were written, with the same value; the
        // others were never written.
        if (!behaviors[k].contains("numeric"))
            continue;
        const Json& numeric = behaviors[k]["numeric"];
        std::vector<uint32_t> words = page.Value<uint32_t>("outputs", static_cast<int>(k), frame);
        ASSERT_EQ(words.size(), 1 + numeric.size());
        for (size_t j = 0; j < numeric.size(); ++j) {
            std::string output = numeric[j]["name"];
            bool written = words[0] >> j & 1;
            ASSERT_EQ(written, entry["outputs"].contains(output)) << output;
            if (!written)
                continue;
            const Json& traced = entry["outputs"][output];
            if (numeric[j]["kind"] == "int") {
                EXPECT_EQ(static_cast<int32_t>(words[1 + j]), traced.get<int32_t>()) << output;
            } else {
                float value;
                std::memcpy(&value, &words[1 + j], 4);
                EXPECT_EQ(value, traced.get<float>()) << output;
            }
        }
    }
}

struct SceneCase {
    const char* name;
    std::string text;
};

} // namespace

TEST(HtmlReplay, PageHoldsEveryFrameOfTheTrace)
{
    const SceneCase cases[] = {
        {"the demo", ReadText(fs::path(TestSourcePath()) / "scenes/demo.json")},
        {"rooms, a sheared child, hidden objects, a growing curve", EDGE_SCENE},
        // Empty lists the page keeps: a curve's line without points, an occluder's shadow
        // while the eye stands inside its hull (and on it).
        {"a curve without points",
         R"({"kinemora_scene": 1, "frames": 2, "objects": [{"name": "Track", "class": "Curve"}]})"},
        {"the eye inside an occluder and on its hull", R"({"kinemora_scene": 1, "frames": 2, "objects": [
             {"name": "Eye", "class": "Camera", "position": [0, 1, 0]},
             {"name": "Tent", "class": "3dObject", "mesh": "box", "position": [0, 1, 0], "scale": [3, 3, 3],
              "attributes": {"Occluder": {"mesh": null, "active": true}}},
             {"name": "Wall", "class": "3dObject", "mesh": "box", "position": [0, 1, 1], "scale": [1, 1, 1],
              "attributes": {"Occluder": {"mesh": null, "active": true}}},
             {"name": "Box", "class": "3dObject", "mesh": "box", "position": [0, 1, 10]}],
           "render": {"camera": "Eye", "width": 64, "height": 48}})"},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayRun run = PlayWithPage(c.text, "scene.json");
        ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Error;
        ReplayPage page(run.Html);
        ASSERT_TRUE(page.Ok);
        ASSERT_EQ(page.Frames(), static_cast<int>(run.Trace.size()));
        ASSERT_EQ(page.Length("times"), run.Trace.size());
        for (int frame = 0; frame < page.Frames() && !::testing::Test::HasFailure(); ++frame) {
            EXPECT_NEAR(page.At<double>("times", frame), run.Trace[frame]["time_ms"].get<double>(), 1e-3);
            ExpectFrameInPage(page, run.Trace[frame], frame);
        }
    }
}

// The page draws with the player's colours and reads the state track's codes from its data,
// both from the definitions the pictures and ReplayPage use: its script keeps none of its own.
TEST(HtmlReplay, CarriesThePlayersColoursAndStateCodes)
{
    auto hex = [](Rgb color) {
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", color.R, color.G, color.B);
        return std::string(text);
    };
    ReplayRun run = PlayWithPage(EDGE_SCENE, "edge.json");
    ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Error;
    ReplayPage page(run.Html);
    ASSERT_TRUE(page.Ok);
    ASSERT_EQ(page.Scene["palette"].size(), std::size(PAGE_COLORS));
    for (const NamedColor& color : PAGE_COLORS)
        EXPECT_EQ(page.Scene["palette"][color.Name], hex(color.Color)) << color.Name;
    ASSERT_EQ(page.Scene["states"].size(), std::size(ENTITY_STATES));
    for (const NamedState& state : ENTITY_STATES)
        EXPECT_EQ(page.Scene["states"][state.Name], state.Code) << state.Name;
    // Objects take the palette in the order they joined, as in the pictures.
    for (size_t i = 0; i < page.Scene["objects"].size(); ++i)
        EXPECT_EQ(page.Scene["objects"][i]["color"], hex(PaletteColor(static_cast<int>(i)))) << i;

    std::string pageTemplate = ReadText(fs::path(TestSourcePath()) / "player/outputs/replay/ReplayPage.html");
    for (const NamedColor& color : PAGE_COLORS)
        EXPECT_EQ(pageTemplate.find("0x" + hex(color.Color).substr(1)), std::string::npos) << color.Name;
    EXPECT_EQ(pageTemplate.find("STATE_ABSENT = 0"), std::string::npos);
}

TEST(HtmlReplay, NamesWhatHidesAnObjectAndTheCurveAsItGrows)
{
    ReplayRun run = PlayWithPage(EDGE_SCENE, "edge.json");
    ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Error;
    ReplayPage page(run.Html);
    ASSERT_TRUE(page.Ok);
    int last = page.Frames() - 1;
    auto hider = [&](const char* name) {
        std::vector<int32_t> state = page.Value<int32_t>("state", page.ObjectIndex(name), last);
        return state[3] > 0 ? page.Scene["objects"][state[3] - 1]["name"].get<std::string>() : std::string();
    };
    EXPECT_EQ(hider("Statue"), "RoomB") << "hidden with the place the portal pass hid";
    EXPECT_EQ(hider("RoomB"), "RoomB");
    EXPECT_EQ(hider("Ghost"), "Ghost");
    EXPECT_EQ(hider("Tail"), "") << "drawn: its parent hides only itself";
    // The shut door's link, closed, on the place it leads from.
    int roomA = page.ObjectIndex("RoomA");
    EXPECT_EQ(page.Value<int32_t>("links", roomA, last),
              (std::vector<int32_t>{page.ObjectIndex("RoomB"), page.ObjectIndex("Door"), 0}));
    // One point more each frame: the curve's line is kept anew each frame, in the curve's frame
    // (the curve stands at the origin), from its first point to its last.
    int track = page.ObjectIndex("Track");
    std::vector<float> first = page.Value<float>("curve", track, 0), end = page.Value<float>("curve", track, last);
    EXPECT_NE(first, end);
    ASSERT_GE(end.size(), 6u);
    EXPECT_NEAR(end[0], 0.0f, 1e-4f);
    EXPECT_NEAR(end[end.size() - 3], 30.0f, 1e-3f);
    EXPECT_EQ(page.Scene["objects"][track]["kind"], "curve");
}

// The cameras the portal pass traversed from, frame by frame, with their lenses: the demo's
// pass looks through the guard's eye (a debug camera), the edge scene's through the render
// camera; a scene whose pass is never switched on keeps none.
TEST(HtmlReplay, KeepsTheCamerasThePortalPassUsed)
{
    struct PassCase {
        const char* name;
        std::string text;
        const char* camera; // null: no pass
        float fov, aspect, nearDistance, farDistance;
    };
    const PassCase cases[] = {
        {"the demo", ReadText(fs::path(TestSourcePath()) / "scenes/demo.json"), "GuardEye", 1.2f, 4.0f / 3, 0.1f, 60},
        {"the edge scene", EDGE_SCENE, "Eye", 1.2f, 4.0f / 3, 0.1f, 100},
        {"no Portal Management", ReadText(fs::path(TestSourcePath()) / "scenes/occlusion.json"), nullptr, 0, 0, 0, 0},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayRun run = PlayWithPage(c.text, "scene.json");
        ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Error;
        ReplayPage page(run.Html);
        ASSERT_TRUE(page.Ok);
        for (int frame = 0; frame < page.Frames(); ++frame) {
            std::vector<float> cameras = page.Value<float>("passCameras", 0, frame);
            if (!c.camera) {
                EXPECT_TRUE(cameras.empty()) << "frame " << frame;
                continue;
            }
            std::vector<float> expected = {static_cast<float>(page.ObjectIndex(c.camera)), c.fov, c.aspect,
                                           c.nearDistance, c.farDistance};
            ASSERT_EQ(cameras, expected) << "frame " << frame;
        }
    }
}

// A TransPlace object is named with the behaviour whose group lists it, and keeps the box the
// portal pass tests against the places' boxes: the lamp hangs through the wall between the
// Gallery and the Library, so its box reaches into both. Other objects keep no box.
TEST(HtmlReplay, KeepsTheTransPlaceObjectsAndTheirBoxes)
{
    fs::path scene = fs::path(TestSourcePath()) / "scenes/examples/portals/portal-management.json";
    ReplayRun run = PlayWithPage(ReadText(scene), "portal-management.json");
    ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Error;
    ReplayPage page(run.Html);
    ASSERT_TRUE(page.Ok);
    const Json& objects = page.Scene["objects"];
    int lamp = page.ObjectIndex("Lamp");
    ASSERT_GE(lamp, 0);
    ASSERT_TRUE(objects[lamp].contains("transPlace"));
    EXPECT_EQ(page.Scene["behaviors"][objects[lamp]["transPlace"].get<int>()]["name"], "portals");
    for (const char* other : {"Statue", "Eye", "DoorGL"}) {
        EXPECT_FALSE(objects[page.ObjectIndex(other)].contains("transPlace")) << other;
        EXPECT_TRUE(page.Value<float>("box", page.ObjectIndex(other), 0).empty()) << other;
    }
    std::vector<float> box = page.Value<float>("box", lamp, 0);
    ASSERT_EQ(box.size(), 6u);
    const Json& position = run.Trace[0]["objects"]["Lamp"]["position"];
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR((box[k] + box[k + 3]) / 2, position[k].get<float>(), 1e-5f) << "centred on the lamp";
        EXPECT_GT(box[k + 3], box[k]);
    }
    std::vector<float> gallery = page.Value<float>("box", page.ObjectIndex("Gallery"), 0);
    std::vector<float> library = page.Value<float>("box", page.ObjectIndex("Library"), 0);
    ASSERT_EQ(gallery.size(), 6u);
    ASSERT_EQ(library.size(), 6u);
    EXPECT_LT(box[2], gallery[5]) << "reaches into the Gallery";
    EXPECT_GT(box[5], library[2]) << "reaches into the Library";
}

// Occlusion as the render explained it: each active occluder's hull in its own frame (the
// pillar's box, the screen's quad under a turned, stretched frame), and each object it hid,
// frame by frame, named with its occluder; what hangs below a hidden hierarchy names its parent.
TEST(HtmlReplay, KeepsOccludersHullsAndWhatEachHid)
{
    ReplayRun run = PlayWithPage(ReadText(fs::path(TestSourcePath()) / "scenes/occlusion.json"), "occlusion.json");
    ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Error;
    ReplayPage page(run.Html);
    ASSERT_TRUE(page.Ok);
    std::map<std::string, Json> hulls;
    std::map<std::string, int> order;
    for (const Json& occluder : page.Scene["occluders"]) {
        std::string name = page.Scene["objects"][occluder["object"].get<int>()]["name"];
        hulls[name] = occluder["hull"];
        order[name] = static_cast<int>(order.size());
    }
    EXPECT_EQ(hulls.size(), 3u);
    EXPECT_FALSE(hulls.count("Pane")) << "an occluder switched off is never worked out";
    ASSERT_TRUE(hulls.count("Pillar") && hulls.count("Screen"));
    // The pillar's hull: the box's eight corners, back in the pillar's frame, and every edge
    // joins two of them.
    std::vector<float> corners = hulls["Pillar"]["positions"];
    ASSERT_EQ(corners.size(), 24u);
    float half = std::fabs(corners[0]);
    EXPECT_GT(half, 0.1f);
    for (float v : corners)
        EXPECT_NEAR(std::fabs(v), half, 1e-4f);
    std::vector<uint32_t> edges = hulls["Pillar"]["edges"];
    EXPECT_GE(edges.size(), 2u * 12u);
    for (uint32_t v : edges)
        EXPECT_LT(v, 8u);
    // The screen's quad: four corners in its own plane, whatever its frame does in the world.
    std::vector<float> quad = hulls["Screen"]["positions"];
    ASSERT_EQ(quad.size(), 12u);
    for (size_t k = 2; k < quad.size(); k += 3)
        EXPECT_NEAR(quad[k], quad[2], 1e-4f);

    int last = page.Frames() - 1;
    // The pillar's shadow in the last frame: outline edges as world point pairs, on the pillar's
    // side of the courtyard (x from about 2 to 4).
    std::vector<float> shadow = page.Value<float>("shadow", order["Pillar"], last);
    ASSERT_FALSE(shadow.empty());
    EXPECT_EQ(shadow.size() % 6, 0u);
    for (size_t k = 0; k < shadow.size(); k += 3)
        EXPECT_TRUE(shadow[k] > 1.5f && shadow[k] < 4.5f) << shadow[k];
    auto state = [&](const char* name, int frame) { return page.Value<int32_t>("state", page.ObjectIndex(name), frame); };
    auto hider = [&](const std::vector<int32_t>& s) {
        return s[3] > 0 ? page.Scene["objects"][s[3] - 1]["name"].get<std::string>() : std::string();
    };
    std::vector<int32_t> lamp = state("Lamp", last), cart = state("Cart", last), body = state("Body", last);
    EXPECT_EQ(lamp[0], ReplayPage::STATE_OCCLUDED);
    EXPECT_EQ(hider(lamp), "Screen");
    EXPECT_EQ(cart[0], ReplayPage::STATE_OCCLUDED);
    EXPECT_EQ(hider(cart), "Pillar");
    EXPECT_EQ(body[0], ReplayPage::STATE_HIDDEN);
    EXPECT_EQ(hider(body), "Cart") << "hidden with its parent's hierarchy";
    for (const char* drawn : {"Bell", "Post", "FlagPole", "Vase"})
        EXPECT_EQ(state(drawn, last)[0], ReplayPage::STATE_DRAWN) << drawn;
    // The crate rolls in and out of the wall's shadow: occluded by the wall in some frames only.
    int behind = 0;
    for (int frame = 0; frame <= last; ++frame) {
        std::vector<int32_t> crate = state("Crate", frame);
        if (crate[0] == ReplayPage::STATE_OCCLUDED) {
            ++behind;
            EXPECT_EQ(hider(crate), "Wall") << "frame " << frame;
        }
    }
    EXPECT_GT(behind, 0);
    EXPECT_LT(behind, last + 1);
}

// The host's own world matrices, rows for rows, with objects deleted and made between frames.
TEST(HtmlReplay, RecordsTheHostsWorldMatricesAndObjectsComingAndGoing)
{
    PlayerHost host;
    Scene scene;
    std::string error;
    Json document;
    ASSERT_TRUE(host.Start(Scenario::ModulePath(), error)) << error;
    ASSERT_TRUE(ParseSceneText(EDGE_SCENE, "edge.json", document, error)) << error;
    CKContext& context = host.GetContext();
    ASSERT_TRUE(LoadScene(context, host.GetModule(), document, "edge.json", scene, error)) << error;
    const int frames = 6, doomedAt = 3;
    FramePlayer player(context, scene, frames);
    SceneView view(context, scene.RenderContext);
    HtmlReplay replay(context, scene, player, view, "edge.json");
    CK_ID doomed = context.GetObjectByName("Ghost", CKCID_3DENTITY)->GetID();
    CK_ID newcomer = 0;
    std::vector<std::map<std::string, MkMatrix>> worlds(frames);
    for (int frame = 0; frame < frames; ++frame) {
        player.PlayFrame();
        replay.RecordFrame();
        for (CK_ID id : context.GetObjectsListByClassID(CKCID_3DENTITY)) {
            auto* entity = static_cast<CK3dEntity*>(context.GetObject(id));
            std::string key = entity->GetName() + (id == newcomer ? "#" + std::to_string(id) : "");
            if (entity->GetName()[0] != '\0' && entity->GetName() != std::string("X"))
                worlds[frame][key] = entity->GetWorldMatrix();
        }
        if (frame + 1 == doomedAt) {
            context.DestroyObject(doomed);
            newcomer = context.CreateObjectOfClass<CK3dEntity>("Sheared")->GetID();
        }
    }
    ThreeLibrary three; // the page's data is what is checked here, not its scripts
    std::string html;
    ASSERT_TRUE(replay.WritePage(three, html, error)) << error;
    ReplayPage page(html);
    ASSERT_TRUE(page.Ok);
    std::string newcomerName = "Sheared#" + std::to_string(newcomer);
    for (int frame = 0; frame < frames; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        for (const auto& [name, world] : worlds[frame]) {
            int i = page.ObjectIndex(name);
            ASSERT_GE(i, 0) << name;
            std::vector<float> position = page.Value<float>("position", i, frame);
            std::vector<float> axes = page.Value<float>("axes", i, frame);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(position[k], world.m[3][k]) << name;
                for (int row = 0; row < 3; ++row)
                    EXPECT_EQ(axes[3 * row + k], world.m[row][k]) << name << " row " << row;
            }
        }
        std::vector<int32_t> ghost = page.Value<int32_t>("state", page.ObjectIndex("Ghost"), frame);
        EXPECT_EQ(ghost[0] == ReplayPage::STATE_ABSENT, frame >= doomedAt) << "Ghost is deleted before frame 3";
        std::vector<int32_t> made = page.Value<int32_t>("state", page.ObjectIndex(newcomerName), frame);
        EXPECT_EQ(!made.empty() && made[0] != ReplayPage::STATE_ABSENT, frame >= doomedAt) << newcomerName;
    }
}

TEST(HtmlReplay, ARecordPastItsBoundWritesNoPage)
{
    PlayerHost host;
    Scene scene;
    std::string error;
    Json document;
    ASSERT_TRUE(host.Start(Scenario::ModulePath(), error)) << error;
    ASSERT_TRUE(ParseSceneText(EDGE_SCENE, "edge.json", document, error)) << error;
    ASSERT_TRUE(LoadScene(host.GetContext(), host.GetModule(), document, "edge.json", scene, error)) << error;
    FramePlayer player(host.GetContext(), scene, 40);
    SceneView view(host.GetContext(), scene.RenderContext);
    HtmlReplay replay(host.GetContext(), scene, player, view, "edge.json", 4096);
    for (int frame = 0; frame < 40; ++frame) {
        player.PlayFrame();
        replay.RecordFrame();
    }
    EXPECT_LT(replay.GetFrames(), 40) << "recording stops at the bound";
    std::string html = "left over";
    EXPECT_FALSE(replay.WritePage(ThreeLibrary(), html, error));
    EXPECT_TRUE(html.empty());
    EXPECT_NE(error.find("passed 4096 bytes after"), std::string::npos) << error;
    EXPECT_NE(error.find("--frames"), std::string::npos) << error;
}

// Names and descriptions reach the page as text, never as markup or script.
TEST(HtmlReplay, SceneTextCannotBreakOutOfThePage)
{
    const std::string hostile = "</script><script>document.title='owned'</script><!--<script>&amp;\"'\u2028";
    SceneBuilder scene;
    scene.Description(hostile).Object(
        {{"name", "</SCRIPT >" + hostile}, {"class", "3dObject"}, {"mesh", "box"}});
    ReplayRun run = PlayWithPage(scene.Text(), "<b>scene</b> & co.json");
    ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Error;
    // The template's scripts end where they should, and nowhere else.
    std::string lower = run.Html;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t closings = 0;
    for (size_t at = lower.find("</script"); at != std::string::npos; at = lower.find("</script", at + 1))
        ++closings;
    EXPECT_EQ(closings, 6u) << "scene, columns, data, three.js, orbit controls, the page's code";
    EXPECT_EQ(lower.find("<!--<script"), std::string::npos);
    ReplayPage page(run.Html);
    ASSERT_TRUE(page.Ok);
    EXPECT_EQ(page.Scene["description"], hostile);
    EXPECT_EQ(page.Scene["objects"][0]["name"], "</SCRIPT >" + hostile);
    EXPECT_NE(run.Html.find("<title>kinemora replay: &lt;b&gt;scene&lt;/b&gt; &amp; co.json</title>"),
              std::string::npos);
}

// --- three.js from libjs-three -----------------------------------------------------------------

TEST(ThreeLibrary, DebiansPackageLoads)
{
    ThreeLibrary three;
    std::string error;
    ASSERT_TRUE(LoadThreeLibrary(ThreeDirectory(), three, error)) << error;
    EXPECT_FALSE(three.Revision.empty());
    EXPECT_NE(three.OrbitControls.find("OrbitControls"), std::string::npos);
}

TEST(ThreeLibrary, MissingOrDamagedFilesAreRefusedNamingTheFile)
{
    const std::string core = "var REVISION=\"111\";function WebGLRenderer(){}";
    const std::string controls = "THREE.OrbitControls=function(){};";
    struct LibraryCase {
        const char* name;
        const char* coreText;     // null: no file
        const char* controlsText; // null: no file
        const char* blamed;       // the file the message names
        const char* says;
    };
    const LibraryCase cases[] = {
        {"no library at all", nullptr, nullptr, "three.min.js", "no such file"},
        {"no orbit controls", core.c_str(), nullptr, "OrbitControls.js", "no such file"},
        {"an empty library", "", controls.c_str(), "three.min.js", "does not define three.js"},
        {"something else in its place", "<html>Not Found</html>", controls.c_str(), "three.min.js",
         "does not define three.js"},
        {"orbit controls without the controls", core.c_str(), "// nothing", "OrbitControls.js",
         "does not define OrbitControls"},
    };
    for (const LibraryCase& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder dir("replay");
        fs::create_directories(dir.Path / "examples/js/controls");
        if (c.coreText)
            std::ofstream(dir.Path / "three.min.js") << c.coreText;
        if (c.controlsText)
            std::ofstream(dir.Path / "examples/js/controls/OrbitControls.js") << c.controlsText;
        ThreeLibrary three;
        std::string error;
        EXPECT_FALSE(LoadThreeLibrary(dir.Path.string(), three, error));
        EXPECT_NE(error.find(c.blamed), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find("libjs-three"), std::string::npos) << error;
    }

    // A directory where the file should be, and a file past the bound (sparse: no disk used).
    TemporaryFolder dir("replay");
    fs::create_directories(dir.Path / "three.min.js");
    ThreeLibrary three;
    std::string error;
    EXPECT_FALSE(LoadThreeLibrary(dir.Path.string(), three, error));
    EXPECT_NE(error.find("not a readable file"), std::string::npos) << error;
    fs::remove(dir.Path / "three.min.js");
    std::ofstream(dir.Path / "three.min.js") << core;
    fs::resize_file(dir.Path / "three.min.js", (size_t(16) << 20) + 1);
    EXPECT_FALSE(LoadThreeLibrary(dir.Path.string(), three, error));
    EXPECT_NE(error.find("more than the 16 MiB"), std::string::npos) << error;
}

TEST(ThreeLibrary, ScriptEndingsInTheLibraryAreEscapedForInlining)
{
    TemporaryFolder dir("replay");
    fs::create_directories(dir.Path / "examples/js/controls");
    std::ofstream(dir.Path / "three.min.js")
        << "var REVISION=\"111\";function WebGLRenderer(){}var a=\"</script>\",b=/<\\/SCRIPT/,c='<!--';";
    std::ofstream(dir.Path / "examples/js/controls/OrbitControls.js") << "THREE.OrbitControls=1;//</Script >";
    ThreeLibrary three;
    std::string error;
    ASSERT_TRUE(LoadThreeLibrary(dir.Path.string(), three, error)) << error;
    EXPECT_EQ(three.Revision, "111");
    EXPECT_EQ(three.Core,
              "var REVISION=\"111\";function WebGLRenderer(){}var a=\"<\\/script>\",b=/<\\/SCRIPT/,c='<\\!--';");
    EXPECT_EQ(three.OrbitControls, "THREE.OrbitControls=1;//<\\/Script >");
}
