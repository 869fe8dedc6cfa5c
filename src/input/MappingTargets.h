#pragma once

#include "base/Symbol.h"
#include "memory/ObjectPool.h"

namespace KRN {

class Node;

// A bool property of a node's component: the node (by handle, so a node
// destroyed meanwhile is simply gone), the component's class and name, and
// the property's name.
struct NodePropertyTriple {
    PoolHandle node;
    FixedSymbol componentClass;
    FixedSymbol componentName;
    FixedSymbol property;
};

// What the mapping manager needs of the scene graph: node handles, node-
// scoped events, property writes and property paths. The node subsystem
// implements it and installs it with MappingManager::setTargets; until then
// mappings are evaluated but deliver nothing.
class MappingTargets {
public:
    virtual ~MappingTargets() = default;

    // The handle that finds the node in later frames.
    virtual PoolHandle handleOf(Node* node) = 0;
    // Emits the node-scoped event of that name on the node with the payload;
    // nothing when the handle is stale.
    virtual void sendEvent(PoolHandle node, Symbol event, void* payload) = 0;
    // Sets the bool property; nothing when the node, component or property is gone.
    virtual void setBool(const NodePropertyTriple& target, bool value) = 0;
    // Resolves a property path ("owner:Class(name)/property" and the other
    // forms of property paths) from the node; false when it names nothing.
    virtual bool resolvePropertyPath(Node* from, const char* path, NodePropertyTriple& target) = 0;
};

} // namespace KRN
