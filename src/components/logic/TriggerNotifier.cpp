/*
 * Connects to a trigger's enter, leave and stay signals at Created and passes each one on to the
 * node that comes as payload. Enter and leave events are looked up by name when they go out. The
 * stay event is resolved once, on enter, and its handle kept in m_stays under the node's handle,
 * so a repeated stay costs only a map find and a handle resolve; leaving drops the entry.
 */
#include "components/logic/TriggerNotifier.h"

#include "components/logic/Trigger.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"

#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(TriggerNotifier)

void TriggerNotifier::declareProperties(ComponentProperties<TriggerNotifier>& p)
{
    p.field("triggerName", &TriggerNotifier::m_triggerName, &Def::triggerName);
    p.field("notifyEnter", &TriggerNotifier::m_notifyEnter, &Def::notifyEnter);
    p.field("notifyStay", &TriggerNotifier::m_notifyStay, &Def::notifyStay);
    p.field("notifyLeave", &TriggerNotifier::m_notifyLeave, &Def::notifyLeave);
}

void TriggerNotifier::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        m_stays.clear();
    else if (stage == InitStage::Created && owner())
        connectTrigger();
}

void TriggerNotifier::deInit()
{
    m_stays.clear();
    Super::deInit();
}

void TriggerNotifier::connectTrigger()
{
    Node* node = owner();
    // The cast relies on the lookup being restricted to Trigger's type.
    auto* trigger = static_cast<Trigger*>(node->getComponentByType(Trigger::_info.type, false, m_triggerName));
    if (!trigger) {
        const std::string text = std::string("TriggerNotifier ") + node->fullName().c_str() + " has no trigger " +
                                 m_triggerName.c_str();
        Notices::notify(WarnLevel::Warning, text.c_str(), this);
        return;
    }
    EventManager* events = the<EventManager>();
    // Connected even with an empty notifyEnter, since onEnter also fills m_stays; likewise onLeave
    // has to run to empty it.
    if (Event* e = trigger->enterSignal()) {
        e->connectMethod<TriggerNotifier, &TriggerNotifier::onEnter>(this);
        events->addSubscriber(this, e);
    }
    if (Event* e = trigger->leaveSignal()) {
        e->connectMethod<TriggerNotifier, &TriggerNotifier::onLeave>(this);
        events->addSubscriber(this, e);
    }
    // Without a name no entry is ever stored, so hearing the stays would be wasted work.
    if (Event* e = m_notifyStay.empty() ? nullptr : trigger->staySignal()) {
        e->connectMethod<TriggerNotifier, &TriggerNotifier::onStay>(this);
        events->addSubscriber(this, e);
    }
}

void TriggerNotifier::onEnter(void* payload)
{
    auto* node = static_cast<Node*>(payload);
    if (!node)
        return;
    EventManager* events = the<EventManager>();
    if (!m_notifyEnter.empty())
        if (Event* e = events->getEvent(node, m_notifyEnter.c_str()))
            e->emit(this);
    if (m_notifyStay.empty())
        return;
    // Nodes destroyed inside never leave: their entries go here.
    std::erase_if(m_stays, [](const auto& entry) { return !NodeManager::getNode(entry.first); });
    // A node already tracked keeps its first handle and the name is not resolved again.
    if (!m_stays.count(node->handle))
        m_stays.emplace(node->handle, events->getEventHandle(node, m_notifyStay.c_str()));
}

void TriggerNotifier::onStay(void* payload)
{
    const auto* node = static_cast<const Node*>(payload);
    auto it = node ? m_stays.find(node->handle) : m_stays.end();
    if (it == m_stays.end())
        return;
    // Resolved at each stay, because only the handle is kept; null emits nothing.
    if (Event* e = the<EventManager>()->resolve(it->second))
        e->emit(this);
}

void TriggerNotifier::onLeave(void* payload)
{
    auto* node = static_cast<Node*>(payload);
    if (!node)
        return;
    if (!m_notifyLeave.empty())
        if (Event* e = the<EventManager>()->getEvent(node, m_notifyLeave.c_str()))
            e->emit(this);
    // Erasing a node that has no entry does nothing, so this needs no check of notifyStay.
    m_stays.erase(node->handle);
}

} // namespace KRN
