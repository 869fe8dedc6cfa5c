#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"

#include <memory>

namespace KorrinGames {

// The small brain of creatures whose own components decide what to do: a
// flat machine of "routine", "alarm" and "accomplished" that sends
// "enter<State>" / "exit<State>" on its node and tags the node "creature".
// It wires nothing itself; the components beside it add transitions to its
// states (or states of their own) and level logic writes "currentState".
// Evaluated every tick.
class CreatureBrain : public KRN::Component {
    KRN_COMPONENT(CreatureBrain, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        KRN::Symbol currentState;
    };

    static void declareProperties(KRN::ComponentProperties<CreatureBrain>& p);
    // Allocated: the machine and its three states. DefApplied: the tag.
    // LevelStarted: "routine" as default and current.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    // The machine takes ownership; a name already registered keeps its first state.
    void registerState(const char* name, KRN::State* state);
    void registerState(KRN::State* state);
    KRN::State* state(const char* name) const;
    // Not for the default state; the state is not deleted.
    void removeState(const char* name);

    KRN::State* currentState() const { return m_machine ? m_machine->currentState() : nullptr; }
    KRN::Symbol currentStateName() const;
    // A name no state bears changes nothing; the current one is left and entered again.
    void setCurrentStateName(KRN::Symbol name);

    KRN::State* routineState() const { return m_routine; }
    KRN::State* alarmState() const { return m_alarm; }
    KRN::State* accomplishedState() const { return m_accomplished; }

private:
    std::unique_ptr<KRN::StateMachine> m_machine;
    KRN::State* m_alarm = nullptr;
    KRN::State* m_routine = nullptr;
    KRN::State* m_accomplished = nullptr;
};

} // namespace KorrinGames
