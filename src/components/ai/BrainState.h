#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

class Brain;
class State;

// One more state of the node's brain, from level data: a top-level state
// named "state" with its enter and exit events on the node. It finds the
// node's brain of any class derived from Brain. The brain's machine deletes
// the state when it goes; a rename replaces the state (deleting the old one).
class BrainState : public Component {
    KRN_COMPONENT(BrainState, Component, 0)
public:
    struct Def : Component::Def {
        Symbol state;
    };

    static void declareProperties(ComponentProperties<BrainState>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    Symbol stateName() const { return m_stateName; }
    // From Created on, registers the state again under the new name.
    void setStateName(Symbol name);
    void registerState();
    void removeState();

    Brain* brain() const;
    // The state it made, when it is still the brain's (or its own).
    KRN::State* state() const;

private:
    Symbol m_stateName;
    PoolHandle m_brain;
    KRN::State* m_madeState = nullptr;
    // The brain refused the state (its name was taken): it is still ours to delete.
    bool m_stateIsOwn = false;
    bool m_reported = false;
};

} // namespace KRN
