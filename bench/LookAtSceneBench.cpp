// A scene of N entities, each turned toward (50,10,50) by its own "Look At" (Following Speed
// 50%, Time Based off), loaded by the player's loader and played by the player's frame loop,
// beside a hand-written loop that does the same arithmetic on a contiguous array of matrices.
//
// Counters, in one run and in this thread's CPU time (bench/HandLoopTiming.h):
//   ns_per_call       a whole frame of the player (activation, the call, outputs) per behaviour;
//   hand_ns_per_call  the hand loop per entity: +Z turned toward the point with world Y as the
//                     up hint, blended (toward the direction scaled by its length, as Look At
//                     does), and the world matrix's axes written back at its scale;
//   ratio             the two divided;
//   bytes_per_behavior  the memory the loaded scene holds per entity with its behaviour (the
//                     loader's JSON document freed): the allocator's own count, and the regions
//                     a large context maps apart from it (CKContext::GetMappedObjectBytes), whole.
#include "bench/SceneBench.h"
#include "host/CK3dEntity.h"
#include "host/CKBehavior.h"
#include "host/CKContext.h"

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const MkVector POINT(50.0f, 10.0f, 50.0f);
constexpr float SPEED = 0.5f;

// Memory in use, in bytes: the heap's small blocks, those the allocator maps on their own, and
// the context's regions.
size_t MemoryInUse(const CKContext& context)
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + context.GetMappedObjectBytes();
}

// A number as a scene file written with six significant digits gives it.
float SixDigits(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return std::strtof(text, nullptr);
}

// Entities scattered in a cube, turned and scaled unevenly at random, each running Look At.
// At 100,000 entities the cost per call depends on the scene drawn (scenes drawn otherwise from
// the same generator measured up to a quarter apart), so the scene stays the one the figures were
// first measured on: each entity's numbers drawn from the last (scale z) to the first (position x)
// and written with six significant digits.
SceneBuilder GeneratedScene(int count)
{
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> place(-100.0f, 100.0f), angle(-3.0f, 3.0f), size(0.5f, 2.0f);
    SceneBuilder scene;
    for (int i = 0; i < count; ++i) {
        float position[3], euler[3], scale[3];
        for (int k = 2; k >= 0; --k)
            scale[k] = SixDigits(size(random));
        for (int k = 2; k >= 0; --k)
            euler[k] = SixDigits(angle(random));
        for (int k = 2; k >= 0; --k)
            position[k] = SixDigits(place(random));
        scene.Object({{"name", "E" + std::to_string(i)},
                      {"position", {position[0], position[1], position[2]}},
                      {"euler", {euler[0], euler[1], euler[2]}},
                      {"scale", {scale[0], scale[1], scale[2]}}});
    }
    // Objects first and behaviours after, as the player loads them.
    for (int i = 0; i < count; ++i)
        scene.Behavior(EveryFrameBehavior("L" + std::to_string(i), "Look At", "E" + std::to_string(i),
                                          {{"Position", {50, 10, 50}}, {"Following Speed", "50"}},
                                          {{"Time Based", false}}));
    return scene;
}

struct LoadedScene {
    PlayerHost Host;
    Scene TheScene;
    size_t BytesPerBehavior = 0;
    // The hand loop's copy: each entity's world matrix as loaded.
    std::vector<MkMatrix> Matrices;
    bool Ok = false;

    explicit LoadedScene(int count)
    {
        if (!StartBenchHost(Host))
            return;
        size_t before = MemoryInUse(Host.GetContext());
        Ok = LoadGeneratedScene(Host, GeneratedScene(count), TheScene);
        if (!Ok)
            return;
        BytesPerBehavior = (MemoryInUse(Host.GetContext()) - before) / static_cast<size_t>(count);
        Matrices.reserve(static_cast<size_t>(count));
        for (const SceneBehavior& slot : TheScene.Behaviors)
            Matrices.push_back(static_cast<CK3dEntity*>(slot.Behavior->GetTarget())->GetWorldMatrix());
    }

    // What Look At does with these parameters, on plain matrices.
    void RunHandLoop()
    {
        for (MkMatrix& m : Matrices) {
            MkVector dir = POINT - m.GetRow(3);
            if (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f)
                continue;
            // The direction keeps its length, which scales the blend (only its direction counts).
            float length = dir.Magnitude();
            MkVector scale(m.GetRow(0).Magnitude(), m.GetRow(1).Magnitude(), m.GetRow(2).Magnitude());
            MkVector hint = MkVector::axisY();
            if (std::fabs(dir.y) > 0.99f * length)
                hint = m.GetRow(1) * (1.0f / scale.y);
            MkVector cur = m.GetRow(2) * (1.0f / scale.z);
            MkVector blend = cur * (length - SPEED * length) + SPEED * dir;
            float squared = blend.SquareMagnitude();
            if (!(squared > 1e-30f && squared < 1e30f))
                continue;
            MkVector w = blend * (1.0f / std::sqrt(squared));
            // Across the blend rather than w: the same direction, normalised beside w.
            MkVector a = CrossProduct(hint, blend);
            if (!(a.SquareMagnitude() > 1e-6f * squared))
                continue;
            a.Normalize();
            MkVector b = CrossProduct(w, a);
            m.SetRow(0, a * scale.x);
            m.SetRow(1, b * scale.y);
            m.SetRow(2, w * scale.z);
        }
    }
};

void BM_LookAtScene(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    LoadedScene loaded(count);
    if (!loaded.Ok) {
        state.SkipWithError("scene not loaded");
        return;
    }
    PlayBesideHandLoop(
        state, loaded.Host, loaded.TheScene, count, count, [&] { loaded.RunHandLoop(); }, loaded.Matrices.data());
    state.counters["bytes_per_behavior"] = static_cast<double>(loaded.BytesPerBehavior);
}

} // namespace

BENCHMARK(BM_LookAtScene)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
