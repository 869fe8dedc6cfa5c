#pragma once

namespace KRN {

class Node;

// The editor's search index over names (functions with file-level state).
// Not built yet: the index fills from nodes, templates and materials once
// those exist; until then it stays empty.
namespace NameDatabase {
void init();
void shutdown();
// Empties the index.
void clear();
// A named node joins or leaves the index (the node manager, while the level
// runs). Nothing is indexed until the index is built.
void addNode(Node* node);
void removeNode(Node* node);
} // namespace NameDatabase

} // namespace KRN
