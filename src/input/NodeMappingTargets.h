#pragma once

#include "input/MappingTargets.h"

namespace KRN {

// The scene graph's side of the input mappings: nodes by handle, their
// node-scoped events, bool properties of their components and property
// paths. The node manager installs it when a scene starts.
class NodeMappingTargets : public MappingTargets {
public:
    PoolHandle handleOf(Node* node) override;
    void sendEvent(PoolHandle node, Symbol event, void* payload) override;
    // Only bool properties: another type is left alone.
    void setBool(const NodePropertyTriple& target, bool value) override;
    // The node the path names from `from`, and the bool property of the
    // path's component on it; false when either is missing.
    bool resolvePropertyPath(Node* from, const char* path, NodePropertyTriple& target) override;

    static NodeMappingTargets& instance();
};

} // namespace KRN
