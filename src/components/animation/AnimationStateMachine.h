#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"

#include <memory>
#include <vector>

namespace KRN {

class State;
class StateMachine;

// Owns a state machine of animation states and reports its changes as the
// node event "stateChanged" (payload: the previous State, or null), which
// the animation controller on the same node follows. The game's creature
// and bird machines derive from it and build their states in code; data can
// instead switch on useDynamicStates and list plain states by name, each of
// which sends the node event of its own name when entered.
//
// Nothing is entered before the level starts: a state asked for earlier
// (or the saved one) waits for LevelStarted. The level editor's preview
// state "AnimationEditor" is registered then, and never listed or saved.
class AnimationStateMachine : public Component {
    KRN_COMPONENT(AnimationStateMachine, Component, UpdateStage::TickControl)
public:
    struct Def : Component::Def {
        bool useDynamicStates = false;
        std::vector<Symbol> allStates;
        Symbol defaultState;
        Symbol currentState;
    };

    AnimationStateMachine();
    ~AnimationStateMachine() override;

    static void declareProperties(ComponentProperties<AnimationStateMachine>& p);

    // Allocated: a new, empty machine. Created: its change signal is the
    // node's "stateChanged". LevelStarted: the default (dynamic states), the
    // requested state, the editor's state.
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    // The machine's update: the current state's transitions.
    virtual void update(UpdateStage::Enum stage);

    // Applied from LevelStarted on; an earlier name waits for it.
    void changeState(Symbol name);
    KRN::State* currentState() const;
    Symbol currentStateName() const;
    // The current state or one of its ancestors bears the name.
    bool isInState(Symbol name) const;
    // Every state but the editor's, by name.
    std::vector<Symbol> allStates() const;
    // Only with dynamic states: adds the names not yet registered.
    void setAllStates(const std::vector<Symbol>& names);
    Symbol defaultState() const;
    // Makes the named state the default without entering it; unknown names are ignored.
    void setDefaultState(Symbol name);

    bool useDynamicStates() const { return m_useDynamicStates; }
    StateMachine* machine() const;

private:
    class Machine;

    // The machine holds the signal by pointer; it is looked up again before
    // every change, so an event that went meanwhile is never emitted.
    void refreshChangeSignal();

    std::unique_ptr<Machine> m_machine;
    bool m_useDynamicStates = false;
    Symbol m_requestedState;
    EventHandle m_changeEvent;
};

} // namespace KRN
