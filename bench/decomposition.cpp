// Cutting notched outlines into convex pieces, as a fixture or a path
// renderer does at every load and every "pathChanged": a bar with k notches
// along its top has 3 + 4k points (83, 403 and 2003 here). The cost should
// grow about as fast as the number of points.
#include "components/box2d/b2Polygon.h"

#include "../tests/components/box2d/ConvexOutlines.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace KRN;

namespace {

void BM_DecomposeNotchedOutline(benchmark::State& state)
{
    const std::vector<b2Vec2> points = KRN::Test::notchedOutline(static_cast<int>(state.range(0)));
    const b2Polygon outline(points.data(), static_cast<int>(points.size()));
    constexpr int kPieces = 64; // as many as a fixture keeps
    std::vector<b2Polygon> results(kPieces);
    int formed = 0;
    for (auto _ : state) {
        formed = DecomposeConvex(&outline, results.data(), kPieces);
        benchmark::DoNotOptimize(formed);
    }
    state.counters["points"] = double(points.size());
    state.counters["pieces"] = formed;
}

} // namespace

BENCHMARK(BM_DecomposeNotchedOutline)->Arg(20)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
