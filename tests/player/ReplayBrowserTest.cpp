// The replay page in a browser: headless Chromium (Debian's chromium, drawing WebGL in software)
// opens the page `kinemora play --html` writes for the demo. With #selftest in its address the
// page writes, from its own scene graph, where it draws every object at frames 0, 60 and the
// last, which the test compares with the trace; the screenshot must show a picture, not one
// colour, and the names beside the objects must not cover one another. The object list, a
// selected object's path and its position and orientation graphs, and what the panels of occluders and TransPlace
// objects say come from the page as drawn too, and so do each view's camera (top, front, side,
// the render camera, the portal pass's camera) and where it shows the objects. Without WebGL the
// page must say so in words. A scene far from the origin must open too.
//
// The plain build runs these; the sanitized build skips them (they test the page, not memory).
// Without chromium they fail, saying how to install it, unless KINEMORA_SKIP_BROWSER is set.
#include "tests/support/JsonExpect.h"
#include "tests/support/ReadText.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

int RunCommand(const std::string& command)
{
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The text of <pre id="kinemora-selftest"> in a dumped document, unescaped.
Json SelfTestReport(const std::string& dom)
{
    const std::string open = "id=\"kinemora-selftest\"";
    size_t at = dom.find(open);
    if (at == std::string::npos)
        return Json();
    at = dom.find('>', at) + 1;
    std::string text = dom.substr(at, dom.find("</pre>", at) - at), plain;
    for (size_t i = 0; i < text.size(); ++i) {
        static const std::pair<const char*, char> ENTITIES[] = {
            {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&nbsp;", ' '}};
        bool replaced = false;
        for (const auto& [entity, c] : ENTITIES)
            if (text.compare(i, std::strlen(entity), entity) == 0) {
                plain.push_back(c);
                i += std::strlen(entity) - 1;
                replaced = true;
                break;
            }
        if (!replaced)
            plain.push_back(text[i]);
    }
    return Json::parse(plain, nullptr, false);
}

class ReplayBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the browser test runs in the plain build";
#endif
        if (RunCommand("command -v chromium >/dev/null 2>&1") != 0) {
            if (std::getenv("KINEMORA_SKIP_BROWSER"))
                GTEST_SKIP() << "no chromium, and KINEMORA_SKIP_BROWSER is set";
            FAIL() << "the replay page is tested in Debian's chromium: apt-get install chromium (./dev.sh does)";
        }
        std::string play = "cd '" + Dir.Path.string() + "' && '" + TestPlayerPath() +
                           "' play --html demo.html " + "--trace trace.jsonl --quiet --module '" +
                           TestModulePath() + "' 2>play.txt";
        ASSERT_EQ(RunCommand(play), 0) << ReadText(Dir / "play.txt");
    }

    // Opens the page at `fragment` in headless Chromium with a fresh profile and no network
    // use, lets it run for ten seconds of page time, and gives the document as it then stands.
    std::string OpenPage(const std::string& fragment, const std::string& extraFlags,
                         const std::string& page = "demo.html")
    {
        std::string command =
            "cd '" + Dir.Path.string() + "' && timeout 180 chromium --headless --no-sandbox " +
            "--disable-gpu --no-first-run --disable-background-networking " +
            "--disable-component-update --disable-sync --user-data-dir=profile " +
            "--window-size=1280,800 --virtual-time-budget=10000 " + extraFlags + " --dump-dom 'file://" +
            (Dir / page).string() + "#" + fragment + "' >dom.html 2>chromium.txt";
        int code = RunCommand(command);
        EXPECT_EQ(code, 0) << "chromium failed; see " << (Dir / "chromium.txt");
        return ReadText(Dir / "dom.html");
    }

    // The trace the page was written beside, one record per frame.
    std::vector<Json> ReadTrace()
    {
        std::vector<Json> trace;
        std::istringstream lines(ReadText(Dir / "trace.jsonl"));
        for (std::string line; std::getline(lines, line);)
            trace.push_back(Json::parse(line));
        return trace;
    }

    // Plays a scene (a path in the repository, or an absolute one) into a page of the test's folder.
    void PlayIntoPage(const std::string& scene, const std::string& page)
    {
        std::string play = "cd '" + Dir.Path.string() + "' && '" + TestPlayerPath() + "' play '" +
                           (fs::path(TestSourcePath()) / scene).string() + "' --html " + page +
                           " --quiet --module '" + TestModulePath() + "' 2>play.txt";
        ASSERT_EQ(RunCommand(play), 0) << ReadText(Dir / "play.txt");
    }

    // Kept when a test fails, with the page, the screenshot and what chromium said.
    TemporaryFolder Dir{"browser", TemporaryFolder::KEEP_IF_FAILED};
};

// Every pixel of an RGB PNG, or none when it cannot be read.
std::vector<unsigned char> ReadPng(const fs::path& path, int& width, int& height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return pixels;
    image.format = PNG_FORMAT_RGB;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        pixels.clear();
    return pixels;
}

// Heading, pitch and roll of unit axes, as the page's orientation graph defines them: the matrix
// turns about Z by the roll, then X by the pitch, then Y by the heading, about the world's axes.
// Rebuilt here from that definition: dir = (cos p sin h, -sin p, cos p cos h), right.y = sin r
// cos p, up.y = cos r cos p; straight up or down, the roll is 0 and right = (cos h, 0, -sin h).
std::array<double, 3> HeadingPitchRoll(const Json& o)
{
    auto v = [&](const char* axis, int k) { return o[axis][k].get<double>(); };
    double pitch = std::asin(std::clamp(-v("dir", 1), -1.0, 1.0));
    if (std::fabs(v("dir", 1)) < 0.99999)
        return {std::atan2(v("dir", 0), v("dir", 2)), pitch, std::atan2(v("right", 1), v("up", 1))};
    return {std::atan2(-v("right", 2), v("right", 0)), pitch, 0.0};
}

} // namespace

