// The demo's glTF file as another tool reads it: headless Chromium (Debian's chromium) opens a
// page that loads the file with three.js's own glTF loader (Debian's libjs-three,
// examples/js/loaders/GLTFLoader.js), plays its animation with three.js's mixer to the times of
// frames 0, 60 and the last, and writes where every node then is. Each must be where the trace
// puts the entity, and what the trace says is hidden must show nothing (scaled to nothing on
// every axis, by the node or an ancestor).
//
// The plain build runs it; the sanitized build skips it (it tests the file, not memory). Without
// chromium it fails, saying how to install it, unless KINEMORA_SKIP_BROWSER is set.
#include "player/outputs/replay/HtmlReplay.h"
#include "tests/support/ReadText.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestPaths.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

using Json = nlohmann::json;

int RunCommand(const std::string& command)
{
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Base64(const std::string& bytes)
{
    static const char* const DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t word = uint32_t(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            word |= uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            word |= uint32_t(static_cast<unsigned char>(bytes[i + 2]));
        out += DIGITS[(word >> 18) & 63];
        out += DIGITS[(word >> 12) & 63];
        out += i + 1 < bytes.size() ? DIGITS[(word >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? DIGITS[word & 63] : '=';
    }
    return out;
}

// The page: the file inlined, three.js and its loader from where Debian installs them. It writes
// its report as JSON into <pre id="report">: per time asked for, per node (by its name in the
// file), the world position and whether any axis of its world matrix has a length.
const char* const PAGE = R"(<!doctype html>
<html><body><pre id="report">waiting</pre>
<script src="file://@THREE_DIR@/three.min.js"></script>
<script src="file://@THREE_DIR@/examples/js/loaders/GLTFLoader.js"></script>
<script>
const report = document.getElementById('report');
try {
  const text = atob('@GLB@');
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  new THREE.GLTFLoader().parse(bytes.buffer, '', (gltf) => {
    const mixer = new THREE.AnimationMixer(gltf.scene);
    const action = mixer.clipAction(gltf.animations[0]);
    action.setLoop(THREE.LoopOnce);
    action.clampWhenFinished = true;
    action.play();
    const out = { revision: THREE.REVISION, times: {} };
    for (const time of @TIMES@) {
      mixer.setTime(time);
      gltf.scene.updateMatrixWorld(true);
      const nodes = {};
      gltf.scene.traverse((object) => {
        if (object.userData.name === undefined) return;
        const e = object.matrixWorld.elements;
        const shown = [0, 4, 8].some((c) => Math.hypot(e[c], e[c + 1], e[c + 2]) > 1e-9);
        nodes[object.userData.name] = { position: [e[12], e[13], e[14]], shown: shown };
      });
      out.times[String(time)] = nodes;
    }
    report.textContent = JSON.stringify(out);
  }, (error) => { report.textContent = JSON.stringify({ error: String(error) }); });
} catch (e) { report.textContent = JSON.stringify({ error: String(e) }); }
</script></body></html>
)";

std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

} // namespace

TEST(GltfBrowser, ThreeJsPlaysTheDemoWhereTheTraceSays)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the browser test runs in the plain build";
#endif
    if (RunCommand("command -v chromium >/dev/null 2>&1") != 0) {
        if (std::getenv("KINEMORA_SKIP_BROWSER"))
            GTEST_SKIP() << "no chromium, and KINEMORA_SKIP_BROWSER is set";
        FAIL() << "the glTF file is tested in Debian's chromium: apt-get install chromium (./dev.sh does)";
    }
    TemporaryFolder dir{"gltf-browser", TemporaryFolder::KEEP_IF_FAILED};
    std::string play = "cd '" + dir.Path.string() + "' && '" + TestPlayerPath() +
                       "' play --gltf demo.glb --trace trace.jsonl --quiet --module '" + TestModulePath() +
                       "' 2>play.txt";
    ASSERT_EQ(RunCommand(play), 0) << ReadText(dir / "play.txt");
    std::vector<Json> trace;
    std::istringstream lines(ReadText(dir / "trace.jsonl"));
    for (std::string line; std::getline(lines, line);)
        trace.push_back(Json::parse(line));
    ASSERT_GT(trace.size(), 60u);
    const std::vector<int> frames = {0, 60, static_cast<int>(trace.size()) - 1};

    // Times as the file keys them: the trace's milliseconds as single-precision seconds.
    std::vector<std::string> times;
    std::string list = "[";
    for (int frame : frames) {
        float seconds = static_cast<float>(trace[frame]["time_ms"].get<double>() / 1000.0);
        std::ostringstream number;
        number.precision(9);
        number << seconds;
        times.push_back(number.str());
        list += (list.size() > 1 ? "," : "") + number.str();
    }
    std::string page = Replace(Replace(Replace(PAGE, "@THREE_DIR@", ThreeDirectory()), "@TIMES@", list + "]"), "@GLB@",
                               Base64(ReadText(dir / "demo.glb")));
    std::ofstream(dir / "page.html") << page;
    std::string command = "cd '" + dir.Path.string() +
                          "' && timeout 180 chromium --headless --no-sandbox --disable-gpu --no-first-run "
                          "--disable-background-networking --disable-component-update --disable-sync "
                          "--allow-file-access-from-files --user-data-dir=profile --virtual-time-budget=10000 "
                          "--dump-dom 'file://" +
                          (dir / "page.html").string() + "' >dom.html 2>chromium.txt";
    ASSERT_EQ(RunCommand(command), 0) << "chromium failed; see " << (dir / "chromium.txt");
    std::string dom = ReadText(dir / "dom.html");
    size_t open = dom.find("<pre id=\"report\">"), close = dom.find("</pre>");
    ASSERT_NE(open, std::string::npos) << dom.substr(0, 500);
    Json report = Json::parse(dom.substr(open + 17, close - open - 17), nullptr, false);
    ASSERT_TRUE(report.is_object()) << dom.substr(open, 500);
    ASSERT_FALSE(report.contains("error")) << report["error"];
    EXPECT_EQ(report["revision"], "111");

    int hiddenSeen = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(frames[i]));
        const Json& nodes = report["times"][times[i]];
        const Json& objects = trace[frames[i]]["objects"];
        ASSERT_EQ(nodes.size(), objects.size()); // the demo makes and deletes nothing
        for (const auto& [name, o] : objects.items()) {
            ASSERT_TRUE(nodes.contains(name)) << name;
            const Json& node = nodes[name];
            // The file's z is the scene's -z.
            double position[3] = {node["position"][0], node["position"][1], -node["position"][2].get<double>()};
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(position[k], o["position"][k].get<double>(), 1e-4) << name;
            EXPECT_EQ(node["shown"], o["visible"]) << name;
            hiddenSeen += o["visible"] == false;
        }
    }
    EXPECT_GT(hiddenSeen, 0) << "the demo hides rooms and objects behind the portals and occluders";
}
