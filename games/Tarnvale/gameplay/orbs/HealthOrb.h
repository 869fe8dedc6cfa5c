#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// The reward of a health orb: beside a Dispensible, it heals the collector
// by "amount" when "dispensibleCollected" comes (payload: the collecting
// node). A collector without Health, or a dead one, gets nothing; a healthy
// one still gets the heal, which then only sends "healthReceived".
class HealthOrb : public KRN::Component {
    KRN_COMPONENT(HealthOrb, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        float amount = 10.0f; // hit points
    };

    static void declareProperties(KRN::ComponentProperties<HealthOrb>& p);
    // Created: "dispensibleCollected" on the own node.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void onEvent(void* collector);

    float amount() const { return m_amount; }

private:
    float m_amount = 10.0f;
};

} // namespace KorrinGames
