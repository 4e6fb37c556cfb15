// The run exported with --gltf, read back with the glTF library and played by an evaluator of
// its own here (keys blended as glTF says: step, linear, or slerp for rotations), must place every
// entity where the trace says at every frame's time, and show nothing of what the trace says is
// hidden or not there (yet, or any more).
#include "player/app/DemoScene.h"
#include "player/app/Play.h"
#include "tests/support/ReadText.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestPaths.h"

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// A column-major 4x4 matrix, as glTF writes them.
struct Mat {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double& At(int row, int col) { return m[col * 4 + row]; }
    double At(int row, int col) const { return m[col * 4 + row]; }
};

Mat operator*(const Mat& a, const Mat& b)
{
    Mat r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += a.At(i, k) * b.At(k, j);
            r.At(i, j) = s;
        }
    return r;
}

Mat FromTrs(const double t[3], const double q[4], const double s[3])
{
    double x = q[0], y = q[1], z = q[2], w = q[3];
    double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                      {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                      {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    Mat m;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m.At(i, j) = r[i][j] * s[j];
        m.At(i, 3) = t[i];
    }
    return m;
}

// Hidden shows as a node scaled to nothing on every axis (a portal's flat rectangle keeps two).
bool Shows(const Mat& a)
{
    double longest = 0.0;
    for (int col = 0; col < 3; ++col)
        longest = std::max(longest, std::fabs(a.At(0, col)) + std::fabs(a.At(1, col)) + std::fabs(a.At(2, col)));
    return longest > 1e-12;
}

// The floats of an accessor (tightly packed, as the export writes them).
std::vector<float> Floats(const tinygltf::Model& model, int index)
{
    const tinygltf::Accessor& accessor = model.accessors[index];
    const tinygltf::BufferView& view = model.bufferViews[accessor.bufferView];
    int width = tinygltf::GetNumComponentsInType(accessor.type);
    const unsigned char* at = model.buffers[view.buffer].data.data() + view.byteOffset + accessor.byteOffset;
    std::vector<float> values(accessor.count * width);
    std::memcpy(values.data(), at, values.size() * sizeof(float));
    return values;
}

// The GLB's nodes played at any time: each node's translation, rotation and scale from its
// channels (its own values where it has none), composed down the hierarchy.
class GlbPlayer {
public:
    explicit GlbPlayer(const std::string& path)
    {
        tinygltf::TinyGLTF loader;
        std::string error, warning;
        Loaded = loader.LoadBinaryFromFile(&Model, &error, &warning, path);
        EXPECT_TRUE(Loaded) << error;
        Parent.assign(Model.nodes.size(), -1);
        for (size_t i = 0; i < Model.nodes.size(); ++i)
            for (int child : Model.nodes[i].children)
                Parent[child] = static_cast<int>(i);
    }

    int Find(const std::string& name) const
    {
        for (size_t i = 0; i < Model.nodes.size(); ++i)
            if (Model.nodes[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    Mat World(int node, float time) const
    {
        Mat local = Local(node, time);
        return Parent[node] >= 0 ? World(Parent[node], time) * local : local;
    }

    tinygltf::Model Model;
    bool Loaded = false;

private:
    Mat Local(int node, float time) const
    {
        const tinygltf::Node& n = Model.nodes[node];
        double t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
        std::copy(n.translation.begin(), n.translation.end(), t);
        std::copy(n.rotation.begin(), n.rotation.end(), q);
        std::copy(n.scale.begin(), n.scale.end(), s);
        for (const tinygltf::Animation& animation : Model.animations)
            for (const tinygltf::AnimationChannel& channel : animation.channels) {
                if (channel.target_node != node)
                    continue;
                const tinygltf::AnimationSampler& sampler = animation.samplers[channel.sampler];
                bool rotation = channel.target_path == "rotation";
                Sample(sampler, rotation ? 4 : 3, rotation, time,
                       rotation ? q : channel.target_path == "translation" ? t : s);
            }
        return FromTrs(t, q, s);
    }

    void Sample(const tinygltf::AnimationSampler& sampler, int width, bool rotation, float time, double* out) const
    {
        std::vector<float> times = Floats(Model, sampler.input), values = Floats(Model, sampler.output);
        size_t next = std::upper_bound(times.begin(), times.end(), time) - times.begin();
        size_t before = next == 0 ? 0 : next - 1;
        size_t after = std::min(next, times.size() - 1);
        double u = 0.0;
        if (sampler.interpolation != "STEP" && after != before)
            u = (time - times[before]) / (times[after] - times[before]);
        const float* a = &values[before * width];
        const float* b = &values[after * width];
        if (!rotation) {
            for (int k = 0; k < width; ++k)
                out[k] = a[k] + u * (b[k] - a[k]);
            return;
        }
        double dot = 0.0;
        for (int k = 0; k < 4; ++k)
            dot += a[k] * b[k];
        double sign = dot < 0 ? -1.0 : 1.0, wa = 1.0 - u, wb = u;
        double angle = std::acos(std::min(1.0, std::fabs(dot)));
        if (angle > 1e-6) {
            wa = std::sin((1.0 - u) * angle) / std::sin(angle);
            wb = std::sin(u * angle) / std::sin(angle);
        }
        double length = 0.0;
        for (int k = 0; k < 4; ++k) {
            out[k] = wa * a[k] + wb * sign * b[k];
            length += out[k] * out[k];
        }
        for (int k = 0; k < 4; ++k)
            out[k] /= std::sqrt(length);
    }

    std::vector<int> Parent;
};

struct Exported {
    PlayResult Result;
    std::vector<Json> Trace;
    std::string Glb;
};

Exported PlayAndExport(const std::string& sceneText, const TemporaryFolder& dir)
{
    Exported run;
    PlayRequest request;
    request.SceneText = sceneText;
    request.SceneName = "export.json";
    request.ModulePath = TestModulePath();
    request.Trace = TraceTarget::Memory;
    run.Glb = (dir / "run.glb").string();
    request.GltfPath = run.Glb;
    run.Result = PlayScene(request);
    std::istringstream lines(run.Result.Trace);
    for (std::string line; std::getline(lines, line);)
        run.Trace.push_back(Json::parse(line));
    return run;
}

// The host's world placement in the file's frame is (x, y, -z) for points; its unit axes right,
// up and dir are the file's columns 0, 1 and -2 mirrored so.
// `sheared`: entities whose world matrix is sheared in the run, which the file gives the nearest
// placement that is not: their position and direction (Z) are exact, their other axes are not.
void ExpectMatchesTrace(const GlbPlayer& glb, const std::vector<Json>& trace, const std::vector<int>& frames,
                        const std::vector<std::string>& sheared = {})
{
    for (int frame : frames) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        float time = static_cast<float>(trace[frame]["time_ms"].get<double>() / 1000.0);
        const Json& objects = trace[frame]["objects"];
        for (size_t node = 0; node < glb.Model.nodes.size(); ++node) {
            const std::string& name = glb.Model.nodes[node].name;
            Mat world = glb.World(static_cast<int>(node), time);
            bool shown = Shows(world);
            if (!objects.contains(name)) {
                EXPECT_FALSE(shown) << name << " is not in the scene at this frame, but the file shows it";
                continue;
            }
            const Json& o = objects[name];
            EXPECT_EQ(shown, o["visible"].get<bool>()) << name;
            double position[3] = {world.At(0, 3), world.At(1, 3), -world.At(2, 3)};
            for (int k = 0; k < 3; ++k) {
                double expected = o["position"][k].get<double>();
                EXPECT_NEAR(position[k], expected, 1e-4 * std::max(1.0, std::fabs(expected))) << name << " position";
            }
            if (!shown)
                continue; // scaled to nothing: no axes to compare
            const char* axes[3] = {"right", "up", "dir"};
            bool approximated = std::find(sheared.begin(), sheared.end(), name) != sheared.end();
            for (int a = approximated ? 2 : 0; a < 3; ++a) {
                double column[3] = {world.At(0, a), world.At(1, a), -world.At(2, a)};
                double length = std::sqrt(column[0] * column[0] + column[1] * column[1] + column[2] * column[2]);
                if (!(length > 1e-12))
                    continue; // a flat axis: the trace keeps its direction, the matrix cannot
                double sign = a == 2 ? -1.0 : 1.0; // the file's Z is the host's -Z
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(sign * column[k] / length, o[axes[a]][k].get<double>(), 1e-4) << name << " " << axes[a];
            }
        }
    }
}

std::vector<int> EveryFrame(size_t count)
{
    std::vector<int> frames(count);
    for (size_t i = 0; i < count; ++i)
        frames[i] = static_cast<int>(i);
    return frames;
}

// What the file cannot say directly: a parent scaled unevenly and turned, with a turned child
// (whose world matrix is sheared: the hierarchy keeps it exact) and a child that
// turns about its own axis (under such a parent that shears its world matrix and its placement
// relative to the parent alike, which no node's placement can be: approximated); a child that leaves that parent after
// ten frames and then turns on its own (its placement relative to the parent becomes sheared:
// exported under the root); a hidden parent over a shown child; a curve whose points are made
// while the scene plays.
const char* const HARD_SCENE = R"({
  "kinemora_scene": 1,
  "frames": 30,
  "objects": [
    { "name": "Stretched", "class": "3dEntity", "position": [1, 0.5, 2], "euler": [0.4, 0.3, 0.1],
      "scale": [2, 0.5, 1] },
    { "name": "Arm", "class": "3dObject", "mesh": "box", "parent": "Stretched", "position": [0.5, 1, -0.25],
      "euler": [0.2, -0.6, 0.3] },
    { "name": "Rider", "class": "3dObject", "mesh": "box", "parent": "Stretched", "position": [-0.5, 0.2, 0.3] },
    { "name": "Crank", "class": "3dObject", "mesh": "box", "parent": "Stretched", "position": [0, -1, 0.5],
      "euler": [0.5, 0.1, -0.3] },
    { "name": "Shade", "class": "3dEntity", "position": [0, 3, 0], "euler": [0, 0.5, 0], "visible": false },
    { "name": "Lamp", "class": "3dObject", "mesh": "box", "parent": "Shade", "position": [0, -1, 0.5] },
    { "name": "Eye", "class": "Camera", "position": [0, 2, -8], "dir": [0, -0.2, 1], "up": [0, 1, 0] },
    { "name": "Track", "class": "Curve", "points": [ { "position": [0, 0, 0] }, { "position": [1, 0, 0] } ] }
  ],
  "behaviors": [
    { "name": "spin", "behavior": "Rotate", "owner": "Stretched",
      "inputs": { "Axis Of Rotation": [0.2, 1, 0.1], "Angle Of Rotation": 0.07 }, "every_frame": ["In"] },
    { "name": "wave", "behavior": "Rotate", "owner": "Arm",
      "inputs": { "Axis Of Rotation": [1, 0, 0], "Angle Of Rotation": 0.1, "Referential": "Arm" },
      "every_frame": ["In"] },
    { "name": "tick", "behavior": "Translate", "owner": "Eye", "inputs": { "Translate Vector": [0, 0, 0] },
      "start": ["In"] },
    { "name": "leave", "behavior": "Set Parent", "owner": "Rider" },
    { "name": "roll", "behavior": "Rotate", "owner": "Rider",
      "inputs": { "Axis Of Rotation": [0, 0, 1], "Angle Of Rotation": 0.05 }, "every_frame": ["In"] },
    { "name": "extend", "behavior": "Add Control Point", "owner": "Track",
      "inputs": { "Position": [2, 0, 1], "Prior Point Index": -1 }, "every_frame": ["In"] }
  ],
  "links": [ { "from": "tick.Out", "to": "leave.In", "delay": 10 } ],
  "render": { "camera": "Eye" }
})";

} // namespace

