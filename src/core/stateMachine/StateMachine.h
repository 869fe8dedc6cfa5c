#pragma once

#include "base/Symbol.h"
#include "core/EventManager.h"

#include <map>

namespace KRN {

class State;

// Holds named states and the current one. The owner creates the states,
// registers them, adds transitions, sets the default state (the first
// change) and calls update from one of its update stages:
//
//     StateMachine machine;
//     State* idle = new State("idle");
//     State* alarm = new State("alarm", true, node); // "enterAlarm"/"exitAlarm" on node
//     idle->addTransition(new EventTransition(alarm, node, "onNoise"));
//     machine.registerState(idle);
//     machine.registerState(alarm);
//     machine.setDefaultState("idle");
//     ... machine.update();
//
// The state changes only when a caller asks for it or when update finds a
// passing transition of the current state (or of a state around it).
class StateMachine {
public:
    StateMachine() = default;
    // Deletes the states.
    virtual ~StateMachine();
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    // Nothing for a name that is not registered.
    virtual void changeState(const char* name);
    virtual void changeState(Symbol name);
    // Leaves the current state (and its ancestors that do not enclose next),
    // emits the change signal with the previous state, then enters next
    // (and its ancestors that did not enclose the previous state). A change
    // up into an enclosing state that was active enters nothing.
    virtual void changeState(State* next);
    virtual void changeAssertedState(Symbol name);
    // The state takes the name and this machine; a name already registered
    // keeps its first state.
    virtual void registerState(const char* name, State* state);
    virtual void registerState(State* state);

    // Becomes the default and the current state; an unregistered name is fatal.
    void setDefaultState(const char* name);
    void setDefaultState(State* state);
    void update();
    // Not for the default state; a current state is first left for the
    // default. The state is not deleted.
    void removeState(const char* name);
    // Deletes every state; current, previous and default become null.
    void clearStates();

    State* getState(Symbol name) const;
    State* getState(const char* name) const;
    Symbol currentStateName() const;
    bool isInState(Symbol name, bool orAncestor) const;

    State* currentState() const { return m_current; }
    State* previousState() const { return m_previous; }
    State* defaultState() const { return m_default; }
    const std::map<Symbol, State*>& states() const { return m_states; }
    // Emitted on every change with the previous state; not owned.
    void setChangeSignal(Event* signal) { m_changeSignal = signal; }
    Event* changeSignal() const { return m_changeSignal; }

protected:
    // Makes a registered state the default without changing to it: an owner
    // that enters its default state later (the game's start-up) sets it so.
    void setDefaultStateOnly(State* state) { m_default = state; }
    // After the owner left the current state itself (shutting down): no
    // state is current, so it is not left a second time.
    void forgetCurrentState() { m_current = nullptr; }

private:
    std::map<Symbol, State*> m_states;
    State* m_current = nullptr;
    State* m_previous = nullptr;
    State* m_default = nullptr;
    Event* m_changeSignal = nullptr;
};

} // namespace KRN
