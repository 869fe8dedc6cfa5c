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
// The levels, best first, are component classes ("priorityList": a node
// matches with a component of the class or a derived one) or, without
// them, tag combinations ("priorityTags", names of the enum "Tags" joined
// by "+": a node matches with all of them). Of the candidates, those of the
// best level found are kept in their order; when none matches any level,
// all are. A class name that no registered class bears never matches, nor
// does a combination of names the enum does not define.
//
// "overridePriorityTags" puts other combinations in force until
// "resetPriorityTags"; each change emits "prioritiesChanged" on the node.
class Prioritizer : public Component {
    KRN_COMPONENT(Prioritizer, Component, 0)
public:
    struct Def : Component::Def {
        std::vector<FixedSymbol> priorityList; // component class names
        std::vector<Symbol> priorityTags;      // tag combinations ("bird+small")
    };

    static void declareProperties(ComponentProperties<Prioritizer>& p);

    // Fills out with the candidates of the best level, in their order;
    // never empty when candidates is not.
    void prioritize(const std::vector<Node*>& candidates, std::vector<Node*>* out) const;

    const std::vector<FixedSymbol>& priorityList() const { return m_priorityList; }
    void setSavedPriorityList(const std::vector<FixedSymbol>& classNames);
    // The combinations in force.
    const std::vector<Symbol>& priorityTags() const { return m_priorityTags; }
    const std::vector<Symbol>& savedPriorityTags() const { return m_savedPriorityTags; }
    void setSavedPriorityTags(const std::vector<Symbol>& combinations);
    // Puts the combinations in force and emits "prioritiesChanged".
    void setPriorityTags(const std::vector<Symbol>& combinations);
    void resetPriorityTags() { setPriorityTags(m_savedPriorityTags); }

private:
    // The level of the first match, or -1.
    int rank(const Node* node) const;

    std::vector<FixedSymbol> m_priorityList;
    std::vector<u32> m_classTypes; // of the priority list; Unregistered never matches
    std::vector<Symbol> m_priorityTags;
    std::vector<Symbol> m_savedPriorityTags;
    std::vector<u64> m_masks; // of the combinations in force that name a tag
};

} // namespace KRN
