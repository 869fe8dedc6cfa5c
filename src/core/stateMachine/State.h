#pragma once

#include "base/Symbol.h"
#include "core/EventManager.h"

#include <vector>

namespace KRN {

class Node;
class ProbabilityPropertyTransition;
class StateMachine;
class Transition;

// A state of a hierarchical state machine: a name, an optional enclosing
// state (its parent, set by its creator), outgoing transitions tried in the
// order added, and optional enter and exit events.
//
// Entering a state enters it first and then its ancestors from the inside
// out, up to the first ancestor that also enclosed the state left; leaving
// leaves it and then its ancestors up to the first one that also encloses
// the state entered.
class State {
public:
    // With withEvents the state gets the node's events "enter<Name>" and
    // "exit<Name>" (a state "alarm" sends "enterAlarm" and "exitAlarm").
    explicit State(const char* name, bool withEvents = false, Node* node = nullptr);
    // Deletes the transitions no other state holds; the events stay registered.
    virtual ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    virtual void onEnter();
    virtual void onExit();
    // Tries the transitions, then the parent's.
    virtual void update();
    virtual void addTransition(Transition* transition);
    // Removes the first occurrence without deleting it.
    virtual void removeTransition(Transition* transition);
    // Each drops the previous event of its kind from the event manager.
    // The events are held by handle: one that was unregistered meanwhile (by
    // another state of the same name, or when the level's events were
    // cleared) is simply no longer sent.
    virtual void setEnterEvent(const char* name);
    virtual void setEnterEvent(Node* node, const char* name);
    virtual void setExitEvent(const char* name);
    virtual void setExitEvent(Node* node, const char* name);

    // The state (with includeSelf) or one of its ancestors is named name.
    bool isDerivedFrom(Symbol name, bool includeSelf) const;

    Symbol name() const { return m_name; }
    void setName(Symbol name) { m_name = name; }
    StateMachine* machine() const { return m_machine; }
    void setMachine(StateMachine* machine) { m_machine = machine; }
    State* parent() const { return m_parent; }
    void setParent(State* parent) { m_parent = parent; }
    const std::vector<Transition*>& transitions() const { return m_transitions; }
    // The live signals, or null.
    Event* enterEvent() const;
    Event* exitEvent() const;

protected:
    // A transition that update would try: not one that sends the machine to
    // its current state, unless this state is the current one.
    bool mayTry(const Transition* transition) const;

    std::vector<Transition*> m_transitions;
    StateMachine* m_machine = nullptr;
    Symbol m_name;
    EventHandle m_enterEvent;
    EventHandle m_exitEvent;
    State* m_parent = nullptr;
};

// Chooses at random among its passing transitions by their probabilities
// (draws through rand(), so srand fixes the choice).
class ProbabilityState : public State {
public:
    using State::State;
    ~ProbabilityState() override = default;

    void update() override;
    // Then normalises all probabilities to a sum of 1; earlier ones are
    // normalised already when a new weight joins (2 then 1 gives 0.5 and 0.5).
    void addTransition(Transition* transition) override;
    void distributeProbabilities();

private:
    std::vector<ProbabilityPropertyTransition*> m_candidates;
};

} // namespace KRN
