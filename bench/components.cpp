// Component update dispatch against a plain loop over the same objects, and
// event emission by number of listeners.
//
// The dispatch goes through the registry's stage map, each class's pool and
// its dense list of used ids, skipping inactive components; the plain loop
// calls the same non-virtual update directly. Goal: dispatch at most 1.1x
// the plain loop. BM_DispatchOverPlainLoop times both in each iteration.
#include "base/Initializer.h"
#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "math/Types.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

using namespace KRN;

namespace {

// A small integration step, the kind of work a tick stage does per component.
class Mover : public Component {
    KRN_COMPONENT(Mover, Component,
                  UpdateStage::TickFirst | UpdateStage::TickEarly | UpdateStage::TickControl | UpdateStage::TickLogic |
                      UpdateStage::TickPostPhysics)
public:
    void update(UpdateStage::Enum stage)
    {
        const float dt = stage == UpdateStage::TickLogic ? 1.0f / 180.0f : 1.0f / 360.0f;
        velocity += gravity * dt;
        position += velocity * dt;
        // Bounce back up, so values stay in a steady range however long it runs.
        if (position.y < 0.0f) {
            position.y = 0.0f;
            velocity.y = 5.0f;
        }
    }

    V2f position{0.0f, 0.0f};
    V2f velocity{1.0f, 2.0f};
    V2f gravity{0.0f, -9.81f};
};

KRN_REGISTER_COMPONENT(Mover)

constexpr UpdateStage::Enum tickStages[] = {UpdateStage::TickFirst, UpdateStage::TickEarly, UpdateStage::TickControl,
                                            UpdateStage::TickLogic, UpdateStage::TickPostPhysics};
constexpr int componentCount = 10000;

// The registry once per run, with one pool of 10,000 active movers.
std::vector<Mover*>& movers()
{
    static std::vector<Mover*> all = [] {
        Initializer::Initialize();
        ComponentManager::init();
        ComponentManager::setSavedMaxAllocations(Mover::_info.type, componentCount / 2);
        ComponentManager::recreatePools();
        std::vector<Mover*> made;
        for (int i = 0; i < componentCount; ++i)
            made.push_back(Mover::allocateComponent());
        return made;
    }();
    return all;
}

void BM_StageDispatch(benchmark::State& state)
{
    movers();
    for (auto _ : state) {
        for (UpdateStage::Enum stage : tickStages)
            ComponentManager::updateComponents(stage);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * componentCount * 5);
}
BENCHMARK(BM_StageDispatch);

void BM_PlainLoop(benchmark::State& state)
{
    std::vector<Mover*>& all = movers();
    for (auto _ : state) {
        for (UpdateStage::Enum stage : tickStages)
            for (Mover* m : all)
                m->update(stage);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * componentCount * 5);
}
BENCHMARK(BM_PlainLoop);

// The thread's processor time: on a busy core the wall clock also counts
// the time other processes took.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Both in turn, each iteration, the order alternating so that neither
// always finds the other's data in the cache: the ratio of the summed times
// holds even while the machine's load changes during the run.
void BM_DispatchOverPlainLoop(benchmark::State& state)
{
    std::vector<Mover*>& all = movers();
    double dispatch = 0, plain = 0;
    bool dispatchFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool dispatchTurn = (turn == 0) == dispatchFirst;
            const double start = threadSeconds();
            for (UpdateStage::Enum stage : tickStages) {
                if (dispatchTurn)
                    ComponentManager::updateComponents(stage);
                else
                    for (Mover* m : all)
                        m->update(stage);
            }
            benchmark::ClobberMemory();
            (dispatchTurn ? dispatch : plain) += threadSeconds() - start;
        }
        dispatchFirst = !dispatchFirst;
    }
    state.counters["dispatch_us"] = 1e6 * dispatch / double(state.iterations());
    state.counters["plain_us"] = 1e6 * plain / double(state.iterations());
    state.counters["ratio"] = plain > 0 ? dispatch / plain : 0;
}
BENCHMARK(BM_DispatchOverPlainLoop);

struct Receiver {
    int calls = 0;
    void on(void*) { ++calls; }
};

void BM_EventEmission(benchmark::State& state)
{
    EventManager events;
    std::vector<Receiver> receivers(static_cast<size_t>(state.range(0)));
    Event* event = events.getEvent(Symbolize("benchmark"));
    for (Receiver& r : receivers) {
        event->connectMethod<Receiver, &Receiver::on>(&r);
        events.addSubscriber(&r, event);
    }
    for (auto _ : state) {
        event->emit(nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EventEmission)->Arg(1)->Arg(10)->Arg(100);

} // namespace
