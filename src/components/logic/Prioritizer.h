#pragma once

#include "componentsystem/ComponentClass.h"

#include <vector>

namespace KRN {

class Node;

// Ranks candidate nodes for the component that consults it. Like a
// NodeFilter it sits on the consulting component's node and bears that
// component's name; the consumer finds it by type (derived classes
// included) and name.
//
// Only the contract lives here: the priority rules come with the logic
// utilities, which make the class concrete.
class Prioritizer : public Component {
    KRN_ABSTRACT_COMPONENT(Prioritizer, Component)
public:
    struct Def : Component::Def {};

    // Writes the candidates of the best matching priority into out, best
    // first; out stays empty when none matches.
    virtual void prioritize(const std::vector<Node*>& candidates, std::vector<Node*>* out) const = 0;
};

} // namespace KRN
