#pragma once

#include "core/Symbol.h"
#include "core/actions/Action.h"
#include "memory/ObjectPool.h"

#include <initializer_list>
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
// step, and a one-shot at the end always fires.
class Sequence : public FiniteTimeAction {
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

    const std::vector<ActionBase*>& children() const { return m_children; }

private:
    std::vector<ActionBase*> m_children;
    ActionBase* m_current = nullptr;
    size_t m_position = 0;
    float m_completed = 0.0f; // durations of the completed children
};

// Waits its duration.
class Delay : public FiniteTimeAction {
public:
    explicit Delay(float duration) : FiniteTimeAction(duration) {}
    void reverse() override {}
};

// Emits an event with a payload when reached. The name is resolved against
// the node when the action is made.
class SendEvent : public Oneshot {
public:
    SendEvent(Node* node, Symbol event, void* payload);
    void trigger() override;

private:
    Symbol m_event;
    void* m_payload;
};

// Emits an event with a component as payload when reached. The component
// is held by handle: once it is gone the payload is null.
class SendComponentEvent : public Oneshot {
public:
    SendComponentEvent(Node* node, Symbol event, const Component* payload);
    void trigger() override;

private:
    Symbol m_event;
    PoolHandle m_payload;
};

} // namespace Actions
} // namespace KRN