TEST_F(ReplayBrowser, ThePageDrawsEveryObjectWhereTheTraceSays)
{
    std::string dom = OpenPage("frame=60&selftest", "--use-gl=swiftshader --enable-unsafe-swiftshader "
                                                    "--screenshot=" + (Dir / "shot.png").string());
    Json report = SelfTestReport(dom);
    ASSERT_TRUE(report.is_object()) << "the page wrote no report; see " << (Dir / "dom.html");
    ASSERT_EQ(report["error"], Json()) << report["error"];
    ASSERT_EQ(report["ready"], true);
    EXPECT_TRUE(report["three"].is_string()) << "three.js's revision, as the page found it";

    std::vector<Json> trace = ReadTrace();
    ASSERT_EQ(report["frames"], trace.size());

    // Every object of the trace at frames 0, 60 and the last, placed as the trace says.
    const Json& objects = report["objects"];
    for (int frame : {0, 60, static_cast<int>(trace.size()) - 1}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const Json& traced = trace[frame]["objects"];
        EXPECT_EQ(objects.size(), traced.size());
        for (const auto& [name, o] : traced.items()) {
            ASSERT_TRUE(objects.contains(name) && objects[name].contains(std::to_string(frame))) << name;
            const Json& drawn = objects[name][std::to_string(frame)];
            Json expected = {{"position", o["position"]}, {"right", o["right"]}, {"up", o["up"]}, {"dir", o["dir"]}};
            ExpectJsonNear(drawn, expected, 1e-4, name);
        }
    }
    // A mesh for each object of the demo that has a surface: a mesh or a flat rectangle.
    Json demo = Json::parse(ReadText(fs::path(TestSourcePath()) / "scenes/demo.json"));
    int surfaces = 0;
    for (const Json& object : demo["objects"])
        surfaces += object.contains("mesh") || object.value("class", "") == "FlatEntity";
    EXPECT_EQ(report["meshes"], surfaces);

    // The names beside the objects at the default view: many, and none over another.
    const Json& labels = report["labels"];
    EXPECT_GT(labels.size(), 20u);
    for (size_t a = 0; a < labels.size(); ++a)
        for (size_t b = a + 1; b < labels.size(); ++b) {
            std::vector<double> p = labels[a], q = labels[b];
            bool overlap = p[0] < q[2] - 0.01 && q[0] < p[2] - 0.01 && p[1] < q[3] - 0.01 && q[1] < p[3] - 0.01;
            EXPECT_FALSE(overlap) << "labels " << labels[a] << " and " << labels[b] << " overlap";
        }

    // A picture: many colours, and the view mostly not the background.
    int width = 0, height = 0;
    std::vector<unsigned char> pixels = ReadPng(Dir / "shot.png", width, height);
    ASSERT_FALSE(pixels.empty()) << "no screenshot";
    std::set<uint32_t> colors;
    int drawn = 0, viewPixels = 0;
    for (int y = height / 4; y < height * 3 / 4; ++y)
        for (int x = width / 4; x < width * 3 / 4; ++x) {
            const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
            colors.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            ++viewPixels;
            drawn += std::abs(p[0] - 26) + std::abs(p[1] - 30) + std::abs(p[2] - 38) > 24; // not the background
        }
    EXPECT_GT(colors.size(), 100u) << "the middle of the screenshot is nearly one colour";
    EXPECT_GT(drawn, viewPixels / 4) << "the middle of the screenshot is mostly background";
}

