// A pile of 2000 boxes falling into a static container, ticked the way the
// main loop ticks it (the step, every body's TickPostPhysics pose hand-over
// to its TickInterpolator, one FrameInterpolate pass per three ticks, as at
// 60 frames per second) against raw Box2D stepping the same boxes from the
// same layout with the same iterations. The goal is an engine tick within
// 1.15 times the raw step.
#include "Korrin/Korrin.h"
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/spatial/TickInterpolator.h"
#include "core/Enum.h"
#include "base/Initializer.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace KRN;

namespace {

constexpr int Columns = 40;
constexpr int Rows = 50;
constexpr int Boxes = Columns * Rows;
constexpr int Ticks = 540; // three seconds: the fall, the impact and the settling pile
constexpr float BoxSize = 1.0f;    // world units
constexpr float Spacing = 1.1f;    // world units between box centres
constexpr float HalfWidth = 25.0f; // the container's inner half width
constexpr float Density = 1.0f;
constexpr float Friction = 0.6f;

// Where box i starts, in world units.
V2f boxPosition(int i)
{
    const int column = i % Columns, row = i / Columns;
    return V2f((float(column) - 0.5f * float(Columns - 1)) * Spacing, 1.0f + float(row) * Spacing);
}

// The container's three slabs: centre and full size, in world units.
struct Slab {
    V2f centre, size;
};
const Slab Container[] = {{{0.0f, -0.5f}, {2.0f * HalfWidth + 2.0f, 1.0f}},
                          {{-HalfWidth - 0.5f, 40.0f}, {1.0f, 80.0f}},
                          {{HalfWidth + 0.5f, 40.0f}, {1.0f, 80.0f}}};

void addBox(b2Body* body, V2f size, float density)
{
    const float s = Box2dManager::PHYSICS_SCALE;
    b2PolygonShape shape;
    shape.SetAsBox(0.5f * size.x * s, 0.5f * size.y * s);
    b2FixtureDef def;
    def.shape = &shape;
    def.density = density;
    def.friction = Friction;
    body->CreateFixture(&def);
}

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Initializer::Initialize();
    ComponentManager::init();
    ComponentManager::setSavedMaxAllocations(Box2dBody::_info.type, Boxes + 8);
    ComponentManager::setSavedMaxAllocations(TickInterpolator::_info.type, Boxes + 8);
    ComponentManager::recreatePools();
    NodeManager::initScene(2 * Boxes);
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneObjectsLoaded);
    Enum::getOrCreate("CollisionCategory", 71);
    Box2dManager::init();
    Singleton<Korrin>::instance()->setTickFraction(0.5);
}

// The pile as level nodes: bodies with interpolators in the engine's world.
void buildEngine()
{
    char name[32];
    for (int i = 0; i < 3; ++i) {
        std::snprintf(name, sizeof name, "slab%d", i);
        Node* node = NodeManager::create(name, FixedSymbolize("level"));
        node->setPosition(Container[i].centre);
        auto* body = static_cast<Box2dBody*>(node->addComponent(Box2dBody::_info.type));
        addBox(body->body(), Container[i].size, 0.0f);
        node->callInit(nullptr);
    }
    for (int i = 0; i < Boxes; ++i) {
        std::snprintf(name, sizeof name, "box%d", i);
        Node* node = NodeManager::create(name, FixedSymbolize("level"));
        node->setPosition(boxPosition(i));
        auto* body = static_cast<Box2dBody*>(node->addComponent(Box2dBody::_info.type));
        node->addComponent(TickInterpolator::_info.type);
        body->setBodyType(b2_dynamicBody);
        addBox(body->body(), V2f(BoxSize), Density);
        node->callInit(nullptr);
    }
}

void tearDownEngine()
{
    NodeManager::deleteAll();
    for (u32 type = 0; type < ComponentManager::numComponentTypes(); ++type) {
        std::vector<Component*> left;
        ComponentManager::getComponents(left, type);
        for (Component* c : left)
            ComponentManager::freeComponent(type, c->handle);
    }
}

// The same pile in a world of its own, without the engine. Like the
// engine's, this world lives for the whole run and its bodies are destroyed
// one by one in the order they were made, so both allocators serve the next
// pile from the same kind of used memory.
b2World& rawWorld()
{
    static b2World world(b2Vec2(0.0f, -9.81f));
    world.SetAllowSleeping(true);
    return world;
}

std::vector<b2Body*> buildRaw()
{
    const float s = Box2dManager::PHYSICS_SCALE;
    b2World& world = rawWorld();
    std::vector<b2Body*> bodies;
    for (const Slab& slab : Container) {
        b2BodyDef def;
        def.position.Set(slab.centre.x * s, slab.centre.y * s);
        bodies.push_back(world.CreateBody(&def));
        addBox(bodies.back(), slab.size, 0.0f);
    }
    for (int i = 0; i < Boxes; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        const V2f p = boxPosition(i);
        def.position.Set(p.x * s, p.y * s);
        bodies.push_back(world.CreateBody(&def));
        addBox(bodies.back(), V2f(BoxSize), Density);
    }
    return bodies;
}

void tearDownRaw(const std::vector<b2Body*>& bodies)
{
    for (b2Body* body : bodies)
        rawWorld().DestroyBody(body);
}

void engineTicks()
{
    const float dt = float(Korrin::TICK_DURATION);
    for (int tick = 0; tick < Ticks; ++tick) {
        Box2dManager::update(dt);
        ComponentManager::updateComponents(UpdateStage::TickPostPhysics);
        if (tick % 3 == 2)
            ComponentManager::updateComponents(UpdateStage::FrameInterpolate);
    }
}

void rawTicks(b2World& world)
{
    const float dt = float(Korrin::TICK_DURATION);
    for (int tick = 0; tick < Ticks; ++tick)
        world.Step(dt, Box2dManager::velocityIterations(), Box2dManager::positionIterations());
}

// Both in turn, each iteration from a fresh pile: the ratio of the summed
// times holds even when the machine's speed drifts during the run.
void PileEngineOverRaw(benchmark::State& state)
{
    setUp();
    using Clock = std::chrono::steady_clock;
    double engine = 0, rawTime = 0;
    bool engineFirst = true; // the order alternates, so neither always runs on a warm cache
    for (auto _ : state) {
        state.PauseTiming();
        buildEngine();
        const std::vector<b2Body*> raw = buildRaw();
        state.ResumeTiming();
        for (int turn = 0; turn < 2; ++turn) {
            const bool engineTurn = (turn == 0) == engineFirst;
            const auto start = Clock::now();
            if (engineTurn)
                engineTicks();
            else
                rawTicks(rawWorld());
            (engineTurn ? engine : rawTime) += std::chrono::duration<double>(Clock::now() - start).count();
        }
        engineFirst = !engineFirst;
        state.PauseTiming();
        if (Box2dManager::world()->GetBodyCount() != rawWorld().GetBodyCount())
            state.SkipWithError("the piles differ");
        tearDownRaw(raw);
        tearDownEngine();
        state.ResumeTiming();
    }
    const double ticks = double(state.iterations()) * Ticks;
    state.counters["engine_us_per_tick"] = 1e6 * engine / ticks;
    state.counters["raw_us_per_tick"] = 1e6 * rawTime / ticks;
    state.counters["ratio"] = rawTime > 0 ? engine / rawTime : 0;
    state.counters["boxes"] = Boxes;
}
BENCHMARK(PileEngineOverRaw)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace
