// Scenario tables for the curve and movement behaviours: scenes with curves, timed runs whose
// "Loop Out" feeds back into "Loop In", and the outputs and placements read from the trace.
#pragma once

#include "tests/behaviors/basic/BasicScenarioSupport.h"

#include <string>
#include <vector>

const std::vector<std::string> LOOP_OUT = {"Loop Out"};

// A progression curve unlike the identity at every inner point: y = 0.4 x up to x = 0.5, then
// 0.2 + 1.6 (x - 0.5).
inline const Json EASE = Json::parse(R"({"points": [[0, 0], [0.5, 0.2], [1, 1]]})");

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

// A scene of `frames` frames of `frameMs` each, in which every behaviour named in `looped` has
// its "Loop Out" linked to its "Loop In" one frame later, as a script runs a timed behaviour.
inline std::string TimedScene(const Json& objects, const Json& behaviors, int frames, float frameMs,
                              const std::vector<std::string>& looped)
{
    Json links = Json::array();
    for (const std::string& name : looped)
        links.push_back({{"from", name + ".Loop Out"}, {"to", name + ".Loop In"}});
    Json scene = {{"kinemora_scene", 1}, {"frames", frames},       {"frame_ms", frameMs},
                  {"objects", objects},  {"behaviors", behaviors}, {"links", links}};
    return scene.dump();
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
