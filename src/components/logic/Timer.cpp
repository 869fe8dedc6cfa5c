/*
 * Runs a countdown from a stored start time and lets the event manager deliver the warning and the
 * alarm after a delay. start() notes the clock and schedules both through resetTime(); stop()
 * freezes the elapsed time and cancels them; resume() moves the start time back by that amount and
 * schedules the rest. m_alarmTime is the running time at which the alarm is due, so postponing and
 * preponing move it and leave the start time alone. Repeating connects onAlarm to the event named
 * like the alarm, which calls start() again.
 */
#include "components/logic/Timer.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"

#include <algorithm>
#include <cmath>

namespace KRN {

void Timer::declareProperties(ComponentProperties<Timer>& p)
{
    // "duration" first: applying a Def restarts a running Timer with the
    // names it has before the rest of the Def is applied.
    p.accessor("duration", &Timer::duration, &Timer::setDuration, &Def::duration);
    p.field("alarmWarningDuration", &Timer::m_alarmWarningDuration, &Def::alarmWarningDuration);
    p.field("exceedDuration", &Timer::m_exceedDuration, &Def::exceedDuration);
    p.field("startEventName", &Timer::m_startEventName, &Def::startEventName);
    p.field("alarmEventName", &Timer::m_alarmEventName, &Def::alarmEventName);
    p.field("alarmPostponedEventName", &Timer::m_alarmPostponedEventName, &Def::alarmPostponedEventName);
    p.field("alarmWarningEventName", &Timer::m_alarmWarningEventName, &Def::alarmWarningEventName);
    p.field("repeat", &Timer::m_repeat, &Def::repeat);
    p.field("autostart", &Timer::m_autostart, &Def::autostart);
}

void Timer::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_startTime = -1.0f;
        m_alarmTask = m_warningTask = PoolHandle();
        m_storedRunningTime = 0.0f;
        m_running = false;
        m_startEventName = m_alarmEventName = m_alarmPostponedEventName = m_alarmWarningEventName = Symbol();
        m_alarmBound = Symbol();
    } else if (stage == InitStage::LevelStarted) {
        if (m_autostart)
            start();
        // The "repeat" property writes a plain field and connects nothing, so the connection to
        // the alarm event is made here.
        setRepeat(m_repeat);
    }
}

void Timer::deInit()
{
    // Comes before the base class lets go: pending emissions carry this Timer as payload and the
    // alarm event may still be connected to it.
    stop();
    Component::deInit();
}

void Timer::setActive(bool active)
{
    if (active) {
        if (m_autostart && !m_alarmEventName.empty())
            start();
        // After the start() above, resume() finds about 0 seconds elapsed, so it replaces the
        // tasks just scheduled by equal ones and connects the repeat. Without autostart it
        // continues from the stored time.
        if (initStage() >= InitStage::LevelStarted)
            resume();
    } else {
        stop();
    }
    Component::setActive(active);
}

float Timer::now() { return Singleton<GameClock>::instance()->currentTime(); }

void Timer::schedule(PoolHandle* task, Symbol name, float delay)
{
    if (name.empty())
        return;
    EventManager* events = Singleton<EventManager>::instance();
    events->stopEvent(*task);
    *task = PoolHandle();
    // A deadline that is not a number would break the task schedule's order.
    if (std::isnan(delay))
        return;
    *task = events->emitEventIn(name, this, delay);
}

void Timer::send(Symbol name)
{
    if (name.empty())
        return;
    if (Event* event = Singleton<EventManager>::instance()->getEvent(name))
        event->emit(this);
}

void Timer::cancelTasks()
{
    // Teardown may reach a Timer after the event manager has gone; instance() must not be asked
    // then.
    if (!Singleton<EventManager>::exists())
        return;
    EventManager* events = Singleton<EventManager>::instance();
    events->stopEvent(m_alarmTask);
    events->stopEvent(m_warningTask);
    m_alarmTask = m_warningTask = PoolHandle();
}

void Timer::resetTime()
{
    m_startTime = now();
    m_alarmTime = m_duration;
    m_referenceDuration = m_duration;
    m_storedRunningTime = 0.0f;
    if (m_alarmEventName.empty())
        return;
    schedule(&m_alarmTask, m_alarmEventName, m_alarmTime);
    // With a duration of 60 and a warning of 3 the alarm is due in 60 s and the warning in 57 s.
    schedule(&m_warningTask, m_alarmWarningEventName, m_alarmTime - m_alarmWarningDuration);
}

void Timer::start()
{
    resetTime();
    // Set before the start event goes out, so that its listeners already see a running Timer and
    // one that calls stop() has the last word.
    m_running = true;
    send(m_startEventName);
}

