/*
 * Keeps a list of tag names beside the bit mask computed from it and passes changes on to the
 * owning node. Applying the data replaces both through setTags, while addTag and removeTag edit
 * them by one name. Without an owner only the list and mask change.
 */
#include "components/logic/Tagger.h"

#include "components/logic/TagBits.h"
#include "core/Node.h"

#include <algorithm>

namespace KRN {

KRN_REGISTER_COMPONENT(Tagger)

void Tagger::declareProperties(ComponentProperties<Tagger>& p)
{
    p.field("recursive", &Tagger::m_recursive, &Def::recursive);
    p.accessor("tags", &Tagger::tags, &Tagger::setTags, &Def::tags);
    p.wo("addTag", &Tagger::addTag, "show=false");
    p.wo("removeTag", &Tagger::removeTag, "show=false");
}

void Tagger::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        m_mask = 0;
}

void Tagger::setTags(const std::vector<FixedSymbol>& names)
{
    m_tags = names;
    m_mask = TagBits::of(names);
    if (Node* node = owner())
        node->addTags(m_mask, m_recursive);
}

bool Tagger::lists(FixedSymbol name, u64 bit) const
{
    // A name the enum does not define has no bit to test: the list tells.
    if (bit == 0)
        return std::find(m_tags.begin(), m_tags.end(), name) != m_tags.end();
    return (m_mask & bit) != 0;
}

void Tagger::addTag(FixedSymbol name)
{
    const u64 bit = TagBits::of(name);
    // Only a new name changes the list and mask, but the node gets the bit on every call, so a tag
    // cleared on the node elsewhere comes back.
    if (!lists(name, bit)) {
        m_tags.push_back(name);
        m_mask |= bit;
    }
    if (Node* node = owner())
        node->addTags(bit, false);
}

void Tagger::removeTag(FixedSymbol name)
{
    const u64 bit = TagBits::of(name);
    if (lists(name, bit)) {
        // The mask may hold this bit through another name of the same value, so the name itself
        // can be absent from the list.
        auto it = std::find(m_tags.begin(), m_tags.end(), name);
        if (it != m_tags.end())
            m_tags.erase(it);
        m_mask &= ~bit;
    }
    if (Node* node = owner())
        node->removeTags(bit, false);
}

} // namespace KRN
