// Component update dispatch against a plain loop over the same objects, and
// event emission by number of listeners.
//
// The dispatch goes through the registry's stage map, each class's pool and
// its dense list of used ids, skipping inactive components; the plain loop
// calls the same non-virtual update directly. Goal: dispatch at most 1.5x
// the plain loop.
#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "core/Initializer.h"
#include "math/Types.h"

#include <benchmark/benchmark.h>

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
