// Scene files written in code, for scenario tests and benchmarks alike: the objects and
// behaviours as JSON values, the frames, links, portals and render context, and the text the
// player reads (docs/scene-format.md). Only what is set is written, so everything else keeps
// the format's default: one frame of 16 ms, playing, no links, no portals, no render context.
//
//     Scenario s(SceneBuilder(objects, Json::array({StartedBehavior("move", "Translate", "Cart", inputs)}))
//                    .Frames(3)
//                    .FrameMs(20));
//
// Generated scenes add their objects and behaviours one by one:
//
//     SceneBuilder scene;
//     for (int i = 0; i < count; ++i)
//         scene.Object({{"name", "E" + std::to_string(i)}});
#pragma once

#include "math/MkVector.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using Json = nlohmann::json;

class SceneBuilder {
public:
    SceneBuilder() = default;
    SceneBuilder(const Json& objects, const Json& behaviors)
    {
        Scene["objects"] = objects;
        Scene["behaviors"] = behaviors;
    }

    SceneBuilder& Frames(int frames)
    {
        Scene["frames"] = frames;
        return *this;
    }
    // The frame time of every frame, in ms.
    SceneBuilder& FrameMs(float ms)
    {
        Scene["frame_ms"] = ms;
        return *this;
    }
    // What the engine answers a behaviour that asks whether it is playing.
    SceneBuilder& Playing(bool playing)
    {
        Scene["playing"] = playing;
        return *this;
    }
    SceneBuilder& Description(const std::string& text)
    {
        Scene["description"] = text;
        return *this;
    }
    SceneBuilder& Object(const Json& object)
    {
        Scene["objects"].push_back(object);
        return *this;
    }
    SceneBuilder& Behavior(const Json& behavior)
    {
        Scene["behaviors"].push_back(behavior);
        return *this;
    }
    // A link from an output to an input ("b.Out" to "c.In"), which activates the input `delay`
    // frames later: by default one, 0 in the same frame.
    SceneBuilder& Link(const std::string& from, const std::string& to)
    {
        Scene["links"].push_back({{"from", from}, {"to", to}});
        return *this;
    }
    SceneBuilder& Link(const std::string& from, const std::string& to, int delay)
    {
        Scene["links"].push_back({{"from", from}, {"to", to}, {"delay", delay}});
        return *this;
    }
    // The behaviour's "Loop Out" linked to its "Loop In", one frame later, as a script runs a
    // timed behaviour.
    SceneBuilder& LoopBack(const std::string& behavior)
    {
        return Link(behavior + ".Loop Out", behavior + ".Loop In");
    }
    // The links ({"from": "b.Out", "to": "c.In", "delay": 1}), and the links between places, each
    // list as a whole.
    SceneBuilder& Links(const Json& links)
    {
        Scene["links"] = links;
        return *this;
    }
    SceneBuilder& Portals(const Json& portals)
    {
        Scene["portals"] = portals;
        return *this;
    }
    // The player's render context ({"camera": ..., "width": ..., "height": ...}); null leaves none.
    SceneBuilder& Render(const Json& render)
    {
        if (render.is_null())
            Scene.erase("render");
        else
            Scene["render"] = render;
        return *this;
    }

    std::string Text() const { return Scene.dump(); }

    Json Scene = {{"kinemora_scene", 1}};
};

// A behaviour whose "In" is activated before the first frame; without owner when `owner` is
// empty.
inline Json StartedBehavior(const std::string& name, const std::string& behavior, const std::string& owner,
                            const Json& inputs)
{
    Json b = {{"name", name}, {"behavior", behavior}, {"inputs", inputs}, {"start", {"In"}}};
    if (!owner.empty())
        b["owner"] = owner;
    return b;
}

// A behaviour whose "In" is activated at the start of every frame, with its settings when there
// are some; without owner when `owner` is empty.
inline Json EveryFrameBehavior(const std::string& name, const std::string& behavior, const std::string& owner,
                               const Json& inputs, const Json& settings = Json::object())
{
    Json b = {{"name", name}, {"behavior", behavior}, {"inputs", inputs}, {"every_frame", {"In"}}};
    if (!owner.empty())
        b["owner"] = owner;
    if (!settings.empty())
        b["settings"] = settings;
    return b;
}

// A curve object through points given in its own frame; `fields` adds or overrides fields.
inline Json CurveObject(const std::string& name, const std::vector<MkVector>& points,
                        const Json& fields = Json::object())
{
    Json curve = {{"name", name}, {"class", "Curve"}, {"points", Json::array()}};
    for (const MkVector& p : points)
        curve["points"].push_back({{"position", {p.x, p.y, p.z}}});
    for (auto it = fields.begin(); it != fields.end(); ++it)
        curve[it.key()] = it.value();
    return curve;
}

// `count` boxes on a grid 100 wide; when `moving`, each is moved ("Translate") and turned
// ("Rotate") every frame by behaviours of its own. The benchmarks' scene of many objects.
inline SceneBuilder BoxesScene(int count, bool moving)
{
    SceneBuilder scene;
    for (int i = 0; i < count; ++i) {
        std::string box = "Box" + std::to_string(i);
        scene.Object({{"name", box},
                      {"class", "3dObject"},
                      {"mesh", "box"},
                      {"scale", {0.3, 0.3, 0.3}},
                      {"position", {i % 100, 0, i / 100}}});
        if (!moving)
            continue;
        scene.Behavior(EveryFrameBehavior("move" + std::to_string(i), "Translate", box,
                                          {{"Translate Vector", {0.01, 0, 0.005}}}));
        scene.Behavior(EveryFrameBehavior("turn" + std::to_string(i), "Rotate", box,
                                          {{"Axis Of Rotation", {0, 1, 0}}, {"Angle Of Rotation", 0.05}}));
    }
    return scene;
}

// A progression curve unlike the identity at every inner point: y = 0.4 x up to x = 0.5, then
// 0.2 + 1.6 (x - 0.5).
inline const Json EASING_PROGRESSION = Json::parse(R"({"points": [[0, 0], [0.5, 0.2], [1, 1]]})");