TEST(GltfExport, EveryFramePlacesWhatTheTraceSaysAndShowsNothingHidden)
{
    TemporaryFolder dir{"gltf", TemporaryFolder::KEEP_IF_FAILED};
    Exported run = PlayAndExport(HARD_SCENE, dir);
    ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Error;
    GlbPlayer glb(run.Glb);
    ASSERT_TRUE(glb.Loaded);
    ASSERT_EQ(run.Trace.size(), 30u);
    // The cases are there: Rider left its parent, and the curve grew points while playing.
    EXPECT_EQ(run.Trace[5]["objects"]["Rider"]["parent"], "Stretched");
    EXPECT_EQ(run.Trace[20]["objects"]["Rider"]["parent"], Json());
    EXPECT_LT(run.Trace[0]["objects"].size(), run.Trace[29]["objects"].size());
    EXPECT_EQ(run.Trace[3]["objects"]["Shade"]["visible"], false);
    EXPECT_EQ(run.Trace[3]["objects"]["Lamp"]["visible"], true);
    ExpectMatchesTrace(glb, run.Trace, EveryFrame(run.Trace.size()), {"Arm"});
    EXPECT_NE(run.Result.Stats.Outputs.back().find("30 keys of sheared world placements approximated"),
              std::string::npos)
        << run.Result.Stats.Outputs.back();

    // Crank stays under its parent; Rider, Lamp and Arm could not, and hang from the root.
    int arm = glb.Find("Arm"), rider = glb.Find("Rider"), lamp = glb.Find("Lamp");
    EXPECT_EQ(glb.Model.nodes[glb.Find("Stretched")].children, std::vector<int>{glb.Find("Crank")});
    const std::vector<int>& roots = glb.Model.scenes[0].nodes;
    EXPECT_NE(std::find(roots.begin(), roots.end(), arm), roots.end());
    EXPECT_NE(std::find(roots.begin(), roots.end(), rider), roots.end());
    EXPECT_NE(std::find(roots.begin(), roots.end(), lamp), roots.end());
    EXPECT_EQ(glb.Model.cameras.size(), 1u);
    EXPECT_EQ(glb.Model.nodes[glb.Find("Eye")].camera, 0);
}

