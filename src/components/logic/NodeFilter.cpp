/*
 * Decides whether a node counts by running a set of optional rules over its current state. filter
 * first applies the tree options, then asks takesPart which rules have something to test, lets
 * evaluateRule judge each of those until the outcome is settled, and inverts the result if told
 * to. Tag names are turned into bit masks when they are set, so the tag rules compare bits only,
 * while the other rules search their lists on each call.
 */
#include "components/logic/NodeFilter.h"

#include "components/logic/TagBits.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/TemplateManager.h"

#include <algorithm>

namespace KRN {

KRN_REGISTER_COMPONENT(NodeFilter)

namespace {
constexpr int FilterTemplateChainLimit = 256;
}

void NodeFilter::declareProperties(ComponentProperties<NodeFilter>& p)
{
    // The tag lists go through setters because the rules read the masks, not the names; written as
    // plain fields they would leave the masks out of date.
    p.accessor("tags", &NodeFilter::tags, &NodeFilter::setTags, &Def::tags);
    p.accessor("excludeTags", &NodeFilter::excludeTags, &NodeFilter::setExcludeTags, &Def::excludeTags);
    p.field("components", &NodeFilter::m_components, &Def::components);
    p.field("templates", &NodeFilter::m_templates, &Def::templates);
    p.field("nodes", &NodeFilter::m_nodes, &Def::nodes);
    p.field("excludeNodes", &NodeFilter::m_excludeNodes, &Def::excludeNodes);
    p.field("applyToRoot", &NodeFilter::m_applyToRoot, &Def::applyToRoot);
    p.field("onlyRootNodes", &NodeFilter::m_onlyRootNodes, &Def::onlyRootNodes);
    p.field("exclude", &NodeFilter::m_exclude, &Def::exclude);
    p.field("allTags", &NodeFilter::m_allTags, &Def::allTags);
    p.field("allExcludeTags", &NodeFilter::m_allExcludeTags, &Def::allExcludeTags);
    p.field("allComponents", &NodeFilter::m_allComponents, &Def::allComponents);
    p.field("allRules", &NodeFilter::m_allRules, &Def::allRules);
    p.field("checkTemplateHierarchy", &NodeFilter::m_checkTemplateHierarchy, &Def::checkTemplateHierarchy);
}

void NodeFilter::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        m_tagMask = 0;
}

void NodeFilter::setTags(const std::vector<FixedSymbol>& names)
{
    m_tags = names;
    m_tagMask = TagBits::of(names);
}

void NodeFilter::setExcludeTags(const std::vector<FixedSymbol>& names)
{
    m_excludeTags = names;
    m_excludeTagMask = TagBits::of(names);
}

void NodeFilter::addToNodes(Symbol fullName)
{
    m_nodes.push_back(fullName);
    the<EventManager>()->getEvent(Symbolize("filterRulesChanged"))->emit(this);
}

void NodeFilter::addToExcludeNodes(Symbol fullName)
{
    m_excludeNodes.push_back(fullName);
    the<EventManager>()->getEvent(Symbolize("filterRulesChanged"))->emit(this);
}

// Keeps a rule without data from voting. An empty "nodes" list would read false and fail every
// AND, and an empty "excludeNodes" list would read true and settle every OR. For tags the mask
// decides, not the list of names.
bool NodeFilter::takesPart(Rule rule) const
{
    switch (rule) {
    case Tags:
        return m_tagMask != 0;
    case ExcludeTags:
        return m_excludeTagMask != 0;
    case Nodes:
        return !m_nodes.empty();
    case Templates:
        return !m_templates.empty();
    case Components:
        return !m_components.empty();
    case ExcludeNodes:
        return !m_excludeNodes.empty();
    }
    return false;
}

bool NodeFilter::matchesTemplate(const Node* node) const
{
    TemplateBase* own = node->myTemplate();
    if (!own)
        return false;
    if (IsInSymbolArray(own->name, m_templates))
        return true;
    if (!m_checkTemplateHierarchy)
        return false;
    // Up the chain of parent templates; bounded, as a chain comes from data.
    const TemplateBase* current = own;
    // Each step moves from a template to its parent and ends with false where no parent is linked.
    // A chain that loops back on itself also ends with false, after 256 steps.
    for (int step = 0; step < FilterTemplateChainLimit; ++step) {
        const TemplateLinkInfo* link = TemplateManager::find(current);
        if (!link || !link->templ)
            return false;
        current = link->templ;
        if (IsInSymbolArray(current->name, m_templates))
            return true;
    }
    return false;
}

bool NodeFilter::evaluateRule(Node* node, Rule rule) const
{
    if (!node)
        return false;
    switch (rule) {
    case Tags:
        return m_allTags ? node->hasAllTags(m_tagMask) : node->hasAnyTags(m_tagMask);
    // True means the node is not excluded. With A and B listed, a node that has only A fails by
    // default but passes with "allExcludeTags", which needs both tags to exclude it.
    case ExcludeTags:
        return m_allExcludeTags ? !node->hasAllTags(m_excludeTagMask) : !node->hasAnyTags(m_excludeTagMask);
    case Nodes:
        return IsInSymbolArray(node->fullName(), m_nodes);
    case Templates:
        return matchesTemplate(node);
    case Components: {
        auto has = [node](FixedSymbol className) {
            // A class name that is not registered counts as a component the node lacks, so with
            // "allComponents" a single unknown name makes the rule false for every node.
            const u32 type = ComponentManager::typeSafe(className);
            return type != ComponentInfo::Unregistered && node->getComponentByType(type) != nullptr;
        };
        return m_allComponents ? std::all_of(m_components.begin(), m_components.end(), has)
                               : std::any_of(m_components.begin(), m_components.end(), has);
    }
    case ExcludeNodes:
        return !IsInSymbolArray(node->fullName(), m_excludeNodes);
    }
    return false;
}

bool NodeFilter::filter(Node* node) const
{
    if (!node)
        return false;
    // Returns directly, so "exclude" does not turn this refusal round. It looks at the node passed
    // in, before "applyToRoot" replaces it with its root.
    if (m_onlyRootNodes && node->parent())
        return false;
    if (m_applyToRoot)
        node = node->root();
    // These starting values stand when no rule takes part: OR then gives false and AND gives true,
    // so a filter with default settings, which inverts, accepts every node.
    bool all = true;
    bool any = false;
    for (Rule rule : {Tags, ExcludeTags, Components, Templates, Nodes, ExcludeNodes}) {
        if (!takesPart(rule))
            continue;
        // AND stops at the first false rule, OR at the first true one.
        if (m_allRules ? !all : any)
            break;
        // Both can take the latest result because the loop goes on only while earlier rules left
        // the outcome open. With OR, a false tag rule followed by a true component rule gives true
        // and the templates are not looked at; "exclude" then makes the answer false.
        all = any = evaluateRule(node, rule);
    }
    const bool outcome = m_allRules ? all : any;
    return m_exclude ? !outcome : outcome;
}

} // namespace KRN
