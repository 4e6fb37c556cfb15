// Entity operations on flat scenes and on deep and wide hierarchies.
//
// What these show: moving an entity whose children follow it costs the same with 10,000
// children as with one (children's world matrices are recomputed when asked for), and
// GetWorldMatrix on an entity nothing has changed is a cached read.
#include "host/CK3dEntity.h"
#include "host/CKContext.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();
