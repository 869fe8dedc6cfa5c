#pragma once

#include "actions/Action.h"
#include "base/Symbol.h"
#include "core/EventManager.h"
#include "memory/ObjectPool.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace KRN {

class Component;
class Node;

namespace Actions {

// Runs its children one after another. Time a child does not use goes to
// the next one in the same update, so several can complete at once. The
// sequence owns its children and deletes them with itself.
//
// It is done when its last child is done (at once without children): a
// child that rounding leaves a hair short of its end still gets its last
// step, and a one-shot at the end always fires. Once the sequence's own time
// has reached its duration (a parent easing it to its end, say), a finite
// child left short is brought to its end in the same update.
class Sequence : public FiniteTimeAction {
    KRN_ACTION_CLASS
public:
    Sequence() = default;
    // The actions up to the first null.
    Sequence(std::initializer_list<ActionBase*> actions);
    ~Sequence() override;

    // Adds the action at the end; the duration grows by its duration.
    virtual void append(ActionBase* action);

    void start() override;
    void update(float dt) override;
    void step(float) override {}
    void stop() override;
    void reset() override;
    void reverse() override;
    bool isDone() const override { return m_finished; }
    void print(unsigned depth, const char* name) override;

    const std::vector<ActionBase*>& children() const { return m_children; }

private:
    std::vector<ActionBase*> m_children;
    ActionBase* m_current = nullptr;
    size_t m_position = 0;
    float m_completed = 0.0f; // durations of the completed children
};

// Runs its children side by side; it lasts as long as the longest and owns
// them. A finite child still short of its end when the parallel's time is up
// is brought to its end.
class Parallel : public FiniteTimeAction {
    KRN_ACTION_CLASS
public:
    Parallel() = default;
    // The actions up to the first null.
    Parallel(std::initializer_list<ActionBase*> actions);
    ~Parallel() override;

    // Adds the action; the duration becomes the longest child's.
    virtual void append(ActionBase* action);

    void start() override;
    void update(float dt) override;
    void stop() override;
    void reset() override;
    void reverse() override;
    void print(unsigned depth, const char* name) override;

private:
    std::vector<ActionBase*> m_children;
};

// Runs appended actions one after another, as they come. An empty queue
// waits; an action appended to it starts on the update after the one that
// found it. A queue that ran out is finished and drops its children, so an
// owner that keeps one alive marks it preserved.
class Queue : public ActionBase {
    KRN_ACTION_CLASS
public:
    Queue() = default;
    // The actions up to the first null.
    Queue(std::initializer_list<ActionBase*> actions);
    ~Queue() override;

    // Stops and deletes every child; the clocks keep their values.
    virtual void clear();
    virtual void append(ActionBase* action);

    void start() override;
    void update(float dt) override;
    void step(float) override {}
    void finish() override {}
    void stop() override;
    void reset() override;
    void reverse() override;

    size_t size() const { return m_children.size(); }

private:
    void deleteChildren();

    std::vector<ActionBase*> m_children;
    ActionBase* m_current = nullptr;
    size_t m_position = 0;
    float m_total = 0.0f;     // durations appended
    float m_queueTime = 0.0f; // time counted while a child ran
    float m_completed = 0.0f; // durations of the completed children
};

// Repeats a finite action without end; a repetition that overran carries at
// most one second into the next. Owns the inner action unless it is preserved.
class RepeatForever : public ActionBase {
    KRN_ACTION_CLASS
public:
    explicit RepeatForever(FiniteTimeAction* inner);
    ~RepeatForever() override;

    void update(float dt) override;
    void step(float) override {}
    bool isDone() const override { return false; }
    void start() override;
    void stop() override;
    void reset() override;
    void reverse() override;

private:
    FiniteTimeAction* m_inner;
};

// Plays a finite action `count` times; it lasts count times the inner
// duration. A zero-length inner action is repeated once per update.
class Repeat : public FiniteTimeAction {
    KRN_ACTION_CLASS
public:
    Repeat(FiniteTimeAction* inner, unsigned count);
    ~Repeat() override;

    void update(float dt) override;
    void step(float t) override;
    void start() override;
    void stop() override;
    void finish() override;
    void reset() override;
    void reverse() override;

    unsigned repetitions() const { return m_done; }

private:
    // One repetition ends: the inner action's last step, then it is reset.
    void completeRepetition();

