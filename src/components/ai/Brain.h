#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"

#include <memory>
#include <string>

namespace KRN {

class Transition;

// A creature's moods as a hierarchical state machine: "routine", "alert",
// "alarm", "panic", "resting" and "accomplished" under "conscious", and
// "unconscious". Its transitions read bool properties of other components
// of its node ("WorldView", "Navigate", "Health", "Stunnable"); every state
// sends "enter<State>" and "exit<State>" on the node, which behaviours
// follow. Derived brains override wire() (calling the base first) to add
// states and transitions of their own.
//
// A reader the node lacks is reported once; the conditions on it never
// hold, so the brain runs on without those transitions.
class Brain : public Component {
    KRN_COMPONENT(Brain, Component, UpdateStage::TickLogic)
public:
    struct Def : Component::Def {
        Symbol currentState;
    };

    static void declareProperties(ComponentProperties<Brain>& p);

    // Allocated: the machine and the built-in states. DefApplied: the Def's
    // state. Created: wire(). LevelStarted: "routine" as default and current.
    void init(void* data, InitStage::Enum stage) override;
    // The machine goes, with every registered state and their transitions.
    void deInit() override;

    virtual void wire();
    virtual void update(UpdateStage::Enum stage);

    KRN::State* currentState() const { return m_machine ? m_machine->currentState() : nullptr; }
    KRN::State* lastState() const { return m_machine ? m_machine->previousState() : nullptr; }
    Symbol currentStateName() const;
    // A name no state bears changes nothing.
    void setCurrentStateName(Symbol name);
    bool isResting() const { return m_resting && currentState() == m_resting; }

    KRN::State* state(const char* name) const;
    // A name already registered keeps its first state.
    void registerState(const char* name, KRN::State* state);
    void registerState(KRN::State* state);
    // Not deleted; not for the default state.
    void removeState(const char* name);
    StateMachine* machine() const { return m_machine.get(); }

    // Whether the state is one of the machine's registered states.
    bool holdsState(const KRN::State* state) const;
    // Whether a registered state holds the transition (compared, not read).
    bool holdsTransition(const Transition* transition) const;
    // Takes the transition off every registered state that holds it and
    // deletes it once none does. Only pointers found in a live state's list
    // are touched: false when none holds it (it went with its state).
    bool dropTransition(Transition* transition);
    // Drops every transition of a registered state that leads to `state`,
    // before `state` is deleted.
    void dropTransitionsTo(const KRN::State* state);

    // One line in the log and, when the editor listens, a notice.
    static void report(const Component* about, const std::string& text);

protected:
    std::unique_ptr<StateMachine> m_machine;
    KRN::State* m_conscious = nullptr;
    KRN::State* m_resting = nullptr;
    KRN::State* m_alarm = nullptr;
    KRN::State* m_alert = nullptr;
    KRN::State* m_routine = nullptr;
    KRN::State* m_accomplished = nullptr;
    KRN::State* m_panic = nullptr;
    KRN::State* m_unconscious = nullptr;

private:
    KRN::State* makeState(const char* name, KRN::State* parent);
};

} // namespace KRN