TEST_F(ReplayBrowser, WithoutWebGlThePageSaysSoInWords)
{
    std::string dom = OpenPage("selftest", "--disable-webgl --disable-3d-apis");
    Json report = SelfTestReport(dom);
    ASSERT_TRUE(report.is_object()) << "the page wrote no report; see " << (Dir / "dom.html");
    EXPECT_EQ(report["ready"], false);
    EXPECT_NE(dom.find("<h2>This browser cannot draw the replay</h2>"), std::string::npos);
    EXPECT_NE(report["error"].get<std::string>().find("WebGL"), std::string::npos) << report["error"];
    EXPECT_NE(dom.find("<div id=\"message\">"), std::string::npos) << "the message is shown, not hidden";
}

// Far from the origin a coordinate plus the grid's step is the same number: the page counts its
// grid lines, so it still opens (it used to loop for ever) and places the objects.
TEST_F(ReplayBrowser, ASceneFarFromTheOriginOpens)
{
    std::ofstream(Dir / "far.json") << R"({"kinemora_scene": 1, "objects": [
        {"name": "Box", "class": "3dObject", "mesh": "box", "position": [1e16, 0, 0]},
        {"name": "Eye", "class": "Camera", "position": [1e16, 0, -10]}], "render": {"camera": "Eye"}})";
    std::string play = "cd '" + Dir.Path.string() + "' && '" + TestPlayerPath() +
                       "' play far.json --html far.html " + "--quiet --module '" + TestModulePath() +
                       "' 2>play.txt";
    ASSERT_EQ(RunCommand(play), 0) << ReadText(Dir / "play.txt");
    Json report = SelfTestReport(OpenPage("selftest", "--use-gl=swiftshader --enable-unsafe-swiftshader", "far.html"));
    ASSERT_TRUE(report.is_object()) << "the page wrote no report; see " << (Dir / "dom.html");
    ASSERT_EQ(report["error"], Json()) << report["error"];
    EXPECT_EQ(report["ready"], true);
    EXPECT_NEAR(report["objects"]["Box"]["0"]["position"][0].get<double>(), 1e16, 1e9);
}

