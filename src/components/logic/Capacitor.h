#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"

namespace KRN {

// Fills by "chargeUnit" on each emission of its node event "chargeEvent" and
// leaks "unchargeSpeed" per second of ticks. When full it sends
// "chargedEvent" on its node (itself as payload) and, with "resetOnFull",
// drops back to "minCharge": so many hits within so little time.
//
// A negative "chargeUnit" fills downwards: "capacity" is then the lower,
// full mark and "minCharge" the upper rest value.
//
// Inactive, it stays subscribed: it ignores charges, still obeys "resetEvent"
// and does not leak. The leak never sends "chargedEvent".
class Capacitor : public Component {
    KRN_COMPONENT(Capacitor, Component, UpdateStage::TickLogic)
public:
    struct Def : Component::Def {
        Symbol chargeEvent = FixedSymbolize("charge");
        Symbol resetEvent = FixedSymbolize("reset");
        Symbol chargedEvent = FixedSymbolize("charged");
        bool resetOnFull = true;
        float charge = 0.0f;
        float capacity = 10.0f;
        float chargeUnit = 1.0f;
        float minCharge = 0.0f;
        float unchargeSpeed = 1.0f; // per second of ticks
    };

    static void declareProperties(ComponentProperties<Capacitor>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);

    void charge(float amount);
    // The handlers of "chargeEvent" and "resetEvent".
    void charge(void*) { charge(m_chargeUnit); }
    void reset(void*) { m_charge = m_minCharge; }
    // The callback "doCharge".
    void doCharge() { charge(m_chargeUnit); }

    Symbol chargeEvent() const { return m_chargeEvent; }
    void setChargeEvent(Symbol name);
    Symbol resetEvent() const { return m_resetEvent; }
    void setResetEvent(Symbol name);
    float currentCharge() const { return m_charge; }

private:
    Symbol m_chargeEvent;
    Symbol m_resetEvent;
    Symbol m_chargedEvent;
    bool m_resetOnFull = true;
    float m_charge = 0.0f;
    float m_capacity = 10.0f;
    float m_chargeUnit = 1.0f;
    float m_minCharge = 0.0f;
    float m_unchargeSpeed = 1.0f;
    // Full names of the events while subscribed.
    EventHandle m_chargeBound;
    EventHandle m_resetBound;
};

} // namespace KRN
