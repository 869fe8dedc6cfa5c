// Allocation, release and handle resolution should not depend on pool size.
#include "memory/ObjectPool.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace KRN;

namespace {
struct Item : PooledObject {
    float x = 0, y = 0;
};
} // namespace

static void BM_AllocateRelease(benchmark::State& state)
{
    ObjectPool<Item> pool(static_cast<unsigned>(state.range(0)));
    GenerationCounter generations;
    // Keep the pool half full so releases move real entries.
    for (u32 i = 0; i < pool.size() / 2; ++i)
        pool.allocate(generations);
    for (auto _ : state) {
        Item* item = pool.allocate(generations);
        benchmark::DoNotOptimize(item);
        // Freeing the item just allocated brings the pool back to half full after each iteration,
        // so it cannot run out however many iterations are timed.
        pool.freeId(item->handle.index());
    }
}
BENCHMARK(BM_AllocateRelease)->Arg(1024)->Arg(65536);

static void BM_Resolve(benchmark::State& state)
{
    ObjectPool<Item> pool(static_cast<unsigned>(state.range(0)));
    GenerationCounter generations;
    std::vector<PoolHandle> handles;
    for (u32 i = 0; i < pool.size(); ++i)
        handles.push_back(pool.allocate(generations)->handle);
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pool.resolve(handles[k]));
        // 7919 is odd and both sizes are powers of two, so the stride visits every handle before
        // repeating; with 1024 handles k goes 0, 751, 478.
        k = (k + 7919) % handles.size();
    }
}
BENCHMARK(BM_Resolve)->Arg(1024)->Arg(65536);

static void BM_IterateActive(benchmark::State& state)
{
    // The capacity stays at 65536 while the argument sets only how many items are active, so a
    // cost that followed capacity would show at 100 items.
    ObjectPool<Item> pool(65536);
    GenerationCounter generations;
    for (int64_t i = 0; i < state.range(0); ++i)
        pool.allocate(generations);
    for (auto _ : state) {
        float sum = 0;
        const u32* ids = pool.usedIds();
        // Only the first count() entries of the id list are read, each an index into the pool.
        for (u32 k = 0; k < pool.count(); ++k)
            sum += pool[ids[k]].x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IterateActive)->Arg(100)->Arg(10000);