// The object list names every object of the run, and with the "moving" filter those whose
// placement changes. The object that travels farthest, selected from the address, has its path
// drawn through its position at every frame, and each coordinate's curve of its graph passes
// through the trace's values at their frames (read back through the graph's axes).
TEST_F(ReplayBrowser, TheListThePathAndTheGraphFollowTheTrace)
{
    std::vector<Json> trace = ReadTrace();
    ASSERT_GT(trace.size(), 2u);
    std::set<std::string> names, moving;
    std::string mover;
    double farthest = 0;
    for (const auto& [name, first] : trace[0]["objects"].items()) {
        names.insert(name);
        double travel = 0;
        for (const Json& record : trace) {
            const Json& o = record["objects"][name];
            for (const char* field : {"position", "right", "up", "dir", "scale"})
                if (o[field] != first[field])
                    moving.insert(name);
            for (int k = 0; k < 3; ++k)
                travel = std::max(travel, std::fabs(o["position"][k].get<double>() -
                                                    first["position"][k].get<double>()));
        }
        // A name the address can carry as it is.
        bool plain = std::all_of(name.begin(), name.end(),
                                 [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
        if (travel > farthest && plain) {
            farthest = travel;
            mover = name;
        }
    }
    ASSERT_FALSE(mover.empty()) << "nothing moves in the demo";
    ASSERT_FALSE(moving.empty());
    ASSERT_LT(moving.size(), names.size()) << "the filter must leave something out";

    Json report = SelfTestReport(OpenPage("frame=30&select=" + mover + "&selftest",
                                          "--use-gl=swiftshader --enable-unsafe-swiftshader"));
    ASSERT_TRUE(report.is_object()) << "the page wrote no report; see " << (Dir / "dom.html");
    ASSERT_EQ(report["error"], Json()) << report["error"];
    EXPECT_EQ(report["list"].size(), names.size());
    EXPECT_EQ(report["list"].get<std::set<std::string>>(), names);
    EXPECT_EQ(report["moving"].get<std::set<std::string>>(), moving);
    ASSERT_EQ(report["selected"], mover);

    const Json& path = report["path"];
    ASSERT_EQ(path.size(), trace.size());
    for (size_t f = 0; f < trace.size(); ++f)
        ExpectJsonNear(path[f], trace[f]["objects"][mover]["position"], 1e-4, mover + " at frame " + std::to_string(f));
    const char* axes[] = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k) {
        const Json& curve = report["graph"][axes[k]];
        ASSERT_EQ(curve.size(), trace.size()) << axes[k];
        for (size_t f = 0; f < trace.size(); ++f) {
            SCOPED_TRACE(std::string(axes[k]) + " at frame " + std::to_string(f));
            EXPECT_NEAR(curve[f][0].get<double>(), static_cast<double>(f), 1e-6);
            EXPECT_NEAR(curve[f][1].get<double>(), trace[f]["objects"][mover]["position"][k].get<double>(), 1e-4);
        }
    }
}

// An occluder's panel says it is one and names what it hides at that frame; a TransPlace
// object's panel says why the portal pass showed it (the place it was seen through) or hid it
// (no place it overlaps was shown), and an object hidden with its place says that instead.
TEST_F(ReplayBrowser, OccludersAndTransPlaceObjectsSayWhatTheyHideAndWhy)
{
    PlayIntoPage("scenes/occlusion.json", "occlusion.html");
    PlayIntoPage("scenes/examples/portals/portal-management.json", "rooms.html");
    // The same rooms seen only as far as the Hall: neither place the lamp hangs in is shown.
    std::string rooms = ReadText(fs::path(TestSourcePath()) / "scenes/examples/portals/portal-management.json");
    size_t depth = rooms.find("\"Traversal Depth\": 2");
    ASSERT_NE(depth, std::string::npos);
    std::ofstream(Dir / "hall.json") << rooms.replace(depth, 20, "\"Traversal Depth\": 1");
    PlayIntoPage((Dir / "hall.json").string(), "hall.html");
    const std::string gl = "--use-gl=swiftshader --enable-unsafe-swiftshader";
    struct PanelCase { const char* page; const char* fragment; const char* says; const char* saysNot; };
    const PanelCase CASES[] = {
        {"occlusion.html", "frame=1000&select=Pillar&selftest", "an occluder; at this frame it hides Cart", "Lamp"},
        {"occlusion.html", "frame=1000&select=Screen&selftest", "an occluder; at this frame it hides Lamp", "Cart"},
        {"occlusion.html", "frame=1000&select=Cart&selftest", "hidden by occlusion behind Pillar", "an occluder"},
        {"rooms.html", "select=Lamp&selftest", "showed it: it is seen through Gallery, shown", "Library"},
        {"hall.html", "select=Lamp&selftest", "hid it: no place its box overlaps was shown (Gallery, Library hidden)",
         "showed it"},
        {"rooms.html", "select=Shelf&selftest", "hidden by the portal pass with its place Library", "TransPlace"},
    };
    for (const PanelCase& c : CASES) {
        SCOPED_TRACE(std::string(c.page) + "#" + c.fragment);
        Json report = SelfTestReport(OpenPage(c.fragment, gl, c.page));
        ASSERT_TRUE(report.is_object()) << "the page wrote no report; see " << (Dir / "dom.html");
        ASSERT_EQ(report["error"], Json()) << report["error"];
        std::string panel = report.value("panel", "");
        EXPECT_NE(panel.find(c.says), std::string::npos) << panel;
        EXPECT_EQ(panel.find(c.saysNot), std::string::npos) << panel;
    }
}

// The orientation graph draws heading, pitch and roll as the trace's axes give them, unwrapped:
// the carousel turns 270° about +y, so its heading passes ±π and must go on as one line; the
// glider, turned along a winding path and banked into its bends, moves all three.
TEST_F(ReplayBrowser, TheOrientationGraphFollowsTheTrace)
{
    std::vector<Json> trace = ReadTrace();
    ASSERT_GT(trace.size(), 2u);
    const std::string gl = "--use-gl=swiftshader --enable-unsafe-swiftshader";
    for (const std::string object : {"Carousel", "Glider"}) {
        SCOPED_TRACE(object);
        // The angles from the trace, each within π of the frame before.
        std::vector<std::array<double, 3>> expected;
        for (const Json& record : trace) {
            std::array<double, 3> a = HeadingPitchRoll(record["objects"][object]);
            if (!expected.empty())
                for (int k = 0; k < 3; ++k)
                    a[k] -= 2 * M_PI * std::round((a[k] - expected.back()[k]) / (2 * M_PI));
            expected.push_back(a);
        }
        std::array<double, 3> lo = expected[0], hi = expected[0];
        for (const auto& a : expected)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], a[k]);
                hi[k] = std::max(hi[k], a[k]);
            }
        if (object == "Carousel")
            ASSERT_GT(hi[0] - lo[0], M_PI) << "the carousel's heading must pass ±π for this test";
        else
            ASSERT_TRUE(hi[1] - lo[1] > 0.05 && hi[2] - lo[2] > 0.05) << "the glider must pitch and roll";

        Json report = SelfTestReport(OpenPage("frame=30&select=" + object + "&selftest", gl));
        ASSERT_TRUE(report.is_object()) << "the page wrote no report; see " << (Dir / "dom.html");
        ASSERT_EQ(report["error"], Json()) << report["error"];
        const char* names[] = {"heading", "pitch", "roll"};
        for (int k = 0; k < 3; ++k) {
            const Json& curve = report["angles"][names[k]];
            ASSERT_EQ(curve.size(), trace.size()) << names[k];
            for (size_t f = 0; f < trace.size(); ++f) {
                SCOPED_TRACE(std::string(names[k]) + " at frame " + std::to_string(f));
                EXPECT_NEAR(curve[f][0].get<double>(), static_cast<double>(f), 1e-6);
                EXPECT_NEAR(curve[f][1].get<double>(), expected[f][k], 1e-4);
            }
        }
    }
}

