// Curves beside hand-written loops on contiguous arrays, in the same run (the limits):
//   BM_CurvePositionAt       GetLocalPositionAt and GetPositionAt on a 16-point curve, beside a
//                            Catmull-Rom loop that evaluates per-segment coefficients at evenly
//                            spread curve parameters (no spread by length); for GetPositionAt the
//                            loop also takes each point through the curve's world matrix;
//   BM_CurveFollowBehavior   "Curve Follow" (time clock) on 10,000 entities following one curve,
//                            as a player runs it, beside that Catmull-Rom loop and beside a loop
//                            doing all of Curve Follow's arithmetic on plain arrays (elapsed
//                            time, progression curve, the position by length, the curve's frame,
//                            the entity's position written into its matrix).
// Each reports its cost per call and the ratios. Times are the thread's CPU time.
#include "bench/HandLoopTiming.h"
#include "behaviors/curve/CurveBehaviors.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr float FRAME_MS = 16.0f;
constexpr int CURVE_POINTS = 16;

// Points on a wandering path, unevenly spaced.
std::vector<MkVector> PathPoints()
{
    std::mt19937 random(777);
    std::uniform_real_distribution<float> step(1.0f, 6.0f), turn(-1.2f, 1.2f), rise(-1.0f, 1.0f);
    std::vector<MkVector> points;
    MkVector at;
    float heading = 0.0f;
    for (int i = 0; i < CURVE_POINTS; ++i) {
        points.push_back(at);
        heading += turn(random);
        float length = step(random);
        at += MkVector(std::cos(heading) * length, rise(random), std::sin(heading) * length);
    }
    return points;
}

// The hand loop's curve: Catmull-Rom coefficients per segment, contiguous, in the curve's frame.
struct HandCurve {
    struct Segment {
        MkVector A, B, C, D;
    };
    std::vector<Segment> Segments;

    explicit HandCurve(const std::vector<MkVector>& p)
    {
        int n = static_cast<int>(p.size());
        for (int i = 0; i + 1 < n; ++i) {
            MkVector before = i > 0 ? p[i - 1] : p[i] * 2.0f - p[i + 1];
            MkVector after = i + 2 < n ? p[i + 2] : p[i + 1] * 2.0f - p[i];
            MkVector t0 = (p[i + 1] - before) * 0.5f, t1 = (after - p[i]) * 0.5f;
            Segments.push_back({p[i] * 2.0f - p[i + 1] * 2.0f + t0 + t1, p[i + 1] * 3.0f - p[i] * 3.0f - t0 * 2.0f - t1,
                                t0, p[i]});
        }
    }
    MkVector At(float parameter) const
    {
        float u = parameter * static_cast<float>(Segments.size());
        int k = static_cast<int>(u);
        k = k < static_cast<int>(Segments.size()) ? k : static_cast<int>(Segments.size()) - 1;
        float t = u - static_cast<float>(k);
        const Segment& s = Segments[k];
        return ((s.A * t + s.B) * t + s.C) * t + s.D;
    }
};

// A curve through the path, turned and scaled unevenly, under a moved parent.
struct CurveWorld {
    CKContext Context;
    CKCurve* Curve = nullptr;
    HandCurve Hand;

    CurveWorld() : Hand(PathPoints())
    {
        CK3dEntity* base = Context.CreateObjectOfClass<CK3dEntity>("base");
        base->SetPosition(MkVector(10, 0, -5));
        Curve = Context.CreateObjectOfClass<CKCurve>("curve");
        Curve->SetParent(base, FALSE);
        Curve->Rotate(MkVector(0, 1, 0), 0.5f);
        Curve->SetScale(MkVector(1.5f, 1.0f, 0.75f));
        for (const MkVector& p : PathPoints()) {
            auto* point = Context.CreateObjectOfClass<CKCurvePoint>("point");
            point->SetPosition(p, Curve, FALSE);
            Curve->AddControlPoint(point);
        }
    }
};

