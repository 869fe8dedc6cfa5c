/*
 * Narrows a list of nodes to those of the best level. The setters translate names in advance,
 * class names to type ids and tag combinations to bit masks, so rank works without names.
 * prioritize ranks each candidate once, remembers the lowest level found and then copies the nodes
 * that have it.
 */
#include "components/logic/Prioritizer.h"

#include "components/logic/TagBits.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Prioritizer)

void Prioritizer::declareProperties(ComponentProperties<Prioritizer>& p)
{
    p.accessor("priorityList", &Prioritizer::priorityList, &Prioritizer::setSavedPriorityList, &Def::priorityList);
    p.accessor("priorityTags", &Prioritizer::priorityTags, &Prioritizer::setSavedPriorityTags, &Def::priorityTags);
    p.wo("overridePriorityTags", &Prioritizer::setPriorityTags, "visible=false");
    p.callback("resetPriorityTags", &Prioritizer::resetPriorityTags, "visible=false");
}

void Prioritizer::setSavedPriorityList(const std::vector<FixedSymbol>& classNames)
{
    m_priorityList = classNames;
    m_classTypes.clear();
    // Unregistered names keep their entry too, so an index here is the same level as in the list
    // of names.
    for (FixedSymbol name : classNames)
        m_classTypes.push_back(ComponentManager::typeSafe(name));
}

void Prioritizer::setSavedPriorityTags(const std::vector<Symbol>& combinations)
{
    m_savedPriorityTags = combinations;
    setPriorityTags(combinations);
}

void Prioritizer::setPriorityTags(const std::vector<Symbol>& combinations)
{
    m_priorityTags = combinations;
    m_masks.clear();
    // A combination without a mask is left out and the later ones move up: if the first of two is
    // unknown, the second becomes level 0. Their relative order stays.
    for (Symbol combination : combinations)
        if (const u64 mask = TagBits::ofCombination(combination))
            m_masks.push_back(mask);
    if (Node* node = owner())
        the<EventManager>()->emitNodeEvent(node, "prioritiesChanged", this);
}

int Prioritizer::rank(const Node* node) const
{
    // A class list that is not empty decides alone; the tags are not consulted even when none of
    // its classes matches.
    if (!m_priorityList.empty()) {
        for (size_t i = 0; i < m_classTypes.size(); ++i)
            if (m_classTypes[i] != ComponentInfo::Unregistered && node->getComponentByType(m_classTypes[i], true))
                return int(i);
        return -1;
    }
    for (size_t i = 0; i < m_masks.size(); ++i)
        if (node->hasAllTags(m_masks[i]))
            return int(i);
    return -1;
}

void Prioritizer::prioritize(const std::vector<Node*>& candidates, std::vector<Node*>* out) const
{
    // Cleared before the candidates are read, so out must not point to the candidates vector
    // itself.
    out->clear();
    if (candidates.empty())
        return;
    out->reserve(candidates.size());
    std::vector<int> ranks;
    ranks.reserve(candidates.size());
    int best = -1;
    for (const Node* node : candidates) {
        const int r = node ? rank(node) : -1;
        ranks.push_back(r);
        if (r >= 0 && (best < 0 || r < best))
            best = r;
    }
    // Ranks 2, -1, 1, 1 give best 1, and the last two nodes are kept. A null candidate ranks -1,
    // so it is copied only when nothing matches.
    for (size_t i = 0; i < candidates.size(); ++i)
        if (best < 0 || ranks[i] == best)
            out->push_back(candidates[i]);
}

} // namespace KRN
