#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"

#include <initializer_list>
#include <utility>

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

protected:
    // Connects a method to the node event of the own node, recorded for
    // deInit; an object is connected once.
    template <class C, void (C::*Method)(void*)>
    void listenToOwn(const char* name)
    {
        if (Event* e = ownEvent(name)) {
            e->template connectMethod<C, Method>(static_cast<C*>(this));
            the<EventManager>()->addSubscriber(this, e);
        }
    }
    void stopListeningToOwn(const char* name);
    // The components a behaviour cannot work without, each with whether the
    // node has it: when one is missing, the first call reports them (log
    // and editor notice) and every call answers false.
    bool hasNeeds(std::initializer_list<std::pair<const char*, bool>> needs);

private:
    Event* ownEvent(const char* name) const;
    // The event names of the state, "enter<State>" / "exit<State>".
    void eventNames(char (&enter)[64], char (&exit)[64]) const;
    Node* listeningNode() const;

    Symbol m_stateName;
    PoolHandle m_brain;
    PoolHandle m_pilot;
    bool m_reportedNeeds = false;
};

} // namespace KRN
