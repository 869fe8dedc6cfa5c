#include "core/NodeManager.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"

#include <vector>

namespace KRN {

namespace {

struct NodeState {
    ObjectPool<Node> pool;
    GenerationCounter generation;
    std::map<Symbol, Node*> names;
};

NodeState& state()
{
    static NodeState instance;
    return instance;
}

} // namespace

void NodeManager::initScene(unsigned int n)
{
    NodeState& s = state();
    s.names.clear();
    s.pool.setSize(n);
}

Node* NodeManager::create(const char* name, FixedSymbol scope)
{
    NodeState& s = state();
    Node* node = s.pool.allocate(s.generation);
    node->create(node->handle, name, scope);
    return node;
}

void NodeManager::destroy(Node* node, bool onlyIfRoot)
{
    if (!node || (onlyIfRoot && node->parent()))
        return;
    cleanupNode(node, onlyIfRoot);
}

void NodeManager::cleanupNode(Node* node, bool onlyIfRoot)
{
    const PoolHandle handle = node->handle;
    // Every handle to the node is stale from here on.
    node->handle.setGeneration(0);
    node->destroy(onlyIfRoot);
    if (Node* parent = node->parent())
        parent->removeChild(node->handle);
    removeNodeName(node);
    state().pool.freeId(handle.index());
}

void NodeManager::deleteAll()
{
    NodeState& s = state();
    std::vector<Node*> roots;
    for (u32 k = 0; k < s.pool.count(); ++k) {
        Node* node = &s.pool[s.pool.usedIds()[k]];
        if (!node->parent())
            roots.push_back(node);
    }
    for (Node* root : roots)
        destroy(root, false);
    s.names.clear();
}

Node* NodeManager::getNode(PoolHandle handle) { return state().pool.resolve(handle); }

Node* NodeManager::getNode(Symbol fullName)
{
    NodeState& s = state();
    auto it = s.names.find(fullName);
    return it == s.names.end() ? nullptr : it->second;
}

void NodeManager::setNodeName(Node* node, Symbol fullName)
{
    if (node && !fullName.empty())
        state().names.emplace(fullName, node);
}

void NodeManager::removeNodeName(Node* node)
{
    NodeState& s = state();
    auto it = s.names.find(node->fullName());
    if (it != s.names.end() && it->second == node)
        s.names.erase(it);
}

const ObjectPool<Node>& NodeManager::nodes() { return state().pool; }

u32 NodeManager::numNodes() { return state().pool.count(); }

void NodeManager::update() { ComponentManager::updateRenderComponents(); }

} // namespace KRN
