#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"

#include <vector>

namespace KRN {
class AnimationController;
}

namespace KorrinGames {

class Grabber;

// Makes a grabbing creature face the way of what it holds: when its
// Grabber pulls or holds a node carrying one of "tags" whose animation
// controller faces the other way, it flips its own controller, once neither
// of the two is still in the middle of a flip.
class TrackGrabbedFlip : public KRN::Component {
    KRN_COMPONENT(TrackGrabbedFlip, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        std::vector<KRN::FixedSymbol> tags; // names of the enum "Tags"
    };
    static void declareProperties(KRN::ComponentProperties<TrackGrabbedFlip>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    const std::vector<KRN::FixedSymbol>& tags() const { return m_tags; }
    void setTags(const std::vector<KRN::FixedSymbol>& tags);
    uint64_t tagMask() const { return m_tagMask; }

private:
    uint64_t m_tagMask = 0;
    std::vector<KRN::FixedSymbol> m_tags;
    KRN::ComponentRef<Grabber> m_grabber;
    KRN::ComponentRef<KRN::AnimationController> m_controller;
};

} // namespace KorrinGames
