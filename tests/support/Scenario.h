// Scenario tests: a scene written inline as JSON is played exactly as `kinemora play` plays it
// (PlayScene, with the built module loaded through dlopen; tests/support/TestPaths.h), and the trace
// records are kept, parsed, for assertions, with readers for what the trace says of objects
// (TracePlacement, TraceSize, TraceParent) and behaviours (OutputNumber, ReportedInputNames):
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
#include "tests/support/Placement.h"
#include "tests/support/SceneBuilder.h"
#include "tests/support/TestPaths.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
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
    // The scale along the entity's own axes, relative to its parent.
    MkVector Scale(int frame, const std::string& name) const { return Vector(Object(frame, name)["scale"]); }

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

// What Fired gives for a behaviour that fired only "Out", only "Loop Out", or nothing.
inline const std::vector<std::string> FIRED_OUT = {"Out"};
inline const std::vector<std::string> FIRED_LOOP_OUT = {"Loop Out"};
inline const std::vector<std::string> FIRED_NOTHING = {};

// Where the trace says an entity is in that frame: world position and unit world axes, and its
// scale along its own axes relative to its parent (the trace's local scale).
inline Placement TracePlacement(const Scenario& s, int frame, const std::string& name)
{
    const Json& o = s.Object(frame, name);
    if (!o.is_object())
        return Placement();
    return {Scenario::Vector(o["position"]), Scenario::Vector(o["right"]), Scenario::Vector(o["up"]),
            Scenario::Vector(o["dir"]), Scenario::Vector(o["scale"])};
}

inline MkVector2 TraceSize(const Scenario& s, int frame, const std::string& name)
{
    const Json& size = s.Object(frame, name)["size"];
    if (!size.is_array() || size.size() != 2) {
        ADD_FAILURE() << name << " has no size [w, h] in frame " << frame;
        return MkVector2();
    }
    return MkVector2(size[0].get<float>(), size[1].get<float>());
}

inline std::string TraceParent(const Scenario& s, int frame, const std::string& name)
{
    const Json& parent = s.Object(frame, name)["parent"];
    return parent.is_string() ? parent.get<std::string>() : "";
}

// Every number the trace gives for every object of that frame is finite (the trace writes a
// non-finite number as null).
inline void ExpectFiniteObjects(const Scenario& s, int frame)
{
    const Json& objects = s.Record(frame)["objects"];
    ASSERT_TRUE(objects.is_object());
    for (auto object = objects.begin(); object != objects.end(); ++object) {
        for (const char* field : {"position", "right", "up", "dir", "scale", "size"}) {
            if (!object.value().contains(field))
                continue;
            for (const Json& number : object.value()[field])
                EXPECT_TRUE(number.is_number() && std::isfinite(number.get<double>()))
                    << "frame " << frame << ": " << object.key() << "." << field << " = "
                    << object.value()[field].dump();
        }
    }
}

// The input parameter names the loader reports for a behaviour once it is loaded (after its
// settings message and load message), found by asking for an input it does not have: the
// loader's message lists the inputs as they stand.
inline std::vector<std::string> ReportedInputNames(const Json& objects, Json behavior)
{
    behavior["inputs"]["no such input"] = 0;
    Scenario s(SceneBuilder(objects, Json::array({behavior})));
    const std::string marker = "(input parameters: ";
    size_t at = s.Error().find(marker);
    if (s.Played() || at == std::string::npos) {
        ADD_FAILURE() << "the loader did not list the input parameters: " << s.Error();
        return {};
    }
    // "a", "b (ms)", "c"): names may hold parentheses, so the list ends at the first quote
    // followed by the closing parenthesis.
    std::vector<std::string> names;
    const std::string& text = s.Error();
    for (size_t open = text.find('"', at); open != std::string::npos;) {
        size_t close = text.find('"', open + 1);
        if (close == std::string::npos)
            break;
        names.push_back(text.substr(open + 1, close - open - 1));
        if (close + 1 >= text.size() || text[close + 1] == ')')
            break;
        open = text.find('"', close + 1);
    }
    return names;
}

// An output parameter of a behaviour in a frame, as the trace shows it (NaN when absent).
inline float OutputNumber(const Scenario& s, int frame, const std::string& behavior, const char* output)
{
    const Json& outputs = s.Behavior(frame, behavior)["outputs"];
    if (!outputs.is_object() || !outputs.contains(output) || !outputs[output].is_number())
        return NAN;
    return outputs[output].get<float>();
}

// Every number of every object in every frame of the run is finite.
inline void ExpectFiniteRun(const Scenario& s)
{
    for (int frame = 0; frame < s.FrameCount(); ++frame)
        ExpectFiniteObjects(s, frame);
}
