// Hostile model files and scenes too large to write inline: each is generated here, and each
// must end by itself, refused with its reason or played, with no sanitizer report.
#include "host/CK3dEntity.h"
#include "host/CKContext.h"
#include "host/CKMesh.h"
#include "player/app/PlayerHost.h"
#include "player/scene/MeshLoader.h"
#include "player/scene/SceneJson.h"
#include "player/scene/SceneLoader.h"
#include "tests/support/MathExpect.h"
#include "tests/support/PngPicture.h"
#include "tests/support/Scenario.h"
#include "tests/support/SceneBuilder.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, where its files are written.
class HostileInput : public ::testing::Test {
protected:
  TemporaryFolder Dir{"hostile"};
};

// A glTF of one triangle whose nodes are given; every node may show mesh 0.
std::string Gltf(const std::string& nodes, int triangles = 1)
{
    // Three positions, then the triangle's indices `triangles` times (16 bits each).
    std::string buffer;
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    buffer.append(reinterpret_cast<const char*>(positions), sizeof positions);
    for (int t = 0; t < triangles; ++t)
        for (uint16_t index : {uint16_t(0), uint16_t(1), uint16_t(2)})
            buffer.append(reinterpret_cast<const char*>(&index), sizeof index);
    while (buffer.size() % 4)
        buffer.push_back('\0');
    static const char* const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    auto byte = [&](size_t i) -> uint32_t { return i < buffer.size() ? static_cast<unsigned char>(buffer[i]) : 0; };
    for (size_t i = 0; i < buffer.size(); i += 3) {
        uint32_t chunk = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        base64 += ALPHABET[(chunk >> 18) & 63];
        base64 += ALPHABET[(chunk >> 12) & 63];
        base64 += i + 1 < buffer.size() ? ALPHABET[(chunk >> 6) & 63] : '=';
        base64 += i + 2 < buffer.size() ? ALPHABET[chunk & 63] : '=';
    }
    std::string indexBytes = std::to_string(triangles * 6);
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [)" + nodes +
           R"(], "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
        "buffers": [{"byteLength": )" + std::to_string(buffer.size()) +
           R"(, "uri": "data:application/octet-stream;base64,)" + base64 + R"("}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                        {"buffer": 0, "byteOffset": 36, "byteLength": )" + indexBytes + R"(}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                       "min": [0, 0, 0], "max": [1, 1, 0]},
                      {"bufferView": 1, "componentType": 5123, "count": )" + std::to_string(triangles * 3) +
           R"(, "type": "SCALAR"}]})";
}

const char* const ONE_TRIANGLE_PLY = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                     "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                                     "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";

const char* const ONE_TRIANGLE_OBJ = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// 87 bytes: "ply", 33 letters, then lines that are nearly a PLY header's.
const std::string PLY_LIKE_GLTF("plyccccccccccccccccccccccccccccccccc\nformat ascii 10.\n"
                                "elem8ent ve\x08\0rtexiiii 3\npropeent\n",
                                87);

// A square grid of `side` x `side` vertices, two triangles to each cell: a legal model whose
// import takes a while.
std::string GridObj(int side)
{
    std::string obj;
    char line[96];
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            obj.append(line, static_cast<size_t>(std::snprintf(line, sizeof line, "v %d %d %d\n", i, j, (i * j) % 7)));
    for (int i = 0; i + 1 < side; ++i)
        for (int j = 0; j + 1 < side; ++j) {
            int a = i * side + j + 1, b = a + 1, c = a + side, d = c + 1;
            obj.append(line, static_cast<size_t>(std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, b,
                                                                c, b, d, c)));
        }
    return obj;
}

// A child process of this one, or -1.
pid_t ChildProcess()
{
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        std::string stat;
        std::getline(std::ifstream(entry.path() / "stat"), stat);
        size_t end = stat.rfind(')'); // the command name may hold spaces and parentheses
        if (end == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(end + 1));
        std::string state;
        long parent = 0;
        if (fields >> state >> parent && parent == getpid())
            return static_cast<pid_t>(std::stol(entry.path().filename().string()));
    }
    return -1;
}

std::string Load(const std::string& path, const MeshFileOptions& options = {})
{
    CKContext context;
    CKMesh* mesh = context.CreateObjectOfClass<CKMesh>("model");
    std::string error;
    return LoadMeshFile(path, mesh, &error, options) ? "loaded " + std::to_string(mesh->GetFaceCount()) : error;
}

