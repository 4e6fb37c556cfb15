// Per-call cost of the orientation, rotation, scale, matrix and hierarchy behaviours beside the
// cost of the host and math calls each one makes, called directly with the same values.
//
// Each benchmark times blocks of calls of the behaviour function and of the bare host calls in
// turn, on the same scene. Counters: behavior_ns and host_ns per call, and ratio =
// behavior_ns / host_ns; what the behaviour adds (reading its parameters, checks, firing its
// output) is the difference. The reported time is the behaviour's, per block. Two more
// benchmarks give the cost of one parameter read through the host, which is most of it.
#include "behaviors/basic/BasicBehaviors.h"
#include "host/CKFlatEntity.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

// Root (turned and moved) > Target > Child, a turned referential, a spare entity to re-parent,
// and a flat entity: every behaviour gets frames to convert and a child to carry.
struct Scene {
    CKContext context;
    CK3dEntity* root = context.CreateObjectOfClass<CK3dEntity>("Root");
    CK3dEntity* target = context.CreateObjectOfClass<CK3dEntity>("Target");
    CK3dEntity* child = context.CreateObjectOfClass<CK3dEntity>("Child");
    CK3dEntity* referential = context.CreateObjectOfClass<CK3dEntity>("Referential");
    CK3dEntity* mover = context.CreateObjectOfClass<CK3dEntity>("Mover");
    CKFlatEntity* flat = context.CreateObjectOfClass<CKFlatEntity>("Flat");

    Scene()
    {
        root->SetPosition(MkVector(1.0f, 2.0f, 3.0f));
        root->Rotate(MkVector(0.0f, 1.0f, 1.0f), 0.8f);
        target->SetParent(root, FALSE);
        target->SetPosition(MkVector(0.0f, 0.0f, 5.0f), root);
        child->SetParent(target, FALSE);
        child->SetPosition(MkVector(0.0f, 1.0f, 0.0f), target);
        referential->SetPosition(MkVector(10.0f, 0.0f, 0.0f));
        referential->Rotate(MkVector(0.0f, 1.0f, 0.0f), 1.2f);
        flat->SetSize(MkVector2(10.0f, 20.0f));
    }
};

template <class T> void SetInput(CKBehavior* beh, int index, const T& value)
{
    beh->GetInputParameter(index)->EnsureOwnSource()->SetValue(&value, sizeof value);
}
void SetInputObject(CKBehavior* beh, int index, CKObject* object)
{
    SetInput(beh, index, object ? object->GetID() : CK_ID(0));
}

const MkVector ONES(1.0f, 1.0f, 1.0f), TWOS(2.0f, 2.0f, 2.0f), Y_AXIS(0.0f, 1.0f, 0.0f);
const MkVector DIR(1.0f, 0.2f, 0.3f);
const MkQuaternion QUARTER(0.0f, 0.6f, 0.0f, 0.8f);
constexpr float ANGLE = 0.01f;
const float EULER[3] = {0.1f, 0.2f, 0.3f};

MkMatrix GivenMatrix()
{
    MkMatrix m;
    Mk3DMatrixFromEulerAngles(m, 0.3f, -0.2f, 0.1f);
    m.SetRow(3, MkVector(7.0f, 8.0f, 9.0f));
    return m;
}
const MkMatrix GIVEN = GivenMatrix();

// One behaviour: how it is owned and fed, and the host calls it makes, with the same values.
// Add Child and Set Parent alternate between two instances, so that every call re-parents.
struct BehaviorCase {
    const char* name;
    CKDLL_CREATEPROTOFUNCTION create;
    CKBeObject* (*owner)(Scene&, int instance);
    void (*setup)(Scene&, CKBehavior*, int instance);
    void (*host)(Scene&, int call);
    bool alternates = false;
};

CKBeObject* OwnedByTarget(Scene& s, int)
{
    return s.target;
}

