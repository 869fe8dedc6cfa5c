#pragma once

namespace KRN {

// Owns every node of the running level (static operations). Not built yet:
// nodes, the node pool, names and the destruction queue come with the scene
// graph; until then there is no node to update.
class NodeManager {
public:
    // The per-frame update: queued destructions, node updates, renderer refresh.
    static void update();
};

} // namespace KRN
