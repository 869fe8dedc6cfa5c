/*
 * Lets an event switch a whole node or one component. SwitchNodeOnEvent only queues a task when
 * its event arrives, and the task resolves the node's handle and switches it. OnOff acts directly
 * inside the event's call and keeps its own flag for the next direction. Its subscription is
 * remembered in m_bound so that setEvent can move it, while SwitchNodeOnEvent connects once.
 */
#include "components/logic/ActivationOnEvent.h"

#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/tasks/TaskManager.h"

namespace KRN {

namespace {

// The deferred switch. Its tasks are bound to one of two objects that live
// as long as the program, not to the component, which may be freed before
// the task runs; the node is held by handle.
struct DeferredNodeSwitch {
    bool on;
    void run(PoolHandle node)
    {
        if (Node* n = NodeManager::getNode(node))
            n->setActive(on);
    }
};

DeferredNodeSwitch g_deferredSwitchOn{true};
DeferredNodeSwitch g_deferredSwitchOff{false};

} // namespace

template <bool On, ComponentClassName Name>
void SwitchNodeOnEvent<On, Name>::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    Node* node = this->owner();
    if (stage != InitStage::SceneLoaded || !node)
        return;
    EventManager* events = the<EventManager>();
    if (Event* signal = events->getEvent(node->root(), event.c_str())) {
        signal->template connectMethod<SwitchNodeOnEvent, &SwitchNodeOnEvent::onEvent>(this);
        events->addSubscriber(this, signal);
    }
}

template <bool On, ComponentClassName Name>
void SwitchNodeOnEvent<On, Name>::onEvent(void*)
{
    Node* node = this->owner();
    if (!node)
        return;
    DeferredNodeSwitch* target = On ? &g_deferredSwitchOn : &g_deferredSwitchOff;
    the<TaskManager>()->addTask(0.0f, createTask<&DeferredNodeSwitch::run>(target, node->handle), true, false);
}

// The member functions are defined in this source file, so both variants behind the header's
// aliases have to be instantiated here for other files to link against them.
template class SwitchNodeOnEvent<false, "DeactivateOnEvent">;
template class SwitchNodeOnEvent<true, "ActivateOnEvent">;

KRN_REGISTER_COMPONENT(DeactivateOnEvent)
KRN_REGISTER_COMPONENT(ActivateOnEvent)

void OnOff::declareProperties(ComponentProperties<OnOff>& p)
{
    p.accessor("event", &OnOff::event, &OnOff::setEvent, &Def::event);
    p.field("target", &OnOff::target, &Def::target);
    p.ro("isOn", &OnOff::isOn);
}

void OnOff::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_isOn = false;
        m_event = Symbol();
        m_bound = EventHandle();
    } else if (stage == InitStage::SceneLoaded) {
        // A name set before Created was only stored; passing it through setEvent again makes the
        // connection.
        setEvent(m_event);
    }
}

void OnOff::deInit()
{
    m_bound = EventHandle(); // the base drops the record
    Component::deInit();
}

void OnOff::setEvent(Symbol name)
{
    EventManager* events = the<EventManager>();
    // Unbinding is done whatever the new name is, so an empty name leaves the component without a
    // subscription.
    events->unbind(this, &m_bound);
    m_event = name;
    Node* node = owner();
    if (initStage() >= InitStage::Created && node && !name.empty())
        events->rebind<OnOff, &OnOff::onEvent>(this, node->root(), &m_bound, name);
}

void OnOff::onEvent(void*)
{
    Node* node = owner();
    if (!node || target.empty())
        return;
    // Looked up anew for each event, so no pointer to the component is kept between events.
    Component* c = ComponentManager::getComponent(target, node->components());
    if (!c)
        return;
    // The component's own state is not read. If it is already inactive, the first event passes
    // false again and only the second one switches it on.
    c->setActive(m_isOn);
    m_isOn = !m_isOn;
}

KRN_REGISTER_COMPONENT(OnOff)

} // namespace KRN
