#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

class Node;

// Answers whether a node counts for the component that consults it. A filter
// sits on the consulting component's node and bears that component's name;
// the consumer finds it by type (derived classes included) and name.
//
// Only the contract lives here: the rules (tags, components, templates, node
// names, all-rules and exclude) come with the trigger and filter components,
// which make the class concrete. Until then only derived classes can be put
// on a node.
class NodeFilter : public Component {
    KRN_ABSTRACT_COMPONENT(NodeFilter, Component)
public:
    struct Def : Component::Def {};

    // True when the node passes the filter's rules.
    virtual bool filter(Node* node) const = 0;
};

} // namespace KRN
