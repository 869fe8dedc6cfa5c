// The scene graph's bulk operations at the size of a level's node pool:
// creating and destroying 15,000 nodes with two components each, bringing
// the world matrices of a 15,000-node tree up to date after its root moved,
// and resolving 10,000 property paths.
#include "base/Initializer.h"
#include "componentsystem/ComponentClass.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/PropertyReference.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// Two one-field components serve as payload for three timings of node operations. Each benchmark
// first calls setUp, whose work happens only once per process, then initScene with room for
// NodeCount nodes, and keeps its preparation outside the timed loop. The creation benchmark
// destroys its nodes inside that loop, while the other two build a tree through buildTree and
// remove it with deleteAll at the end.
class Weight : public Component {
    KRN_COMPONENT(Weight, Component, 0)
public:
    struct Def : Component::Def {
        float mass = 1.0f;
    };
    // The name given here is the one the property paths below use, as in "owner:Weight/mass".
    static void declareProperties(ComponentProperties<Weight>& p) { p.field("mass", &Weight::mass, &Def::mass); }
    float mass = 1.0f;
};

class Tint : public Component {
    KRN_COMPONENT(Tint, Component, 0)
public:
    struct Def : Component::Def {
        V4f color{1.0f};
    };
    static void declareProperties(ComponentProperties<Tint>& p) { p.field("color", &Tint::color, &Def::color); }
    V4f color{1.0f};
};

KRN_REGISTER_COMPONENT(Weight)
KRN_REGISTER_COMPONENT(Tint)

constexpr int NodeCount = 15000;
constexpr int Fanout = 4;
const FixedSymbol Level = FixedSymbolize("level");

void setUp()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count, so the flag keeps later calls from initialising again.
    static bool done = false;
    if (done)
        return;
    done = true;
    Initializer::Initialize();
    ComponentManager::init();
    // The creation benchmark holds NodeCount of both components at once, so each type's maximum is
    // set to that before the pools are recreated.
    ComponentManager::setSavedMaxAllocations(Weight::_info.type, NodeCount);
    ComponentManager::setSavedMaxAllocations(Tint::_info.type, NodeCount);
    ComponentManager::recreatePools();
    Singleton<PropertyReferenceManager>::instance()->init();
}

// A tree of `count` nodes, each with `Fanout` children, breadth first.
std::vector<Node*> buildTree(int count)
{
    std::vector<Node*> nodes;
    nodes.reserve(count);
    nodes.push_back(NodeManager::create("root", Level));
    for (int i = 1; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "n%d", i);
        Node* n = NodeManager::create(name, Level);
        n->setPosition(V2f(1.0f, 0.5f));
        n->setRotation(0.01f);
        // Nodes 1 to 4 go under node 0, nodes 5 to 8 under node 1. Since (i - 1) / Fanout is below
        // i, the parent is already in the vector.
        nodes[(i - 1) / Fanout]->addChild(n->handle);
        nodes.push_back(n);
    }
    return nodes;
}

void BM_CreateAndDestroyNodesWithTwoComponents(benchmark::State& state)
{
    setUp();
    NodeManager::initScene(NodeCount);
    std::vector<Node*> nodes(NodeCount);
    for (auto _ : state) {
        // All nodes are created before the first is destroyed, so the pools fill completely in
        // each iteration.
        for (int i = 0; i < NodeCount; ++i) {
            Node* n = NodeManager::create(nullptr, Level);
            n->addComponent(Weight::_info.type);
            n->addComponent(Tint::_info.type);
            nodes[i] = n;
        }
        for (Node* n : nodes)
            NodeManager::destroy(n, false);
    }
    state.SetItemsProcessed(state.iterations() * NodeCount);
}
BENCHMARK(BM_CreateAndDestroyNodesWithTwoComponents)->Unit(benchmark::kMillisecond);

void BM_WorldTransformsAfterMovingTheRoot(benchmark::State& state)
{
    setUp();
    NodeManager::initScene(NodeCount);
    std::vector<Node*> nodes = buildTree(NodeCount);
    float x = 0.0f;
    for (auto _ : state) {
        // x grows with each iteration, so the root moves to a new position every time.
        nodes.front()->setPosition(V2f(x += 1.0f, 0.0f));
        // Breadth-first order asks each parent for its matrix before its children.
        for (Node* n : nodes)
            benchmark::DoNotOptimize(n->transformation());
    }
    state.SetItemsProcessed(state.iterations() * NodeCount);
    NodeManager::deleteAll();
}
BENCHMARK(BM_WorldTransformsAfterMovingTheRoot)->Unit(benchmark::kMillisecond);

void BM_ResolvePropertyPaths(benchmark::State& state)
{
    setUp();
    constexpr int PathCount = 10000;
    NodeManager::initScene(NodeCount);
    std::vector<Node*> nodes = buildTree(4000);
    // Every node carries a Weight, so the owner, parent and root forms all have a mass to reach.
    for (Node* n : nodes)
        n->addComponent(Weight::_info.type);
    nodes.front()->callInit(nullptr);
    // Every form: full names, owner, parent, root, and the node's own properties.
    std::vector<std::pair<Node*, std::string>> paths;
    for (int i = 0; i < PathCount; ++i) {
        // The index runs from 1 to 3999, which leaves out the root because it has no parent. As
        // 3999 is no multiple of 5, a node gets another form on each pass: node 1 takes cases 0, 4
        // and 3 at i = 0, 3999 and 7998.
        Node* n = nodes[1 + i % (nodes.size() - 1)];
        switch (i % 5) {
        case 0: {
            std::string path = ".";
            path.append(n->fullName().c_str()).append(":Weight/mass");
            paths.emplace_back(n, path);
            break;
        }
        case 1: paths.emplace_back(n, "owner:Weight/mass"); break;
        case 2: paths.emplace_back(n, "parent:Weight/mass"); break;
        case 3: paths.emplace_back(n, "root:Weight/mass"); break;
        default: paths.emplace_back(n, "/position"); break;
        }
    }
    PropertyReferenceManager* references = Singleton<PropertyReferenceManager>::instance();
    const FixedSymbol temp = FixedSymbolize("temp");
    for (auto _ : state) {
        for (const auto& [from, path] : paths)
            benchmark::DoNotOptimize(references->find(from, path.c_str()));
        // Clearing the map is left out of the time, so the figure covers the lookups alone.
        state.PauseTiming();
        references->clearPropertyReferenceMap(temp);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * PathCount);
    NodeManager::deleteAll();
}
BENCHMARK(BM_ResolvePropertyPaths)->Unit(benchmark::kMillisecond);

} // namespace