// The crate's panel graphs each numeric output of the behaviour that moves it: a point at every
// frame from the first it was written, equal to the trace's value in each frame it ran (after
// its last run, the value it kept). The outputs that hold no number are not graphed.
TEST_F(ReplayBrowser, TheOutputGraphsFollowTheTrace)
{
    std::vector<Json> trace = ReadTrace();
    std::map<std::string, std::map<size_t, double>> traced; // "behaviour.output" -> frame -> value
    for (size_t f = 0; f < trace.size(); ++f)
        for (const auto& [output, value] : trace[f]["behaviors"]["ease_over"]["outputs"].items())
            if (value.is_number())
                traced["ease_over." + output][f] = value.get<double>();
    ASSERT_EQ(traced.size(), 2u) << "Move To's progression and value";

    Json report = SelfTestReport(OpenPage("frame=30&select=Crate&selftest",
                                          "--use-gl=swiftshader --enable-unsafe-swiftshader"));
    ASSERT_TRUE(report.is_object()) << "the page wrote no report; see " << (Dir / "dom.html");
    ASSERT_EQ(report["error"], Json()) << report["error"];
    ASSERT_TRUE(report["outputs"].is_object());
    EXPECT_EQ(report["outputs"].size(), traced.size()) << report["outputs"].dump();
    for (const auto& [name, values] : traced) {
        SCOPED_TRACE(name);
        const Json& curve = report["outputs"][name];
        size_t first = values.begin()->first, last = values.rbegin()->first;
        ASSERT_LT(last + 1, trace.size()) << "the crate must stop before the run ends";
        ASSERT_EQ(curve.size(), trace.size() - first);
        for (size_t k = 0; k < curve.size(); ++k) {
            size_t f = first + k;
            SCOPED_TRACE("frame " + std::to_string(f));
            EXPECT_NEAR(curve[k][0].get<double>(), static_cast<double>(f), 1e-6);
            double expected = values.count(f) ? values.at(f) : values.at(last);
            EXPECT_NEAR(curve[k][1].get<double>(), expected, 1e-4);
        }
    }
}

