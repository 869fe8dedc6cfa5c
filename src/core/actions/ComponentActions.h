#pragma once

#include "core/actions/Action.h"
#include "memory/ObjectPool.h"

namespace KRN {

class Component;

namespace Actions {

// Sets a component's active switch when reached. The component is held by
// handle: one that has gone meanwhile is left alone.
class SetComponentActive : public Oneshot {
public:
    SetComponentActive(Component* component, bool active);
    void trigger() override;

private:
    PoolHandle m_component;
    bool m_active;
};

// Completes (runs, then kills) a task when reached, if the task manager
// still holds it pending; a task that has run, was killed or is gone is
// left alone.
class Task : public Oneshot {
public:
    explicit Task(PoolHandle task) : m_task(task) {}
    void trigger() override;

private:
    PoolHandle m_task;
};

} // namespace Actions
} // namespace KRN