// Plays a generated scene with its trace in memory, narrowed to the entities named in `traced`
// (none: the places' visibility alone); `seconds` is how long it took.
PlayResult PlayNarrowly(const std::string& text, const std::string& name, const std::vector<std::string>& traced,
                        double& seconds)
{
    PlayRequest request;
    request.SceneText = text;
    request.SceneName = name;
    request.ModulePath = Scenario::ModulePath();
    request.Trace = TraceTarget::Memory;
    request.NarrowTrace = true;
    request.TraceObjects = traced;
    auto start = std::chrono::steady_clock::now();
    PlayResult result = PlayScene(request);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

// The trace's last record.
nlohmann::json LastRecord(const std::string& trace)
{
    return nlohmann::json::parse(trace.substr(trace.rfind('\n', trace.size() - 2) + 1));
}

} // namespace

TEST_F(HostileInput, ModelFilesThatPromiseTooMuchAreRefusedBeforeTheyAreRead)
{
    // A chain of 100,000 nodes, each the child of the one before.
    std::string chain;
    for (int i = 0; i < 100000; ++i)
        chain += (i ? "," : "") + std::string("{\"mesh\": 0") +
                 (i + 1 < 100000 ? ", \"children\": [" + std::to_string(i + 1) + "]}" : std::string("}"));
    // Four levels of 100 nodes, each naming all 100 of the next level as children.
    std::string shared;
    for (int level = 0; level < 4; ++level)
        for (int i = 0; i < 100; ++i) {
            std::string children;
            for (int c = 0; level < 3 && c < 100; ++c)
                children += (c ? "," : "") + std::to_string((level + 1) * 100 + c);
            shared += (shared.empty() ? "" : ",") + std::string("{\"mesh\": 0, \"children\": [") + children + "]}";
        }
    // One mesh of 30,000 triangles shown by 100 nodes: 3,000,000 once flattened.
    std::string instances = R"({"children": [)";
    for (int i = 1; i <= 100; ++i)
        instances += (i > 1 ? "," : "") + std::to_string(i);
    instances += "]}";
    for (int i = 1; i <= 100; ++i)
        instances += R"(, {"mesh": 0})";
    // A GLB whose first chunk says it holds almost 4 GB.
    std::string glb("glTF\x02\x00\x00\x00\x16\x00\x00\x00\x00\xff\xff\xff", 16);
    glb += std::string("JSON\0\0", 6);
    // A PLY of a billion vertices in 287 bytes.
    std::string ply = "ply\nformat binary_little_endian 1.0\nelement vertex 1000000000\nproperty float x\n"
                      "property float y\nproperty float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                      "end_header\n";
    ply.resize(287, '\0');

    const struct {
        const char* name;
        std::string file, bytes;
        const char* expected;
    } cases[] = {
        {"a chain of 100,000 nodes", "chain.gltf", Gltf(chain), "its node tree is more than 1000 levels deep"},
        {"children shared by 100 parents", "shared.gltf", Gltf(shared),
         "node 100 is a child of more than one node, or of itself"},
        {"a mesh shown 100 times", "instances.gltf", Gltf(instances, 30000),
         "it expands to more than 2000000 triangles"},
        {"a GLB chunk of 4 GB", "huge.glb", glb, "its header promises"},
        {"a PLY of a billion vertices", "billion.ply", ply,
         "its header declares 1000000000 vertex elements, more than the file can hold (287 bytes)"},
        {"a node of its own children", "loop.gltf", Gltf(R"({"mesh": 0, "children": [0]})"),
         "node 0 is a child of more than one node, or of itself"},
        // Two headers the importer searched through for ever (found by fuzzing).
        {"a PLY header without its end", "noend.ply",
         std::string(ONE_TRIANGLE_PLY).substr(0, std::string(ONE_TRIANGLE_PLY).find("end_header")),
         "its header has no end_header line in its first 65536 bytes"},
        {"a PLY header with a garbled line", "garbled.ply", std::string(ONE_TRIANGLE_PLY).replace(28, 1, "\""),
         "its header is no PLY header (line 3)"},
        // Named .gltf, which no glTF reader takes; the importer then gave it to its PLY reader by
        // its content, which read for ever (found by fuzzing).
        {"a .gltf that begins like a PLY header", "plylike.gltf", PLY_LIKE_GLTF,
         "its header is no PLY header (line 1)"},
        // Files that load under a name of their own format: under another name, no reader of
        // that name takes them, and the importer may not look for one by their content.
        {"an OBJ named .gltf", "triangle.gltf", ONE_TRIANGLE_OBJ,
         "cannot be read: it is not a file that a reader of '.gltf' files takes"},
        {"an OBJ named for no format", "triangle.model", ONE_TRIANGLE_OBJ,
         "cannot be read: no reader reads files named '.model'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string result = Load(Dir.Write(c.file, c.bytes));
        EXPECT_NE(result.find(c.expected), std::string::npos) << result;
    }
    // The same builders give files that load, so the refusals above are the checks'.
    EXPECT_EQ(Load(Dir.Write("one.gltf", Gltf(R"({"mesh": 0})"))), "loaded 1");
    EXPECT_EQ(Load(Dir.Write("one.ply", ONE_TRIANGLE_PLY)), "loaded 1");
    EXPECT_EQ(Load(Dir.Write("one.obj", ONE_TRIANGLE_OBJ)), "loaded 1");
}

// An import that outlasts its budget is stopped, and the load fails naming the file and the
// budget; the same file loads within the player's limit.
TEST_F(HostileInput, AnImportPastItsBudgetIsStopped)
{
    std::string path = Dir.Write("grid.obj", GridObj(300));
    MeshFileOptions tight;
    tight.ImportBudgetMs = 20;
    auto start = std::chrono::steady_clock::now();
    std::string result = Load(path, tight);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(result, "model file '" + path + "': its import took longer than the limit of 20 ms and was stopped");
    EXPECT_EQ(Load(path), "loaded " + std::to_string(2 * 299 * 299));
}

// An import whose process dies (here killed from outside, as the kernel kills one that takes
// too much memory) is an error naming the file and the signal, and the player goes on.
TEST_F(HostileInput, AnImportWhoseProcessDiesIsAnError)
{
    std::string path = Dir.Write("grid.obj", GridObj(600));
    std::string result;
    std::thread load([&] { result = Load(path); });
    pid_t child = -1;
    for (int tries = 0; child < 0 && tries < 10000; ++tries) {
        child = ChildProcess();
        if (child < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(child, 0) << "no import process was seen";
    kill(child, SIGKILL);
    load.join();
    EXPECT_EQ(result, "model file '" + path + "': its import was killed (signal 9: Killed)");
}

// A model file named by many objects is imported once (each import is a process of its own)
// and copied: each object still has a mesh of its own, with its own material, holding the
// file's geometry.
TEST_F(HostileInput, AModelFileNamedByManyObjectsGivesEachItsOwnMesh)
{
    Dir.Write("one.ply", ONE_TRIANGLE_PLY);
    SceneBuilder many;
    for (int i = 0; i < 2000; ++i) {
        Json mesh = {{"file", "one.ply"}};
        if (i == 1)
            mesh["material"] = {{"texture", {{"width", 2}, {"height", 2}}}};
        many.Object({{"name", "M" + std::to_string(i)}, {"class", "3dObject"}, {"mesh", mesh}});
    }
    PlayerHost host;
    std::string error;
    ASSERT_TRUE(host.Start(Scenario::ModulePath(), error)) << error;
    Json document;
    std::string scenePath = (Dir / "many.json").string();
    ASSERT_TRUE(ParseSceneText(many.Text(), scenePath, document, error));
    Scene scene;
    CKContext& context = host.GetContext();
    ASSERT_TRUE(LoadScene(context, host.GetModule(), document, scenePath, scene, error)) << error;
    std::set<const CKMesh*> meshes;
    for (int i : {0, 1, 1999}) {
        SCOPED_TRACE(i);
        auto* object = static_cast<CK3dEntity*>(context.GetObjectByName(("M" + std::to_string(i)).c_str()));
        ASSERT_NE(object, nullptr);
        const CKMesh* mesh = object->GetActiveMesh();
        ASSERT_NE(mesh, nullptr);
        meshes.insert(mesh);
        ASSERT_EQ(mesh->GetFaceCount(), 1);
        ASSERT_EQ(mesh->GetVertexCount(), 3);
        ExpectNear(mesh->GetFaceVertex(0, 0) + mesh->GetFaceVertex(0, 1) + mesh->GetFaceVertex(0, 2), MkVector(1, 1, 0));
        EXPECT_EQ(mesh->GetFaceMaterial(0) != nullptr, i == 1) << "each mesh keeps its own material";
    }
    EXPECT_EQ(meshes.size(), 3u);
    context.ClearAll();
    host.Stop();
}

TEST_F(HostileInput, AGltfOfManyLevelsReachesTheSceneAsAnError)
{
    std::string chain;
    for (int i = 0; i < 2000; ++i)
        chain += (i ? "," : "") + std::string("{\"mesh\": 0") +
                 (i + 1 < 2000 ? ", \"children\": [" + std::to_string(i + 1) + "]}" : std::string("}"));
    Dir.Write("deep.gltf", Gltf(chain));
    Scenario s(R"({"kinemora_scene": 1, "objects": [{"name": "M", "class": "3dObject", "mesh": {"file": "deep.gltf"}}]})",
               -1, (Dir / "scene.json").string());
    EXPECT_EQ(s.ExitCode(), 2);
    EXPECT_NE(s.Error().find("objects[0].mesh.file: model file '"), std::string::npos) << s.Error();
    EXPECT_NE(s.Error().find("more than 1000 levels deep"), std::string::npos) << s.Error();
}

// A scene that imports a broken node tree stops with exit 2, naming the object's "import" and
// where in the file the fault is; the same builder's whole file imports.
TEST_F(HostileInput, ImportedNodeTreesThatAreNotWholeAreSceneErrors)
{
    auto replace = [](std::string text, const std::string& what, const std::string& with) {
        size_t at = text.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        return at == std::string::npos ? text : text.replace(at, what.size(), with);
    };
    const std::string named = R"({"name": "Post", "mesh": 0})";
    // The buffer's bytes left in a file that is not there.
    std::string unbundled = Gltf(named);
    size_t uri = unbundled.find("data:");
    unbundled.replace(uri, unbundled.find('"', uri) - uri, "missing.bin");
    const struct {
        const char* name;
        std::string gltf;
        const char* expected;
    } cases[] = {
        {"a node that is its own grandchild", Gltf(R"({"name": "A", "children": [1]}, {"name": "B", "children": [0]})"),
         "nodes[0] is reached twice: the nodes make a cycle, or two nodes share a child"},
        {"an accessor of two billion positions", replace(Gltf(named), R"("count": 3, "type": "VEC3")",
                                                         R"("count": 2000000000, "type": "VEC3")"),
         "nodes[0] (\"Post\"): meshes[0]: accessors[0] holds 2000000000 elements, more than the limit of 1000000"},
        {"a buffer shorter than its views", replace(Gltf(named), R"("byteOffset": 0, "byteLength": 36)",
                                                    R"("byteOffset": 0, "byteLength": 3600)"),
         "nodes[0] (\"Post\"): meshes[0]: accessors[0]: bufferViews[0] reaches past the end of its buffer (44 bytes)"},
        {"a missing .bin", unbundled, "cannot be read: File not found : missing.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dir.Write("broken.gltf", c.gltf);
        Scenario s(R"({"kinemora_scene": 1, "objects": [{"name": "Yard"}, {"name": "Site", "import": "broken.gltf"}]})",
                   -1, (Dir / "scene.json").string());
        EXPECT_EQ(s.ExitCode(), 2);
        EXPECT_NE(s.Error().find("objects[1].import: model file '"), std::string::npos) << s.Error();
        EXPECT_NE(s.Error().find(c.expected), std::string::npos) << s.Error();
    }
    Dir.Write("whole.gltf", Gltf(named));
    Scenario whole(R"({"kinemora_scene": 1, "frames": 1, "objects": [{"name": "Site", "import": "whole.gltf"}]})", -1,
                   (Dir / "scene.json").string());
    ASSERT_TRUE(whole.Played()) << whole.Error();
    EXPECT_EQ(whole.Object(0, "Site/Post")["parent"], "Site");
}

// Scenes of many objects, deep hierarchies and long delays play through.
TEST_F(HostileInput, LargeScenesPlayThrough)
{
    // A chain of 10,000 entities, each 1 along x from its parent.
    SceneBuilder chain;
    chain.Frames(2).Object({{"name", "E0"}});
    for (int i = 1; i < 10000; ++i)
        chain.Object({{"name", "E" + std::to_string(i)},
                      {"parent", "E" + std::to_string(i - 1)},
                      {"position", {1, 0, 0}}});
    chain.Behavior(EveryFrameBehavior("move", "Translate", "E0", {{"Translate Vector", {0, 1, 0}}}));
    Scenario deep(chain);
    ASSERT_TRUE(deep.Played()) << deep.Error();
    ExpectNear(deep.Position(1, "E9999"), MkVector(9999, 2, 0));

    // An output fired every frame into a link of a long delay: the frames do not slow down with
    // what waits, and the activations come due.
    PlayRequest request;
    request.SceneText = R"({"kinemora_scene": 1, "frames": 200000, "objects": [{"name": "A"}],
        "behaviors": [{"name": "tick", "behavior": "Translate", "owner": "A", "every_frame": ["In"]},
                      {"name": "late", "behavior": "Set Position", "owner": "A"}],
        "links": [{"from": "tick.Out", "to": "late.In", "delay": 199990}]})";
    request.SceneName = "delayed.json";
    request.ModulePath = Scenario::ModulePath();
    PlayResult delayed = PlayScene(request);
    ASSERT_EQ(delayed.ExitCode, 0) << delayed.Error;
    // "tick" every frame, "late" in the last 10 frames, reached by the first 10 ticks.
    EXPECT_EQ(delayed.Stats.Counters.Calls, 200000 + 10);

    // The longest delay allowed, on a short run.
    Scenario longest(R"({"kinemora_scene": 1, "frames": 3, "behaviors": [{"name": "b", "behavior": "Translate",
        "every_frame": ["In"]}], "links": [{"from": "b.Out", "to": "b.In", "delay": 10000000}]})");
    EXPECT_TRUE(longest.Played()) << longest.Error();
}

