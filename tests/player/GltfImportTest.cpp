// Importing a glTF file's node tree ("import"): a file written here by a small generator (a
// three-level named hierarchy, turned and unevenly scaled, a camera and a mesh) plays with
// behaviours attached to its nodes, and the trace places them where the file's placements,
// worked out by hand below, and the behaviours put them. An exported run imports back to the
// world placements it started from.
#include "player/app/DemoScene.h"
#include "player/app/Play.h"
#include "tests/support/ReadText.h"
#include "tests/support/Scenario.h"
#include "tests/support/TemporaryFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// rig.gltf and rig.bin: Base (at (1, 0, 2), turned 90 degrees about y, scaled 2) holds Mid (1 up,
// turned 30 degrees about x, scaled 0.5 along y), which holds Tip (1 along -z, with a triangle)
// and Lens (0.5 up, given as a matrix, a perspective camera).
void WriteRig(const TemporaryFolder& dir)
{
    const float positions[9] = {0, 0, 0, 0.2f, 0, 0, 0, 0.2f, 0};
    const uint16_t indices[4] = {0, 1, 2, 0}; // the last one pads the buffer to 4 bytes
    std::ofstream bin(dir / "rig.bin", std::ios::binary);
    bin.write(reinterpret_cast<const char*>(positions), sizeof positions);
    bin.write(reinterpret_cast<const char*>(indices), sizeof indices);
    bin.close();
    const double s45 = std::sqrt(0.5), s15 = std::sin(M_PI / 12), c15 = std::cos(M_PI / 12);
    Json gltf = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes",
         {{{"name", "Base"}, {"translation", {1, 0, 2}}, {"rotation", {0, s45, 0, s45}}, {"scale", {2, 2, 2}},
           {"children", {1}}},
          {{"name", "Mid"}, {"translation", {0, 1, 0}}, {"rotation", {s15, 0, 0, c15}}, {"scale", {1, 0.5, 1}},
           {"children", {2, 3}}},
          {{"name", "Tip"}, {"translation", {0, 0, -1}}, {"mesh", 0}},
          {{"name", "Lens"}, {"matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.5, 0, 1}}, {"camera", 0}}}},
        {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}}}, {"indices", 1}}}}}}},
        {"cameras", {{{"type", "perspective"}, {"perspective", {{"yfov", 0.8}, {"aspectRatio", 1.5}, {"znear", 0.1}, {"zfar", 100}}}}}},
        {"accessors",
         {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}, {"min", {0, 0, 0}},
           {"max", {0.2, 0.2, 0}}},
          {{"bufferView", 1}, {"componentType", 5123}, {"count", 3}, {"type", "SCALAR"}}}},
        {"bufferViews", {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}}, {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 6}}}},
        {"buffers", {{{"uri", "rig.bin"}, {"byteLength", 44}}}}};
    std::ofstream(dir / "rig.gltf") << gltf.dump(2);
}

// Where the file puts its nodes in the importing object's frame, worked out by hand: the file's
// points (x, y, z) are the scene's (x, y, -z).
//   Mid:  Base's position + 2 * turn_y90(0, 1, 0)                             = (1, 2, 2)
//   Tip:  Mid + 2 * turn_y90(turn_x30(0, 0, -1) = (0, 0.5, -0.866))            = (-0.732, 3, 2)
//   Lens: Mid + 2 * turn_y90(turn_x30(0, 0.25, 0) = (0, 0.2165, 0.125))        = (1.25, 2.433, 2)
// turn_y90 takes (x, y, z) to (z, y, -x). Lens looks along its -z: 2 * turn_y90(turn_x30 of
// (0, 0, -1) scaled by 0.5 along y = (0, 0.5, -0.866)) = (-1.732, 1, 0), the same in the scene.
const MkVector BASE_AT(1, 0, -2);
const MkVector MID_AT(1, 2, -2);
const MkVector TIP_AT(1 - std::sqrt(3.0f), 3, -2);
const MkVector LENS_AT(1.25f, 2 + 0.25f * std::sqrt(3.0f), -2);
const MkVector LENS_LOOKS(-std::sqrt(3.0f), 1, 0);

// The point given in an entity's frame, in the world, from what the trace says of the entity.
MkVector InFrame(const Scenario& s, int frame, const std::string& name, const MkVector& p)
{
    MkVector scale = s.Scale(frame, name);
    return s.Position(frame, name) + s.Axis(frame, name, "right") * (p.x * scale.x) +
           s.Axis(frame, name, "up") * (p.y * scale.y) + s.Axis(frame, name, "dir") * (p.z * scale.z);
}

void ExpectClose(const MkVector& a, const MkVector& b, float tolerance, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

} // namespace

