#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {

// A charge between two limits that leaks "unchargeSpeed" per second of ticks
// and reports, with hysteresis, when its level (the charge normalised to the
// limits, taken before clamping) rises to the upper factor ("chargedEvent")
// or falls to the lower one ("unchargedEvent"). Each event is sent once until
// the other one has been sent.
class CapacitorBipole : public Component {
    KRN_COMPONENT(CapacitorBipole, Component, UpdateStage::TickLogic)
public:
    struct Def : Component::Def {
        V2f limits{-10.0f, 10.0f};
        float initialCharge = 0.0f;
        float chargeUnit = 1.0f;
        float unchargeUnit = 1.0f;
        float unchargeSpeed = 0.0f; // per second of ticks
        Symbol chargedEvent;
        Symbol unchargedEvent;
        V2f chargeEventFactors{0.0f, 1.0f}; // x: uncharged at or below, y: charged at or above
        bool unchargeOnDeactivate = false;
    };

    // The last event sent.
    enum ChargeState : int8_t { None = 0, Charged = 1, Uncharged = -1 };

    static void declareProperties(ComponentProperties<CapacitorBipole>& p);

    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;
    void update(UpdateStage::Enum stage);

    void charge(float amount);
    // The callbacks "charge" and "uncharge".
    void charge() { charge(m_chargeUnit); }
    void uncharge() { charge(-m_unchargeUnit); }

    float actualCharge() const { return m_charge; }
    float unchargeSpeed() const { return m_unchargeSpeed; }
    void setUnchargeSpeed(float speed) { m_unchargeSpeed = speed; }
    ChargeState chargeState() const { return ChargeState(m_chargeState); }

private:
    void setChargeAmount(float amount) { charge(amount); }
    void send(Symbol event);

    V2f m_limits{-10.0f, 10.0f};
    float m_initialCharge = 0.0f;
    float m_chargeUnit = 1.0f;
    float m_unchargeUnit = 1.0f;
    float m_unchargeSpeed = 0.0f;
    Symbol m_chargedEvent;
    Symbol m_unchargedEvent;
    V2f m_chargeEventFactors{0.0f, 1.0f};
    bool m_unchargeOnDeactivate = false;

    float m_charge = 0.0f;
    int8_t m_chargeState = None;
};

} // namespace KRN