// Pictures of scenes far from the origin, of many labels and of many large triangles end.
TEST_F(HostileInput, PicturesOfExtremeScenesEnd)
{
    SceneBuilder crowd;
    for (int i = 0; i < 30000; ++i)
        crowd.Object({{"name", "N" + std::to_string(i)}});
    // 20,000 triangles, each wider than the view, one behind the other.
    std::string wall = R"({"kinemora_scene": 1, "render": {"camera": "Cam", "width": 4096, "height": 4096},
        "objects": [{"name": "Cam", "class": "Camera", "position": [0, 0, -5]},
                    {"name": "Wall", "class": "3dObject", "mesh": {"positions": [)";
    std::string faces;
    for (int i = 0; i < 20000; ++i) {
        std::string z = std::to_string(1 + i * 0.001);
        wall += (i ? "," : "") + ("[-1000, -1000, " + z + "], [-1000, 1000, " + z + "], [1000, 0, " + z + "]");
        faces += (i ? "," : "") + ("[" + std::to_string(3 * i) + ", " + std::to_string(3 * i + 1) + ", " +
                                   std::to_string(3 * i + 2) + "]");
    }
    wall += "], \"faces\": [" + faces + "]}}]}";
    // Far from the origin neighbouring floats lie many units apart: the grid lines are counted,
    // not stepped through, and the map still shows the first entity's dot in its colour.
    const Rgb FIRST_ENTITY{86, 180, 233};
    const struct {
        const char* name;
        std::string scene;
        bool mapsFirstEntity;
    } cases[] = {
        {"one object 1e7 from the origin", R"({"kinemora_scene": 1, "render": {},
            "objects": [{"name": "Far", "position": [1e7, 0, 1e7]}]})", true},
        {"30,000 names in one spot", crowd.Text(), false},
        {"20,000 triangles filling a 4096 x 4096 view", wall, false},
        {"an entity at 2e15", R"({"kinemora_scene": 1, "objects": [{"name": "A", "position": [2e15, 0, 0]}]})", true},
        {"a camera at 1e16 and nothing else", R"({"kinemora_scene": 1, "render": {"camera": "Cam"},
            "objects": [{"name": "Cam", "class": "Camera", "position": [1e16, 0, 0]}]})", false},
        {"a box and its camera at 1e18", R"({"kinemora_scene": 1, "render": {"camera": "Cam"},
            "objects": [{"name": "A", "class": "3dObject", "mesh": "box", "position": [1e18, 0, 0]},
                        {"name": "Cam", "class": "Camera", "position": [1e18, 0, -10]}]})", true},
        {"a box at the range's far edge", R"({"kinemora_scene": 1, "render": {"camera": "Cam"},
            "objects": [{"name": "A", "class": "3dObject", "mesh": "box", "position": [-9.9e18, 0, 0]},
                        {"name": "Cam", "class": "Camera", "position": [0, 0, -10]}]})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayRequest request;
        request.SceneText = c.scene;
        request.SceneName = "pictures.json";
        request.ModulePath = Scenario::ModulePath();
        request.MapPath = (Dir / "map.png").string();
        if (c.scene.find("\"render\"") != std::string::npos)
            request.SnapshotPath = (Dir / "snapshot.png").string();
        PlayResult result = PlayScene(request);
        EXPECT_EQ(result.ExitCode, 0) << result.Error;
        Picture map = ReadPng(request.MapPath);
        int firstEntityPixels = 0;
        for (int y = 0; y < map.Height; ++y)
            for (int x = 0; x < map.Width; ++x) {
                Rgb p = map.At(x, y);
                firstEntityPixels += p.R == FIRST_ENTITY.R && p.G == FIRST_ENTITY.G && p.B == FIRST_ENTITY.B;
            }
        if (c.mapsFirstEntity) {
            EXPECT_GT(firstEntityPixels, 10);
        }
    }
}

