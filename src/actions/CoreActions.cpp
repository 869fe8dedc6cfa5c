/*
 * Combines actions into larger ones and adds small ones for delays, time scale, logging and
 * events. A parent's update hands time down: Sequence and Queue to one current child, with the
 * unused rest going to the next, Parallel to its children side by side, and the wrappers to one
 * inner action. Parents hold raw pointers and release them in their destructors, so an action must
 * not be given to two parents. The resets of Sequence, Parallel, Queue and Repeat leave the
 * finished and not-started marks ready for a new run.
 */
#include "actions/CoreActions.h"

#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "math/Math.h"
#include "platform/os/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace KRN::Actions {

KRN_REGISTER_ACTION(Sequence)
KRN_REGISTER_ACTION(Parallel)
KRN_REGISTER_ACTION(Queue)
KRN_REGISTER_ACTION(RepeatForever)
KRN_REGISTER_ACTION(Repeat)
KRN_REGISTER_ACTION(Speed)
KRN_REGISTER_ACTION(Ease)
KRN_REGISTER_ACTION(EaseIn)
KRN_REGISTER_ACTION(EaseOut)
KRN_REGISTER_ACTION(EaseInOut)
KRN_REGISTER_ACTION(Delay)
KRN_REGISTER_ACTION(RandomDelay)
KRN_REGISTER_ACTION(ChangeTimeScale)
KRN_REGISTER_ACTION(Print)
KRN_REGISTER_ACTION(SendEvent)

namespace {

// Names registered without a class of their own.
ActionClass coreActionsPrintTimeActionRecord("PrintTimeAction");
ActionClass coreActionsReverseRecord("Reverse");

// A finite action still short of its end is stepped to it: its parent's time
// is up, and summed steps round differently from summed durations.
void bringFiniteActionToEnd(ActionBase* action)
{
    // An action that is not finite, such as a Queue or a RepeatForever, gives a null cast and is
    // left alone. With a duration of 1.0 and 0.9999 elapsed, the action gets one more update of
    // the small remainder.
    auto* finite = dynamic_cast<FiniteTimeAction*>(action);
    if (finite && !finite->isDone() && finite->elapsed() < finite->duration())
        finite->update(finite->duration() - finite->elapsed());
}

// A wrapper's inner action goes with the wrapper unless it is preserved.
void releaseInnerAction(ActionBase* inner)
{
    // The inner action is stopped even when it is preserved and outlives the wrapper. It is used
    // unchecked, so a wrapper must not be built around null.
    inner->stop();
    if (!inner->isPreserved())
        delete inner;
}

void stopAndDeleteChildren(std::vector<ActionBase*>& children)
{
    // The owner's list is emptied before the first child is stopped, so code reached from a
    // child's stop or destructor finds no pointer to a deleted child there. The owner's m_current
    // is not touched, which is why Queue::clear has to null it first.
    std::vector<ActionBase*> gone;
    gone.swap(children);
    for (ActionBase* child : gone) {
        child->stop();
        delete child;
    }
}

// A composite's list constructor: the actions up to the first null.
template <class Composite>
void appendUpToNull(Composite& composite, std::initializer_list<ActionBase*> actions)
{
    // Called from the composite's constructor, where a virtual append resolves to the composite's
    // own version and not to an override in a derived class. Actions listed after a null are not
    // appended and so not owned.
    for (ActionBase* action : actions) {
        if (!action)
            break;
        composite.append(action);
    }
}

void printChildren(const std::vector<ActionBase*>& children, unsigned depth)
{
    for (ActionBase* child : children)
        child->print(depth + 1, nullptr);
}

} // namespace

// ---- Sequence

Sequence::Sequence(std::initializer_list<ActionBase*> actions) { appendUpToNull(*this, actions); }

Sequence::~Sequence() { stopAndDeleteChildren(m_children); }

void Sequence::append(ActionBase* action)
{
    if (!action)
        return;
    m_duration += action->duration();
    m_children.push_back(action);
}

void Sequence::start()
{
    FiniteTimeAction::start();
    // The first child is only chosen here, not started as Parallel::start does with its children;
    // its first call comes from update.
    if (!m_children.empty())
        m_current = m_children.front();
    m_position = 0;
    m_completed = 0.0f;
}