// Each view looks where it must, and puts the scene's objects where that camera sees them: the
// top view looks down with +z up the screen, the front view along +z, the side view along −x;
// the render camera and the pass's camera (the guard's eye, a debug camera that walks) stand
// as the trace places them, with their own field of view and proportions. Every object's origin
// the page places in a view is where a pinhole camera of the host's kind (right = up × dir, the
// horizontal field of view spread over the width) puts it, and none it sees is missing.
TEST_F(ReplayBrowser, EachViewProjectsTheSceneAsItsCameraSees)
{
    std::vector<Json> trace = ReadTrace();
    const int frame = 60;
    ASSERT_GT(trace.size(), static_cast<size_t>(frame));
    const Json& objects = trace[frame]["objects"];
    Json demo = Json::parse(ReadText(fs::path(TestSourcePath()) / "scenes/demo.json"));
    auto field = [&](const std::string& name, const char* key) {
        for (const Json& o : demo["objects"])
            if (o["name"] == name)
                return o.value(key, Json());
        return Json();
    };
    ASSERT_TRUE(field("GuardEye", "aspect").is_null()) << "the guard's eye keeps the default 4:3";

    struct ViewCase {
        const char* view;
        const char* camera; // the object it looks through, or null for the free view
        std::array<double, 3> dir, up;
        double fov, aspect; // for a scene camera
    };
    const Json& render = demo["render"];
    const ViewCase CASES[] = {
        {"top", nullptr, {0, -1, 0}, {0, 0, 1}, 0, 0},
        {"front", nullptr, {0, 0, 1}, {0, 1, 0}, 0, 0},
        {"side", nullptr, {-1, 0, 0}, {0, 1, 0}, 0, 0},
        {"render", "Camera", {}, {}, field("Camera", "fov").get<double>(),
         render["width"].get<double>() / render["height"].get<double>()},
        {"pass", "GuardEye", {}, {}, field("GuardEye", "fov").get<double>(), 4.0 / 3.0},
    };
    Json report = SelfTestReport(OpenPage("frame=" + std::to_string(frame) + "&selftest",
                                          "--use-gl=swiftshader --enable-unsafe-swiftshader"));
    ASSERT_TRUE(report.is_object()) << "the page wrote no report; see " << (Dir / "dom.html");
    ASSERT_EQ(report["error"], Json()) << report["error"];
    auto vec = [](const Json& v) { return std::array<double, 3>{v[0].get<double>(), v[1].get<double>(), v[2].get<double>()}; };
    auto dot = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    for (const ViewCase& c : CASES) {
        SCOPED_TRACE(c.view);
        ASSERT_TRUE(report["views"].contains(c.view)) << report["views"].dump();
        const Json& view = report["views"][c.view];
        if (c.camera) {
            const Json& placed = objects[c.camera];
            ExpectJsonNear(view["position"], placed["position"], 1e-4, "position");
            ExpectJsonNear(view["dir"], placed["dir"], 1e-4, "dir");
            ExpectJsonNear(view["up"], placed["up"], 1e-4, "up");
            EXPECT_NEAR(view["fov"].get<double>(), c.fov, 1e-5);
            EXPECT_NEAR(view["aspect"].get<double>(), c.aspect, 1e-5);
        } else {
            ExpectJsonNear(view["dir"], Json(c.dir), 1e-3, "dir");
            ExpectJsonNear(view["up"], Json(c.up), 1e-3, "up");
        }
        std::array<double, 3> eye = vec(view["position"]), dir = vec(view["dir"]), up = vec(view["up"]);
        std::array<double, 3> right = {up[1] * dir[2] - up[2] * dir[1], up[2] * dir[0] - up[0] * dir[2],
                                       up[0] * dir[1] - up[1] * dir[0]};
        double t = std::tan(view["fov"].get<double>() / 2), aspect = view["aspect"].get<double>();
        double nearDistance = view["near"].get<double>(), farDistance = view["far"].get<double>();
        const Json& points = view["points"];
        int seen = 0;
        for (const auto& [name, o] : objects.items()) {
            if (c.camera && name == c.camera)
                continue;
            std::array<double, 3> p = vec(o["position"]), d = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
            double z = dot(d, dir), x = dot(d, right) / (z * t), y = dot(d, up) * aspect / (z * t);
            bool inside = z > nearDistance * 1.01 && z < farDistance * 0.99 && std::fabs(x) < 0.99 && std::fabs(y) < 0.99;
            bool outside = z < nearDistance * 0.99 || z > farDistance * 1.01 || std::fabs(x) > 1.01 || std::fabs(y) > 1.01;
            if (points.contains(name)) {
                EXPECT_FALSE(outside) << name << " is placed in the view, but the camera does not see it";
                EXPECT_NEAR(points[name][0].get<double>(), x, 1e-3) << name;
                EXPECT_NEAR(points[name][1].get<double>(), y, 1e-3) << name;
            } else {
                EXPECT_FALSE(inside) << name << " is in the camera's view, but the page does not place it there";
            }
            seen += inside;
        }
        EXPECT_GE(seen, 3) << "the view must see some of the scene for this test";
    }
}
