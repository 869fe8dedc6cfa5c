/*
 * Keeps a map of named states and moves between them. Changes by name and through the default
 * state end in changeState(State*), which runs exit, signal and enter in that order. The map owns
 * the states it holds until removeState takes one out or clearStates deletes the rest. Current,
 * previous and default are plain pointers beside the map, so removing or clearing states has to
 * reset them too.
 */
#include "core/stateMachine/StateMachine.h"

#include "base/Fatal.h"
#include "core/stateMachine/State.h"

namespace KRN {

StateMachine::~StateMachine() { clearStates(); }

void StateMachine::changeState(const char* name)
{
    if (name)
        changeState(Symbolize(name));
}

void StateMachine::changeState(Symbol name)
{
    if (State* state = getState(name))
        changeState(state);
}

// Both pointers move before any hook runs, so code called from onExit, the signal or onEnter
// already sees next as current. The isDerivedFrom tests leave out the state itself, so a change
// from "alarm" to "alarm" exits and enters it again.
void StateMachine::changeState(State* next)
{
    if (!next)
        return;
    m_previous = m_current;
    m_current = next;
    if (m_previous && !next->isDerivedFrom(m_previous->name(), false))
        m_previous->onExit();
    if (m_changeSignal)
        m_changeSignal->emit(m_previous);
    // Moving up into an enclosing state that was active: nothing to enter.
    if (m_previous && m_previous->isDerivedFrom(next->name(), false))
        return;
    next->onEnter();
}

void StateMachine::changeAssertedState(Symbol name) { changeState(name); }

void StateMachine::registerState(const char* name, State* state)
{
    if (!state)
        return;
    state->setName(Symbolize(name));
    state->setMachine(this);
    m_states.emplace(state->name(), state);
}

void StateMachine::registerState(State* state)
{
    if (state)
        registerState(state->name().c_str(), state);
}

void StateMachine::setDefaultState(const char* name)
{
    State* state = getState(name);
    if (!state)
        KRN_FATAL("state %s not registered!", name ? name : "");
    setDefaultState(state);
}

void StateMachine::setDefaultState(State* state)
{
    if (!state)
        return;
    m_default = state;
    changeState(state);
}

void StateMachine::update()
{
    if (m_current)
        m_current->update();
}

void StateMachine::removeState(const char* name)
{
    State* state = getState(name);
    if (!state || state == m_default)
        return;
    if (state == m_current) {
        if (m_default)
            changeState(m_default);
        else
            m_current = nullptr;
    }
    // Tested after the change above, which has just made the removed state the previous one.
    if (state == m_previous)
        m_previous = nullptr;
    m_states.erase(state->name());
}

// The map is emptied and the pointers nulled before the deletes, so a destructor that asks this
// machine finds no states. No onExit runs.
void StateMachine::clearStates()
{
    std::map<Symbol, State*> states;
    states.swap(m_states);
    m_current = m_previous = m_default = nullptr;
    for (auto& entry : states)
        delete entry.second;
}

State* StateMachine::getState(Symbol name) const
{
    auto it = m_states.find(name);
    return it == m_states.end() ? nullptr : it->second;
}

State* StateMachine::getState(const char* name) const
{
    // Looked up without interning: a name never interned names no state.
    const Symbol symbol = name ? FindSymbol(name) : EmptySymbol;
    return symbol.empty() ? nullptr : getState(symbol);
}

Symbol StateMachine::currentStateName() const { return m_current ? m_current->name() : EmptySymbol; }

bool StateMachine::isInState(Symbol name, bool orAncestor) const
{
    if (!m_current)
        return false;
    return orAncestor ? m_current->isDerivedFrom(name, true) : m_current->name() == name;
}

} // namespace KRN