const BehaviorCase CASES[] = {
    {"Set Orientation", CreateSetOrientationPrototype, OwnedByTarget,
     [](Scene& s, CKBehavior* beh, int) {
         SetInput(beh, 0, DIR);
         SetInputObject(beh, 3, s.referential);
     },
     [](Scene& s, int) {
         static const MkVector right = CrossProduct(Y_AXIS, Normalize(DIR));
         s.target->SetOrientation(DIR, Y_AXIS, &right, s.referential, FALSE);
     }},
    {"Set Euler Orientation", CreateSetEulerOrientationPrototype, OwnedByTarget,
     [](Scene&, CKBehavior* beh, int) { SetInput(beh, 0, EULER); },
     [](Scene& s, int) {
         MkMatrix m;
         Mk3DMatrixFromEulerAngles(m, EULER[0], EULER[1], EULER[2]);
         MkVector right = m.GetRow(0);
         s.target->SetOrientation(m.GetRow(2), m.GetRow(1), &right, nullptr, FALSE);
     }},
    {"Get Euler Orientation", CreateGetEulerOrientationPrototype, OwnedByTarget,
     [](Scene&, CKBehavior*, int) {},
     [](Scene& s, int) {
         float x, y, z;
         Mk3DMatrixToEulerAngles(s.target->GetWorldMatrix(), &x, &y, &z);
         benchmark::DoNotOptimize(x + y + z);
     }},
    {"Set Quaternion Orientation", CreateSetQuaternionOrientationPrototype, OwnedByTarget,
     [](Scene&, CKBehavior* beh, int) { SetInput(beh, 0, QUARTER); },
     [](Scene& s, int) { s.target->SetQuaternion(QUARTER, nullptr, FALSE, TRUE); }},
    {"Rotate", CreateRotatePrototype, OwnedByTarget,
     [](Scene& s, CKBehavior* beh, int) {
         SetInput(beh, 1, ANGLE);
         SetInputObject(beh, 2, s.referential);
     },
     [](Scene& s, int) { s.target->Rotate(Y_AXIS, ANGLE, s.referential, FALSE); }},
    {"Rotate Around", CreateRotateAroundPrototype, OwnedByTarget,
     [](Scene& s, CKBehavior* beh, int) {
         SetInput(beh, 1, ANGLE);
         SetInputObject(beh, 2, s.referential);
     },
     [](Scene& s, int) {
         MkVector position, rotated;
         s.target->GetPosition(&position, s.referential);
         MkMatrix rotation;
         Mk3DMatrixFromRotation(rotation, Y_AXIS, ANGLE);
         Mk3DRotateVector(rotated, rotation, position);
         s.target->SetPosition(rotated, s.referential, FALSE);
     }},
    {"Scale", CreateScalePrototype, OwnedByTarget,
     [](Scene&, CKBehavior* beh, int) { SetInput(beh, 0, ONES); },
     [](Scene& s, int) { s.target->AddScale(ONES, FALSE, TRUE); }},
    {"Scale (flat entity)", CreateScalePrototype, [](Scene& s, int) -> CKBeObject* { return s.flat; },
     [](Scene&, CKBehavior* beh, int) { SetInput(beh, 0, ONES); },
     [](Scene& s, int) {
         MkVector2 size;
         s.flat->GetSize(&size);
         s.flat->SetSize(MkVector2(size.x * ONES.x, size.y * ONES.y));
     }},
    {"Set Scale", CreateSetScalePrototype, OwnedByTarget,
     [](Scene&, CKBehavior* beh, int) { SetInput(beh, 0, TWOS); },
     [](Scene& s, int) { s.target->SetScale(TWOS, FALSE, TRUE); }},
    {"Set World Matrix", CreateSetWorldMatrixPrototype, OwnedByTarget,
     [](Scene&, CKBehavior* beh, int) { SetInput(beh, 0, GIVEN); },
     [](Scene& s, int) { s.target->SetWorldMatrix(GIVEN, FALSE); }},
    {"Set Local Matrix", CreateSetLocalMatrixPrototype, OwnedByTarget,
     [](Scene&, CKBehavior* beh, int) { SetInput(beh, 0, GIVEN); },
     [](Scene& s, int) { s.target->SetLocalMatrix(GIVEN, FALSE); }},
    {"Add Child", CreateAddChildPrototype,
     [](Scene& s, int instance) -> CKBeObject* { return instance == 0 ? s.target : s.referential; },
     [](Scene& s, CKBehavior* beh, int) { SetInputObject(beh, 0, s.mover); },
     [](Scene& s, int call) { (call % 2 == 0 ? s.target : s.referential)->AddChild(s.mover, TRUE); }, true},
    {"Set Parent", CreateSetParentPrototype, [](Scene& s, int) -> CKBeObject* { return s.mover; },
     [](Scene& s, CKBehavior* beh, int instance) {
         SetInputObject(beh, 0, instance == 0 ? s.target : s.referential);
     },
     [](Scene& s, int call) { s.mover->SetParent(call % 2 == 0 ? s.target : s.referential, TRUE); }, true},
};

