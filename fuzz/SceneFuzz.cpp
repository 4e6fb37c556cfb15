// Fuzz target: any bytes as a scene file, played as `kinemora play` plays it (the module loaded
// through its exports), for one frame, with the trace written and the map drawn. Whatever the
// bytes, this must end by itself without a sanitizer report, as a refused scene or a played one.
#include "player/app/Play.h"

#include <cstddef>
#include <dlfcn.h>
#include <cstdint>
#include <cstdio>
#include <string>

// The player loads and unloads the module for each scene; kept loaded here from the start, its
// coverage counters stay where the fuzzer reads them after each run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!dlopen(KINEMORA_MODULE_PATH, RTLD_NOW | RTLD_NODELETE))
        std::fprintf(stderr, "cannot load the module: %s\n", dlerror());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlayRequest request;
    request.SceneText.assign(reinterpret_cast<const char*>(data), size);
    request.SceneName = "fuzz.json";
    request.ModulePath = KINEMORA_MODULE_PATH;
    request.Frames = 1;
    request.Trace = TraceTarget::Memory;
    request.MapPath = "/dev/null";
    PlayResult result = PlayScene(request);
    // A scene is played or refused; nothing else is an outcome.
    if (result.ExitCode != 0 && result.ExitCode != 2) {
        std::fprintf(stderr, "unexpected exit code %d: %s\n", result.ExitCode, result.Error.c_str());
        __builtin_trap();
    }
    return 0;
}