void Sequence::update(float dt)
{
    FiniteTimeAction::update(dt);
    if (m_children.empty()) {
        m_finished = true;
        return;
    }
    if (!m_current)
        return;
    // The test on dt means that an update in which time stands still forces no child to its end,
    // even when the clock already stands at the duration.
    const bool timeUp = dt > 0.0f && m_elapsed >= m_duration;
    float x = dt;
    for (;;) {
        m_current->update(x);
        if (timeUp)
            bringFiniteActionToEnd(m_current);
        if (!m_current->isDone())
            return;
        m_completed += m_current->duration();
        if (++m_position == m_children.size()) {
            // The last child decides the end, not the clock. With m_current null, a later stop
            // reaches no child, and update has nothing to run until start chooses the first child
            // again.
            m_finished = true;
            m_notStarted = true;
            m_current = nullptr;
            return;
        }
        m_current = m_children[m_position];
        // The rest comes from the sequence's own clock: with 0.7 elapsed and a first child of 0.5,
        // the second gets 0.2 in this same update. A child of duration 0 passes the same rest on.
        x = m_elapsed - m_completed;
    }
}

void Sequence::stop()
{
    m_elapsed = m_duration;
    if (m_current)
        m_current->stop();
}

void Sequence::reset()
{
    for (ActionBase* child : m_children)
        child->reset();
    stop();
    m_finished = false;
    m_notStarted = true;
}

void Sequence::reverse()
{
    ActionBase::reverse();
    std::reverse(m_children.begin(), m_children.end());
}

void Sequence::print(unsigned depth, const char*)
{
    ActionBase::print(depth, "Sequence");
    printChildren(m_children, depth);
}

// ---- Parallel

Parallel::Parallel(std::initializer_list<ActionBase*> actions) { appendUpToNull(*this, actions); }

Parallel::~Parallel() { stopAndDeleteChildren(m_children); }

void Parallel::append(ActionBase* action)
{
    if (!action)
        return;
    m_duration = std::max(m_duration, action->duration());
    m_children.push_back(action);
}

void Parallel::start()
{
    FiniteTimeAction::start();
    for (ActionBase* child : m_children)
        child->start();
}

void Parallel::update(float dt)
{
    FiniteTimeAction::update(dt);
    const bool timeUp = dt > 0.0f && m_elapsed >= m_duration;
    for (ActionBase* child : m_children) {
        // A child that is done gets no more time, so the shorter children rest at their end while
        // the longest runs on.
        if (child->isDone())
            continue;
        child->update(dt);
        if (timeUp)
            bringFiniteActionToEnd(child);
    }
}

void Parallel::stop()
{
    for (ActionBase* child : m_children)
        child->stop();
    m_elapsed = m_duration;
}

void Parallel::reset()
{
    for (ActionBase* child : m_children)
        child->reset();
    stop();
    m_finished = false;
    m_notStarted = true;
}

void Parallel::reverse()
{
    ActionBase::reverse();
    for (ActionBase* child : m_children)
        child->reverse();
}

void Parallel::print(unsigned depth, const char*)
{
    ActionBase::print(depth, "Parallel");
    printChildren(m_children, depth);
}

// ---- Queue

Queue::Queue(std::initializer_list<ActionBase*> actions) { appendUpToNull(*this, actions); }

Queue::~Queue() { stopAndDeleteChildren(m_children); }

void Queue::append(ActionBase* action)
{
    if (!action)
        return;
    // The position is an index: it still names the current child.
    m_total += action->duration();
    m_children.push_back(action);
}

void Queue::clear()
{
    // stop comes first because it nulls m_current, which would otherwise point at a child deleted
    // by the next call. It also leaves the queue marked as finished.
    stop();
    stopAndDeleteChildren(m_children);
    m_position = 0;
}

void Queue::start()
{
    m_finished = false;
    m_notStarted = false;
}

void Queue::update(float dt)
{
    if (m_notStarted)
        start();
    if (!m_current) {
        // Found empty last time: the first child starts on the next update.
        if (!m_children.empty()) {
            // A queue filled before its first update takes this path too: that update only picks
            // the child, and its dt is not used.
            m_position = 0;
            m_current = m_children.front();
        }
        return;
    }
    // Time counts only while there is a current child, so a wait on an empty queue is not charged
    // to the action appended next.
    m_queueTime += dt;
    m_current->update(dt);
    while (m_current->isDone()) {
        m_completed += m_current->duration();
        if (++m_position >= m_children.size()) {
            m_finished = true;
            m_current = nullptr;
            clear();
            return;
        }
        m_current = m_children[m_position];
        m_current->update(m_queueTime - m_completed);
    }
}

void Queue::stop()
{
    if (m_current)
        m_current->stop();
    m_current = nullptr;
    m_finished = true;
}

void Queue::reset()
{
    for (ActionBase* child : m_children)
        child->reset();
    // stop marks the queue finished, so the marks are put right after it. It also nulls m_current,
    // which makes the next update pick the first child.
    stop();
    m_finished = false;
    m_notStarted = true;
}

