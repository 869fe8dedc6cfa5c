#pragma once

#include "core/Symbol.h"
#include "memory/ObjectPool.h"

#include <map>

namespace KRN {

class Node;

// Owns every node of the running level (class-wide operations): the node
// pool, the handles' generation counter and the map from full names to nodes.
//
// What is here is the pool, creation and destruction, and the look-ups by
// handle and full name. Loading nodes from XML and templates, the root
// lists and depth partition, the destruction queue, the init-stage passes,
// area queries, writing scopes and the physics edit mode are added here by
// the scene-graph code.
class NodeManager {
public:
    // Resizes the pool to n slots, every slot freshly built; earlier nodes
    // are gone. Only while no node is in use.
    static void initScene(unsigned int n);
    // A node from a free slot (fatal when none is left); not yet in the name
    // map (naming a subtree registers it).
    static Node* create(const char* name, FixedSymbol scope);
    static Node* createFromScratch(FixedSymbol scope) { return create(nullptr, scope); }
    // Destroys the node and its subtree now; nothing for a null node or,
    // with onlyIfRoot, for a node with a parent.
    static void destroy(Node* node, bool onlyIfRoot);
    // The destruction step of destroy, for the node and (through Node::destroy)
    // each descendant.
    static void cleanupNode(Node* node, bool onlyIfRoot);
    // Destroys every node; empties the name map.
    static void deleteAll();

    // Null for a stale or zero handle.
    static Node* getNode(PoolHandle handle);
    static bool isValid(PoolHandle handle) { return getNode(handle) != nullptr; }
    static Node* getNode(Symbol fullName);

    // Registers a full name; a name already present keeps its first node.
    static void setNodeName(Node* node, Symbol fullName);
    // Removes the node's full name when it maps to this node.
    static void removeNodeName(Node* node);

    static const ObjectPool<Node>& nodes();
    static u32 numNodes();

    // The per-frame update: renderers of changed nodes are refreshed.
    static void update();
};

} // namespace KRN