// Scenes at the edges of the usable range play as written, with nothing moved silently.
TEST_F(HostileInput, ScenesAtTheEdgesOfTheRangePlayAsWritten)
{
    // Curve points are placed as children are, so each sits where a plain child of the curve
    // with the same position does: under a flat curve, a hugely scaled one and a tiny one, all
    // turned and hung from a parent that is turned and scaled unevenly.
    for (const char* scale : {"[1, 1, 0]", "[1e13, 1e13, 1e13]", "[1e-20, 1e-20, 1e-20]", "[2, 0.5, 3]"}) {
        SCOPED_TRACE(scale);
        Scenario s(std::string(R"({"kinemora_scene": 1, "objects": [
            {"name": "Frame", "position": [1, 2, 3], "euler": [0.2, 0.9, -0.4], "scale": [1, 3, 0.5]},
            {"name": "C", "class": "Curve", "parent": "Frame", "euler": [0.3, 0.5, 0], "scale": )") + scale + R"(,
             "points": [{"position": [1, 2, 3]}, {"position": [4, 5, 6]}]},
            {"name": "K0", "parent": "C", "position": [1, 2, 3]}, {"name": "K1", "parent": "C", "position": [4, 5, 6]},
            {"name": "F"}],
            "behaviors": [{"name": "on", "behavior": "Position On Curve", "owner": "F",
                           "inputs": {"Curve": "C", "Progression": 0.5}, "start": ["In"]}]})");
        ASSERT_TRUE(s.Played()) << s.Error();
        MkVector k0 = s.Position(0, "K0"), k1 = s.Position(0, "K1");
        float size = std::max(Magnitude(k0), Magnitude(k1));
        ASSERT_GT(size, 0.0f);
        EXPECT_LT(Magnitude(s.Position(0, "C.0") - k0), size * 1e-5f);
        EXPECT_LT(Magnitude(s.Position(0, "C.1") - k1), size * 1e-5f);
        // A curve of two points is straight: halfway along it lies between them.
        EXPECT_LT(Magnitude(s.Position(0, "F") - (k0 + k1) * 0.5f), size * 1e-4f);
    }

    // A quaternion of any length but zero is its rotation: normalised without its squared
    // length overflowing or vanishing. Each is a quarter turn about X, on an object and as an
    // animation's key.
    for (const char* q : {"[1e20, 0, 0, 1e20]", "[3e38, 0, 0, 3e38]", "[1e-30, 0, 0, 1e-30]", "[1e-40, 0, 0, 1e-40]"}) {
        SCOPED_TRACE(q);
        Scenario s(std::string(R"({"kinemora_scene": 1, "objects": [{"name": "A", "quaternion": )") + q + R"(},
            {"name": "B"}, {"name": "Turn", "class": "EntityAnimation", "entity": "B", "length": 10,
             "keys": [{"frame": 0, "quaternion": )" + q + R"(}]}],
            "behaviors": [{"name": "pose", "behavior": "Set Animation Step Entity",
                           "inputs": {"Animation": "Turn", "Step": 0.5}, "start": ["In"]}]})");
        ASSERT_TRUE(s.Played()) << s.Error();
        for (const char* name : {"A", "B"}) {
            SCOPED_TRACE(name);
            ExpectNear(s.Axis(0, name, "up"), MkVector(0, 0, 1), 1e-5f);
            ExpectNear(s.Axis(0, name, "dir"), MkVector(0, -1, 0), 1e-5f);
        }
    }
}