// A running Timer starts over with the new length. A stopped one keeps its elapsed time: stopped
// after 20 s and set to 30, it has 10 s left.
void Timer::setDuration(float duration)
{
    m_duration = duration;
    m_alarmTime = duration;
    m_referenceDuration = duration;
    if (m_running)
        resetTime();
}

void Timer::setRepeat(bool repeat)
{
    m_repeat = repeat;
    // Switching repeat off leaves an existing connection in place; onAlarm checks m_repeat itself.
    if (!repeat || m_alarmEventName.empty())
        return;
    if (m_alarmBound == m_alarmEventName)
        return; // a second connection of the same Timer changes nothing
    // The alarm name has changed since the last connection, so the old event must not restart the
    // Timer any more.
    disconnectAlarm();
    EventManager* events = Singleton<EventManager>::instance();
    Event* alarm = events->getEvent(m_alarmEventName);
    if (!alarm)
        return;
    alarm->connectMethod<Timer, &Timer::onAlarm>(this);
    events->addSubscriber(this, alarm);
    m_alarmBound = m_alarmEventName;
}

void Timer::disconnectAlarm()
{
    if (m_alarmBound.empty())
        return;
    if (Singleton<EventManager>::exists()) {
        EventManager* events = Singleton<EventManager>::instance();
        // Gone with the level's events: nothing to disconnect.
        if (Event* alarm = events->findEvent(m_alarmBound)) {
            alarm->disconnect(this);
            events->removeSubscriber(this, alarm);
        }
    }
    m_alarmBound = Symbol();
}

void Timer::stop()
{
    // Must be read while m_running still holds: afterwards getTimeRunning() returns the stored
    // value itself. A second stop() therefore keeps the time.
    m_storedRunningTime = getTimeRunning();
    m_running = false;
    disconnectAlarm();
    cancelTasks();
}

void Timer::resume()
{
    setRepeat(m_repeat);
    const float running = getTimeRunning();
    // Stopped after 20 s of 60, the start lies 20 s back from now, the alarm comes in 40 s and a
    // warning of 3 s in 37 s.
    m_startTime = now() - running;
    if (!m_alarmEventName.empty())
        schedule(&m_alarmTask, m_alarmEventName, m_alarmTime - running);
    schedule(&m_warningTask, m_alarmWarningEventName, m_alarmTime - m_alarmWarningDuration - running);
    m_running = true;
}

void Timer::onAlarm(void*)
{
    if (m_repeat && active())
        start();
}

void Timer::postponeAlarm(float seconds)
{
    const float left = getTimeLeft();
    float later = left + seconds;
    if (!m_exceedDuration && later > m_duration) {
        // Only the part that fits is added. With 20 s left of 60, adding 50 would leave 70;
        // seconds drops to 40, later is 60, and m_alarmTime moves from 60 to 100.
        seconds -= later - m_duration;
        later = m_duration;
    }
    // Grows with the time left, so that getPercentLeft() does not pass 1 after a long
    // postponement.
    m_referenceDuration = std::max(m_referenceDuration, later);
    m_alarmTime += seconds;
    const PoolHandle self = handle;
    send(m_alarmPostponedEventName);
    if (ComponentManager::resolveHandle(self) != this)
        return; // a listener removed the Timer
    schedule(&m_alarmTask, m_alarmEventName, later);
    schedule(&m_warningTask, m_alarmWarningEventName, later - m_alarmWarningDuration);
}

void Timer::preponeAlarm(float seconds)
{
    const float left = getTimeLeft();
    m_alarmTime -= seconds;
    const float due = left - seconds;
    // The old alarm must go before a new one is sent or scheduled, or it would be heard twice.
    cancelTasks();
    if (due > 0.0f) {
        schedule(&m_alarmTask, m_alarmEventName, due);
    } else {
        const PoolHandle self = handle;
        send(m_alarmEventName);
        if (ComponentManager::resolveHandle(self) != this)
            return;
    }
    // With 2 s left and a warning of 3 s there is no warning any more. After an alarm sent at once
    // due is not above 0, so with a warning time of 0 or more the tasks of a Timer that repeated
    // during the send stay untouched.
    if (due - m_alarmWarningDuration > 0.0f)
        schedule(&m_warningTask, m_alarmWarningEventName, due - m_alarmWarningDuration);
}

float Timer::getTimeRunning() const { return m_running ? now() - m_startTime : m_storedRunningTime; }

float Timer::getTimeLeft() const
{
    const float left = m_alarmTime - getTimeRunning();
    return left > 0.0f ? left : 0.0f;
}

float Timer::getPercentLeft() const
{
    // No reference to divide by: nothing is left, rather than not a number.
    if (!(m_referenceDuration > 0.0f))
        return 0.0f;
    return getTimeLeft() / m_referenceDuration;
}

float Timer::getPercentRunning() const { return 1.0f - getPercentLeft(); }

KRN_REGISTER_COMPONENT(Timer)

} // namespace KRN
