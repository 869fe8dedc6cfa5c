/*
 * Ties a component's active flag to one brain state through a pair of events. subscribe() and
 * unsubscribe() are counterparts: both build the event names from m_stateName, so the name has to
 * change between them, as in setStateName. Since the events mark changes, both also check the
 * current state and call onEnterState or onExitState themselves. Derived classes get helpers for
 * events of their own node and for reporting components they lack.
 */
#include "components/ai/Behaviour.h"

#include "components/ai/Brain.h"
#include "components/ai/PilotBase.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(Behaviour)

void Behaviour::declareProperties(ComponentProperties<Behaviour>& p)
{
    p.accessor("state", &Behaviour::stateName, &Behaviour::setStateName, &Def::state);
}

void Behaviour::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_stateName = Symbol();
        m_brain = PoolHandle();
        m_pilot = PoolHandle();
        m_reportedNeeds = false;
    } else if (stage == InitStage::Created) {
        Node* node = owner();
        m_pilot = handleOf(node ? node->getComponent<PilotBase>() : nullptr);
        m_brain = handleOf(node ? node->getComponent<Brain>() : nullptr);
    } else if (stage == InitStage::SceneLoaded) {
        // From Created on, setStateName may have subscribed already, so leaving first keeps the
        // connection single. The switch-off comes last because subscribe() may have entered the
        // state.
        unsubscribe();
        subscribe();
        setActive(false);
    }
}

Brain* Behaviour::brain() const { return resolveComponent<Brain>(m_brain); }

PilotBase* Behaviour::pilot() const { return resolveComponent<PilotBase>(m_pilot); }

bool Behaviour::inState() const
{
    const Brain* b = brain();
    // An empty name is never a match, though a brain without a state machine also answers with the
    // empty symbol.
    return b && !m_stateName.empty() && b->currentStateName() == m_stateName;
}

void Behaviour::setActive(bool on)
{
    // Without a brain (before Created, or none on the node) nothing refuses.
    const Brain* b = brain();
    if (on && b && b->currentStateName() != m_stateName)
        return;
    Component::setActive(on);
}

void Behaviour::onEnterState(void*) { setActive(true); }

void Behaviour::onExitState(void*) { setActive(false); }

void Behaviour::setStateName(Symbol name)
{
    unsubscribe();
    m_stateName = name;
    subscribe();
}

void Behaviour::eventNames(char (&enter)[64], char (&exit)[64]) const
{
    // State "alert" gives "enterAlert" and "exitAlert": indexes 5 and 4 are the first letters
    // after the prefixes. With an empty name they hit the terminating zero, which toupper leaves
    // as it is. The buffer cuts the enter name after 58 characters of the state, in the same way
    // for subscribing and unsubscribing.
    std::snprintf(enter, sizeof enter, "enter%s", m_stateName.c_str());
    std::snprintf(exit, sizeof exit, "exit%s", m_stateName.c_str());
    enter[5] = char(std::toupper(static_cast<unsigned char>(enter[5])));
    exit[4] = char(std::toupper(static_cast<unsigned char>(exit[4])));
}

Event* Behaviour::ownEvent(const char* name) const
{
    return owner() ? the<EventManager>()->getEvent(owner(), name) : nullptr;
}

void Behaviour::stopListeningToOwn(const char* name)
{
    if (!owner() || !Singleton<EventManager>::exists())
        return;
    EventManager* events = the<EventManager>();
    if (Event* e = events->findEvent(owner(), name)) {
        e->disconnect(this);
        events->removeSubscriber(this, e);
    }
}

bool Behaviour::hasNeeds(std::initializer_list<std::pair<const char*, bool>> needs)
{
    std::string missing;
    for (const auto& need : needs)
        if (!need.second)
            missing += (missing.empty() ? "" : ", ") + std::string(need.first);
    if (missing.empty())
        return true;
    // Callers may ask on every tick; the flag keeps it to one message until init runs Allocated
    // again.
    if (!m_reportedNeeds) {
        m_reportedNeeds = true;
        Brain::report(this, "no " + missing + " on the node: it does nothing");
    }
    return false;
}

Node* Behaviour::listeningNode() const { return owner() ? owner()->root() : nullptr; }

void Behaviour::subscribe()
{
    Node* node = listeningNode();
    if (m_stateName.empty() || initStage() < InitStage::Created || !node)
        return;
    char enter[64], exit[64];
    eventNames(enter, exit);
    EventManager* events = Singleton<EventManager>::instance();
    if (Event* e = events->getEvent(node, enter)) {
        // The pointer names a virtual method, so an override in a derived class is what gets
        // called.
        e->connectMethod<Behaviour, &Behaviour::onEnterState>(this);
        events->addSubscriber(this, e);
    }
    if (Event* e = events->getEvent(node, exit)) {
        e->connectMethod<Behaviour, &Behaviour::onExitState>(this);
        events->addSubscriber(this, e);
    }
    if (inState())
        onEnterState(nullptr);
}

void Behaviour::unsubscribe()
{
    Node* node = listeningNode();
    if (m_stateName.empty() || initStage() < InitStage::Created || !node)
        return;
    // Comes before the event manager test, so the state is left even at shut-down, when there are
    // no events to disconnect from.
    if (inState())
        onExitState(nullptr);
    if (!Singleton<EventManager>::exists())
        return;
    char enter[64], exit[64];
    eventNames(enter, exit);
    EventManager* events = Singleton<EventManager>::instance();
    for (const char* name : {static_cast<const char*>(enter), static_cast<const char*>(exit)}) {
        if (Event* e = events->findEvent(node, name)) {
            e->disconnect(this);
            events->removeSubscriber(this, e);
        }
    }
}

} // namespace KRN
