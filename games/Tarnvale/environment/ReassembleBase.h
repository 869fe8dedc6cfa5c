#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"

#include <vector>

namespace KorrinGames {

class ReassemblePart;

// The base of a statue: it knows its parts by their unique-object paths (in
// any level), counts the assembled ones about every 0.03 s and, once every
// named part is in place, sends "assembled" (payload the base) and keeps
// "reassembled" set for good. Its callback "store" makes the current
// arrangement the solved one (an editing step).
//
// Parts are held by handle: a part that is gone no longer counts. A name
// whose node has no ReassemblePart is reported once and never counts, so
// the statue never completes.
class ReassembleBase : public KRN::Component {
    KRN_COMPONENT(ReassembleBase, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        std::vector<KRN::FixedSymbol> parts;
        bool reassembled = false;
    };

    static void declareProperties(KRN::ComponentProperties<ReassembleBase>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    const std::vector<KRN::FixedSymbol>& parts() const { return m_parts; }
    // Stores the names; from SceneLoaded on also finds the parts anew.
    void setParts(const std::vector<KRN::FixedSymbol>& names);
    // The "store" callback: finds the parts anew, then each stores its place.
    void storeRelativePositions();

    // The parts found, in the order of their names; a gone one is skipped.
    std::vector<ReassemblePart*> partComponents() const;
    bool partsResolved() const { return m_partsResolved; }
    unsigned assembledCount() const { return m_assembledCount; }

    bool reassembled = false;

private:
    std::vector<KRN::FixedSymbol> m_parts;
    std::vector<KRN::PoolHandle> m_partComponents;
    unsigned m_assembledCount = 0;
    bool m_partsResolved = false;
};

} // namespace KorrinGames