TEST(GltfExport, TheDemoPlaysBackAsTraced)
{
    TemporaryFolder dir{"gltf-demo", TemporaryFolder::KEEP_IF_FAILED};
    Exported run = PlayAndExport(DemoSceneText(), dir);
    ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Error;
    GlbPlayer glb(run.Glb);
    ASSERT_TRUE(glb.Loaded);
    ExpectMatchesTrace(glb, run.Trace, EveryFrame(run.Trace.size()));
    // Keys only where values change: a still object has no channel, so there are far fewer keys
    // than nodes x frames x 3.
    size_t keys = 0;
    for (const tinygltf::AnimationSampler& sampler : glb.Model.animations.at(0).samplers)
        keys += glb.Model.accessors[sampler.input].count;
    EXPECT_LT(keys, glb.Model.nodes.size() * run.Trace.size());
}

TEST(GltfExport, APathThatCannotBeWrittenStopsTheRunBeforeItPlays)
{
    PlayRequest request;
    request.SceneText = DemoSceneText();
    request.SceneName = "demo";
    request.ModulePath = TestModulePath();
    request.GltfPath = "/nonexistent-folder/run.glb";
    PlayResult result = PlayScene(request);
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_NE(result.Error.find("cannot write the glTF file to /nonexistent-folder/run.glb"), std::string::npos)
        << result.Error;
}
