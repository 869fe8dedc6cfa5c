#pragma once

#include "componentsystem/ComponentClass.h"

#include <vector>

namespace KRN {

// Gives its node tags (names of the enum "Tags") from data: the list goes
// onto the node, and with "recursive" onto its whole subtree, whenever the
// Def is applied. "addTag" and "removeTag" change one tag of the own node at
// run time. Every change makes the node emit "tagsChanged", which trigger
// areas follow. Tags stay on the node when the Tagger goes, and earlier
// tags stay when the list changes.
class Tagger : public Component {
    KRN_COMPONENT(Tagger, Component, 0)
public:
    struct Def : Component::Def {
        bool recursive = false;
        std::vector<FixedSymbol> tags;
    };

    static void declareProperties(ComponentProperties<Tagger>& p);

    // Allocated: no tag bits.
    void init(void* data, InitStage::Enum stage) override;

    const std::vector<FixedSymbol>& tags() const { return m_tags; }
    // Stores the list and adds its tags to the node (and, when recursive,
    // to its descendants).
    void setTags(const std::vector<FixedSymbol>& names);
    // Lists the tag once and sets it on the own node only.
    void addTag(FixedSymbol name);
    // Unlists the tag and clears it on the own node, also when another
    // component set it.
    void removeTag(FixedSymbol name);
    u64 mask() const { return m_mask; }

    bool recursive() const { return m_recursive; }

private:
    bool lists(FixedSymbol name, u64 bit) const;

    bool m_recursive = false;
    std::vector<FixedSymbol> m_tags;
    u64 m_mask = 0;
};

} // namespace KRN
