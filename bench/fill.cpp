// Cutting long outlines for the filled path renderers, as a level's load and
// every "pathChanged" of an editor drag do: a regular circle, a comb (a bar
// with notches along its top) and a band wound one and a half times round,
// each of about 1,000, 4,000, 16,000 and 64,000 points. "Triangles" times
// the cut alone, "Pieces" the renderers' whole path: the cut, the flips that
// keep the outline's edges and the fans, as the pieces the renderers draw.
// The figure per point ("perPoint") stays about the same from one size to
// the next when the cost grows linearly.
#include "components/rendering/FillPieces.h"
#include "math/Triangulation.h"

#include "../tests/math/OutlineShapes.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace KRN;

namespace {

const char* const kShapes[] = {"circle", "comb", "spiral"};

// The shape's outline of about n points.
std::vector<V2f> outline(int shape, int n)
{
    switch (shape) {
    case 0:
        return KRN::Test::starOutline<V2f>(n, 1, 100.0f, 100.0f);
    case 1:
        return KRN::Test::notchedOutline<V2f>((n - 3) / 4);
    default:
        return KRN::Test::spiralOutline<V2f>(n / 2);
    }
}

void report(benchmark::State& state, size_t points, size_t shapes)
{
    state.SetLabel(kShapes[state.range(0)]);
    state.counters["points"] = double(points);
    state.counters["shapes"] = double(shapes);
    state.counters["perPoint"] = benchmark::Counter(double(points), benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
}

void BM_FillTriangles(benchmark::State& state)
{
    const std::vector<V2f> points = outline(int(state.range(0)), int(state.range(1)));
    std::vector<Triangulation::Triangle> triangles;
    for (auto _ : state) {
        const bool cut = Triangulation::triangulate(points, triangles);
        benchmark::DoNotOptimize(cut);
    }
    report(state, points.size(), triangles.size());
}

// As a renderer cuts its path: the pieces as polygons of the outline's points.
void BM_FillPieces(benchmark::State& state)
{
    const std::vector<V2f> points = outline(int(state.range(0)), int(state.range(1)));
    std::vector<b2Polygon> pieces;
    for (auto _ : state) {
        pieces.clear();
        benchmark::DoNotOptimize(appendFillPieces(points, pieces));
    }
    report(state, points.size(), pieces.size());
}

} // namespace

BENCHMARK(BM_FillTriangles)->ArgsProduct({{0, 1, 2}, {1000, 4000, 16000, 64000}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillPieces)->ArgsProduct({{0, 1, 2}, {1000, 4000, 16000, 64000}})->Unit(benchmark::kMillisecond);
