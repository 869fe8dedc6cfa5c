/*
 * Runs deferred calls once their game-time deadline has come. A task's constructor registers it
 * for a pool slot, a handle and a place in its owner's list; addTask then enters it in a schedule
 * ordered by deadline, and update runs what is due. Killing only marks a task and queues its
 * handle, and the object is deleted at the start of an update, so a task may be killed while its
 * own call is still running. Callers hold handles, which are resolved again on use, so a stale one
 * does nothing.
 */
#include "core/tasks/TaskManager.h"

#include "componentsystem/Component.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "platform/os/Logger.h"

#include <cmath>

namespace KRN {

std::string TaskOwner::text() const
{
    std::string name = describe ? describe(object) : std::string();
    return name.empty() ? std::string("an object without a name") : name;
}

std::string describeComponentTaskOwner(const Component* component)
{
    std::string text = component->className().c_str();
    if (const Node* node = component->owner())
        text += std::string(" on ") + node->name().c_str();
    return text;
}

// Only the base part of the task exists at this point, so registerTask may use the TaskBase fields
// but nothing of the derived class.
TaskBase::TaskBase(TaskOwner owner) : m_owner(owner) { Singleton<TaskManager>::instance()->registerTask(this); }

PoolHandle TaskBase::adopt(TaskBase* task)
{
    const PoolHandle h = task->handle;
    // A refused task has a null handle and sits in no slot, so nothing else would delete it. A
    // registered one belongs to the manager.
    if (!h)
        delete task;
    return h;
}

TaskManager::~TaskManager()
{
    // Slots are set to null when their task is deleted, and deleting null does nothing, so the
    // walk need not tell used slots from free ones.
    for (u32 i = 0; i < m_pool.size(); ++i)
        delete m_pool[i];
}

float TaskManager::now() { return the<GameClock>()->currentTime(); }

void TaskManager::init(unsigned n)
{
    // Tasks still pending go with the old pool, and their ids with them:
    // the pool is resized only with nothing in use.
    for (u32 i = 0; i < m_pool.size(); ++i) {
        delete m_pool[i];
        m_pool[i] = nullptr;
    }
    while (m_pool.count() > 0)
        m_pool.freeId(m_pool.usedIds()[m_pool.count() - 1]);
    m_pool.setName("task");
    // The schedule and the owner lists hold raw pointers to the tasks deleted above, so they are
    // emptied before new tasks can register.
    m_schedule.clear();
    m_killList.clear();
    m_byOwner.clear();
    m_toldFull.clear();
    m_pool.setSize(n);
}

void TaskManager::registerTask(TaskBase* task)
{
    if (m_refuseWhenFull && !m_pool.canFetch()) {
        ++m_refused;
        task->handle = PoolHandle();
        // insert tells whether the owner was new to the set, which limits the notice to one per
        // owner until deleteKilled empties the set.
        if (m_toldFull.insert(task->m_owner.object).second)
            Notices::notify(WarnLevel::Error,
                            ("The task pool is full (" + std::to_string(m_pool.size()) +
                             "): a task of " + task->m_owner.text() + " is left out")
                                .c_str());
        return;
    }
    const u32 generation = m_generation.next();
    const u32 id = m_pool.fetchId(); // fatal when full
    // The generation sets this handle apart from older ones for the same slot. The slot number is
    // narrowed to 16 bits, so handles can tell at most 65536 slots apart.
    task->handle = PoolHandle::make(generation, 0, static_cast<u16>(id));
    task->m_pending = false;
    task->m_scheduled = false;
    m_pool[id] = task;
    std::vector<TaskBase*>& owned = m_byOwner[task->m_owner.object];
    // The position is kept so that forgetOwner needs no search: an owner's third task gets slot 2.
    task->m_ownerSlot = u32(owned.size());
    owned.push_back(task);
}

void TaskManager::forgetOwner(TaskBase* task)
{
    auto it = m_byOwner.find(task->m_owner.object);
    if (it == m_byOwner.end())
        return;
    std::vector<TaskBase*>& owned = it->second;
    const u32 slot = task->m_ownerSlot;
    if (slot >= owned.size() || owned[slot] != task)
        return;
    // The last task fills the gap, so order is not kept: removing A from A, B, C leaves C, B, with
    // C's slot now 0. If the task is itself the last, the two assignments change nothing.
    owned[slot] = owned.back();
    owned[slot]->m_ownerSlot = slot;
    owned.pop_back();
    if (owned.empty())
        m_byOwner.erase(it);
}

void TaskManager::cancelOwnedBy(const void* owner)
{
    auto it = m_byOwner.find(owner);
    if (it == m_byOwner.end())
        return;
    // Killing leaves the list as it is; the tasks leave it when deleted.
    for (TaskBase* task : it->second)
        if (!task->m_killed)
            cancel(task->handle, true);
}

size_t TaskManager::numOwnedBy(const void* owner) const
{
    auto it = m_byOwner.find(owner);
    if (it == m_byOwner.end())
        return 0;
    // Killed tasks stay in the list until they are deleted, so the list's size would count too
    // many.
    size_t n = 0;
    for (const TaskBase* task : it->second)
        n += task->m_killed ? 0 : 1;
    return n;
}

TaskBase* TaskManager::getTask(PoolHandle handle) const { return m_pool.resolve(handle); }

void TaskManager::unschedule(TaskBase* task)
{
    // m_entry may be used only while m_scheduled is set; the flag makes a second call harmless.
    if (task->m_scheduled) {
        m_schedule.erase(task->m_entry);
        task->m_scheduled = false;
    }
}

PoolHandle TaskManager::addTask(float delay, PoolHandle handle, bool killWhenDone, bool repeat)
{
    TaskBase* task = getTask(handle);
    if (!task) {
        // The null handle of a refused task was reported when it was made.
        if (handle)
            KRN_LOG("TaskManager: addTask with a handle that names no task (%llu)",
                    static_cast<unsigned long long>(handle.value()));
        return PoolHandle();
    }
    // One such deadline would stop every task after it in the schedule.
    if (!std::isfinite(delay)) {
        KRN_LOG("TaskManager: a task of %s asked for a delay of %f; it is not scheduled", task->m_owner.text().c_str(),
                static_cast<double>(delay));
        // A one-shot task that is not pending would never run and so never be killed by update; it
        // would hold its slot for good. A pending one keeps its earlier deadline.
        if (killWhenDone && !repeat && !task->m_pending) {
            kill(handle);
            return PoolHandle();
        }
        return handle;
    }
    // Re-arming replaces the old deadline: a task due at 11, armed again at 10 with a delay of 2,
    // is due at 12 only.
    unschedule(task);
    task->m_entry = m_schedule.emplace(now() + delay, task);
    task->m_scheduled = true;
    task->m_pending = true;
    task->m_interval = delay;
    task->m_repeat = repeat;
    task->m_killWhenDone = killWhenDone;
    return handle;
}

void TaskManager::cancel(PoolHandle handle, bool kill)
{
    TaskBase* task = getTask(handle);
    if (!task)
        return;
    task->m_pending = false;
    unschedule(task);
    if (kill)
        this->kill(handle);
}

void TaskManager::kill(PoolHandle handle)
{
    TaskBase* task = getTask(handle);
    if (!task)
        return;
    task->m_pending = false;
    // The flag keeps a handle from being queued twice. The schedule entry may remain, and update
    // skips the call of a killed task.
    if (!task->m_killed) {
        task->m_killed = true;
        m_killList.push_back(handle);
    }
}

void TaskManager::killAll()
{
    KRN_LOG("******* max tasks: %i *******", static_cast<int>(m_pool.maxAllocations()));
    // kill frees no slot, so the used ids do not shift during the loop.
    for (u32 k = 0; k < m_pool.count(); ++k)
        kill(m_pool[m_pool.usedIds()[k]]->handle);
}

void TaskManager::complete(PoolHandle handle, bool kill)
{
    TaskBase* task = getTask(handle);
    if (!task)
        return;
    // The call runs whether or not the task is pending, and a pending deadline will run it again
    // unless the task is killed.
    task->complete();
    if (kill)
        this->kill(handle);
}

bool TaskManager::isPending(PoolHandle handle) const
{
    const TaskBase* task = getTask(handle);
    return task && task->m_pending;
}

float TaskManager::timeUntilCompletion(PoolHandle handle) const
{
    const TaskBase* task = getTask(handle);
    // Negative when the deadline has passed but update has not reached the task yet.
    return task && task->m_pending && task->m_scheduled ? task->m_entry->first - now() : 0.0f;
}

float TaskManager::startTime(PoolHandle handle) const
{
    const TaskBase* task = getTask(handle);
    // The start is worked back from the deadline: due at 12 with an interval of 2 gives 10.
    return task && task->m_pending && task->m_scheduled ? task->m_entry->first - task->m_interval : -1.0f;
}

float TaskManager::timeSinceStart(PoolHandle handle) const
{
    return isPending(handle) ? now() - startTime(handle) : 0.0f;
}

float TaskManager::duration(PoolHandle handle) const
{
    const TaskBase* task = getTask(handle);
    return task && task->m_pending ? task->m_interval : -1.0f;
}

void TaskManager::deleteKilled()
{
    std::vector<PoolHandle> doomed;
    // A kill made while the loop runs, say by a destructor, goes to the emptied member list and
    // waits for the next update.
    doomed.swap(m_killList);
    for (PoolHandle handle : doomed) {
        TaskBase* task = getTask(handle);
        if (!task)
            continue;
        // The schedule entry and, below, the owner's list must let go of the task while its fields
        // can still be read.
        cancel(handle, false);
        m_pool[handle.index()] = nullptr;
        m_pool.freeId(handle.index());
        forgetOwner(task);
        delete task;
    }
    if (!m_toldFull.empty() && m_pool.canFetch())
        m_toldFull.clear();
}

void TaskManager::update()
{
    // Tasks run from inside this pass may not start another.
    if (m_updating)
        return;
    deleteKilled();
    if (m_schedule.empty())
        return;
    m_updating = true;
    const float t = now();
    ++m_pass;
    for (;;) {
        // A task runs at most once per pass: entries of tasks that already
        // ran in it (a zero-interval repeat, a task re-arming itself for now)
        // wait for the next pass, while other due tasks still run.
        auto e = m_schedule.begin();
        while (e != m_schedule.end() && e->second->m_ranInPass == m_pass)
            ++e;
        if (e == m_schedule.end() || !(e->first <= t))
            break;
        TaskBase* task = e->second;
        task->m_ranInPass = m_pass;
        if (task->m_repeat) {
            // The next deadline counts from this pass, not from the missed one.
            task->m_entry = m_schedule.emplace(t + task->m_interval, task);
            task->m_scheduled = true;
        } else {
            // Cleared before the call, so that re-arming from inside it adds an entry instead of
            // erasing e, which is still in use below.
            task->m_scheduled = false;
            task->m_pending = false;
        }
        if (!task->m_killed)
            task->complete();
        // The entry stays in place during the call; nothing else removes it.
        m_schedule.erase(e);
        // A task its own call re-armed stays scheduled.
        if (!task->m_repeat && task->m_killWhenDone && !task->m_pending)
            kill(task->handle);
    }
    m_updating = false;
}

} // namespace KRN