using Clock = std::chrono::steady_clock;
constexpr int CALLS_PER_BLOCK = 256; // long enough for the clock reads not to matter

void BM_Behavior(benchmark::State& state, const BehaviorCase& c)
{
    Scene scene;
    CKBehaviorPrototype* created = nullptr;
    if (c.create(&created) != CK_OK) {
        state.SkipWithError("prototype creation failed");
        return;
    }
    std::unique_ptr<CKBehaviorPrototype> prototype(created);
    CKBehavior* instances[2] = {};
    CKBehaviorContext contexts[2];
    for (int i = 0; i < (c.alternates ? 2 : 1); ++i) {
        instances[i] = scene.context.CreateBehavior(prototype.get());
        instances[i]->SetOwner(c.owner(scene, i));
        c.setup(scene, instances[i], i);
        contexts[i].Behavior = instances[i];
        contexts[i].DeltaTime = 16.0f;
        contexts[i].Context = &scene.context;
        contexts[i].ParameterManager = scene.context.GetParameterManager();
    }
    contexts[1] = c.alternates ? contexts[1] : contexts[0];
    CKBEHAVIORFCT run = prototype->GetFunction();

    double behaviorSeconds = 0.0, hostSeconds = 0.0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        for (int i = 0; i < CALLS_PER_BLOCK; ++i)
            benchmark::DoNotOptimize(run(contexts[i & 1]));
        Clock::time_point middle = Clock::now();
        for (int i = 0; i < CALLS_PER_BLOCK; ++i)
            c.host(scene, i);
        benchmark::ClobberMemory();
        Clock::time_point end = Clock::now();
        double behavior = std::chrono::duration<double>(middle - start).count();
        behaviorSeconds += behavior;
        hostSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(behavior);
    }
    double calls = double(state.iterations()) * CALLS_PER_BLOCK;
    state.counters["behavior_ns"] = behaviorSeconds * 1e9 / calls;
    state.counters["host_ns"] = hostSeconds * 1e9 / calls;
    state.counters["ratio"] = hostSeconds > 0.0 ? behaviorSeconds / hostSeconds : 0.0;
}

// What most of a behaviour's own share is: reading its parameters through the host. One read
// of a Vector input, and one of a 3D Entity input, per call.
void BM_ReadVectorParameter(benchmark::State& state)
{
    Scene scene;
    CKBehaviorPrototype* created = nullptr;
    CreateRotatePrototype(&created);
    std::unique_ptr<CKBehaviorPrototype> prototype(created);
    CKBehavior* beh = scene.context.CreateBehavior(prototype.get());
    for (auto _ : state) {
        MkVector axis;
        beh->GetInputParameterValue(0, &axis);
        benchmark::DoNotOptimize(axis);
    }
}
BENCHMARK(BM_ReadVectorParameter);

void BM_ReadEntityParameter(benchmark::State& state)
{
    Scene scene;
    CKBehaviorPrototype* created = nullptr;
    CreateRotatePrototype(&created);
    std::unique_ptr<CKBehaviorPrototype> prototype(created);
    CKBehavior* beh = scene.context.CreateBehavior(prototype.get());
    SetInputObject(beh, 2, scene.referential);
    for (auto _ : state)
        benchmark::DoNotOptimize(InputAs<CK3dEntity>(beh, 2));
}
BENCHMARK(BM_ReadEntityParameter);

} // namespace

int main(int argc, char** argv)
{
    for (const BehaviorCase& c : CASES)
        benchmark::RegisterBenchmark((std::string("BM_Behavior/") + c.name).c_str(), BM_Behavior, c)
            ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
