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
#include "bench/AnimationHandLoop.h"
#include "bench/HandLoopTiming.h"
#include "host/CKEntityAnimation.h"

#include <memory>
#include <vector>

namespace {

constexpr float FRAME_MS = 16.0f;
constexpr int PARAM_ANIMATION = 0, PARAM_DURATION = 1;

// Root entities, each with an animation of HandAnimations' keys and its own player, looping
// over a duration of its own. Objects are made first and behaviours after, the order in which
// the player loads a scene.
struct AnimationWorld {
    CKContext Context;
    std::unique_ptr<CKBehaviorPrototype> Prototype;
    std::vector<CKEntityAnimation*> Animations;
    std::vector<CKBehavior*> Behaviors;
    HandAnimations Hand;

    explicit AnimationWorld(int count) : Hand(count)
    {
        Animations.reserve(count);
        for (int i = 0; i < count; ++i) {
            CK3dEntity* entity = Context.CreateObjectOfClass<CK3dEntity>();
            auto* animation = Context.CreateObjectOfClass<CKEntityAnimation>();
            animation->SetEntity(entity);
            animation->SetLength(ANIMATION_LENGTH);
            for (int k = 0; k < ANIMATION_KEYS; ++k) {
                size_t key = static_cast<size_t>(i) * ANIMATION_KEYS + k;
                animation->SetPositionKey(Hand.Frames[k], Hand.Positions[key]);
                animation->SetRotationKey(Hand.Frames[k], Hand.Rotations[key]);
                animation->SetScaleKey(Hand.Frames[k], Hand.Scales[key]);
            }
            Animations.push_back(animation);
        }
        CKBehaviorPrototype* prototype = nullptr;
        CreatePlayAnimation3dEntityPrototype(&prototype);
        Prototype.reset(prototype);
        Behaviors.reserve(count);
        for (int i = 0; i < count; ++i) {
            CKBehavior* beh = Context.CreateBehavior(prototype);
            CK_ID id = Animations[i]->GetID();
            beh->GetInputParameter(PARAM_ANIMATION)->EnsureOwnSource()->SetValue(&id);
            beh->GetInputParameter(PARAM_DURATION)->EnsureOwnSource()->SetValue(&Hand.Durations[i]);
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
            Animations[i]->SetStep(Hand.Steps[i], 0);
    }

    void RunHandLoop() { Hand.Run(FRAME_MS); }
};

// Every frame is alike: the steps advance by the frame time.
template <void (AnimationWorld::*Measured)()> void RunFrames(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    AnimationWorld world(count);
    TimeBesideHandLoop(
        state, count, [&](int) { (world.*Measured)(); }, [&](int) { world.RunHandLoop(); }, world.Hand.Matrices.data());
}

void BM_PlayAnimationBehavior(benchmark::State& state) { RunFrames<&AnimationWorld::RunBehaviors>(state); }
void BM_EntityAnimationSteps(benchmark::State& state) { RunFrames<&AnimationWorld::RunSteps>(state); }

BENCHMARK(BM_PlayAnimationBehavior)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntityAnimationSteps)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
