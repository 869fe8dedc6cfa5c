#pragma once

#include "componentsystem/ComponentClass.h"

#include <vector>

namespace KRN {

class Node;

// Answers whether a node counts for the component that consults it. A filter
// sits on the consulting component's node and bears that component's name;
// the consumer finds it by type (derived classes included) and name.
//
// The rules test the node's tags, component classes, template, full name and
// place in the tree. Each takes part only when it has something to test;
// they combine with OR (or AND with "allRules"), evaluation stopping as soon
// as the outcome is decided, and "exclude" (on by default) inverts the
// outcome: a plain filter lists the nodes to leave out. "onlyRootNodes"
// refuses every child node before anything else; "applyToRoot" judges the
// root of the node's tree instead of the node.
class NodeFilter : public Component {
    KRN_COMPONENT(NodeFilter, Component, 0)
public:
    enum Rule { Tags = 0, ExcludeTags = 1, Nodes = 2, Templates = 3, Components = 4, ExcludeNodes = 5 };

    struct Def : Component::Def {
        std::vector<FixedSymbol> tags;        // names of the enum "Tags"
        std::vector<FixedSymbol> excludeTags; // names of the enum "Tags"
        std::vector<FixedSymbol> components;  // component class names
        std::vector<Symbol> templates;
        std::vector<Symbol> nodes; // full node names
        std::vector<Symbol> excludeNodes;
        bool applyToRoot = false;
        bool onlyRootNodes = false;
        bool exclude = true;
        bool allTags = false;
        bool allExcludeTags = false;
        bool allComponents = false;
        bool allRules = false;
        bool checkTemplateHierarchy = false;
    };

    static void declareProperties(ComponentProperties<NodeFilter>& p);

    // Allocated: no tag bits.
    void init(void* data, InitStage::Enum stage) override;

    // True when the node counts. Reads the node's current state on every call.
    virtual bool filter(Node* node) const;
    // The outcome of one rule, whether or not it takes part.
    bool evaluateRule(Node* node, Rule rule) const;

    const std::vector<FixedSymbol>& tags() const { return m_tags; }
    // Stores the names and their tag bits; no event.
    void setTags(const std::vector<FixedSymbol>& names);
    const std::vector<FixedSymbol>& excludeTags() const { return m_excludeTags; }
    void setExcludeTags(const std::vector<FixedSymbol>& names);
    u64 tagMask() const { return m_tagMask; }
    u64 excludeTagMask() const { return m_excludeTagMask; }

    // Append the full name (again, when listed already) and emit the global
    // "filterRulesChanged" with this filter.
    void addToNodes(Symbol fullName);
    void addToExcludeNodes(Symbol fullName);

    const std::vector<Symbol>& nodes() const { return m_nodes; }
    const std::vector<Symbol>& excludeNodes() const { return m_excludeNodes; }
    bool exclude() const { return m_exclude; }

    // Never called: the class registers for no update stage.
    virtual void update(UpdateStage::Enum) {}

private:
    bool takesPart(Rule rule) const;
    bool matchesTemplate(const Node* node) const;

    std::vector<FixedSymbol> m_tags;
    std::vector<FixedSymbol> m_excludeTags;
    std::vector<FixedSymbol> m_components;
    std::vector<Symbol> m_templates;
    std::vector<Symbol> m_nodes;
    std::vector<Symbol> m_excludeNodes;
    bool m_applyToRoot = false;
    bool m_onlyRootNodes = false;
    bool m_exclude = true;
    bool m_allTags = false;
    bool m_allExcludeTags = false;
    bool m_allComponents = false;
    bool m_allRules = false;
    bool m_checkTemplateHierarchy = false;
    u64 m_tagMask = 0;
    u64 m_excludeTagMask = 0;
};

} // namespace KRN
