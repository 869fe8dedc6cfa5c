#pragma once

#include "math/Types.h"

#include <vector>

namespace KRN {

class Node;

// In the kernel, not with the math, because the closest-node search reads
// nodes.
class GeometryUtils {
public:
    // Where a chaser leaving origin with the speed of chaserVelocity meets a
    // target moving at a constant targetVelocity. The target's position when
    // it cannot be caught; never farther from origin than rangeFactor times
    // the target's current distance.
    static V2f predictIntersection(V2f origin, V2f chaserVelocity, V2f targetPosition, V2f targetVelocity,
                                   float rangeFactor);

    // The node of the list whose world position is nearest to the node's
    // (the first of equals); null for an empty list or without a node.
    static Node* getClosestNode(Node* node, const std::vector<Node*>& nodes);
};

} // namespace KRN
