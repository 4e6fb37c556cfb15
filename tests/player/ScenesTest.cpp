// Every scene in scenes/ plays without error and ends as recorded in
// tests/player/scenes/<name>.expected.json (frame count and last trace record, compared with a
// tolerance). After a deliberate change, KINEMORA_UPDATE_EXPECTED=1 rewrites the expected files;
// review their diff before committing it.
#include "player/app/DemoScene.h"
#include "tests/support/JsonExpect.h"
#include "tests/support/ReadText.h"
#include "tests/support/Scenario.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const std::filesystem::path SCENES_DIR = std::filesystem::path(TestSourcePath()) / "scenes";
const std::filesystem::path EXPECTED_DIR = std::filesystem::path(TestSourcePath()) / "tests/player/scenes";

std::vector<std::string> SceneNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(SCENES_DIR))
        if (entry.path().extension() == ".json")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The expected file, readable in a diff: one line per object and per behaviour.
std::string FormatExpected(const nlohmann::json& expected)
{
    const nlohmann::json& last = expected["last"];
    std::string text = "{\"frames\": " + expected["frames"].dump() + ",\n \"last\": {";
    bool first = true;
    for (auto it = last.begin(); it != last.end(); ++it) {
        text += first ? "" : ",";
        first = false;
        text += "\n  \"" + it.key() + "\": ";
        if (!it.value().is_object() || it.value().empty()) {
            text += it.value().dump();
            continue;
        }
        std::string entries;
        for (auto entry = it.value().begin(); entry != it.value().end(); ++entry)
            entries += (entries.empty() ? "" : ",") + std::string("\n   ") + nlohmann::json(entry.key()).dump() +
                       ": " + entry.value().dump();
        text += "{" + entries + "\n  }";
    }
    return text + "\n }\n}\n";
}

class SceneFiles : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(SceneFiles, PlaysAsRecorded)
{
    std::filesystem::path scenePath = SCENES_DIR / (GetParam() + ".json");
    std::filesystem::path expectedPath = EXPECTED_DIR / (GetParam() + ".expected.json");
    // Named by its path, as `kinemora play scenes/x.json` names it: model files are found beside it.
    Scenario s(ReadText(scenePath), -1, scenePath.string());
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_TRUE(nlohmann::json::parse(ReadText(scenePath)).contains("description"))
        << "each example scene says what it shows in a description";
    ASSERT_GT(s.FrameCount(), 0);
    EXPECT_FALSE(s.Record(0).contains("warnings")) << s.Record(0)["warnings"].dump();
    nlohmann::json actual = {{"frames", s.FrameCount()}, {"last", s.Record(s.FrameCount() - 1)}};

    if (std::getenv("KINEMORA_UPDATE_EXPECTED")) {
        std::ofstream(expectedPath) << FormatExpected(actual);
        GTEST_SKIP() << "wrote " << expectedPath;
    }
    ASSERT_TRUE(std::filesystem::exists(expectedPath))
        << expectedPath << " is missing: run this test with KINEMORA_UPDATE_EXPECTED=1 to record it";
    ExpectJsonNear(actual, nlohmann::json::parse(ReadText(expectedPath)));
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneFiles, ::testing::ValuesIn(SceneNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(DemoScene, TheBuiltInDemoIsTheSceneFile)
{
    EXPECT_EQ(DemoSceneText(), ReadText(SCENES_DIR / "demo.json"));
}

// The scene fuzz target's own seeds (fuzz/seeds/*.json) hold places, portals, occluders,
// animations and curves together; one that no longer loads would seed the fuzzer with a refusal.
TEST(FuzzSeeds, EverySeedScenePlays)
{
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TestSourcePath()) / "fuzz/seeds"))
        if (entry.path().extension() == ".json") {
            SCOPED_TRACE(entry.path().string());
            Scenario s(ReadText(entry.path()), -1, entry.path().string());
            EXPECT_TRUE(s.Played()) << s.Error();
            ++seeds;
        }
    EXPECT_GT(seeds, 0) << "no seed scenes found";
}
