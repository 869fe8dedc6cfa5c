/*
 * Apart from the starting value set in init, each change of the charge passes through
 * charge(float): the callbacks, "chargeAmount", the leak in update and the drain in setActive.
 * That one method moves the charge, compares the level with the two factors, sends at most one
 * event and then clamps.
 */
#include "components/logic/CapacitorBipole.h"

#include "core/EventManager.h"
#include "core/GameClock.h"

#include <algorithm>

namespace KRN {

void CapacitorBipole::declareProperties(ComponentProperties<CapacitorBipole>& p)
{
    p.field("limits", &CapacitorBipole::m_limits, &Def::limits);
    p.field("initialCharge", &CapacitorBipole::m_initialCharge, &Def::initialCharge);
    p.field("chargeUnit", &CapacitorBipole::m_chargeUnit, &Def::chargeUnit);
    p.field("unchargeUnit", &CapacitorBipole::m_unchargeUnit, &Def::unchargeUnit);
    p.accessor("unchargeSpeed", &CapacitorBipole::unchargeSpeed, &CapacitorBipole::setUnchargeSpeed,
               &Def::unchargeSpeed);
    p.field("chargedEvent", &CapacitorBipole::m_chargedEvent, &Def::chargedEvent);
    p.field("unchargedEvent", &CapacitorBipole::m_unchargedEvent, &Def::unchargedEvent);
    p.field("chargeEventFactors", &CapacitorBipole::m_chargeEventFactors, &Def::chargeEventFactors);
    p.field("unchargeOnDeactivate", &CapacitorBipole::m_unchargeOnDeactivate, &Def::unchargeOnDeactivate);
    p.ro("actualCharge", &CapacitorBipole::actualCharge, "readonly=true");
    p.wo("chargeAmount", &CapacitorBipole::setChargeAmount).unsaved();
    p.callback("charge", static_cast<void (CapacitorBipole::*)()>(&CapacitorBipole::charge)).unsaved();
    p.callback("uncharge", &CapacitorBipole::uncharge).unsaved();
}

void CapacitorBipole::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_chargeState = None;
        m_charge = 0.0f;
        m_unchargeOnDeactivate = false;
    } else if (stage == InitStage::DefApplied) {
        // Set directly, so a starting charge at or past a factor sends nothing by itself; the
        // first non-zero charge() while active compares it.
        m_charge = m_initialCharge;
    }
}

// The drain adds the negated charge, so it heads for 0 and not for the lower limit. With limits
// -10 and 10, a charge of 6 ends at 0, which is level 0.5 and sends nothing with factors 0 and 1.
void CapacitorBipole::setActive(bool active)
{
    if (active == this->active())
        return;
    // Drained while still active, so the level logic runs on the way down.
    if (!active && m_unchargeOnDeactivate && initStage() >= InitStage::LevelStarted)
        charge(-m_charge);
    Component::setActive(active);
}

void CapacitorBipole::send(Symbol event)
{
    if (event.empty())
        return;
    if (Event* signal = Singleton<EventManager>::instance()->getEvent(owner(), event.c_str()))
        signal->emit(this);
}

void CapacitorBipole::charge(float amount)
{
    if (amount == 0.0f || !active())
        return;
    m_charge += amount;
    const float span = m_limits.y - m_limits.x;
    // Equal limits count as full, which avoids dividing by zero.
    const float level = span == 0.0f ? 1.0f : std::clamp((m_charge - m_limits.x) / span, 0.0f, 1.0f);
    // With limits -10 and 10, a charge of 9 plus 3 gives 12, level 1.1 cut to 1, which reaches the
    // factor 1. The state changes before the send, so a handler that charges again does not repeat
    // the event.
    if (m_chargeState != Charged && level >= m_chargeEventFactors.y) {
        m_chargeState = Charged;
        send(m_chargedEvent);
    } else if (m_chargeState != Uncharged && level <= m_chargeEventFactors.x) {
        m_chargeState = Uncharged;
        send(m_unchargedEvent);
    }
    m_charge = std::min(m_limits.y, std::max(m_limits.x, m_charge));
}

void CapacitorBipole::update(UpdateStage::Enum)
{
    // A speed of 0 ends in the early return of charge(), and a negative speed fills.
    charge(float(-double(m_unchargeSpeed) * GameClock::TICK_DURATION));
}

KRN_REGISTER_COMPONENT(CapacitorBipole)

} // namespace KRN
