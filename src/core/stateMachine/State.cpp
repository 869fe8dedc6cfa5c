/*
 * Runs the life of a state: entering activates its transitions and emits the enter event, update
 * hands the target of the first transition that holds to the machine, and leaving emits the exit
 * event. What a state does not settle climbs to its parent: update when no transition fired, enter
 * and exit when the change crosses the parent's border. Transitions can be shared between states
 * and are counted by holders, while events are kept as handles and resolved at each use.
 * ProbabilityState draws among its weighted transitions instead of taking the first.
 */
#include "core/stateMachine/State.h"

#include "core/Node.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"
#include "math/Math.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace KRN {

namespace {

EventManager* events() { return Singleton<EventManager>::instance(); }

// Never creates the event manager: states may outlive it at shut-down.
Event* live(const EventHandle& handle)
{
    return Singleton<EventManager>::exists() ? events()->resolve(handle) : nullptr;
}

// Only the state's own event, never a later one of the same name.
void dropEvent(EventHandle& handle)
{
    if (live(handle))
        events()->unregisterEvent(handle);
    handle = EventHandle();
}

} // namespace

State::State(const char* name, bool withEvents, Node* node) : m_name(Symbolize(name))
{
    if (!withEvents)
        return;
    // The state "fly" gets the events "enterFly" and "exitFly". The cast is needed because toupper
    // is undefined for negative char values.
    std::string capitalised = m_name.c_str();
    if (!capitalised.empty())
        capitalised[0] = char(std::toupper(static_cast<unsigned char>(capitalised[0])));
    char text[64];
    std::snprintf(text, sizeof text, "enter%s", capitalised.c_str());
    setEnterEvent(node, text);
    std::snprintf(text, sizeof text, "exit%s", capitalised.c_str());
    setExitEvent(node, text);
}

State::~State()
{
    // The last state holding a shared transition deletes it.
    for (Transition* t : m_transitions)
        if (t->releaseHolder() == 0)
            delete t;
}

void State::onEnter()
{
    for (Transition* t : m_transitions)
        t->activate();
    State* previous = m_machine ? m_machine->previousState() : nullptr;
    if (Event* event = live(m_enterEvent))
        event->emit(previous);
    // The parent is entered only when the previous state lay outside it; a change between two
    // states of one parent leaves the parent alone. Without a previous state the parent's onEnter
    // is not called.
    if (m_parent && previous && !previous->isDerivedFrom(m_parent->name(), true))
        m_parent->onEnter();
}

void State::onExit()
{
    State* current = m_machine ? m_machine->currentState() : nullptr;
    if (Event* event = live(m_exitEvent))
        event->emit(current);
    // The mirror of onEnter, except that having no current state also counts as leaving the
    // parent.
    if (m_parent && !(current && current->isDerivedFrom(m_parent->name(), true)))
        m_parent->onExit();
}

bool State::mayTry(const Transition* transition) const
{
    // An outer state's transition into the current state is held back, as it would otherwise
    // re-enter that state on update for as long as it holds. The current state's own transition to
    // itself is allowed.
    const State* current = m_machine ? m_machine->currentState() : nullptr;
    return !(transition->target() == current && this != current);
}

void State::update()
{
    for (Transition* t : m_transitions) {
        if (!mayTry(t))
            continue;
        if (t->evaluate()) {
            if (m_machine)
                m_machine->changeState(t->target());
            // The search ends with the first hit, so the order of adding is the order of priority
            // and one update makes at most one change here.
            return;
        }
    }
    if (m_parent)
        m_parent->update();
}

void State::addTransition(Transition* transition)
{
    if (!transition)
        return;
    m_transitions.push_back(transition);
    transition->addHolder();
}

void State::removeTransition(Transition* transition)
{
    auto it = std::find(m_transitions.begin(), m_transitions.end(), transition);
    if (it == m_transitions.end())
        return;
    m_transitions.erase(it);
    // Unlike the destructor this does not delete, even when no holder is left.
    transition->releaseHolder();
}

void State::setEnterEvent(const char* name)
{
    // The old event goes before the new handle is asked for, so setting the same name again cannot
    // return the event about to be unregistered.
    dropEvent(m_enterEvent);
    m_enterEvent = events()->getEventHandle(Symbolize(name));
}

void State::setEnterEvent(Node* node, const char* name)
{
    dropEvent(m_enterEvent);
    m_enterEvent = events()->getEventHandle(node, name);
}

void State::setExitEvent(const char* name)
{
    dropEvent(m_exitEvent);
    m_exitEvent = events()->getEventHandle(Symbolize(name));
}

void State::setExitEvent(Node* node, const char* name)
{
    dropEvent(m_exitEvent);
    m_exitEvent = events()->getEventHandle(node, name);
}

Event* State::enterEvent() const { return live(m_enterEvent); }

Event* State::exitEvent() const { return live(m_exitEvent); }

bool State::isDerivedFrom(Symbol name, bool includeSelf) const
{
    // Ancestors are compared by name, not by address.
    for (const State* s = includeSelf ? this : m_parent; s; s = s->m_parent)
        if (s->m_name == name)
            return true;
    return false;
}

// ---- ProbabilityState

void ProbabilityState::addTransition(Transition* transition)
{
    State::addTransition(transition);
    // Room for every transition now means that update can collect its candidates without
    // allocating.
    m_candidates.reserve(m_transitions.size());
    distributeProbabilities();
}

void ProbabilityState::distributeProbabilities()
{
    float sum = 0.0f;
    for (Transition* t : m_transitions)
        if (auto* p = dynamic_cast<ProbabilityPropertyTransition*>(t))
            sum += p->probability();
    // Also avoids a division by zero when there are no weighted transitions or their weights are
    // all zero. Otherwise current weights of 2 and 6 become 0.25 and 0.75.
    if (!(sum > 0.0f))
        return;
    for (Transition* t : m_transitions)
        if (auto* p = dynamic_cast<ProbabilityPropertyTransition*>(t))
            p->setProbability(p->probability() / sum);
}

void ProbabilityState::update()
{
    m_candidates.clear();
    float sum = 0.0f;
    for (Transition* t : m_transitions) {
        // Only weighted transitions can be chosen.
        auto* p = dynamic_cast<ProbabilityPropertyTransition*>(t);
        if (!p || !mayTry(t) || !t->evaluate())
            continue;
        m_candidates.push_back(p);
        sum += p->probability();
    }
    // The draw is scaled to the candidates' own sum, since transitions that do not hold are
    // missing from it. With weights 0.2 and 0.6 the sum is 0.8: a draw of 0.1 takes the first, as
    // 0.2 exceeds it, and 0.5 takes the second, as the running total reaches 0.8.
    const float r = Math<float>::Random(sum);
    float total = 0.0f;
    for (ProbabilityPropertyTransition* p : m_candidates) {
        total += p->probability();
        if (total > r) {
            if (m_machine)
                m_machine->changeState(p->target());
            return;
        }
    }
    // Reached when nothing was chosen, for instance because no candidate held.
    if (m_parent)
        m_parent->update();
}

} // namespace KRN
