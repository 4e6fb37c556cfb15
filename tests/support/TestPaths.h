// Paths of the built module, the player and the source tree, as the build gives them to tests.
// The environment variables KINEMORA_MODULE and KINEMORA_PLAYER override them (to test another
// build).
#pragma once

#include <cstdlib>
#include <string>

inline std::string TestModulePath()
{
    const char* path = std::getenv("KINEMORA_MODULE");
    return path ? path : KINEMORA_MODULE_PATH;
}

inline std::string TestPlayerPath()
{
    const char* path = std::getenv("KINEMORA_PLAYER");
    return path ? path : KINEMORA_PLAYER_PATH;
}

inline std::string TestSourcePath() { return KINEMORA_SOURCE_PATH; }
