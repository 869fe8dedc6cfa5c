#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

class Brain;
class Node;
class PilotBase;

// Something a creature does while its brain is in one state, named by
// "state". It follows that state's "enter<State>" and "exit<State>" events
// on the root of its node (the brain's node) and can only be switched on
// while the brain is exactly in its state. The brain never calls it.
//
// Derived behaviours override onEnterState / onExitState (the payload is the
// state the brain came from or goes to; null for the calls a late binding
// makes itself).
class Behaviour : public Component {
    KRN_ABSTRACT_COMPONENT(Behaviour, Component)
public:
    struct Def : Component::Def {
        Symbol state;
    };

    static void declareProperties(ComponentProperties<Behaviour>& p);

    // Created: the brain and the pilot. SceneLoaded: subscribed, switched off.
    void init(void* data, InitStage::Enum stage) override;
    // Switching on is refused while the brain is in another state.
    void setActive(bool on) override;

    virtual void onEnterState(void* payload);
    virtual void onExitState(void* payload);

    Symbol stateName() const { return m_stateName; }
    // Unsubscribes, stores, subscribes: a behaviour whose state is current
    // is left or entered at once.
    void setStateName(Symbol name);
    void subscribe();
    void unsubscribe();

    Brain* brain() const;
    PilotBase* pilot() const;
    // The brain's current state is the behaviour's own.
    bool inState() const;

private:
    // The event names of the state, "enter<State>" / "exit<State>".
    void eventNames(char (&enter)[64], char (&exit)[64]) const;
    Node* listeningNode() const;

    Symbol m_stateName;
    PoolHandle m_brain;
    PoolHandle m_pilot;
};

} // namespace KRN
