// Scenario tables for the constraint behaviours: scenes with a frame time and a render context,
// played as `kinemora play` plays them, and what the trace says of frames and of the camera's
// picture. Builds on the basic behaviours' scenario helpers.
#pragma once

#include "tests/behaviors/basic/BasicScenarioSupport.h"

#include <cmath>
#include <string>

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