// Four stages of 23 strip doors each, every stage narrowing one edge of the view by a
// different amount per door, the narrowest first: 23^4 routes from the camera's place to the
// last, each seen through a rectangle of its own. The pass ends at once and shows every place,
// the last one through the widest rectangle its routes give.
TEST_F(HostileInput, StagesOfStripDoorsWhoseRectanglesMultiplyPlayAtOnce)
{
    const int PER_STAGE = 23;
    const float PLANES[] = {2, 3, 4, 5};
    std::ostringstream scene;
    scene << R"({"kinemora_scene": 1, "frames": 3, "render": {"camera": "Eye"}, "objects": [
        {"name": "Eye", "class": "Camera", "fov": 1.2, "near": 0.1, "far": 1000},
        {"name": "S0", "class": "Place", "mesh": "box", "position": [0, 0, 0.5], "scale": [50, 50, 1.5]})";
    for (int s = 0; s < 4; ++s) {
        float end = s < 3 ? PLANES[s + 1] : PLANES[s] + 4;
        scene << R"(, {"name": "S)" << s + 1 << R"(", "class": "Place", "mesh": "box", "position": [0, 0, )"
              << (PLANES[s] + end) * 0.5f << R"(], "scale": [50, 50, )" << (end - PLANES[s]) * 0.5f << "]}";
        float far = 0.7f * PLANES[s] * 2;
        for (int i = 0; i < PER_STAGE; ++i) {
            // Across the view, a little less up and down (the view is wider than high).
            float share = 0.1f + 0.8f * static_cast<float>(i) / PER_STAGE;
            float reach = 0.7f * PLANES[s] * share, reachUp = 0.5f * PLANES[s] * share;
            // Left, bottom, right, top of the door in its plane.
            float edges[4][4] = {{-reach, -far, far, far}, {-far, -far, far, reachUp}, {-far, -far, reach, far},
                                 {-far, -reachUp, far, far}};
            const float* e = edges[s];
            scene << R"(, {"name": "D)" << s << "_" << i << R"(", "position": [)" << (e[0] + e[2]) * 0.5f << ", "
                  << (e[1] + e[3]) * 0.5f << ", " << PLANES[s] << R"(], "scale": [)" << (e[2] - e[0]) * 0.5f << ", "
                  << (e[3] - e[1]) * 0.5f << ", 0.001]}";
        }
    }
    scene << R"(], "portals": [)";
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < PER_STAGE; ++i)
            scene << (s + i ? ", " : "") << R"({"from": "S)" << s << R"(", "to": "S)" << s + 1 << R"(", "entity": "D)"
                  << s << "_" << i << R"("})";
    scene << R"(], "behaviors": [{"name": "portals", "behavior": "Portal Management", "start": ["On"]}]})";

    auto start = std::chrono::steady_clock::now();
    Scenario s(scene.str());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(s.Played()) << s.Error();
    // The search over rectangles alone took minutes here; the pass takes milliseconds, sanitized
    // or not.
    EXPECT_LT(seconds, 20.0);
    const nlohmann::json& places = s.Record(2)["places"];
    for (int i = 0; i <= 4; ++i) {
        SCOPED_TRACE("S" + std::to_string(i));
        ASSERT_TRUE(places.contains("S" + std::to_string(i))) << places.dump();
        EXPECT_TRUE(places["S" + std::to_string(i)]["visible"].get<bool>());
    }
    // The widest door of each stage leaves 0.1 of the half view on its side: the last place is
    // seen through a rectangle short of the screen on all four sides.
    std::vector<float> clip = places["S4"]["clip"].get<std::vector<float>>();
    ASSERT_EQ(clip.size(), 4u);
    EXPECT_GT(clip[0], 0.0f);
    EXPECT_GT(clip[1], 0.0f);
    EXPECT_LT(clip[2], 1.0f);
    EXPECT_LT(clip[3], 1.0f);
    EXPECT_LT(clip[0], 0.5f);
    EXPECT_GT(clip[2], 0.5f);
}

