// "Look At" on many entities per frame, beside a hand-written loop doing the same arithmetic
// on a contiguous array of matrices with no host calls (the limit). Two measures:
//   BM_LookAtBehavior     the behaviour run through the host as a player runs it: parameter
//                         and setting reads, the target's placement calls, input and output;
//   BM_LookAtEntityCalls  the placement calls Look At makes on its target (position read, then
//                         OrientTowards: scale read, orientation read and write, scale write).
// Each reports its cost per call, the hand loop's, and their ratio, in the thread's CPU time
// (bench/HandLoopTiming.h). The behaviour also runs on 1,000 entities, whose objects stay in
// cache: set beside the larger runs, it shows how much of the behaviour's cost is memory
// traffic (every input and setting is an object of its own) rather than work.
#include "behaviors/constraint/ConstraintBehaviors.h"
#include "behaviors/constraint/OrientTowards.h"
#include "bench/HandLoopTiming.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr float FRAME_MS = 16.0f;
constexpr float FOLLOWING_SPEED = 0.1f; // the prototype's default, time based

// The looked-at point wanders, so that every frame turns every entity.
MkVector PointAt(int frame)
{
    float t = static_cast<float>(frame) * 0.05f;
    return MkVector(40.0f * std::cos(t), 10.0f * std::sin(t * 0.7f), 40.0f * std::sin(t));
}

// Entities scattered in a cube, turned at random and scaled, each with its own Look At fed by
// one shared Position parameter. Objects are made first and behaviours after, the order in
// which the player loads a scene.
struct LookAtWorld {
    CKContext Context;
    std::unique_ptr<CKBehaviorPrototype> Prototype;
    std::vector<CK3dEntity*> Entities;
    std::vector<CKBehavior*> Behaviors;
    CKParameterLocal* Point = nullptr;
    // The hand loop's copy: each entity's world matrix (rows right, up, dir, position).
    std::vector<MkMatrix> Matrices;

    explicit LookAtWorld(int count)
    {
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> place(-100.0f, 100.0f), angle(-3.0f, 3.0f), size(0.5f, 2.0f);
        Entities.reserve(count);
        Matrices.reserve(count);
        for (int i = 0; i < count; ++i) {
            CK3dEntity* entity = Context.CreateObjectOfClass<CK3dEntity>();
            entity->SetPosition(MkVector(place(random), place(random), place(random)));
            entity->Rotate(MkVector(angle(random), angle(random), angle(random)), angle(random));
            entity->SetScale(MkVector(size(random), size(random), size(random)));
            Entities.push_back(entity);
            Matrices.push_back(entity->GetWorldMatrix());
        }
        CKBehaviorPrototype* prototype = nullptr;
        CreateLookAtPrototype(&prototype);
        Prototype.reset(prototype);
        Point = Context.CreateCKParameterLocal("point", CKPGUID_VECTOR);
        Behaviors.reserve(count);
        for (CK3dEntity* entity : Entities) {
            CKBehavior* beh = Context.CreateBehavior(prototype);
            beh->SetOwner(entity);
            beh->GetInputParameter(0)->SetDirectSource(Point);
            beh->GetInputParameter(2)->EnsureOwnSource()->SetValue(&FOLLOWING_SPEED);
            Behaviors.push_back(beh);
        }
    }

    void RunBehaviors(int frame)
    {
        MkVector point = PointAt(frame);
        Point->SetValue(&point);
        for (CKBehavior* beh : Behaviors) {
            beh->ActivateInput(0, TRUE);
            beh->Execute(FRAME_MS);
        }
    }

    // What Look At does to its target once its parameters are read ("Time Based" on,
    // "Direction" +Z, no roll, "Hierarchy" on).
    void RunEntityCalls(int frame)
    {
        MkVector point = PointAt(frame);
        float speed = FRAME_MS * TIME_SPEED_FACTOR * FOLLOWING_SPEED;
        speed = speed > 1.0f ? 1.0f : speed;
        for (CK3dEntity* entity : Entities) {
            MkVector position;
            entity->GetPosition(&position, nullptr);
            MkVector dir = point - position;
            if (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f)
                continue;
            dir.Normalize();
            MkVector up = MkVector::axisY();
            if (std::fabs(dir.y) > 0.99f)
                up.x = UP_HINT_UNUSABLE_X;
            OrientTowards(entity, dir, AXIS_POSITIVE_Z, 0.0f, up, speed, FALSE, FALSE);
        }
    }

    // The same arithmetic on plain matrices: the time-scaled speed, the unit direction to the
    // point, the vertical test, the blend of the current dir, the frame built from the hint with
    // the same checks (a blend or a frame of no direction), and the axes written back at the
    // entity's scale.
    void RunHandLoop(int frame)
    {
        MkVector point = PointAt(frame);
        float speed = FRAME_MS * TIME_SPEED_FACTOR * FOLLOWING_SPEED;
        speed = speed > 1.0f ? 1.0f : speed;
        for (MkMatrix& m : Matrices) {
            MkVector dir = point - m.GetRow(3);
            if (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f)
                continue;
            dir.Normalize();
            MkVector scale(m.GetRow(0).Magnitude(), m.GetRow(1).Magnitude(), m.GetRow(2).Magnitude());
            MkVector hint = MkVector::axisY();
            if (std::fabs(dir.y) > 0.99f)
                hint = m.GetRow(1) * (1.0f / scale.y);
            MkVector cur = m.GetRow(2) * (1.0f / scale.z);
            MkVector w = cur + speed * (dir - cur);
            float squared = w.SquareMagnitude();
            if (!(squared > 1e-30f && squared < 1e30f))
                continue;
            w *= 1.0f / std::sqrt(squared);
            MkVector a = CrossProduct(hint, w);
            if (!(a.SquareMagnitude() > 1e-6f))
                continue;
            a.Normalize();
            MkVector b = CrossProduct(w, a);
            m.SetRow(0, a * scale.x);
            m.SetRow(1, b * scale.y);
            m.SetRow(2, w * scale.z);
        }
    }
};

// The frame number moves the looked-at point.
template <void (LookAtWorld::*Measured)(int)> void RunFrames(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    LookAtWorld world(count);
    TimeBesideHandLoop(
        state, count, [&](int frame) { (world.*Measured)(frame); }, [&](int frame) { world.RunHandLoop(frame); },
        world.Matrices.data());
}

void BM_LookAtBehavior(benchmark::State& state) { RunFrames<&LookAtWorld::RunBehaviors>(state); }
void BM_LookAtEntityCalls(benchmark::State& state) { RunFrames<&LookAtWorld::RunEntityCalls>(state); }

BENCHMARK(BM_LookAtBehavior)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookAtEntityCalls)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
