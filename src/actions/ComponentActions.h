#pragma once

#include "actions/Action.h"
#include "memory/ObjectPool.h"

namespace KRN {

class Component;

namespace Actions {

// Sets a component's active switch when reached; undone, it sets the
// opposite. The component is held by handle: one that has gone meanwhile
// (freed, even while its slot is not reused yet) is left alone.
class SetComponentActive : public Oneshot {
public:
    SetComponentActive(Component* component, bool active);
    void trigger() override;
    void reverse() override { m_active = !m_active; }

private:
    PoolHandle m_component;
    bool m_active;
};

// Runs a task of the task manager now when reached, if the task still
// exists (scheduled or not; its schedule is left as it is). Deleting the
// action takes the task off the schedule and, with `kill`, frees it: the
// action then owns the task.
class Task : public Oneshot {
    KRN_ACTION_CLASS
public:
    Task(PoolHandle task, bool kill) : m_task(task), m_kill(kill) {}
    ~Task() override;
    void trigger() override;

private:
    PoolHandle m_task;
    bool m_kill;
};

} // namespace Actions
} // namespace KRN
