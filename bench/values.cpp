// Costs of the value layer: interning names, property access through a
// resolved property, and value <-> text conversion.
#include "base/Symbol.h"
#include "core/PropertyManager.h"
#include "core/PropertyRegistrar.h"
#include "utils/StringUtils.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// A level's worth of names already interned, as while a level runs.
void internBackground()
{
    char name[32];
    for (int i = 0; i < 2000; ++i) {
        // The zero padding gives every name four digits: i = 7 becomes "node0007" and the last one
        // is "node1999". All 2000 names are distinct, and "node1234" is among them.
        std::snprintf(name, sizeof name, "node%04d", i);
        Symbolize(name);
    }
}

// Times the interning of names the table does not hold yet. The texts are built before the loop,
// so making the strings is not part of the measured time.
void BM_SymbolizeNewName(benchmark::State& state)
{
    // 32768 names per batch: with the 2000 background names the benchmark's table grows to 34768
    // entries before it is reset.
    constexpr size_t Batch = 1 << 15;
    std::vector<std::string> names(Batch);
    for (size_t i = 0; i < Batch; ++i)
        names[i] = "freshName" + std::to_string(i);
    // The library may call this function several times with different iteration counts, so each
    // call starts from the same table.
    ClearSymbols();
    internBackground();
    size_t next = 0;
    for (auto _ : state) {
        // Once the batch is used up, its names are all interned, and going on would time lookups
        // of existing names instead. Clearing and refilling happen with the clock stopped, once in
        // 32768 iterations.
        if (next == Batch) {
            state.PauseTiming();
            ClearSymbols();
            internBackground();
            next = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(Symbolize(names[next++].c_str()));
    }
    ClearSymbols();
}
BENCHMARK(BM_SymbolizeNewName);

void BM_SymbolizeExistingName(benchmark::State& state)
{
    // Refilled after clearing, so the loop's name is already present and no iteration adds a
    // symbol.
    ClearSymbols();
    internBackground();
    for (auto _ : state)
        benchmark::DoNotOptimize(Symbolize("node1234"));
    ClearSymbols();
}
BENCHMARK(BM_SymbolizeExistingName);

struct Mover {
    struct Def {
        float speed = 1.0f;
        V2f offset{0.0f, 0.0f};
    };
    float speed = 0.0f;
    V2f offset{0.0f, 0.0f};
};

// Registers Mover's two fields on the first call and looks one up by name. The benchmarks call it
// before their loops, which leaves registration and lookup out of the timing.
PropertyBase* moverProperty(const char* name)
{
    // A function-local static is initialized once, so the benchmarks sharing this helper do not
    // register "BenchMover" again.
    static bool registered = [] {
        PropertyRegistrar<Mover, Mover::Def> p("BenchMover");
        p.field("speed", &Mover::speed, &Mover::Def::speed);
        p.field("offset", &Mover::offset, &Mover::Def::offset);
        return true;
    }();
    (void)registered;
    return Singleton<PropertyManager>::instance()->getAsserted("BenchMover", name);
}

void BM_PropertyGetF32(benchmark::State& state)
{
    PropertyBase* p = moverProperty("speed");
    Mover m;
    m.speed = 2.5f;
    float out = 0.0f;
    for (auto _ : state) {
        // The pointer's type does not tell the field's type, so the variable passed must match it:
        // a float for "speed", a V2f for "offset".
        p->getValue(&m, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PropertyGetF32);

void BM_PropertySetF32(benchmark::State& state)
{
    PropertyBase* p = moverProperty("speed");
    Mover m;
    float in = 2.5f;
    for (auto _ : state) {
        p->setValue(&m, &in);
        // Marks the written field as used; otherwise the compiler could drop a store nobody reads.
        benchmark::DoNotOptimize(m.speed);
    }
}
BENCHMARK(BM_PropertySetF32);

void BM_PropertyGetV2f(benchmark::State& state)
{
    PropertyBase* p = moverProperty("offset");
    Mover m;
    m.offset = V2f(1.5f, -2.0f);
    V2f out;
    for (auto _ : state) {
        p->getValue(&m, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PropertyGetV2f);

void BM_PropertySetV2f(benchmark::State& state)
{
    PropertyBase* p = moverProperty("offset");
    Mover m;
    V2f in(1.5f, -2.0f);
    for (auto _ : state) {
        p->setValue(&m, &in);
        benchmark::DoNotOptimize(m.offset);
    }
}
BENCHMARK(BM_PropertySetV2f);

void BM_F32ToText(benchmark::State& state)
{
    std::string out;
    float value = 123.25f;
    for (auto _ : state) {
        // Empties the text of the previous iteration, so the string does not grow with the
        // iteration count.
        out.clear();
        StringUtils::write(out, value, "%.3f");
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_F32ToText);

void BM_TextToF32(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(StringUtils::to<float>("123.25"));
}
BENCHMARK(BM_TextToF32);

void BM_V2fToText(benchmark::State& state)
{
    std::string out;
    V2f value(123.25f, -0.5f);
    for (auto _ : state) {
        out.clear();
        StringUtils::write(out, value, "%.3f");
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_V2fToText);

void BM_TextToV2f(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(StringUtils::to<V2f>("123.25 -0.5"));
}
BENCHMARK(BM_TextToV2f);

// The same through a property, as scene loading and saving do it.
void BM_PropertyV2fTextRoundTrip(benchmark::State& state)
{
    PropertyBase* p = moverProperty("offset");
    Mover m;
    std::string out;
    for (auto _ : state) {
        // Parses into m.offset, which getString then prints, so one iteration covers both
        // directions.
        p->setString(&m, "123.25 -0.5");
        out.clear();
        p->getString(&m, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PropertyV2fTextRoundTrip);

} // namespace