void Queue::reverse()
{
    ActionBase::reverse();
    std::reverse(m_children.begin(), m_children.end());
    // The current child keeps running, so its index is looked up in the new order. With A, B, C
    // and A running, the position goes from 0 to 2, and the queue ends after A.
    if (m_current)
        m_position = size_t(std::find(m_children.begin(), m_children.end(), m_current) - m_children.begin());
}

// ---- RepeatForever

RepeatForever::RepeatForever(FiniteTimeAction* inner) : m_inner(inner) {}

RepeatForever::~RepeatForever() { releaseInnerAction(m_inner); }

void RepeatForever::update(float dt)
{
    m_inner->update(dt);
    if (!m_inner->isDone())
        return;
    // A zero-length inner action carries nothing: it runs once per update.
    const float over = m_inner->duration() > 0.0f ? m_inner->elapsed() - m_inner->duration() : 0.0f;
    // The overrun is read before this call because a reset may rewind the inner clock. An inner
    // duration of 2 with 2.3 elapsed carries 0.3 over; with 5 elapsed, the 3 left are cut to 1.
    reset();
    m_inner->update(std::clamp(over, 0.0f, 1.0f));
}

void RepeatForever::start() { m_inner->start(); }
void RepeatForever::stop() { m_inner->stop(); }
void RepeatForever::reverse() { m_inner->reverse(); }

void RepeatForever::reset()
{
    ActionBase::reset();
    m_inner->reset();
}

// ---- Repeat

Repeat::Repeat(FiniteTimeAction* inner, unsigned count)
    : FiniteTimeAction(inner->duration() * float(count)), m_inner(inner), m_count(count)
{
}

Repeat::~Repeat() { releaseInnerAction(m_inner); }

void Repeat::completeRepetition()
{
    // The full step puts the inner action at its exact end even if its updates stopped short of
    // it. It has to come before the reset, which readies the action for another run.
    m_inner->step(1.0f);
    ++m_done;
    m_inner->reset();
}

void Repeat::update(float dt)
{
    FiniteTimeAction::update(dt);
    const float innerDuration = m_inner->duration();
    if (innerDuration <= 0.0f) {
        // Nothing to divide by: one repetition per update while time moves.
        if (dt <= 0.0f)
            return;
        // With a count of 0 no repetition runs, and the first update in which time moves finishes
        // the action.
        if (m_done < m_count)
            completeRepetition();
        if (m_done >= m_count)
            finish();
        return;
    }
    if (m_done >= m_count)
        return;
    // The repetitions due follow from the total elapsed time: 2.5 with an inner duration of 1
    // gives 2. The cap at m_count also keeps the conversion to unsigned in range.
    const double reached = m_elapsed > 0.0f ? std::floor(double(m_elapsed) / double(innerDuration)) : 0.0;
    const unsigned n = unsigned(std::min(reached, double(m_count)));
    if (n > m_done) {
        dt += innerDuration - m_inner->elapsed();
        completeRepetition();
    }
    if (m_done < m_count)
        m_inner->update(std::min(dt, innerDuration - m_inner->elapsed()));
}

void Repeat::step(float t)
{
    // A zero-length inner action finishes the repeat by its count instead.
    if (m_inner->duration() > 0.0f)
        FiniteTimeAction::step(t);
}

void Repeat::start()
{
    FiniteTimeAction::start();
    m_done = 0;
    m_inner->start();
}

void Repeat::stop()
{
    if (m_count != 0)
        m_finished = true;
    m_inner->stop();
}

void Repeat::finish()
{
    m_inner->finish();
    m_finished = true;
}

void Repeat::reset()
{
    // stop sets m_finished when the count is not 0, so the mark is cleared after it. m_done still
    // tells the last run's count until start sets it to 0.
    stop();
    m_finished = false;
    m_notStarted = true;
    m_inner->reset();
}

void Repeat::reverse()
{
    ActionBase::reverse();
    m_inner->reverse();
}

// ---- Speed

Speed::Speed(FiniteTimeAction* inner, float factor)
    : FiniteTimeAction(factor > 0.0f ? inner->duration() / factor : std::numeric_limits<float>::max()),
      m_inner(inner), m_factor(std::max(factor, 0.0f))
{
}

Speed::~Speed() { releaseInnerAction(m_inner); }

void Speed::update(float dt)
{
    // The two clocks run at different rates: with a factor of 2, an inner action of 3 seconds
    // lasts 1.5 here, and a dt of 0.1 moves it by 0.2.
    FiniteTimeAction::update(dt);
    m_inner->update(dt * m_factor);
}