    FiniteTimeAction* m_inner;
    unsigned m_count;
    unsigned m_done = 0;
};

// Plays a finite action faster (factor above 1) or slower; it lasts the inner
// duration divided by the factor. A factor of 0 (or below) holds the inner
// action where it is until the speed action is removed.
class Speed : public FiniteTimeAction {
    KRN_ACTION_CLASS
public:
    Speed(FiniteTimeAction* inner, float factor);
    ~Speed() override;

    void update(float dt) override;
    bool isDone() const override { return m_inner->isDone(); }
    void start() override;
    void stop() override;
    void finish() override;
    void reverse() override;

private:
    FiniteTimeAction* m_inner;
    float m_factor;
};

// Drives a finite action along an easing curve over the inner action's own
// duration. Owns it unless it is preserved.
class Ease : public FiniteTimeAction {
    KRN_ACTION_CLASS
public:
    ~Ease() override;

    void update(float dt) override;
    void stop() override;
    void finish() override;
    void reverse() override;
    // The curve: the inner action's fraction at the ease's fraction t.
    virtual float ease(float t) const = 0;

protected:
    explicit Ease(FiniteTimeAction* inner);

    FiniteTimeAction* m_inner;
};

// 1 - cos(t^rate * pi/2): slow start.
class EaseIn : public Ease {
    KRN_ACTION_CLASS
public:
    EaseIn(FiniteTimeAction* inner, float rate) : Ease(inner), m_rate(rate) {}
    float ease(float t) const override;

private:
    float m_rate;
};

// sin(t^(1/rate) * pi/2): slow end. A rate of 0 (or below) holds at the start
// until the end.
class EaseOut : public Ease {
    KRN_ACTION_CLASS
public:
    EaseOut(FiniteTimeAction* inner, float rate) : Ease(inner), m_rate(rate) {}
    float ease(float t) const override;

private:
    float m_rate;
};

// 3t^2 - 2t^3: slow start and end. The rate is kept but not used.
class EaseInOut : public Ease {
    KRN_ACTION_CLASS
public:
    EaseInOut(FiniteTimeAction* inner, float rate) : Ease(inner), m_rate(rate) {}
    float ease(float t) const override;
    float rate() const { return m_rate; }

private:
    float m_rate;
};

// Waits its duration.
class Delay : public FiniteTimeAction {
    KRN_ACTION_CLASS
public:
    explicit Delay(float duration) : FiniteTimeAction(duration) {}
    void reverse() override {}
};

// Waits a duration drawn (rand()) between minimum and maximum each time it
// starts. Until then it counts as the maximum, so a sequence or parallel
// around it leaves room for the longest draw.
class RandomDelay : public FiniteTimeAction {
    KRN_ACTION_CLASS
public:
    RandomDelay(float minimum, float maximum) : FiniteTimeAction(maximum), m_minimum(minimum), m_maximum(maximum) {}
    void start() override;
    void reverse() override {}

private:
    float m_minimum;
    float m_maximum;
};

// Ramps the one-frame time-scale request from `from` to `to` over its
// duration. A request lasts one frame, so the ramp asks every frame it is
// stepped; run it real-time so a low scale does not slow the ramp itself.
class ChangeTimeScale : public FiniteTimeAction {
    KRN_ACTION_CLASS
public:
    ChangeTimeScale(float duration, float from, float to)
        : FiniteTimeAction(duration), m_from(from), m_to(to), m_difference(to - from)
    {
    }
    // Leaves the not-started mark: it runs again at every update.
    void start() override { m_difference = m_to - m_from; }
    void step(float t) override;
    void reverse() override;

private:
    float m_from;
    float m_to;
    float m_difference;
};

// Logs the text and the game time when reached.
class Print : public Oneshot {
    KRN_ACTION_CLASS
public:
    explicit Print(std::string text) : m_text(std::move(text)) {}
    void trigger() override;

private:
    std::string m_text;
};

// Emits an event with a payload when reached. The event is resolved against
// the node when the action is made and kept by handle: a node's event that
// went with its node is not sent, not even to the node that took its slot.
class SendEvent : public Oneshot {
    KRN_ACTION_CLASS
public:
    SendEvent(Node* node, Symbol event, void* payload);
    void trigger() override;

private:
    EventHandle m_event;
    void* m_payload;
};

// Emits an event with a component as payload when reached, the event kept
// as SendEvent keeps it. The component is held by handle: once it is gone
// the payload is null.
class SendComponentEvent : public Oneshot {
public:
    SendComponentEvent(Node* node, Symbol event, const Component* payload);
    void trigger() override;

private:
    EventHandle m_event;
    PoolHandle m_payload;
};

} // namespace Actions
} // namespace KRN
