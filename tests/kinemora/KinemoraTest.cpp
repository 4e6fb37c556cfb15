// The embedding facade against the player: every scene of scenes/ played both ways gives the same
// trace records byte for byte, world matrices that the trace's placements describe, and the
// trace's names in its order; load failures give the player's own messages.
#include "kinemora/Kinemora.h"

#include "host/CK3dEntity.h"
#include "host/CKContext.h"
#include "player/app/Play.h"
#include "tests/support/ReadText.h"
#include "tests/support/TestPaths.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

using OrderedJson = nlohmann::ordered_json;

PlayResult PlayWithTrace(const std::string& text, const std::string& name, int frames = -1)
{
    PlayRequest request;
    request.SceneText = text;
    request.SceneName = name;
    request.ModulePath = TestModulePath();
    request.Frames = frames;
    request.Trace = TraceTarget::Memory;
    return PlayScene(request);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line + "\n");
    return lines;
}

float Length(const float* row) { return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]); }

// The trace's placement of one object against a world matrix: row 3 is the position, rows 0-2
// point along the unit axes (unless an axis is scaled to nothing, when only the unit axes tell
// its way), and for a root entity their lengths are its own scale.
void ExpectMatrixIsTraced(const kinemora::Matrix& m, const OrderedJson& object, const std::string& where)
{
    const char* axes[3] = {"right", "up", "dir"};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(m[12 + c], object["position"][c].get<float>(), 1e-6) << where << " position";
    bool flat = false;
    for (int r = 0; r < 3; ++r)
        flat = flat || !(Length(&m[4 * r]) > 1e-6f);
    for (int r = 0; r < 3 && !flat; ++r) {
        float length = Length(&m[4 * r]);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m[4 * r + c] / length, object[axes[r]][c].get<float>(), 1e-5) << where << " " << axes[r];
        if (object["parent"].is_null()) {
            EXPECT_NEAR(length, object["scale"][r].get<float>(), 1e-5 * std::max(1.0f, length))
                << where << " scale " << r;
        }
    }
}

class SceneFileTest : public testing::TestWithParam<std::string> {};

// Each scene of scenes/ (and one of tests/data/) played through the facade and through PlayScene: the records are the same
// bytes, Names() is the trace's list of objects in its order, and every world matrix is the
// placement the trace gives.
TEST_P(SceneFileTest, PlaysAsTheCommandTraces)
{
    std::string path = TestSourcePath() + "/scenes/" + GetParam();
    std::string error;
    std::unique_ptr<kinemora::Scene> scene = kinemora::Scene::Load(path, &error);
    ASSERT_TRUE(scene) << error;
    int frames = std::min(scene->SceneFrames(), 40);
    PlayResult played = PlayWithTrace(ReadText(path), path, frames);
    ASSERT_EQ(played.ExitCode, 0) << played.Error;
    std::vector<std::string> trace = Lines(played.Trace);
    ASSERT_EQ(static_cast<int>(trace.size()), frames);

    EXPECT_EQ(scene->Record(), "");
    for (int frame = 0; frame < frames; ++frame) {
        scene->Step();
        ASSERT_EQ(scene->Frame(), frame + 1);
        ASSERT_EQ(scene->Record(), trace[static_cast<size_t>(frame)]) << "frame " << frame;
        OrderedJson objects = OrderedJson::parse(trace[static_cast<size_t>(frame)])["objects"];
        std::vector<std::string> names;
        for (auto it = objects.begin(); it != objects.end(); ++it)
            names.push_back(it.key());
        ASSERT_EQ(scene->Names(), names) << "frame " << frame;
        std::vector<float> all = scene->WorldMatrices();
        ASSERT_EQ(all.size(), 16 * names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            std::optional<kinemora::Matrix> m = scene->WorldMatrix(names[i]);
            ASSERT_TRUE(m) << names[i];
            EXPECT_TRUE(std::equal(m->begin(), m->end(), all.begin() + static_cast<long>(16 * i))) << names[i];
            ExpectMatrixIsTraced(*m, objects[names[i]], GetParam() + " frame " + std::to_string(frame) + " " + names[i]);
        }
    }
}

