// Scenario tests: a scene written inline as JSON is played exactly as `kinemora play` plays it
// (PlayScene, with the built module loaded through dlopen; tests/support/TestPaths.h), and the trace
// records are kept, parsed, for assertions:
//
//     Scenario s(R"({"kinemora_scene": 1, "frames": 2, "objects": [...], "behaviors": [...]})");
//     Scenario built(SceneBuilder(objects, behaviors).Frames(2));     // tests/support/SceneBuilder.h
//     ASSERT_TRUE(s.Played()) << s.Error();
//     ExpectNear(s.Position(1, "Cart"), MkVector(2, 0, 0));
//     EXPECT_EQ(s.Fired(0, "move"), std::vector<std::string>{"Out"});
#pragma once

#include "host/CKDefines.h" // the result codes ResultCode gives
#include "math/MkVector.h"
#include "player/app/Play.h"
#include "tests/support/SceneBuilder.h"
#include "tests/support/TestPaths.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

class Scenario {
public:
    // `frames` overrides the scene's own count when it is 0 or more.
    explicit Scenario(const std::string& sceneJson, int frames = -1, const std::string& name = "scenario.json")
    {
        PlayRequest request;
        request.SceneText = sceneJson;
        request.SceneName = name;
        request.ModulePath = ModulePath();
        request.Frames = frames;
        request.Trace = TraceTarget::Memory;
        Result = PlayScene(request);
        std::istringstream lines(Result.Trace);
        std::string line;
        while (std::getline(lines, line))
            Records.push_back(nlohmann::json::parse(line));
    }
    explicit Scenario(const SceneBuilder& scene, int frames = -1, const std::string& name = "scenario.json")
        : Scenario(scene.Text(), frames, name)
    {
    }

    static std::string ModulePath() { return TestModulePath(); }

    bool Played() const { return Result.ExitCode == 0; }
    int ExitCode() const { return Result.ExitCode; }
    const std::string& Error() const { return Result.Error; }
    const PlayStats& Stats() const { return Result.Stats; }
    int FrameCount() const { return static_cast<int>(Records.size()); }

    const nlohmann::json& Record(int frame) const
    {
        if (frame < 0 || frame >= FrameCount()) {
            ADD_FAILURE() << "no trace record for frame " << frame << " (" << FrameCount() << " played)";
            return Null();
        }
        return Records[frame];
    }

    const nlohmann::json& Object(int frame, const std::string& name) const
    {
        const nlohmann::json& objects = Record(frame)["objects"];
        if (!objects.is_object() || !objects.contains(name)) {
            ADD_FAILURE() << "frame " << frame << " has no object \"" << name << "\"";
            return Null();
        }
        return objects[name];
    }

    MkVector Position(int frame, const std::string& name) const { return Vector(Object(frame, name)["position"]); }
    // "right", "up" or "dir": a world axis as a unit vector.
    MkVector Axis(int frame, const std::string& name, const char* axis) const
    {
        return Vector(Object(frame, name)[axis]);
    }

    // The behaviour's entry in that frame, or null when it did not run.
    const nlohmann::json& Behavior(int frame, const std::string& name) const
    {
        const nlohmann::json& behaviors = Record(frame)["behaviors"];
        return behaviors.is_object() && behaviors.contains(name) ? behaviors[name] : Null();
    }
    bool Ran(int frame, const std::string& name) const { return !Behavior(frame, name).is_null(); }
    // The result code of the behaviour's call in that frame; -1 when it did not run.
    int ResultCode(int frame, const std::string& name) const
    {
        const nlohmann::json& entry = Behavior(frame, name);
        return entry.is_null() ? -1 : entry["result"].get<int>();
    }
    std::vector<std::string> Fired(int frame, const std::string& name) const
    {
        const nlohmann::json& entry = Behavior(frame, name);
        return entry.is_null() ? std::vector<std::string>{} : entry["fired"].get<std::vector<std::string>>();
    }

    static MkVector Vector(const nlohmann::json& value)
    {
        if (!value.is_array() || value.size() != 3) {
            ADD_FAILURE() << "expected a vector, got " << value.dump();
            return MkVector();
        }
        return MkVector(value[0].get<float>(), value[1].get<float>(), value[2].get<float>());
    }

private:
    static const nlohmann::json& Null()
    {
        static const nlohmann::json null;
        return null;
    }

    PlayResult Result;
    std::vector<nlohmann::json> Records;
};
