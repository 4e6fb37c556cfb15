// A scene of N entities, each posed by its own entity animation (five position, rotation and
// scale keys) played in a loop by its own "Play Animation 3D Entity", loaded by the player's
// loader and played by the player's frame loop, beside the hand-written loop of
// bench/AnimationHandLoop.h doing the same arithmetic on contiguous arrays.
//
// Arguments: the entities; 10,000 is the usual scene, 100,000 the adversarial one (the keys and
// matrices no longer fit in the caches).
//
// Counters, in one run and in this thread's CPU time (bench/HandLoopTiming.h):
//   ns_per_call       a whole frame of the player (activation, the call, the pose) per behaviour;
//   hand_ns_per_call  the hand loop per animation;
//   ratio             the two divided.
#include "bench/AnimationHandLoop.h"
#include "bench/SceneBench.h"

#include <string>

namespace {

constexpr float FRAME_MS = 16.0f;

Json Vector(const MkVector& v) { return {v.x, v.y, v.z}; }

// Entity i carries animation "A<i>" of the hand loop's keys, played by behaviour "P<i>".
SceneBuilder GeneratedScene(const HandAnimations& hand)
{
    SceneBuilder scene;
    scene.FrameMs(FRAME_MS);
    int count = static_cast<int>(hand.Durations.size());
    for (int i = 0; i < count; ++i)
        scene.Object({{"name", "E" + std::to_string(i)}});
    for (int i = 0; i < count; ++i) {
        Json keys = Json::array();
        for (int k = 0; k < ANIMATION_KEYS; ++k) {
            size_t key = static_cast<size_t>(i) * ANIMATION_KEYS + k;
            const MkQuaternion& q = hand.Rotations[key];
            keys.push_back({{"frame", hand.Frames[k]},
                            {"position", Vector(hand.Positions[key])},
                            {"quaternion", {q.x, q.y, q.z, q.w}},
                            {"scale", Vector(hand.Scales[key])}});
        }
        scene.Object({{"name", "A" + std::to_string(i)},
                      {"class", "EntityAnimation"},
                      {"entity", "E" + std::to_string(i)},
                      {"length", ANIMATION_LENGTH},
                      {"keys", keys}});
    }
    for (int i = 0; i < count; ++i) {
        int ms = static_cast<int>(hand.Durations[i]);
        scene.Behavior({{"name", "P" + std::to_string(i)},
                        {"behavior", "Play Animation 3D Entity"},
                        {"owner", "E" + std::to_string(i)},
                        {"inputs",
                         {{"Animation", "A" + std::to_string(i)},
                          {"Duration", "0m " + std::to_string(ms / 1000) + "s " + std::to_string(ms % 1000) + "ms"},
                          {"Loop", true}}},
                        {"start", {"On"}}});
    }
    return scene;
}

void BM_PlayAnimationScene(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    HandAnimations hand(count);
    PlayerHost host;
    Scene scene;
    if (!StartBenchHost(host) || !LoadGeneratedScene(host, GeneratedScene(hand), scene)) {
        state.SkipWithError("scene not loaded");
        return;
    }
    PlayBesideHandLoop(
        state, host, scene, count, count, [&] { hand.Run(FRAME_MS); }, hand.Matrices.data());
}

} // namespace

BENCHMARK(BM_PlayAnimationScene)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
