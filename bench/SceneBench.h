// What the benchmarks of whole scenes share: a generated scene loaded by the player's loader
// into a host running the built module (KINEMORA_MODULE_PATH, defined by each benchmark's
// target), and its frames played by the player's frame loop beside a hand loop.
#pragma once

#include "bench/HandLoopTiming.h"
#include "player/app/FramePlayer.h"
#include "player/app/PlayerHost.h"
#include "player/scene/SceneJson.h"
#include "player/scene/SceneLoader.h"
#include "tests/support/SceneBuilder.h"

#include <cstdio>
#include <string>

// Starts the host with the built module; false with the reason on standard error.
inline bool StartBenchHost(PlayerHost& host)
{
    std::string error;
    if (host.Start(KINEMORA_MODULE_PATH, error))
        return true;
    std::fprintf(stderr, "cannot start the player's host: %s\n", error.c_str());
    return false;
}

// Loads `scene` into the started host as the player loads a file; false with the reason on
// standard error.
inline bool LoadGeneratedScene(PlayerHost& host, const SceneBuilder& scene, Scene& loaded)
{
    std::string text = scene.Text(), error;
    Json document;
    if (ParseSceneText(text, "generated.json", document, error) &&
        LoadScene(host.GetContext(), host.GetModule(), document, "generated.json", loaded, error))
        return true;
    std::fprintf(stderr, "cannot load the generated scene: %s\n", error.c_str());
    return false;
}

// Plays the scene's frames beside `hand()` (TimeBesideHandLoop, `callsPerFrame` calls a frame).
// With `behaviorsPerFrame` at 0 or more, the run is marked failed unless exactly that many
// behaviours ran every frame, warm-up frames included.
template <class Hand>
void PlayBesideHandLoop(benchmark::State& state, PlayerHost& host, Scene& scene, int callsPerFrame,
                        long long behaviorsPerFrame, Hand hand, const void* handOutput)
{
    FramePlayer player(host.GetContext(), scene, 1 << 30);
    long long calls = player.GetCounters().Calls;
    TimeBesideHandLoop(state, callsPerFrame, [&](int) { player.PlayFrame(); }, [&](int) { hand(); }, handOutput);
    calls = player.GetCounters().Calls - calls;
    if (behaviorsPerFrame >= 0 && calls != behaviorsPerFrame * (state.iterations() + 3))
        state.SkipWithError("not every behaviour ran every frame");
}
