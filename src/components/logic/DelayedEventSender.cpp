/*
 * A trigger reaches onEvent, which schedules one reusable task; the task later calls doSendEvent,
 * which emits on the owner node. The cancel event has its own subscription, tracked by its bound
 * handle and kept in step by init, setCancelEvent, setActive and deInit.
 */
#include "components/logic/DelayedEventSender.h"

#include "core/tasks/TaskManager.h"

namespace KRN {

void DelayedEventSender::declareProperties(ComponentProperties<DelayedEventSender>& p)
{
    p.field("sendEvent", &DelayedEventSender::m_sendEvent, &Def::sendEvent);
    p.field("delay", &DelayedEventSender::m_delay, &Def::delay);
    p.accessor("cancelEvent", &DelayedEventSender::cancelEvent, &DelayedEventSender::setCancelEvent,
               &Def::cancelEvent);
}

void DelayedEventSender::init(void* data, InitStage::Enum stage)
{
    OnEvent::init(data, stage);
    if (stage != InitStage::SceneLoaded)
        return;
    // An existing task is kept, so this stage never leaves two tasks for one sender.
    if (!the<TaskManager>()->isValid(m_sendTask))
        m_sendTask = createTask<&DelayedEventSender::doSendEvent>(this);
    // Until this stage the name was only stored; setting it again makes the subscription.
    setCancelEvent(m_cancelEvent);
}

void DelayedEventSender::deInit()
{
    // A pending send never calls a freed component.
    if (Singleton<TaskManager>::exists())
        the<TaskManager>()->cancel(m_sendTask, true);
    m_sendTask = PoolHandle();
    if (Singleton<EventManager>::exists())
        the<EventManager>()->unbind(this, &m_cancelBound);
    m_cancelBound = EventHandle();
    OnEvent::deInit();
}

bool DelayedEventSender::cancelWanted() const
{
    // A sender that is not deactivateable keeps listening even while inactive.
    return !m_cancelEvent.empty() && initStage() >= InitStage::SceneLoaded && !(deactivateable() && !active());
}

void DelayedEventSender::setCancelEvent(Symbol name)
{
    EventManager* events = the<EventManager>();
    // The old subscription goes first, whatever the new name is. A name set while inactive is just
    // stored, and setActive subscribes to it later.
    events->unbind(this, &m_cancelBound);
    m_cancelEvent = name;
    if (cancelWanted())
        events->rebind<DelayedEventSender, &DelayedEventSender::onCancelEvent>(this, owner(), &m_cancelBound,
                                                                                m_cancelEvent);
}

void DelayedEventSender::setActive(bool active)
{
    // The cancel subscription follows the switch as the event's does.
    if (deactivateable() && !m_cancelEvent.empty()) {
        EventManager* events = the<EventManager>();
        // The argument is tested because active() still gives the old state until the base call
        // below. The check for an empty handle avoids subscribing twice.
        if (active && m_cancelBound.empty() && initStage() >= InitStage::SceneLoaded)
            events->rebind<DelayedEventSender, &DelayedEventSender::onCancelEvent>(this, owner(), &m_cancelBound,
                                                                                    m_cancelEvent);
        else if (!active)
            events->unbind(this, &m_cancelBound);
    }
    OnEvent::setActive(active);
}

// Scheduling the same task again moves its deadline: with a delay of 3, triggers at seconds 0 and
// 2 give one send due at 5.
void DelayedEventSender::onEvent(void*)
{
    TaskManager* tasks = the<TaskManager>();
    // Before SceneLoaded there is no task, and after a level's tasks were
    // killed there is none any more.
    if (tasks->isValid(m_sendTask))
        tasks->addTask(m_delay, m_sendTask, false, false);
}

// The handle is kept, unlike in deInit, because the next trigger schedules the same task.
void DelayedEventSender::onCancelEvent(void*) { the<TaskManager>()->cancel(m_sendTask, false); }

bool DelayedEventSender::sendPending() const
{
    return Singleton<TaskManager>::exists() && the<TaskManager>()->isPending(m_sendTask);
}

// The event name is read here and not at the trigger, so a name changed while a send is pending
// applies to that send.
void DelayedEventSender::doSendEvent()
{
    if (m_sendEvent.empty())
        return;
    if (Event* event = the<EventManager>()->getEvent(owner(), m_sendEvent.c_str()))
        event->emit(this);
}

KRN_REGISTER_COMPONENT(DelayedEventSender)

} // namespace KRN
