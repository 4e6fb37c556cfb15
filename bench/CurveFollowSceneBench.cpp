// A scene of N followers, each carried along one curve by its own "Curve Follow" (time clock,
// "Loop Out" linked back to "Loop In", durations spread so that the followers stand all along the
// curve), loaded by the player's loader and played by the player's frame loop, beside a
// hand-written arc-length loop doing the same arithmetic on contiguous arrays.
//
// Arguments: followers and the curve's points; 10,000 followers on 16 points is the usual scene,
// 100,000 followers and a curve of 10,000 points the adversarial ones (memory, and a length
// lookup that does not fit in the first cache level).
//
// Counters, in one run and in this thread's CPU time (bench/HandLoopTiming.h):
//   ns_per_call       a whole frame of the player (activation, the call, outputs) per behaviour;
//   hand_ns_per_call  the hand loop per follower: elapsed time and progression, the identity
//                     progression curve, the point at that share of the length (a table of curve
//                     parameters at evenly spaced lengths over the whole curve, interpolated),
//                     the curve's cubic, its world frame, and the position written into the
//                     follower's matrix;
//   ratio             the two divided.
#include "bench/SceneBench.h"
#include "host/CK3dEntity.h"
#include "host/CKBehavior.h"
#include "host/CKContext.h"
#include "host/CKCurve.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float FRAME_MS = 16.0f;

// Points on a wandering path, unevenly spaced.
std::vector<MkVector> PathPoints(int count)
{
    std::mt19937 random(777);
    std::uniform_real_distribution<float> step(1.0f, 6.0f), turn(-1.2f, 1.2f), rise(-1.0f, 1.0f);
    std::vector<MkVector> points;
    MkVector at;
    float heading = 0.0f;
    for (int i = 0; i < count; ++i) {
        points.push_back(at);
        heading += turn(random);
        float length = step(random);
        at += MkVector(std::cos(heading) * length, rise(random), std::sin(heading) * length);
    }
    return points;
}

// Follower i's run lasts 20 s plus i * 7 ms, up to about 50 s, whole milliseconds.
int DurationMs(int i) { return 20000 + (i * 7) % 30000; }

std::string DurationText(int ms) { return "0m " + std::to_string(ms / 1000) + "s " + std::to_string(ms % 1000) + "ms"; }

// The curve turned and scaled unevenly; the followers are roots.
SceneBuilder GeneratedScene(int followers, int points)
{
    SceneBuilder scene;
    scene.Object(CurveObject("Rail", PathPoints(points),
                             {{"position", {10, 0, -5}}, {"euler", {0, 0.5, 0}}, {"scale", {1.5, 1.0, 0.75}}}));
    for (int i = 0; i < followers; ++i)
        scene.Object({{"name", "F" + std::to_string(i)}});
    for (int i = 0; i < followers; ++i) {
        std::string name = "C" + std::to_string(i);
        scene.Behavior(StartedBehavior(name, "Curve Follow", "F" + std::to_string(i),
                                       {{"Curve to cover", "Rail"}, {"Duration", DurationText(DurationMs(i))}}));
        scene.LoopBack(name);
    }
    return scene;
}

// The hand loop's curve: Catmull-Rom segments through the same points, and one table of (segment + t) at evenly spaced
// lengths over the whole curve, as a plain arc-length loop keeps it.
struct HandCurve {
    struct Segment {
        MkVector A, B, C, D;
    };
    std::vector<Segment> Segments;
    std::vector<float> ParameterByLength;
    MkMatrix World;