std::vector<std::string> SceneFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(TestSourcePath() + "/scenes"))
        if (entry.path().extension() == ".json")
            files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    // A child of a turned, unevenly scaled parent, both moved by behaviours.
    files.push_back("../tests/data/turned-parent.json");
    return files;
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneFileTest, testing::ValuesIn(SceneFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = std::filesystem::path(info.param).stem().string();
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// A bad scene gives no scene and the message the command gives for it: the facade's text and the
// player's for the same text and name.
TEST(KinemoraLoad, FailuresGiveThePlayersMessage)
{
    const char* cases[] = {
        "{\"kinemora_scene\": 1, \"objects\": [",                                                   // syntax
        "[]",                                                                                        // not an object
        "{\"kinemora_scene\": 2}",                                                                   // version
        "{\"kinemora_scene\": 1, \"objects\": [{\"name\": \"A\", \"position\": [1, 2]}]}",           // field
        "{\"kinemora_scene\": 1, \"behaviors\": [{\"name\": \"b\", \"behavior\": \"No Such\"}]}",    // declaration
        "{\"kinemora_scene\": 1, \"objects\": [{\"name\": \"A\"}], \"links\": [{\"from\": \"x.Out\", \"to\": \"x.In\"}]}",
    };
    for (const char* text : cases) {
        std::string error = "untouched";
        EXPECT_FALSE(kinemora::Scene::Load(kinemora::SceneText{text, "bad.json"}, &error)) << text;
        PlayResult played = PlayWithTrace(text, "bad.json");
        ASSERT_EQ(played.ExitCode, 2) << text;
        EXPECT_EQ(error, played.Error) << text;
        EXPECT_EQ(error.rfind("bad.json:", 0), 0u) << error;
    }
    // A null error is allowed.
    EXPECT_FALSE(kinemora::Scene::Load(kinemora::SceneText{"[]", "bad.json"}, nullptr));

    std::string missing = TestSourcePath() + "/scenes/no-such-scene.json", error;
    EXPECT_FALSE(kinemora::Scene::Load(missing, &error));
    EXPECT_EQ(error, "kinemora: cannot read the scene " + missing + ": No such file or directory");
    EXPECT_FALSE(kinemora::Scene::Load(TestSourcePath() + "/scenes", &error));
    EXPECT_EQ(error, "kinemora: cannot read the scene " + TestSourcePath() + "/scenes: Is a directory");
}

// Frames count what was played; a scene plays on past its own frames; an entity made by a
// behaviour while playing joins the names, and a name given twice is told apart as the trace does.
TEST(KinemoraScene, StepsNamesAndUnknownNames)
{
    const char* text = R"({"kinemora_scene": 1, "frames": 2,
      "objects": [
        {"name": "Rail", "class": "Curve", "points": [{"position": [0, 0, 0]}, {"position": [4, 0, 0]}]},
        {"name": "Twin", "position": [1, 2, 3]}],
      "behaviors": [{"name": "add", "behavior": "Add Control Point", "owner": "Rail",
                     "inputs": {"Position": [2, 1, 0]}, "start": ["In"]}]})";
    std::string error;
    std::unique_ptr<kinemora::Scene> scene = kinemora::Scene::Load(kinemora::SceneText{text}, &error);
    ASSERT_TRUE(scene) << error;
    EXPECT_EQ(scene->Frame(), 0);
    EXPECT_EQ(scene->SceneFrames(), 2);
    // A second "Twin", made through the host, is listed under its id as the trace keys it.
    CK3dEntity* made = scene->Context().CreateObjectOfClass<CK3dEntity>("Twin");
    made->SetPosition(MkVector(-1, 0, 0));
    std::vector<std::string> before = scene->Names();
    ASSERT_GE(before.size(), 3u);
    EXPECT_EQ(before[0], "Rail");
    std::string second = before.back(); // the twin made last
    EXPECT_EQ(before[before.size() - 2], "Twin");
    EXPECT_EQ(second, "Twin#" + std::to_string(made->GetID()));
    EXPECT_EQ((*scene->WorldMatrix(second))[12], -1.0f);
    EXPECT_EQ((*scene->WorldMatrix("Twin"))[13], 2.0f);

    scene->Play(0);
    scene->Play(-3);
    EXPECT_EQ(scene->Frame(), 0);
    scene->Play(5);
    EXPECT_EQ(scene->Frame(), 5);
    EXPECT_EQ(OrderedJson::parse(scene->Record())["frame"], 4);
    // The point Add Control Point made on the first frame joins the names, last.
    std::vector<std::string> after = scene->Names();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    const kinemora::Matrix added = *scene->WorldMatrix(after.back());
    EXPECT_EQ(std::vector<float>(added.begin() + 12, added.begin() + 15), std::vector<float>({2, 1, 0}));

    for (const char* unknown : {"", "twin", "Twin ", "NoSuch", "Twin#0"})
        EXPECT_FALSE(scene->WorldMatrix(unknown)) << unknown;
}

TEST(KinemoraScene, DescribesTheModuleAsInfoDoes)
{
    std::string error;
    std::string text = kinemora::DescribeBehaviors(&error);
    ASSERT_FALSE(text.empty()) << error;
    FILE* info = popen((TestPlayerPath() + " info --json").c_str(), "r");
    ASSERT_TRUE(info);
    std::string command;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, info)) > 0;)
        command.append(buffer, n);
    EXPECT_EQ(pclose(info), 0);
    EXPECT_EQ(text, command);
}

} // namespace
