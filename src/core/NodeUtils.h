#pragma once

#include "core/Symbol.h"
#include "math/Types.h"

#include <map>
#include <string>

namespace KRN {

class Component;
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
    // A deep copy, attached to no parent, in the empty scope: the children
    // copied first (in order), the node's live settings, then a copy of each
    // component in order. Null when the node pool refuses.
    static Node* copyNode(Node* node);

    // A component of the class on the node, made from a copy of the class's
    // default Def applied with re-initialisation (the component keeps that
    // Def as its saved state) and brought to the stage the scene has
    // reached. Null for a null node, an unknown or abstract class or a pool
    // that refuses.
    static Component* addComponent(Node* node, u32 type);

    // The transform writes of the node actions (and the editor): the value,
    // the node's world matrix and bounds marked, a physics body of the node
    // moved along. With updateDefinition the node's saved Def takes the value
    // too and the field is marked overridden against the node's template,
    // so the edit reaches the saved level (not in the editor's physics edit
    // mode). Then the node event "onPositionEdited" ("onRotationEdited",
    // "onScaleEdited", "onShearEdited") with the node, when anyone listens.
    static void setNodePosition(Node* node, V2f position, bool updateDefinition);
    static void setNodeRotation(Node* node, float radians, bool updateDefinition);
    static void setNodeScale(Node* node, V2f scale, bool updateDefinition);
    static void setNodeShear(Node* node, V2f shear, bool updateDefinition);

    // A full name that no node bears: the name itself when it is free,
    // otherwise its base with the next free number of at least three digits
    // ("tree" gives "tree_001", "tree_001" gives "tree_002", "tree5" gives
    // "tree_006"; a taken name without text would count as "Node").
    static Symbol getNewNodeName(Symbol fullName);
    // For a child below a node named by handle: name when no other child of
    // parent bears it, else the next free numbered form among them.
    static Symbol getNewChildName(const Node* parent, const Node* child, Symbol name);

    // One changed property: the node, its saved and its live text.
    struct DumpEntry {
        Symbol node;
        std::string saved;
        std::string live;
    };
    // Keyed by the live property's full name ("Class.property").
    using DumpMap = std::multimap<std::string, DumpEntry>;
    // Logs, in key order, "%s - %s: %s -> %s" (property, node, saved, live)
    // for every synchronised component property of the persistent level
    // nodes (and their descendants) whose live value differs from its saved
    // value, leaving out the properties that change by themselves while a
    // level runs (physics state, sizes, paths and the like). Returns the entries.
    static const DumpMap& dumpChangedProperties();
};

} // namespace KRN
