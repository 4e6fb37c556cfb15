// Entity operations on flat scenes and on deep and wide hierarchies.
//
// What these show: moving an entity whose children follow it costs the same with 10,000
// children as with one (children's world matrices are recomputed when asked for), and
// GetWorldMatrix on an entity nothing has changed is a cached read.
//
// The BM_*BesideHandLoop measures time each placement call a frame makes on many entities
// beside a hand-written loop that writes the same rows into a contiguous array of matrices
// with no host calls (the limit), and report both costs per call and their ratio in the
// thread's CPU time (bench/HandLoopTiming.h). Each runs on roots and on children of a parent
// that is turned and unevenly scaled, since the two take different paths through the host.
#include "bench/HandLoopTiming.h"
#include "host/CK3dEntity.h"
#include "host/CKContext.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<CK3dEntity*> FlatScene(CKContext& context, int count)
{
    std::vector<CK3dEntity*> entities;
    for (int i = 0; i < count; ++i) {
        auto* e = context.CreateObjectOfClass<CK3dEntity>("e");
        e->SetPosition(MkVector(float(i), 0, 0), nullptr, FALSE);
        entities.push_back(e);
    }
    return entities;
}

// A chain of `depth` entities below root; returns the last one.
CK3dEntity* Chain(CKContext& context, CK3dEntity* root, int depth)
{
    CK3dEntity* leaf = root;
    for (int i = 0; i < depth; ++i) {
        auto* e = context.CreateObjectOfClass<CK3dEntity>("e");
        e->SetParent(leaf, FALSE);
        e->SetPosition(MkVector(0, 1, 0), leaf, FALSE);
        leaf = e;
    }
    return leaf;
}