void Speed::start()
{
    FiniteTimeAction::start();
    m_inner->start();
}

void Speed::stop() { m_inner->stop(); }

void Speed::finish()
{
    // isDone asks the inner action, so setting m_finished alone would not end a Speed.
    m_inner->finish();
    m_finished = true;
}

void Speed::reverse()
{
    ActionBase::reverse();
    m_inner->reverse();
}

// ---- Ease

Ease::Ease(FiniteTimeAction* inner) : FiniteTimeAction(inner->duration()), m_inner(inner) {}

Ease::~Ease() { releaseInnerAction(m_inner); }

void Ease::update(float dt)
{
    FiniteTimeAction::update(dt);
    const float innerDuration = m_inner->duration();
    // The inner clock is set to a position instead of being moved by a step. With a duration of 2
    // and 1 elapsed, EaseIn at rate 1 gives about 0.293 and the inner clock goes to 0.586. A
    // duration of 0 takes the other branch, so nothing is divided by zero.
    if (m_duration > m_elapsed)
        m_inner->setElapsed(ease(std::clamp(m_elapsed / m_duration, 0.0f, 1.0f)) * innerDuration);
    else
        m_inner->setElapsed(innerDuration);
}

void Ease::stop()
{
    m_inner->stop();
    m_elapsed = m_duration;
}

void Ease::finish()
{
    m_inner->finish();
    m_finished = true;
}

void Ease::reverse()
{
    ActionBase::reverse();
    m_inner->reverse();
}

// At t = 0.5, rate 1 gives about 0.29 and rate 2 about 0.08, so a higher rate lingers longer at
// the start. Rate 0 makes the power 1, which puts the curve at its end from the beginning.
float EaseIn::ease(float t) const { return 1.0f - std::cos(std::pow(t, m_rate) * Math<float>::HALF_PI); }

float EaseOut::ease(float t) const
{
    // Keeps the division below away from a rate of 0. With rate 2, t = 0.25 has the root 0.5 and
    // gives about 0.71.
    if (m_rate <= 0.0f)
        return t >= 1.0f ? 1.0f : 0.0f;
    return std::sin(std::pow(t, 1.0f / m_rate) * Math<float>::HALF_PI);
}

// Symmetric about the middle: 0.25 gives about 0.156, 0.5 gives 0.5 and 0.75 gives about 0.844.
float EaseInOut::ease(float t) const { return 3.0f * t * t - 2.0f * t * t * t; }

// ---- Delays and the clock

void RandomDelay::start()
{
    // A rand() result of 0 gives the minimum and 2147483647 the maximum; between 1 and 3, a result
    // halfway gives 2.
    m_duration = float(double(m_minimum) + double(m_maximum - m_minimum) * (double(std::rand()) / 2147483647.0));
    FiniteTimeAction::start();
}

void ChangeTimeScale::step(float t)
{
    // The request below is still made on the last step, so the ramp ends on its target: from 1 to
    // 0.2, t = 0.5 asks for 0.6 and t = 1 for 0.2.
    if (t >= 1.0f)
        finish();
    the<GameClock>()->requestTimeScaleFactor(m_from + t * m_difference);
}

void ChangeTimeScale::reverse()
{
    ActionBase::reverse();
    // The difference is renewed together with the ends, so a step that comes before the next start
    // already ramps the new way.
    std::swap(m_from, m_to);
    m_difference = m_to - m_from;
}

// ---- One-shots

void Print::trigger() { KRN_LOG("%s %3.3f", m_text.c_str(), double(the<GameClock>()->currentTime())); }

// The payload is kept as a bare pointer and handed on unchecked, so whoever makes the action must
// keep it valid until the action has fired.
SendEvent::SendEvent(Node* node, Symbol event, void* payload)
    : m_event(the<EventManager>()->getEventHandle(node, event.c_str())), m_payload(payload)
{
}

void SendEvent::trigger()
{
    if (Event* event = the<EventManager>()->getEvent(m_event))
        event->emit(m_payload);
}

SendComponentEvent::SendComponentEvent(Node* node, Symbol event, const Component* payload)
    : m_event(the<EventManager>()->getEventHandle(node, event.c_str())), m_payload(handleOf(payload))
{
}

void SendComponentEvent::trigger()
{
    Component* payload = resolveComponent<Component>(m_payload);
    // The event goes out even when the component is gone, so its receivers have to accept a null
    // payload.
    if (Event* event = the<EventManager>()->getEvent(m_event))
        event->emit(payload);
}

} // namespace KRN::Actions
