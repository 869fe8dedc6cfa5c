/*
 * Sends a configured event after a delay, driven by the enter and exit calls of its state and by
 * one task of the task manager. Entering arms the task, the task runs sendEvent, and leaving takes
 * the pending run back. The event's handle is kept between sendings and looked up again when it no
 * longer resolves.
 */
#include "components/ai/SendEventBehaviour.h"

#include "core/tasks/TaskManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(SendEventBehaviour)

void SendEventBehaviour::declareProperties(ComponentProperties<SendEventBehaviour>& p)
{
    p.field("delay", &SendEventBehaviour::m_delay, &Def::delay, "step=0.1 min=0 max=10000");
    p.accessor("event", &SendEventBehaviour::event, &SendEventBehaviour::setEvent, &Def::event);
    p.field("repeat", &SendEventBehaviour::m_repeat, &Def::repeat);
}

void SendEventBehaviour::init(void* data, InitStage::Enum stage)
{
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_delay = defaults.delay;
        m_event = defaults.event;
        m_repeat = defaults.repeat;
        m_signal = EventHandle();
        m_task = PoolHandle();
    }
    Behaviour::init(data, stage);
    // Writes before this stage only stored the name, so the same name is set again to resolve its
    // handle.
    if (stage == InitStage::SceneLoaded)
        setEvent(m_event);
}

void SendEventBehaviour::deInit()
{
    if (!m_task.isNull() && Singleton<TaskManager>::exists())
        the<TaskManager>()->cancel(m_task, true);
    m_task = PoolHandle();
    Behaviour::deInit();
}

PoolHandle SendEventBehaviour::task()
{
    TaskManager* tasks = Singleton<TaskManager>::instance();
    if (m_task.isNull() || !tasks->isValid(m_task))
        m_task = createTask<&SendEventBehaviour::sendEvent>(this);
    return m_task;
}

bool SendEventBehaviour::pending() const
{
    return !m_task.isNull() && Singleton<TaskManager>::exists() && the<TaskManager>()->isPending(m_task);
}

void SendEventBehaviour::schedule() { the<TaskManager>()->addTask(m_delay, task(), false, false); }

void SendEventBehaviour::onEnterState(void*)
{
    setActive(true);
    schedule();
}

void SendEventBehaviour::onExitState(void*)
{
    setActive(false);
    if (!m_task.isNull() && Singleton<TaskManager>::exists())
        the<TaskManager>()->cancel(m_task, false);
}

void SendEventBehaviour::setEvent(Symbol name)
{
    m_event = name;
    // An empty name leaves a pending run alone: sendEvent then sends nothing, but still re-arms
    // itself with "repeat".
    if (initStage() < InitStage::SceneLoaded || name.empty())
        return;
    m_signal = the<EventManager>()->getEventHandle(owner(), name.c_str());
    if (active() && inState()) {
        // The old run is cancelled first, so the full delay counts from this change: with a delay
        // of 5, a change 3 seconds after entering sends at 8 seconds.
        the<TaskManager>()->cancel(task(), false);
        schedule();
    }
}

void SendEventBehaviour::sendEvent()
{
    if (!m_event.empty()) {
        // Resolved again when the level's events were cleared meanwhile.
        EventManager* events = the<EventManager>();
        Event* signal = events->resolve(m_signal);
        if (!signal) {
            m_signal = events->getEventHandle(owner(), m_event.c_str());
            signal = events->resolve(m_signal);
        }
        if (signal)
            signal->emit(this);
    }
    if (m_repeat)
        schedule();
}

} // namespace KRN