template <bool World> void BM_CurvePositionAt(benchmark::State& state)
{
    CurveWorld world;
    const int count = 10000;
    std::vector<float> progressions(count);
    for (int i = 0; i < count; ++i)
        progressions[i] = static_cast<float>((i * 7919) % count) / static_cast<float>(count);
    std::vector<MkVector> out(count);
    MkVector sink;
    world.Curve->GetPositionAt(0.5f, &sink); // builds the table
    double measured = 0.0, hand = 0.0;
    for (auto _ : state) {
        double t0 = ThreadSeconds();
        for (int i = 0; i < count; ++i) {
            if (World)
                world.Curve->GetPositionAt(progressions[i], &out[i]);
            else
                world.Curve->GetLocalPositionAt(progressions[i], &out[i]);
        }
        double t1 = ThreadSeconds();
        benchmark::DoNotOptimize(out.data());
        const MkMatrix& frame = world.Curve->GetWorldMatrix();
        for (int i = 0; i < count; ++i) {
            if (World)
                Mk3DMultiplyMatrixVector(out[i], frame, world.Hand.At(progressions[i]));
            else
                out[i] = world.Hand.At(progressions[i]);
        }
        double t2 = ThreadSeconds();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        measured += t1 - t0;
        hand += t2 - t1;
        state.SetIterationTime(t1 - t0);
    }
    double calls = static_cast<double>(count) * static_cast<double>(state.iterations());
    state.counters["ns_per_call"] = measured * 1e9 / calls;
    state.counters["hand_ns_per_call"] = hand * 1e9 / calls;
    state.counters["ratio"] = measured / hand;
}

// Followers spread along the curve: behaviour i is `i * 37 % 60000` ms into a 60 s run.
struct FollowWorld : CurveWorld {
    std::unique_ptr<CKBehaviorPrototype> Prototype;
    std::vector<CKBehavior*> Behaviors;
    // The hand loops' copies: each follower's elapsed time and world matrix.
    std::vector<float> Elapsed;
    std::vector<MkMatrix> Matrices;
    std::vector<MkVector> Positions;
    static constexpr float DURATION = 60000.0f;

    explicit FollowWorld(int count)
    {
        std::vector<CK3dEntity*> entities;
        for (int i = 0; i < count; ++i)
            entities.push_back(Context.CreateObjectOfClass<CK3dEntity>("follower"));
        CKBehaviorPrototype* prototype = nullptr;
        CreateCurveFollowPrototype(&prototype);
        Prototype.reset(prototype);
        CKParameterLocal* duration = Context.CreateCKParameterLocal("duration", CKPGUID_TIME);
        duration->SetValue(&DURATION);
        CKParameterLocal* curve = Context.CreateCKParameterLocal("curve", CKPGUID_CURVE);
        CK_ID curveId = Curve->GetID();
        curve->SetValue(&curveId);
        for (int i = 0; i < count; ++i) {
            CKBehavior* beh = Context.CreateBehavior(prototype);
            beh->SetOwner(entities[i]);
            beh->SetVersion(0x10005);
            beh->CallCallbackFunction(MESSAGE_LOAD);
            beh->GetInputParameter(0)->SetDirectSource(curve);
            beh->GetInputParameter(1)->SetDirectSource(duration);
            float elapsed = static_cast<float>(i * 37 % 60000);
            beh->SetLocalParameterValue(0, &elapsed);
            Behaviors.push_back(beh);
            Elapsed.push_back(elapsed);
            Matrices.push_back(entities[i]->GetWorldMatrix());
        }
        Positions.resize(count);
    }

    void RunBehaviors()
    {
        for (CKBehavior* beh : Behaviors) {
            beh->ActivateInput(1, TRUE);
            beh->Execute(FRAME_MS);
        }
    }

    // Only the curve evaluation: the Catmull-Rom loop at each follower's progression.
    void RunCatmullRom()
    {
        for (size_t i = 0; i < Elapsed.size(); ++i)
            Positions[i] = Hand.At(Elapsed[i] / DURATION);
    }

    // Everything Curve Follow computes, on plain arrays: elapsed time, progression, the identity
    // progression curve, the curve's point (Catmull-Rom, not spread by length), the curve's
    // world frame, and the position written into the follower's matrix.
    void RunFollowLoop()
    {
        const MkMatrix& frame = Curve->GetWorldMatrix();
        for (size_t i = 0; i < Elapsed.size(); ++i) {
            float elapsed = Elapsed[i] + FRAME_MS;
            float progression = elapsed / DURATION;
            progression = progression > 1.0f ? 1.0f : progression;
            float value = progression > 0.0f ? progression : 0.0f;
            MkVector local = Hand.At(value), world;
            Mk3DMultiplyMatrixVector(world, frame, local);
            Matrices[i].SetRow(3, world);
            Elapsed[i] = elapsed < DURATION ? elapsed : 0.0f;
        }
    }
};

