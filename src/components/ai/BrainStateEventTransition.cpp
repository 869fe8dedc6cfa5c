/*
 * Builds an event-driven transition on top of the base's machinery: the base resolves the end
 * states, adds the condition and keeps the result, while the overrides here decide which names are
 * required and which transition class is made. init() and the setters of the base reach these
 * overrides through virtual calls.
 */
#include "components/ai/BrainStateEventTransition.h"

#include "core/stateMachine/Transition.h"

namespace KRN {

KRN_REGISTER_COMPONENT(BrainStateEventTransition)

void BrainStateEventTransition::declareProperties(ComponentProperties<BrainStateEventTransition>& p)
{
    p.accessor("event", &BrainStateEventTransition::event, &BrainStateEventTransition::setEvent, &Def::event);
}

void BrainStateEventTransition::init(void* data, InitStage::Enum stage)
{
    if (stage == InitStage::Allocated)
        m_event = Symbol();
    BrainStateTransition::init(data, stage);
}

void BrainStateEventTransition::deInit() { BrainStateTransition::deInit(); }

bool BrainStateEventTransition::namesComplete() const
{
    // The property names are left out because the condition is optional here.
    return !m_target.empty() && !m_origin.empty() && !m_event.empty();
}

void BrainStateEventTransition::setEvent(Symbol name)
{
    m_event = name;
    reregister();
}

void BrainStateEventTransition::registerTransition()
{
    removeTransition();
    Ends ends;
    if (!findEnds(ends))
        return;
    if (m_event.empty()) {
        reportOnce("no \"event\"");
        return;
    }
    auto* t = new EventTransition(ends.target, owner(), m_event.c_str());
    // With one of the two names empty the event alone decides. When both are set but do not
    // resolve, nothing is registered, so the event cannot fire unconditioned.
    if (!m_property.empty() && !m_propertyClass.empty() && !addCondition(t)) {
        delete t;
        return;
    }
    add(t, ends.origin);
}

} // namespace KRN
