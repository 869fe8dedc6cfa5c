// Spawning and life time at scale: 1000 nodes from one template (a body and
// a fixture and a pathfinder each) spawned at once and destroyed by their life-time tasks,
// 20 cycles. Each cycle is timed; after cycle 2 and cycle 20 the benchmark
// reads what must not grow from cycle to cycle: node and component pool
// slots in use, tasks, event entries and subscription records, interned
// names (an unnamed node is named after its handle, interned only when
// asked for, and its events are kept by its handle, so spawning interns no
// name per node) and the heap in use (mallinfo2; 0 under ASan). The counters named "grew..." are the differences
// between the two readings and must be 0.
#include "Korrin/Korrin.h"
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/geometry/Path.h"
#include "components/logic/AStar.h"
#include "components/logic/Pathfinder.h"
#include "components/logic/SpawnOnEvent.h"
#include "core/Enum.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "base/Initializer.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"
#include "core/TemplateManager.h"
#include "actions/ActionManager.h"
#include "core/tasks/TaskManager.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <tinyxml.h>

#include <string>

using namespace KRN;

namespace {

constexpr int Spawned = 1000;
constexpr int Cycles = 20;
constexpr float LifeTime = 1.0f;

// The template of the spawned nodes.
constexpr const char* SpawnTemplates = R"(<root>
    <node templateName="Mote">
        <Box2dBody/>
        <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
        <Box2dFixture/>
        <Pathfinder/>
    </node>
</root>)";

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Initializer::Initialize();
    ComponentManager::init();
    for (u32 type : {Box2dBody::_info.type, Box2dFixture::_info.type, Path::_info.type, Pathfinder::_info.type})
        ComponentManager::setSavedMaxAllocations(type, Spawned + 8);
    ComponentManager::recreatePools();
    NodeManager::initScene(Spawned + 64);
    Enum::getOrCreate("CollisionCategory", 71);
    Box2dManager::init();
    the<TaskManager>()->init(65000);
    the<ActionManager>()->init();
    TiXmlDocument document;
    document.Parse(SpawnTemplates);
    the<TemplateManager>()->parseScene(document.RootElement()->FirstChildElement(), FixedSymbolize("level"));
    // Nodes made from here on run every init stage, as during play.
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
}

struct SpawnReading {
    double nodes = 0, components = 0, tasks = 0, events = 0, subscriptions = 0, names = 0, heap = 0;

    static SpawnReading take()
    {
        SpawnReading r;
        r.nodes = NodeManager::numNodes();
        for (u32 type : {Box2dBody::_info.type, Box2dFixture::_info.type, Path::_info.type, Pathfinder::_info.type})
            r.components += ComponentManager::numComponents(type);
        r.tasks = the<TaskManager>()->numTasks();
        r.events = double(the<EventManager>()->numEvents());
        r.subscriptions = double(the<EventManager>()->numSubscriptions());
        r.names = double(SymbolCount());
        r.heap = double(mallinfo2().uordblks);
        return r;
    }
};

void BM_SpawnThousandAndExpireByLifeTime(benchmark::State& state)
{
    setUp();
    Node* spawner = NodeManager::create("spawner", FixedSymbolize("level"));
    auto* spawn = static_cast<SpawnOnEvent*>(spawner->addComponent(SpawnOnEvent::_info.type));
    spawner->callInit(nullptr);
    spawn->getProperty("templateName")->setString(spawn, "Mote");
    spawn->getProperty("amount")->setString(spawn, std::to_string(Spawned).c_str());
    spawn->getProperty("lifeTime")->setString(spawn, std::to_string(LifeTime).c_str());
    // Side by side, not on top of each other: a heap of 1000 overlapping
    // bodies would time the physics' contact pairs instead.
    spawn->getProperty("offset")->setString(spawn, "2 0");

    GameClock* clock = the<GameClock>();
    SpawnReading second, last;
    int cycle = 0;
    for (auto _ : state) {
        spawn->spawn();
        Box2dManager::update(float(Korrin::TICK_DURATION));
        // Past the life time: the tasks destroy every node.
        clock->setCurrentTime(clock->gameTime() + LifeTime + 0.1);
        the<TaskManager>()->update();
        ++cycle;
        if (cycle == 2 || cycle == Cycles) {
            state.PauseTiming();
            (cycle == 2 ? second : last) = SpawnReading::take();
            state.ResumeTiming();
        }
    }
    if (NodeManager::numNodes() != 1)
        state.SkipWithError("the spawned nodes outlived their life time");
    state.counters["nodes"] = last.nodes;
    state.counters["events"] = last.events;
    state.counters["names"] = last.names;
    state.counters["heapKiB"] = last.heap / 1024.0;
    state.counters["grewNodes"] = last.nodes - second.nodes;
    state.counters["grewComponents"] = last.components - second.components;
    state.counters["grewTasks"] = last.tasks - second.tasks;
    state.counters["grewEvents"] = last.events - second.events;
    state.counters["grewSubscriptions"] = last.subscriptions - second.subscriptions;
    state.counters["grewNames"] = last.names - second.names;
    state.counters["grewHeapBytes"] = last.heap - second.heap;
    NodeManager::destroy(spawner, false);
}

BENCHMARK(BM_SpawnThousandAndExpireByLifeTime)->Iterations(Cycles)->Unit(benchmark::kMillisecond);

} // namespace