void BM_SetPositionFlat(benchmark::State& state)
{
    CKContext context;
    std::vector<CK3dEntity*> entities = FlatScene(context, static_cast<int>(state.range(0)));
    float t = 0.0f;
    for (auto _ : state) {
        for (CK3dEntity* e : entities)
            e->SetPosition(MkVector(t, 1, 2), nullptr, FALSE);
        t += 1.0f;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetPositionFlat)->Arg(1000)->Arg(10000);

void BM_TranslateFlat(benchmark::State& state)
{
    CKContext context;
    std::vector<CK3dEntity*> entities = FlatScene(context, static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (CK3dEntity* e : entities)
            e->Translate(MkVector(0.01f, 0, 0), nullptr, FALSE);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TranslateFlat)->Arg(1000)->Arg(10000);

// Every entity moved, then every world matrix read: the recomputation cost.
void BM_MoveThenGetWorldMatrixFlat(benchmark::State& state)
{
    CKContext context;
    std::vector<CK3dEntity*> entities = FlatScene(context, static_cast<int>(state.range(0)));
    float sum = 0.0f;
    for (auto _ : state) {
        for (CK3dEntity* e : entities)
            e->Translate(MkVector(0.01f, 0, 0), nullptr, FALSE);
        for (CK3dEntity* e : entities)
            sum += e->GetWorldMatrix().m[3][0];
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MoveThenGetWorldMatrixFlat)->Arg(1000)->Arg(10000);

// Nothing changes between reads: each read is a cached one.
void BM_GetWorldMatrixUnchanged(benchmark::State& state)
{
    CKContext context;
    auto* root = context.CreateObjectOfClass<CK3dEntity>("root");
    CK3dEntity* leaf = Chain(context, root, static_cast<int>(state.range(0)));
    leaf->GetWorldMatrix();
    for (auto _ : state)
        benchmark::DoNotOptimize(leaf->GetWorldMatrix().m[3][1]);
}
BENCHMARK(BM_GetWorldMatrixUnchanged)->Arg(0)->Arg(100)->Arg(1000);

// A parent with N children moved with "Hierarchy" TRUE (children follow): the cost of the move
// alone does not grow with N.
void BM_MoveParentChildrenFollow(benchmark::State& state)
{
    CKContext context;
    auto* parent = context.CreateObjectOfClass<CK3dEntity>("parent");
    for (int i = 0; i < state.range(0); ++i) {
        auto* child = context.CreateObjectOfClass<CK3dEntity>("child");
        child->SetParent(parent, FALSE);
        child->GetWorldMatrix();
    }
    for (auto _ : state)
        parent->Translate(MkVector(0.01f, 0, 0), nullptr, FALSE);
}
BENCHMARK(BM_MoveParentChildrenFollow)->Arg(1)->Arg(10000);

// The same with "Hierarchy" FALSE (children keep their world placement): each child's local
// matrix is rewritten, so this one is linear in N.
void BM_MoveParentChildrenStay(benchmark::State& state)
{
    CKContext context;
    auto* parent = context.CreateObjectOfClass<CK3dEntity>("parent");
    for (int i = 0; i < state.range(0); ++i) {
        auto* child = context.CreateObjectOfClass<CK3dEntity>("child");
        child->SetParent(parent, FALSE);
    }
    for (auto _ : state)
        parent->Translate(MkVector(0.01f, 0, 0), nullptr, TRUE);
}
BENCHMARK(BM_MoveParentChildrenStay)->Arg(1)->Arg(10000);

// A chain of D entities: moving the root, then reading the leaf recomputes the whole chain once.
void BM_DeepChainMoveRootReadLeaf(benchmark::State& state)
{
    CKContext context;
    auto* root = context.CreateObjectOfClass<CK3dEntity>("root");
    CK3dEntity* leaf = Chain(context, root, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        root->Translate(MkVector(0.01f, 0, 0), nullptr, FALSE);
        benchmark::DoNotOptimize(leaf->GetWorldMatrix().m[3][0]);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeepChainMoveRootReadLeaf)->Arg(10)->Arg(1000);

// --- Placement calls beside hand loops -------------------------------------------------------

// Directions the turning loops cycle through: 64 about a cone round +Z, none of unit length, so
// that both sides normalise.
struct DirectionTable {
    MkVector Dirs[64];
    DirectionTable()
    {
        for (int i = 0; i < 64; ++i) {
            float a = static_cast<float>(i) * 0.098f;
            Dirs[i] = MkVector(2.0f * std::sin(a), 0.5f, 2.0f * std::cos(a));
        }
    }
};
const DirectionTable DIRECTIONS;

// N entities, roots (range(1) == 0) or children of one parent turned about a slanted axis and
// scaled (2, 0.5, 3). The hand loop's copy holds each entity's local matrix, and the parent's
// inverse is computed once a frame, as a hand-written loop would.
struct PlacementWorld {
    CKContext Context;
    CK3dEntity* Parent = nullptr;
    std::vector<CK3dEntity*> Entities;
    std::vector<MkMatrix> Matrices;
    MkVector Scale = MkVector(1.0f, 1.5f, 0.75f);

    PlacementWorld(int count, bool underParent)
    {
        if (underParent) {
            Parent = Context.CreateObjectOfClass<CK3dEntity>("parent");
            Parent->SetPosition(MkVector(5, -2, 7));
            Parent->Rotate(MkVector(1, 2, 0.5f), 0.7f);
            Parent->SetScale(MkVector(2.0f, 0.5f, 3.0f));
        }
        for (int i = 0; i < count; ++i) {
            auto* e = Context.CreateObjectOfClass<CK3dEntity>("e");
            if (Parent)
                e->SetParent(Parent, FALSE);
            e->SetPosition(MkVector(float(i % 100), float(i / 100), 0), Parent, FALSE);
            e->SetScale(Scale);
            Entities.push_back(e);
            Matrices.push_back(e->GetLocalMatrix());
        }
    }

    // The parent's world inverse, or the identity for roots.
    MkMatrix ParentInverse() const
    {
        MkMatrix inverse = MkMatrix::Identity();
        if (Parent)
            Mk3DInverseMatrix(inverse, Parent->GetWorldMatrix());
        return inverse;
    }
};

MkVector PositionFor(int frame, size_t i)
{
    return MkVector(float(i % 100) + 0.01f * float(frame), float(i / 100), 1.0f);
}

void BM_SetPositionBesideHandLoop(benchmark::State& state)
{
    PlacementWorld world(static_cast<int>(state.range(0)), state.range(1) != 0);
    TimeBesideHandLoop(
        state, static_cast<int>(world.Entities.size()),
        [&](int frame) {
            for (size_t i = 0; i < world.Entities.size(); ++i)
                world.Entities[i]->SetPosition(PositionFor(frame, i), nullptr, FALSE);
        },
        [&](int frame) {
            MkMatrix inverse = world.ParentInverse();
            for (size_t i = 0; i < world.Matrices.size(); ++i) {
                MkVector local;
                Mk3DMultiplyMatrixVector(local, inverse, PositionFor(frame, i));
                world.Matrices[i].SetRow(3, local);
            }
        },
        world.Matrices.data());
}
BENCHMARK(BM_SetPositionBesideHandLoop)->Args({10000, 0})->Args({10000, 1})->UseManualTime();

void BM_TranslateBesideHandLoop(benchmark::State& state)
{
    PlacementWorld world(static_cast<int>(state.range(0)), state.range(1) != 0);
    const MkVector step(0.01f, 0.0f, -0.02f);
    TimeBesideHandLoop(
        state, static_cast<int>(world.Entities.size()),
        [&](int) {
            for (CK3dEntity* e : world.Entities)
                e->Translate(step, nullptr, FALSE);
        },
        [&](int) {
            MkVector local;
            Mk3DRotateVector(local, world.ParentInverse(), step);
            for (MkMatrix& m : world.Matrices)
                m.SetRow(3, m.GetRow(3) + local);
        },
        world.Matrices.data());
}
BENCHMARK(BM_TranslateBesideHandLoop)->Args({10000, 0})->Args({10000, 1})->UseManualTime();

// Turned in the world, keeping the scale: axes brought to the parent's frame, normalised, and
// written at the entity's scale.
void BM_SetOrientationBesideHandLoop(benchmark::State& state)
{
    PlacementWorld world(static_cast<int>(state.range(0)), state.range(1) != 0);
    const MkVector up(0.0f, 1.0f, 0.0f);
    TimeBesideHandLoop(
        state, static_cast<int>(world.Entities.size()),
        [&](int frame) {
            for (size_t i = 0; i < world.Entities.size(); ++i)
                world.Entities[i]->SetOrientation(DIRECTIONS.Dirs[(frame + i) & 63], up, nullptr, nullptr, FALSE);
        },
        [&](int frame) {
            MkMatrix inverse = world.ParentInverse();
            for (size_t i = 0; i < world.Matrices.size(); ++i) {
                const MkVector& dir = DIRECTIONS.Dirs[(frame + i) & 63];
                MkVector axes[3] = {CrossProduct(up, dir), up, dir};
                MkMatrix& m = world.Matrices[i];
                for (int a = 0; a < 3; ++a) {
                    Mk3DRotateVector(axes[a], inverse, axes[a]);
                    m.SetRow(a, axes[a] * (world.Scale[a] / axes[a].Magnitude()));
                }
            }
        },
        world.Matrices.data());
}
BENCHMARK(BM_SetOrientationBesideHandLoop)->Args({10000, 0})->Args({10000, 1})->UseManualTime();

// A scale that changes every frame, so that every call rewrites the axes.
void BM_SetScaleBesideHandLoop(benchmark::State& state)
{
    PlacementWorld world(static_cast<int>(state.range(0)), state.range(1) != 0);
    TimeBesideHandLoop(
        state, static_cast<int>(world.Entities.size()),
        [&](int frame) {
            MkVector scale = world.Scale * (1.0f + 0.001f * float(frame & 15));
            for (CK3dEntity* e : world.Entities)
                e->SetScale(scale, FALSE, TRUE);
        },
        [&](int frame) {
            MkVector scale = world.Scale * (1.0f + 0.001f * float(frame & 15));
            for (MkMatrix& m : world.Matrices)
                for (int a = 0; a < 3; ++a)
                    m.SetRow(a, m.GetRow(a) * (scale[a] / m.GetRow(a).Magnitude()));
        },
        world.Matrices.data());
}
BENCHMARK(BM_SetScaleBesideHandLoop)->Args({10000, 0})->Args({10000, 1})->UseManualTime();

// A whole local matrix handed over: the hand loop copies it with column 3 made affine.
void BM_SetLocalMatrixBesideHandLoop(benchmark::State& state)
{
    PlacementWorld world(static_cast<int>(state.range(0)), state.range(1) != 0);
    const std::vector<MkMatrix> given = world.Matrices; // each entity takes its neighbour's
    TimeBesideHandLoop(
        state, static_cast<int>(world.Entities.size()),
        [&](int frame) {
            for (size_t i = 0; i < world.Entities.size(); ++i) {
                MkMatrix m = given[(i + 1) % given.size()];
                m.m[3][1] += 0.001f * float(frame);
                world.Entities[i]->SetLocalMatrix(m, FALSE);
            }
        },
        [&](int frame) {
            for (size_t i = 0; i < world.Matrices.size(); ++i) {
                MkMatrix m = given[(i + 1) % given.size()];
                m.m[3][1] += 0.001f * float(frame);
                m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
                m.m[3][3] = 1.0f;
                world.Matrices[i] = m;
            }
        },
        world.Matrices.data());
}
BENCHMARK(BM_SetLocalMatrixBesideHandLoop)->Args({10000, 0})->Args({10000, 1})->UseManualTime();

} // namespace

BENCHMARK_MAIN();
