#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// The reward of a knowledge orb: beside a Dispensible and a UniqueObject, it
// records the orb's identity as consumed when "dispensibleCollected" comes,
// so the orb stays collected across levels and runs, then sends
// "knowledgeCollected" on the collector (payload: the orb's node). Without a
// UniqueObject it records nothing (with a notice) and still tells the
// collector.
class KnowledgeOrb : public KRN::Component {
    KRN_COMPONENT(KnowledgeOrb, KRN::Component, 0)
public:
    // Created: "dispensibleCollected" on the own node.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void onEvent(void* collector);
};

} // namespace KorrinGames
