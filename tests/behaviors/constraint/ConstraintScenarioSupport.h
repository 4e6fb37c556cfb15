// Scenario tables for the constraint behaviours: scenes with a frame time and a render context,
// played as `kinemora play` plays them, and what the trace says of frames and of the camera's
// picture. Builds on the basic behaviours' scenario helpers.
#pragma once

#include "tests/behaviors/basic/BasicScenarioSupport.h"

#include <cmath>
#include <string>

// A scene of `frames` frames of `frameMs` each; with a `render` object when it is not null.
inline std::string ConstraintScene(const Json& objects, const Json& behaviors, int frames = 1, float frameMs = 20.0f,
                                   const Json& render = nullptr)
{
    Json scene = {{"kinemora_scene", 1}, {"frames", frames},       {"frame_ms", frameMs},
                  {"objects", objects},  {"behaviors", behaviors}};
    if (!render.is_null())
        scene["render"] = render;
    return scene.dump();
}

// A behaviour activated at the start of every frame.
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

// The camera of a scene as the trace shows it, with its lens and the picture's size: enough to
// project points the way the render context does, independently of the host.
struct TraceCamera {
    Placement Place;
    float Fov = 0.9f; // horizontal, radians
    int Width = 640, Height = 480;

    // A world point in the camera's frame.
    MkVector ToCamera(const MkVector& world) const
    {
        MkVector d = world - Place.position;
        return MkVector(DotProduct(d, Place.right), DotProduct(d, Place.up), DotProduct(d, Place.dir));
    }
    // Screen pixels of a world point in front of the camera: the field of view spans the width,
    // pixels are square, y grows downward.
    MkVector2 ToScreen(const MkVector& world) const
    {
        MkVector c = ToCamera(world);
        float pixelsPerUnit = Width * 0.5f / std::tan(Fov * 0.5f);
        return MkVector2(Width * 0.5f + c.x / c.z * pixelsPerUnit, Height * 0.5f - c.y / c.z * pixelsPerUnit);
    }
};
