#pragma once

#include "base/Singleton.h"
#include "core/tasks/Task.h"
#include "memory/ObjectPool.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace KRN {

// The scheduler of deferred calls in game time (GameClock::currentTime, which
// stands still while the game is paused). Tasks are addressed by handle;
// the last update of every normal frame runs those whose deadline has come,
// in deadline order, ties in the order they were scheduled.
//
// Patterns:
//     // one-shot: runs once, deleted afterwards
//     tasks->addTask(delay, createTask<&Bird::land>(this, 2.0f), true, false);
//     // kept by a component: created once, re-armed, cancelled in deInit
//     m_timer = createTask<&Bird::onTimer>(this);
//     tasks->addTask(delay, m_timer, false, false);
//     tasks->cancel(m_timer, true);
//     // repeating
//     tasks->addTask(period, handle, false, true);
class TaskManager {
public:
    TaskManager() = default;
    ~TaskManager();
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // The pool gets n slots, all empty (tasks left from before are deleted).
    void init(unsigned n);
    // Called by the TaskBase constructor: a slot and a handle, not scheduled.
    // When every slot is in use: fatal, or while refusing, the handle stays
    // null and the owner gets one notice until a slot frees up.
    void registerTask(TaskBase* task);
    // Loading the game's own data stops on a full pool; a running game (and
    // a user package's level) refuses the task instead.
    void setRefuseWhenFull(bool refuse) { m_refuseWhenFull = refuse; }
    bool refusesWhenFull() const { return m_refuseWhenFull; }
    u32 refusedCount() const { return m_refused; }

    // Schedules the task delay seconds of game time from now (re-arming it
    // when it is scheduled already); returns the handle, or the null handle
    // (and nothing happens) for a stale one. A delay that is no number or
    // infinite is refused with a log line: nothing is scheduled, and a
    // one-shot task that was not pending is killed. A negative delay is due
    // at once.
    PoolHandle addTask(float delay, PoolHandle handle, bool killWhenDone, bool repeat);
    // Takes the task off the schedule; then kills it when asked.
    void cancel(PoolHandle handle, bool kill);
    // Cancels and kills every task whose call goes to owner (a component
    // that is going away).
    void cancelOwnedBy(const void* owner);
    size_t numOwnedBy(const void* owner) const;
    // The task never runs again; it is deleted at the start of the next update.
    void kill(PoolHandle handle);
    // Logs the high-water mark and kills every task (a level unload).
    void killAll();
    // Runs the task's call now (then kills it when asked); the schedule is untouched.
    void complete(PoolHandle handle, bool kill);

    bool isValid(PoolHandle handle) const { return getTask(handle) != nullptr; }
    TaskBase* getTask(PoolHandle handle) const;
    bool isPending(PoolHandle handle) const;
    // Pending: deadline - now; else 0.
    float timeUntilCompletion(PoolHandle handle) const;
    // Pending: now - startTime; else 0.
    float timeSinceStart(PoolHandle handle) const;
    // Pending: deadline - interval; else -1.
    float startTime(PoolHandle handle) const;
    // Pending: interval; else -1.
    float duration(PoolHandle handle) const;

    // Deletes the killed tasks, then runs every due task.
    void update();
    // Nothing: the manager and its tasks go with its singleton.
    void shutdown() {}

    unsigned numSlots() const { return m_pool.size(); }
    unsigned numTasks() const { return m_pool.count(); }
    unsigned maxTasks() const { return m_pool.maxAllocations(); }
    size_t numScheduled() const { return m_schedule.size(); }

private:
    static float now();
    void unschedule(TaskBase* task);
    void deleteKilled();
    void forgetOwner(TaskBase* task);

    ObjectPool<TaskBase*> m_pool;
    GenerationCounter m_generation;
    TaskSchedule m_schedule;
    std::vector<PoolHandle> m_killList;
    unsigned long long m_pass = 0;
    bool m_updating = false;
    bool m_refuseWhenFull = false;
    u32 m_refused = 0;
    // Owners told about the full pool since it last had room.
    std::unordered_set<const void*> m_toldFull;
    // The tasks of each receiving object, live or killed.
    std::unordered_map<const void*, std::vector<TaskBase*>> m_byOwner;
};

} // namespace KRN
