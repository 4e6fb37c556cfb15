// The demo scene built into kinemora: the bytes of scenes/demo.json, embedded at build time.
#pragma once

#include <string>

// How messages and the summary name the built-in demo.
constexpr const char* DEMO_SCENE_NAME = "demo";

std::string DemoSceneText();
