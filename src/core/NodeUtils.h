#pragma once

#include "core/Symbol.h"

namespace KRN {

class Node;

// Class-wide operations on nodes for the editor and a few components. What
// is here so far is creation and naming; the editor's transform, property,
// copy, bake and layer operations are added with the editor's node operations.
class NodeUtils {
public:
    // A new root node without components: the default Def applied, a saved
    // Def of the defaults with the name and the scope, and the name set on
    // the node (a node without one is named after its handle). Its init
    // stages are the caller's (Node::callInit).
    static Node* createEmptyNode(const char* name, FixedSymbol scope);

    // A full name that no node bears: the name itself when it is free,
    // otherwise its base with the next free number of at least three digits
    // ("tree" gives "tree_001", "tree_001" gives "tree_002", "tree5" gives
    // "tree_006"; a taken name without text would count as "Node").
    static Symbol getNewNodeName(Symbol fullName);
};

} // namespace KRN