// 3,000 places overlapping as one, and "Portal Management" asked to make the automatic portals:
// every pair touches, 4.5 million portals asked for. Trying every pair of places against every
// other took minutes and gigabytes here; the run stops at its limit at once, with one line.
TEST_F(HostileInput, AutomaticPortalsBetweenThousandsOfOverlappingPlacesStopAtTheirLimit)
{
    std::ostringstream scene;
    scene << R"({"kinemora_scene": 1, "frames": 2, "objects": [)";
    for (int i = 0; i < 3000; ++i)
        scene << (i ? ", " : "") << R"({"name": "P)" << i << R"(", "class": "Place", "mesh": "box", "position": [)"
              << 0.001f * i << R"(, 0, 0], "scale": [5, 5, 5]})";
    scene << R"(], "behaviors": [{"name": "portals", "behavior": "Portal Management", "start": ["On"],
        "settings": {"Automatically Create Portals": true}}]})";
    double seconds;
    // The places' visibility is enough: 100,000 portals would follow.
    PlayResult result = PlayNarrowly(scene.str(), "overlapping.json", {}, seconds);
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    EXPECT_LT(seconds, 60.0); // 0.4 s optimised, 13 s sanitized on a busy machine; minutes before
    std::istringstream lines(result.Trace);
    std::string first;
    ASSERT_TRUE(std::getline(lines, first));
    nlohmann::json record = nlohmann::json::parse(first);
    EXPECT_EQ(record["console"], nlohmann::json::array({"Automatically Create Portals stopped after 100000 portals: "
                                                         "more places touch than that, and the rest are left without "
                                                         "portals"}));
    // P0 is given a portal to every other place first: each place has one, and is traced.
    EXPECT_EQ(record["places"].size(), 3000u);
}

