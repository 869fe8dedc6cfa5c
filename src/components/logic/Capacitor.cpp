/*
 * Keeps a charge that amounts from an event build up and that update drains tick by tick. When
 * charge reaches the capacity it pins the value there, sends chargedEvent and, if asked, falls
 * back to minCharge. The capacity may lie above or below minCharge, so both charge and update have
 * to work out a direction.
 */
#include "components/logic/Capacitor.h"

#include "core/EventManager.h"
#include "core/GameClock.h"

#include <algorithm>

namespace KRN {

void Capacitor::declareProperties(ComponentProperties<Capacitor>& p)
{
    p.accessor("chargeEvent", &Capacitor::chargeEvent, &Capacitor::setChargeEvent, &Def::chargeEvent);
    p.accessor("resetEvent", &Capacitor::resetEvent, &Capacitor::setResetEvent, &Def::resetEvent);
    p.field("chargedEvent", &Capacitor::m_chargedEvent, &Def::chargedEvent);
    p.field("resetOnFull", &Capacitor::m_resetOnFull, &Def::resetOnFull);
    p.field("charge", &Capacitor::m_charge, &Def::charge);
    p.field("capacity", &Capacitor::m_capacity, &Def::capacity);
    p.field("chargeUnit", &Capacitor::m_chargeUnit, &Def::chargeUnit);
    p.field("minCharge", &Capacitor::m_minCharge, &Def::minCharge);
    p.field("unchargeSpeed", &Capacitor::m_unchargeSpeed, &Def::unchargeSpeed);
    p.callback("doCharge", &Capacitor::doCharge).unsaved();
}

void Capacitor::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_chargeBound = m_resetBound = EventHandle();
    } else if (stage == InitStage::SceneLoaded) {
        // The setters only store names before SceneLoaded, so both are applied again here to
        // connect them.
        setChargeEvent(m_chargeEvent);
        setResetEvent(m_resetEvent);
    }
}

void Capacitor::deInit()
{
    // At shutdown the manager may already be gone, and then there is nothing left to unbind from.
    if (Singleton<EventManager>::exists()) {
        Singleton<EventManager>::instance()->unbind(this, &m_chargeBound);
        Singleton<EventManager>::instance()->unbind(this, &m_resetBound);
    }
    Component::deInit();
}

void Capacitor::setChargeEvent(Symbol name)
{
    m_chargeEvent = name;
    if (initStage() >= InitStage::SceneLoaded)
        Singleton<EventManager>::instance()->rebind<Capacitor, &Capacitor::charge>(this, owner(), &m_chargeBound,
                                                                                 name);
}

void Capacitor::setResetEvent(Symbol name)
{
    m_resetEvent = name;
    if (initStage() >= InitStage::SceneLoaded)
        Singleton<EventManager>::instance()->rebind<Capacitor, &Capacitor::reset>(this, owner(), &m_resetBound, name);
}

void Capacitor::charge(float amount)
{
    if (!active())
        return;
    m_charge += amount;
    // The sign of the amount picks the test. With capacity 10, a charge of 8 plus 3 gives 11 and
    // is full; with capacity -10, a charge of -8 plus -3 gives -11 and is full too. An amount of 0
    // never counts as full.
    const bool full = (amount > 0.0f && m_charge >= m_capacity) || (amount < 0.0f && m_charge <= m_capacity);
    if (!full)
        return;
    // The excess is dropped, not carried over: 11 becomes 10.
    m_charge = m_capacity;
    // Handlers see the full charge before the reset.
    if (!m_chargedEvent.empty())
        if (Event* charged = Singleton<EventManager>::instance()->getEvent(owner(), m_chargedEvent.c_str()))
            charged->emit(this);
    // Without the reset the charge stays at the capacity until update drains it, and a further
    // amount in the same direction sends chargedEvent again.
    if (m_resetOnFull)
        m_charge = m_minCharge;
}

void Capacitor::update(UpdateStage::Enum)
{
    // Each call drains the share of one tick, however much time has really passed.
    m_charge = float(double(m_charge) - double(m_unchargeSpeed) * GameClock::TICK_DURATION);
    // Only the sign of m_chargeUnit matters here, and 0 counts as downwards. With minCharge 0 and
    // capacity -10, a negative unit gives the range -10 to 0; with capacity 10, a positive one
    // gives 0 to 10, so a drain below 0 ends at 0.
    const bool upwards = m_chargeUnit > 0.0f;
    const float lower = upwards ? m_minCharge : m_capacity;
    const float upper = upwards ? m_capacity : m_minCharge;
    m_charge = std::min(upper, std::max(lower, m_charge));
}

KRN_REGISTER_COMPONENT(Capacitor)

} // namespace KRN