void BM_CurveFollowBehavior(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    FollowWorld world(count);
    for (int frame = 0; frame < 3; ++frame) {
        world.RunBehaviors();
        world.RunFollowLoop();
        world.RunCatmullRom();
    }
    double measured = 0.0, follow = 0.0, catmullRom = 0.0;
    for (auto _ : state) {
        double t0 = ThreadSeconds();
        world.RunBehaviors();
        double t1 = ThreadSeconds();
        world.RunFollowLoop();
        double t2 = ThreadSeconds();
        world.RunCatmullRom();
        double t3 = ThreadSeconds();
        benchmark::DoNotOptimize(world.Matrices.data());
        benchmark::DoNotOptimize(world.Positions.data());
        benchmark::ClobberMemory();
        measured += t1 - t0;
        follow += t2 - t1;
        catmullRom += t3 - t2;
        state.SetIterationTime(t1 - t0);
    }
    double calls = static_cast<double>(count) * static_cast<double>(state.iterations());
    state.counters["ns_per_call"] = measured * 1e9 / calls;
    state.counters["follow_loop_ns"] = follow * 1e9 / calls;
    state.counters["catmull_rom_ns"] = catmullRom * 1e9 / calls;
    state.counters["ratio_to_follow_loop"] = measured / follow;
    state.counters["ratio_to_catmull_rom"] = measured / catmullRom;
}

// A long curve changed every frame, then asked for a position (which measures what changed):
//   BM_CurveOnePointMoved    one point of a curve of N points moved each frame, beside building
//                            the same curve's measure from nothing (a property changed);
//   BM_CurveGrownByOnePoint  a curve grown from nothing to N points, one point per frame: the
//                            cost per frame, which must not grow with the curve; at 100 steps
//                            and at 1,000 (past 1,048 points such a curve outgrows its budget
//                            of samples and its pieces per segment fall as it grows).
struct LongCurve {
    CKContext Context;
    CKCurve* Curve = Context.CreateObjectOfClass<CKCurve>("curve");
    std::mt19937 Random{99};
    std::vector<CKCurvePoint*> Points;

    LongCurve()
    {
        Curve->Rotate(MkVector(0, 1, 0), 0.5f);
        Curve->SetScale(MkVector(1.5f, 1.0f, 0.75f));
    }
    void Add(int i)
    {
        auto* point = Context.CreateObjectOfClass<CKCurvePoint>("point");
        point->SetPosition(MkVector(static_cast<float>(i), std::sin(i * 0.3f), std::cos(i * 0.7f)), Curve, FALSE);
        Curve->AddControlPoint(point);
        Points.push_back(point);
    }
    MkVector Ask()
    {
        MkVector position;
        Curve->GetPositionAt(0.37f, &position);
        return position;
    }
};

// A fixed number of frames: each also measures the whole curve again, the baseline, which
// costs tens of milliseconds on the long curve.
void BM_CurveOnePointMoved(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    LongCurve curve;
    for (int i = 0; i < count; ++i)
        curve.Add(i);
    curve.Ask();
    std::uniform_int_distribution<int> which(0, count - 1);
    double moved = 0.0, whole = 0.0;
    int frame = 0;
    for (auto _ : state) {
        CKCurvePoint* point = curve.Points[static_cast<size_t>(which(curve.Random))];
        double t0 = ThreadSeconds();
        point->SetPosition(MkVector(0.0f, static_cast<float>(frame++ % 7), 0.0f), curve.Curve, FALSE);
        benchmark::DoNotOptimize(curve.Ask());
        double t1 = ThreadSeconds();
        curve.Curve->SetFittingCoef(frame % 2 ? 0.25f : 0.0f); // the whole measure again
        benchmark::DoNotOptimize(curve.Ask());
        double t2 = ThreadSeconds();
        moved += t1 - t0;
        whole += t2 - t1;
        state.SetIterationTime(t1 - t0);
    }
    double frames = static_cast<double>(state.iterations());
    state.counters["us_per_frame"] = moved * 1e6 / frames;
    state.counters["whole_measure_us"] = whole * 1e6 / frames;
}

void BM_CurveGrownByOnePoint(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    double grown = 0.0;
    for (auto _ : state) {
        LongCurve curve;
        curve.Curve->SetNumberOfSteps(static_cast<int>(state.range(1)));
        double t0 = ThreadSeconds();
        for (int i = 0; i < count; ++i) {
            curve.Add(i);
            benchmark::DoNotOptimize(curve.Ask());
        }
        double t1 = ThreadSeconds();
        grown += t1 - t0;
        state.SetIterationTime(t1 - t0);
    }
    state.counters["us_per_frame"] = grown * 1e6 / (static_cast<double>(count) * static_cast<double>(state.iterations()));
}

BENCHMARK(BM_CurveOnePointMoved)->Arg(100)->Arg(10000)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveGrownByOnePoint)
    ->Args({1000, 100})
    ->Args({20000, 100})
    ->Args({10000, 1000})
    ->ArgNames({"points", "steps"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_TEMPLATE(BM_CurvePositionAt, false)->Name("BM_CurveLocalPositionAt")->UseManualTime();
BENCHMARK_TEMPLATE(BM_CurvePositionAt, true)->Name("BM_CurveWorldPositionAt")->UseManualTime();
BENCHMARK(BM_CurveFollowBehavior)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