TEST(GltfImport, TheNodesPlayWithBehavioursWhereTheFileAndTheBehavioursPutThem)
{
    TemporaryFolder dir{"gltf-import", TemporaryFolder::KEEP_IF_FAILED};
    WriteRig(dir);
    // Rig rides a straight track from (-3, 0, 4) to (3, 0, 4) in 480 ms (30 frames of 16 ms);
    // Tip looks at the Beacon at once in every frame; the render looks through the file's lens.
    const char* scene = R"({
      "kinemora_scene": 1, "frames": 40, "frame_ms": 16,
      "objects": [
        { "name": "Rig", "import": "rig.gltf" },
        { "name": "Beacon", "position": [0, 5, 9] },
        { "name": "Track", "class": "Curve", "points": [ { "position": [-3, 0, 4] }, { "position": [3, 0, 4] } ] }
      ],
      "behaviors": [
        { "name": "ride", "behavior": "Curve Follow", "owner": "Rig",
          "inputs": { "Curve to cover": "Track", "Duration": "0m 0s 480ms" }, "start": ["In"] },
        { "name": "aim", "behavior": "Look At", "owner": "Rig/Tip",
          "inputs": { "Position": [0, 0, 0], "Referential": "Beacon", "Following Speed": 100 },
          "settings": { "Time Based": false }, "every_frame": ["In"] }
      ],
      "links": [ { "from": "ride.Loop Out", "to": "ride.Loop In" } ],
      "render": { "camera": "Rig/Lens" }
    })";
    Scenario s(scene, -1, (dir / "scene.json").string());
    ASSERT_TRUE(s.Played()) << s.Error();
    ASSERT_EQ(s.FrameCount(), 40);
    for (const char* name : {"Rig/Base", "Rig/Mid", "Rig/Tip", "Rig/Lens"})
        EXPECT_TRUE(s.Record(0)["objects"].contains(name)) << name;
    EXPECT_EQ(s.Object(0, "Rig/Mid")["parent"], "Rig/Base");
    EXPECT_EQ(s.Object(0, "Rig/Lens")["parent"], "Rig/Mid");

    const MkVector beacon(0, 5, 9);
    for (int frame : {0, 10, 20, 39}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Rig on the track, and at its end once the run is over.
        MkVector rig = s.Position(frame, "Rig");
        EXPECT_NEAR(rig.y, 0.0f, 1e-4f);
        EXPECT_NEAR(rig.z, 4.0f, 1e-4f);
        EXPECT_GE(rig.x, -3.0f - 1e-4f);
        EXPECT_LE(rig.x, 3.0f + 1e-4f);
        if (frame == 39) {
            EXPECT_NEAR(rig.x, 3.0f, 1e-4f);
        }
        // The nodes where the file puts them under Rig, wherever Rig went.
        ExpectClose(s.Position(frame, "Rig/Base"), InFrame(s, frame, "Rig", BASE_AT), 1e-4f, "Base");
        ExpectClose(s.Position(frame, "Rig/Mid"), InFrame(s, frame, "Rig", MID_AT), 1e-4f, "Mid");
        ExpectClose(s.Position(frame, "Rig/Tip"), InFrame(s, frame, "Rig", TIP_AT), 1e-4f, "Tip");
        ExpectClose(s.Position(frame, "Rig/Lens"), InFrame(s, frame, "Rig", LENS_AT), 1e-4f, "Lens");
        MkVector looks = InFrame(s, frame, "Rig", LENS_LOOKS) - s.Position(frame, "Rig");
        ExpectClose(s.Axis(frame, "Rig/Lens", "dir"), looks * (1.0f / looks.Magnitude()), 1e-4f, "Lens looks");
        // Tip, under a parent scaled unevenly, looks at the Beacon.
        MkVector toBeacon = beacon - s.Position(frame, "Rig/Tip");
        ExpectClose(s.Axis(frame, "Rig/Tip", "dir"), toBeacon * (1.0f / toBeacon.Magnitude()), 1e-4f, "Tip aims");
    }
    EXPECT_LT(s.Position(0, "Rig").x, s.Position(20, "Rig").x) << "Rig moves along the track";
}

// A run exported and imported again: every entity of the first frame is where the run had it,
// hidden ones too, to 1e-5.
TEST(GltfImport, AnExportedRunImportsToTheWorldOfItsFirstFrame)
{
    TemporaryFolder dir{"gltf-round-trip", TemporaryFolder::KEEP_IF_FAILED};
    PlayRequest request;
    request.SceneText = DemoSceneText();
    request.SceneName = "demo";
    request.ModulePath = TestModulePath();
    request.Frames = 1;
    request.Trace = TraceTarget::Memory;
    request.GltfPath = (dir / "demo.glb").string();
    PlayResult played = PlayScene(request);
    ASSERT_EQ(played.ExitCode, 0) << played.Error;
    Json before = Json::parse(played.Trace);

    Scenario s(R"({"kinemora_scene": 1, "frames": 1, "objects": [{"name": "Demo", "import": "demo.glb"}]})", -1,
               (dir / "scene.json").string());
    ASSERT_TRUE(s.Played()) << s.Error();
    int hidden = 0;
    for (const auto& [name, o] : before["objects"].items()) {
        SCOPED_TRACE(name);
        const Json& after = s.Object(0, "Demo/" + name);
        hidden += o["visible"] == false;
        for (const char* field : {"position", "right", "up", "dir"})
            for (int k = 0; k < 3; ++k) {
                double expected = o[field][k].get<double>();
                EXPECT_NEAR(after[field][k].get<double>(), expected, 1e-5 * std::max(1.0, std::fabs(expected))) << field;
            }
    }
    EXPECT_GT(hidden, 0) << "the demo hides some objects in its first frame";
}