    HandCurve(const std::vector<MkVector>& p, const MkMatrix& world) : World(world)
    {
        int n = static_cast<int>(p.size());
        for (int i = 0; i + 1 < n; ++i) {
            MkVector before = i > 0 ? p[i - 1] : p[i] * 2.0f - p[i + 1];
            MkVector after = i + 2 < n ? p[i + 2] : p[i + 1] * 2.0f - p[i];
            MkVector t0 = (p[i + 1] - before) * 0.5f, t1 = (after - p[i]) * 0.5f;
            Segments.push_back({p[i] * 2.0f - p[i + 1] * 2.0f + t0 + t1, p[i + 1] * 3.0f - p[i] * 3.0f - t0 * 2.0f - t1,
                                t0, p[i]});
        }
        // World lengths along 16 pieces a segment, then the parameter at evenly spaced lengths.
        constexpr int PIECES = 16;
        std::vector<float> lengths{0.0f}, parameters{0.0f};
        for (size_t s = 0; s < Segments.size(); ++s)
            for (int k = 1; k <= PIECES; ++k) {
                float t0 = static_cast<float>(k - 1) / PIECES, t1 = static_cast<float>(k) / PIECES;
                MkVector step;
                Mk3DRotateVector(step, World, Evaluate(Segments[s], t1) - Evaluate(Segments[s], t0));
                lengths.push_back(lengths.back() + step.Magnitude());
                parameters.push_back(static_cast<float>(s) + t1);
            }
        int entries = static_cast<int>(lengths.size()) - 1;
        ParameterByLength.assign(static_cast<size_t>(entries) + 1, 0.0f);
        for (int m = 1, k = 0; m <= entries; ++m) {
            float target = lengths.back() * static_cast<float>(m) / static_cast<float>(entries);
            while (k + 1 < entries && lengths[static_cast<size_t>(k) + 1] < target)
                ++k;
            float piece = lengths[static_cast<size_t>(k) + 1] - lengths[static_cast<size_t>(k)];
            float within = piece > 0.0f ? (target - lengths[static_cast<size_t>(k)]) / piece : 0.0f;
            ParameterByLength[static_cast<size_t>(m)] =
                parameters[static_cast<size_t>(k)] + within * (parameters[static_cast<size_t>(k) + 1] - parameters[static_cast<size_t>(k)]);
        }
    }
    static MkVector Evaluate(const Segment& s, float t) { return ((s.A * t + s.B) * t + s.C) * t + s.D; }
    MkVector At(float share) const
    {
        int last = static_cast<int>(ParameterByLength.size()) - 1;
        float x = share * static_cast<float>(last);
        int k = static_cast<int>(x);
        k = k < last ? k : last - 1;
        float u = ParameterByLength[k] + (x - static_cast<float>(k)) * (ParameterByLength[k + 1] - ParameterByLength[k]);
        int segment = static_cast<int>(u);
        segment = segment < static_cast<int>(Segments.size()) ? segment : static_cast<int>(Segments.size()) - 1;
        float t = u - static_cast<float>(segment);
        const Segment& s = Segments[segment];
        return Evaluate(s, t);
    }
};

struct LoadedScene {
    PlayerHost Host;
    Scene TheScene;
    bool Ok = false;
    std::vector<HandCurve> Hand;
    // The hand loop's copies: each follower's elapsed time, duration and world matrix.
    std::vector<float> Elapsed;
    std::vector<float> Durations;
    std::vector<MkMatrix> Matrices;

    LoadedScene(int followers, int points)
    {
        Ok = StartBenchHost(Host) && LoadGeneratedScene(Host, GeneratedScene(followers, points), TheScene);
        if (!Ok)
            return;
        auto* rail = static_cast<CKCurve*>(Host.GetContext().GetObjectByName("Rail", CKCID_CURVE));
        Hand.emplace_back(PathPoints(points), rail->GetWorldMatrix());
        for (int i = 0; i < followers; ++i) {
            Elapsed.push_back(0.0f);
            Durations.push_back(static_cast<float>(DurationMs(i)));
            Matrices.push_back(MkMatrix::Identity());
        }
    }

    // What Curve Follow does each frame, on plain arrays.
    void RunHandLoop()
    {
        const HandCurve& curve = Hand[0];
        for (size_t i = 0; i < Elapsed.size(); ++i) {
            float elapsed = Elapsed[i] + FRAME_MS;
            float progression = elapsed / Durations[i];
            progression = progression < 1.0f ? progression : 1.0f;
            float value = progression > 0.0f ? progression : 0.0f;
            MkVector world;
            Mk3DMultiplyMatrixVector(world, curve.World, curve.At(value));
            Matrices[i].SetRow(3, world);
            Elapsed[i] = elapsed < Durations[i] ? elapsed : 0.0f;
        }
    }
};

void BM_CurveFollowScene(benchmark::State& state)
{
    const int followers = static_cast<int>(state.range(0));
    LoadedScene loaded(followers, static_cast<int>(state.range(1)));
    if (!loaded.Ok) {
        state.SkipWithError("scene not loaded");
        return;
    }
    PlayBesideHandLoop(
        state, loaded.Host, loaded.TheScene, followers, followers, [&] { loaded.RunHandLoop(); },
        loaded.Matrices.data());
}

} // namespace

BENCHMARK(BM_CurveFollowScene)
    ->Args({10000, 16})
    ->Args({100000, 16})
    ->Args({10000, 10000})
    ->ArgNames({"followers", "points"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