// An occluder whose mesh has 100,000 vertices on a sphere, each a corner of its hull. qhull's
// verification of the hull, which checks every point against every face, took minutes at load;
// past the verified size the hull is built without it, in seconds.
TEST_F(HostileInput, AnOccluderOfAHundredThousandVerticesLoadsInSeconds)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::ostringstream scene;
    scene << R"({"kinemora_scene": 1, "frames": 2, "render": {"camera": "Eye"}, "objects": [
        {"name": "Eye", "class": "Camera", "position": [0, 0, -10]},
        {"name": "Ball", "class": "3dObject", "attributes": {"Occluder": {}}, "mesh": {"positions": [)";
    for (int i = 0; i < 100000;) {
        MkVector p(coordinate(random), coordinate(random), coordinate(random));
        float length = p.Magnitude();
        if (length > 1.0f || length < 0.1f)
            continue;
        p *= 1.0f / length;
        scene << (i++ ? "," : "") << "[" << p.x << "," << p.y << "," << p.z << "]";
    }
    scene << R"(], "faces": [[0, 1, 2]]}}]})";
    auto start = std::chrono::steady_clock::now();
    Scenario s(scene.str());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_LT(seconds, 60.0); // 2 s optimised, 14 s sanitized on a busy machine; 227 s before
    EXPECT_EQ(s.FrameCount(), 2);
}

// A curve of the most steps grown by one point a frame, 5,000 frames, with a rider kept halfway
// along it: each point added measures only what it changed, and the pieces per segment, fewer as
// the curve outgrows its budget of samples, change a few times (measuring the whole curve again
// at nearly every point took 46 s here, and grows with the run).
TEST_F(HostileInput, ACurveGrownAPointAFrameKeepsItsPace)
{
    constexpr int FRAMES = 5000;
    std::string scene = R"({"kinemora_scene": 1, "frames": )" + std::to_string(FRAMES) + R"(, "objects": [
        {"name": "Track", "class": "Curve", "steps": 1000, "points": [{"position": [0, 0, 0]}, {"position": [0.01, 0, 0]}]},
        {"name": "Pen", "position": [0.01, 0, 0]}, {"name": "Rider"}],
      "behaviors": [
        {"name": "move", "behavior": "Translate", "owner": "Pen", "inputs": {"Translate Vector": [0.01, 0, 0]},
         "every_frame": ["In"]},
        {"name": "grow", "behavior": "Add Control Point", "owner": "Track",
         "inputs": {"Referential": "Pen", "Position": [0, 0, 0], "Prior Point Index": -1},
         "settings": {"Update Percentage": true}, "every_frame": ["In"]},
        {"name": "ride", "behavior": "Position On Curve", "owner": "Rider",
         "inputs": {"Curve": "Track", "Progression": 0.5}, "every_frame": ["In"]}]})";
    double seconds;
    PlayResult result = PlayNarrowly(scene, "growing.json", {"Pen", "Rider"}, seconds);
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    EXPECT_LT(seconds, 60.0); // 0.4 s optimised, 46 s before (bench/CurveBench.cpp measures it)
    // The points stand about 0.01 apart on a line from the origin to where the pen ends (its
    // steps add up in floats): the rider is halfway along it (it places itself after the frame's
    // point is added).
    nlohmann::json record = LastRecord(result.Trace);
    EXPECT_EQ(record["frame"], FRAMES - 1);
    const nlohmann::json& position = record["objects"]["Rider"]["position"];
    double end = record["objects"]["Pen"]["position"][0].get<double>();
    EXPECT_NEAR(end, 0.01 * (FRAMES + 1), 0.1);
    EXPECT_NEAR(position[0].get<double>(), end / 2, 1e-3);
    EXPECT_NEAR(position[1].get<double>(), 0.0, 1e-4);
}

