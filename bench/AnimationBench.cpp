// "Play Animation 3D Entity" on many entity animations per frame, beside a hand-written loop
// doing the same arithmetic on contiguous arrays of keys and matrices with no host calls (the
// limit). Two measures:
//   BM_PlayAnimationBehavior  the behaviour run through the host as a player runs it: parameter
//                             and local reads, the step, the progression curve, the output and
//                             the animation's SetStep, which poses the entity;
//   BM_EntityAnimationSteps   the animations' SetStep alone, at the steps the behaviour gives.
// Each reports its cost per call, the hand loop's, and their ratio, in the thread's CPU time
// (bench/HandLoopTiming.h). "On" starts every player in the first warm-up frame.
#include "behaviors/animation/AnimationBehaviors.h"
#include "bench/HandLoopTiming.h"
#include "host/CKEntityAnimation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr float FRAME_MS = 16.0f;
constexpr int KEYS = 5;         // per track, as a hand-made animation has
constexpr float LENGTH = 40.0f; // frames of each timeline
constexpr int PARAM_ANIMATION = 0, PARAM_DURATION = 1;

// The same interpolation as the host's, on one track of KEYS keys at evenly spread frames.
template <class T, class Blend> T Sample(const float* frames, const T* values, float frame, Blend blend)
{
    if (!(frame > frames[0]))
        return values[0];
    if (frame >= frames[KEYS - 1])
        return values[KEYS - 1];
    int next = static_cast<int>(std::upper_bound(frames, frames + KEYS, frame) - frames);
    float t = (frame - frames[next - 1]) / (frames[next] - frames[next - 1]);
    return blend(t, values[next - 1], values[next]);
}

MkVector Lerp(float t, const MkVector& a, const MkVector& b) { return a + (b - a) * t; }

// Root entities scattered in a cube, each with an animation of five position, rotation and
// scale keys and its own player, looping over a duration of its own. Objects are made first
// and behaviours after, the order in which the player loads a scene.
struct AnimationWorld {
    CKContext Context;
    std::unique_ptr<CKBehaviorPrototype> Prototype;
    std::vector<CKEntityAnimation*> Animations;
    std::vector<CKBehavior*> Behaviors;
    // The hand loop's copy: durations, steps, key frames and values per animation, contiguous,
    // and each entity's local matrix.
    std::vector<float> Durations, Steps, Frames;
    std::vector<MkVector> Positions, Scales;
    std::vector<MkQuaternion> Rotations;
    std::vector<MkMatrix> Matrices;

    explicit AnimationWorld(int count)
    {
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> place(-100.0f, 100.0f), angle(-3.0f, 3.0f), size(0.5f, 2.0f),
            duration(1000.0f, 5000.0f);
        for (int k = 0; k < KEYS; ++k)
            Frames.push_back(LENGTH * static_cast<float>(k) / (KEYS - 1));
        Animations.reserve(count);
        for (int i = 0; i < count; ++i) {
            CK3dEntity* entity = Context.CreateObjectOfClass<CK3dEntity>();
            auto* animation = Context.CreateObjectOfClass<CKEntityAnimation>();
            animation->SetEntity(entity);
            animation->SetLength(LENGTH);
            for (int k = 0; k < KEYS; ++k) {
                MkVector position(place(random), place(random), place(random));
                MkQuaternion rotation = MkQuaternion::FromRotation(MkVector(angle(random), angle(random), 1.0f),
                                                                   angle(random));
                MkVector scale(size(random), size(random), size(random));
                animation->SetPositionKey(Frames[k], position);
                animation->SetRotationKey(Frames[k], rotation);
                animation->SetScaleKey(Frames[k], scale);
                Positions.push_back(position);
                Rotations.push_back(rotation.Normalize());
                Scales.push_back(scale);
            }
            Animations.push_back(animation);
            Durations.push_back(duration(random));
            Steps.push_back(0.0f);
            Matrices.push_back(MkMatrix::Identity());
        }
        CKBehaviorPrototype* prototype = nullptr;
        CreatePlayAnimation3dEntityPrototype(&prototype);
        Prototype.reset(prototype);
        Behaviors.reserve(count);
        for (int i = 0; i < count; ++i) {
            CKBehavior* beh = Context.CreateBehavior(prototype);
            CK_ID id = Animations[i]->GetID();
            beh->GetInputParameter(PARAM_ANIMATION)->EnsureOwnSource()->SetValue(&id);
            beh->GetInputParameter(PARAM_DURATION)->EnsureOwnSource()->SetValue(&Durations[i]);
            beh->ActivateInput(0, TRUE); // "On", for the first frame
            Behaviors.push_back(beh);
        }
    }

    void RunBehaviors()
    {
        for (CKBehavior* beh : Behaviors)
            beh->Execute(FRAME_MS);
    }

    // The steps the behaviour gives, kept by the hand loop, set on the animations directly.
    void RunSteps()
    {
        for (size_t i = 0; i < Animations.size(); ++i)
            Animations[i]->SetStep(Steps[i], 0);
    }

    // What the behaviour and the animation compute, on plain arrays: the looping step, the
    // default progression curve (the straight line from (0, 0) to (1, 1)), the three tracks at
    // the step's frame, and the local matrix they make.
    void RunHandLoop()
    {
        for (size_t i = 0; i < Matrices.size(); ++i) {
            float step = Steps[i] + FRAME_MS / Durations[i];
            if (step > 1.0f)
                step -= std::trunc(step);
            Steps[i] = step;
            float y = step <= 0.0f ? 0.0f : step >= 1.0f ? 1.0f : step;
            float frame = y * LENGTH;
            size_t keys = i * KEYS;
            MkVector position = Sample(Frames.data(), &Positions[keys], frame, Lerp);
            MkQuaternion rotation = Sample(Frames.data(), &Rotations[keys], frame, Slerp);
            MkVector scale = Sample(Frames.data(), &Scales[keys], frame, Lerp);
            MkMatrix& m = Matrices[i];
            MkQuaternionToMatrix(m, rotation);
            for (int axis = 0; axis < 3; ++axis)
                m.SetRow(axis, m.GetRow(axis) * scale[axis]);
            m.SetRow(3, position);
        }
    }
};

// Every frame is alike: the steps advance by the frame time.
template <void (AnimationWorld::*Measured)()> void RunFrames(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    AnimationWorld world(count);
    TimeBesideHandLoop(
        state, count, [&](int) { (world.*Measured)(); }, [&](int) { world.RunHandLoop(); }, world.Matrices.data());
}

void BM_PlayAnimationBehavior(benchmark::State& state) { RunFrames<&AnimationWorld::RunBehaviors>(state); }
void BM_EntityAnimationSteps(benchmark::State& state) { RunFrames<&AnimationWorld::RunSteps>(state); }

BENCHMARK(BM_PlayAnimationBehavior)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntityAnimationSteps)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
