/*
 * Runs a chain of timed sends on one reusable task. A start resets the count and either sends at
 * once or schedules the first send; act sends and then asks delayNext for the following one, which
 * ends the chain by not scheduling. The task is made at Created and cancelled for good in deInit,
 * and the event names are bound from SceneLoaded on.
 */
#include "components/logic/RepeatedEventSender.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/tasks/TaskManager.h"

#include <cstdlib>

namespace KRN {

void RepeatedEventSender::declareProperties(ComponentProperties<RepeatedEventSender>& p)
{
    p.accessor("interval", &RepeatedEventSender::interval, &RepeatedEventSender::setInterval, &Def::interval,
               "step=0.1 min=0 max=100");
    p.field("intervalRange", &RepeatedEventSender::m_intervalRange, &Def::intervalRange, "step=0.1 min=0 max=100");
    p.field("event", &RepeatedEventSender::m_event, &Def::event);
    p.field("autostart", &RepeatedEventSender::m_autostart, &Def::autostart);
    p.field("delayFirst", &RepeatedEventSender::m_delayFirst, &Def::delayFirst);
    p.field("repeatCount", &RepeatedEventSender::m_repeatCount, &Def::repeatCount, "step=1 min=-1 max=1000");
    p.accessor("startEvent", &RepeatedEventSender::startEvent, &RepeatedEventSender::setStartEvent,
               &Def::startEvent);
    p.accessor("stopEvent", &RepeatedEventSender::stopEvent, &RepeatedEventSender::setStopEvent, &Def::stopEvent);
    p.callback("start", &RepeatedEventSender::start).unsaved();
    p.callback("stop", &RepeatedEventSender::stop).unsaved();
}

void RepeatedEventSender::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Created) {
        m_sends = 0;
        // A task that is still valid is kept, so passing Created again does not leave a second one
        // behind.
        if (!the<TaskManager>()->isValid(m_repeatTask))
            m_repeatTask = createTask<&RepeatedEventSender::act>(this);
    } else if (stage == InitStage::SceneLoaded) {
        // Stop is bound before start, because setStartEvent may autostart and send at once; a
        // listener that answers with the stop event is then already heard.
        setStopEvent(m_stopEvent);
        setStartEvent(m_startEvent);
    }
}

void RepeatedEventSender::deInit()
{
    // The next send never calls a freed component.
    if (Singleton<TaskManager>::exists())
        the<TaskManager>()->cancel(m_repeatTask, true);
    m_repeatTask = PoolHandle();
    // The managers may be gone already when components are torn down at the end, hence the checks.
    if (Singleton<EventManager>::exists()) {
        the<EventManager>()->unbind(this, &m_startBound);
        the<EventManager>()->unbind(this, &m_stopBound);
    }
    Component::deInit();
}

void RepeatedEventSender::start()
{
    TaskManager* tasks = the<TaskManager>();
    // Before Created there is no task, and after a level's tasks were killed
    // there is none any more.
    if (!tasks->isValid(m_repeatTask))
        return;
    // Drops a send still pending from an earlier run, so that two runs never overlap. The task
    // itself must stay valid here, since delayNext schedules it again.
    tasks->cancel(m_repeatTask, false);
    m_sends = 0;
    if (m_delayFirst)
        delayNext();
    else
        act();
}

void RepeatedEventSender::stop() { the<TaskManager>()->cancel(m_repeatTask, false); }

bool RepeatedEventSender::running() const
{
    return Singleton<TaskManager>::exists() && the<TaskManager>()->isPending(m_repeatTask);
}

void RepeatedEventSender::act()
{
    if (!active())
        return; // the run ends here; only a start begins another
    // Counted before the emit, so the listener sees its own send included in sends().
    ++m_sends;
    // Copied to the stack, because members may no longer be read once the emit returns.
    const PoolHandle self = handle;
    if (Event* event = the<EventManager>()->getEvent(owner(), m_event.c_str()))
        event->emit(this);
    // A listener may have removed the sender.
    if (ComponentManager::resolveHandle(self) == this)
        delayNext();
}

void RepeatedEventSender::delayNext()
{
    // An interval of zero, below zero or not a number schedules nothing. With delayFirst off the
    // first send is still made, and it is the only one.
    if (!(m_interval > 0.0f))
        return;
    // With repeatCount 2, the sends numbered 1 and 2 schedule another, and after the third 3 > 2
    // ends the run. The sign is tested first, as the cast would turn -1 into a huge count.
    if (m_repeatCount >= 0 && m_sends > unsigned(m_repeatCount))
        return;
    // An interval of 1 with a range of 0.25 gives delays from 0.75 to 1.25 seconds; u = 0.5 lands
    // on 1.
    const float lo = m_interval - m_intervalRange;
    const float hi = m_interval + m_intervalRange;
    // Both ends reachable: rand() over its own maximum, in double.
    const double u = double(std::rand()) / 2147483647.0;
    const float delay = float(lo + double(hi - lo) * u);
    TaskManager* tasks = the<TaskManager>();
    if (tasks->isValid(m_repeatTask))
        tasks->addTask(delay, m_repeatTask, false, false);
}

// On an autostarting sender, setting the name after SceneLoaded also begins a new run with the
// count at zero.
void RepeatedEventSender::setStartEvent(Symbol name)
{
    EventManager* events = the<EventManager>();
    events->unbind(this, &m_startBound);
    m_startEvent = name;
    if (initStage() < InitStage::SceneLoaded)
        return;
    events->rebind<RepeatedEventSender, &RepeatedEventSender::onStart>(this, owner(), &m_startBound, m_startEvent);
    if (m_autostart)
        start();
}

void RepeatedEventSender::setStopEvent(Symbol name)
{
    EventManager* events = the<EventManager>();
    events->unbind(this, &m_stopBound);
    m_stopEvent = name;
    if (initStage() >= InitStage::SceneLoaded)
        events->rebind<RepeatedEventSender, &RepeatedEventSender::onStop>(this, owner(), &m_stopBound, m_stopEvent);
}

void RepeatedEventSender::setInterval(float interval)
{
    // Without autostart a send already scheduled keeps its delay, and the new interval counts from
    // the next draw.
    m_interval = interval;
    if (initStage() >= InitStage::LevelStarted && m_autostart)
        start();
}

KRN_REGISTER_COMPONENT(RepeatedEventSender)

} // namespace KRN