// A scene of 30,000 boxes of which a wall hides about half, closed right after its last render:
// each deletion drops the box from what the wall hid, in constant time (compacting that list at
// each deletion was quadratic; bench/OcclusionBench.cpp times closing 100,000).
TEST_F(HostileInput, ThirtyThousandOccludedBoxesCloseInSeconds)
{
    std::ostringstream scene;
    scene << R"({"kinemora_scene": 1, "frames": 2, "render": {"camera": "Eye"}, "objects": [
        {"name": "Eye", "class": "Camera", "fov": 1.2, "near": 0.1, "far": 200},
        {"name": "Wall", "class": "3dObject", "mesh": "quad", "position": [-12, 0, 20], "scale": [20, 20, 1],
         "attributes": {"Occluder": {}}})";
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> x(-40.0f, 40.0f), y(-5.0f, 5.0f), z(22.0f, 60.0f);
    for (int i = 0; i < 30000; ++i) {
        // Box0 straight behind the wall, Box1 in the open; the rest scattered behind and beside.
        float bx = i == 0 ? -12.0f : i == 1 ? 20.0f : x(random), by = i < 2 ? 0.0f : y(random),
              bz = i < 2 ? 30.0f : z(random);
        scene << R"(, {"name": "Box)" << i << R"(", "class": "3dObject", "mesh": "box", "position": [)" << bx
              << ", " << by << ", " << bz << R"(], "scale": [0.3, 0.3, 0.3]})";
    }
    scene << "]}";
    double seconds;
    PlayResult result = PlayNarrowly(scene.str(), "occluded.json", {"Box0", "Box1"}, seconds);
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    EXPECT_LT(seconds, 60.0);
    nlohmann::json record = LastRecord(result.Trace);
    EXPECT_EQ(record["objects"]["Box0"]["visible"], false);
    EXPECT_EQ(record["objects"]["Box1"]["visible"], true);
}
