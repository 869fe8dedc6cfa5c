/*
 * Runs actions in order on one clock and emits events at chosen moments. A sequence passes its
 * update time to the current child and moves on as children report they are done, carrying the
 * surplus time over. The event actions resolve the event's name when they are made, but look the
 * event itself up only when triggered.
 */
#include "core/actions/CoreActions.h"

#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"

#include <algorithm>

namespace KRN::Actions {

// ---- Sequence

Sequence::Sequence(std::initializer_list<ActionBase*> actions)
{
    for (ActionBase* action : actions) {
        if (!action)
            break;
        append(action);
    }
}

Sequence::~Sequence()
{
    for (ActionBase* child : m_children) {
        child->stop();
        delete child;
    }
}

void Sequence::append(ActionBase* action)
{
    if (!action)
        return;
    m_duration += action->duration();
    m_children.push_back(action);
}

void Sequence::start()
{
    FiniteTimeAction::start();
    if (!m_children.empty())
        m_current = m_children.front();
    m_position = 0;
    m_completed = 0.0f;
}

void Sequence::update(float dt)
{
    // On the first update this calls start, which picks the first child, so it must run before
    // m_current is used. The sequence's own step is empty, so the clock alone never finishes it.
    FiniteTimeAction::update(dt);
    if (m_children.empty()) {
        m_finished = true;
        return;
    }
    if (!m_current || m_finished)
        return;
    float x = dt;
    for (;;) {
        m_current->update(x);
        if (!m_current->isDone())
            return;
        m_completed += m_current->duration();
        if (++m_position == m_children.size()) {
            m_finished = true;
            // The next update after completion therefore starts the sequence again from its first
            // child.
            m_notStarted = true;
            m_current = nullptr;
            return;
        }
        m_current = m_children[m_position];
        // The surplus is measured from the summed durations: with children of 1 and 2, an update
        // of 1.5 completes the first and hands 0.5 to the second.
        x = m_elapsed - m_completed;
    }
}

void Sequence::stop()
{
    m_elapsed = m_duration;
    if (m_current)
        m_current->stop();
}

void Sequence::reset()
{
    for (ActionBase* child : m_children)
        child->reset();
    stop();
    m_finished = false;
    m_notStarted = true;
}

void Sequence::reverse()
{
    ActionBase::reverse();
    std::reverse(m_children.begin(), m_children.end());
}

// ---- SendEvent

SendEvent::SendEvent(Node* node, Symbol event, void* payload)
    : m_event(the<EventManager>()->createEventName(node, event.c_str())), m_payload(payload)
{
}

void SendEvent::trigger()
{
    if (Event* event = the<EventManager>()->getEvent(m_event))
        event->emit(m_payload);
}

// ---- SendComponentEvent

SendComponentEvent::SendComponentEvent(Node* node, Symbol event, const Component* payload)
    : m_event(the<EventManager>()->createEventName(node, event.c_str())), m_payload(payload ? payload->handle : PoolHandle())
{
}

void SendComponentEvent::trigger()
{
    Component* payload = ComponentManager::resolveHandle(m_payload);
    // A freed component can still resolve until its slot is reused, so its state is checked as
    // well.
    if (payload && payload->state() == Component::Free)
        payload = nullptr;
    if (Event* event = the<EventManager>()->getEvent(m_event))
        event->emit(payload);
}

} // namespace KRN::Actions
