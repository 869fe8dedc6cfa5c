#include "core/tasks/TaskManager.h"

#include "core/GameClock.h"
#include "platform/Logger.h"

namespace KRN {

TaskBase::TaskBase() { Singleton<TaskManager>::instance()->registerTask(this); }

TaskManager::~TaskManager()
{
    for (u32 i = 0; i < m_pool.size(); ++i)
        delete m_pool[i];
}

float TaskManager::now() { return the<GameClock>()->currentTime(); }

void TaskManager::init(unsigned n)
{
    for (u32 i = 0; i < m_pool.size(); ++i)
        delete m_pool[i];
    m_schedule.clear();
    m_killList.clear();
    m_pool.setSize(n);
}

void TaskManager::registerTask(TaskBase* task)
{
    const u32 generation = m_generation.next();
    const u32 id = m_pool.fetchId(); // fatal when full
    task->handle = PoolHandle::make(generation, 0, static_cast<u16>(id));
    task->m_pending = false;
    task->m_scheduled = false;
    m_pool[id] = task;
}

TaskBase* TaskManager::getTask(PoolHandle handle) const { return m_pool.resolve(handle); }

void TaskManager::unschedule(TaskBase* task)
{
    if (task->m_scheduled) {
        m_schedule.erase(task->m_entry);
        task->m_scheduled = false;
    }
}

PoolHandle TaskManager::addTask(float delay, PoolHandle handle, bool killWhenDone, bool repeat)
{
    TaskBase* task = getTask(handle);
    if (!task) {
        KRN_LOG("TaskManager: addTask with a handle that names no task (%llu)",
                static_cast<unsigned long long>(handle.value()));
        return PoolHandle();
    }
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
    if (!task->m_killed) {
        task->m_killed = true;
        m_killList.push_back(handle);
    }
}

void TaskManager::killAll()
{
    KRN_LOG("******* max tasks: %i *******", static_cast<int>(m_pool.maxAllocations()));
    for (u32 k = 0; k < m_pool.count(); ++k)
        kill(m_pool[m_pool.usedIds()[k]]->handle);
}

void TaskManager::complete(PoolHandle handle, bool kill)
{
    TaskBase* task = getTask(handle);
    if (!task)
        return;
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
    return task && task->m_pending && task->m_scheduled ? task->m_entry->first - now() : 0.0f;
}

float TaskManager::startTime(PoolHandle handle) const
{
    const TaskBase* task = getTask(handle);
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
    doomed.swap(m_killList);
    for (PoolHandle handle : doomed) {
        TaskBase* task = getTask(handle);
        if (!task)
            continue;
        cancel(handle, false);
        m_pool[handle.index()] = nullptr;
        m_pool.freeId(handle.index());
        delete task;
    }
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
