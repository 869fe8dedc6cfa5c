/*
 * Holds a behaviour's timer task and way points by pool handle, so that an object destroyed
 * elsewhere is noticed at the next use. Only schedule() can create the task, through task();
 * cancel(), pending() and free() work on the stored handle and do nothing without one.
 */
#include "Tarnvale/behaviours/BehaviourSupport.h"

#include "base/Singleton.h"
#include "components/ai/WayPoint.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentRef.h"

#include <algorithm>

namespace KorrinGames {

using namespace KRN;

PoolHandle BehaviourTimer::task()
{
    TaskManager* tasks = Singleton<TaskManager>::exists() ? the<TaskManager>() : nullptr;
    // A null handle makes schedule() drop the request; it is not kept for later.
    if (!tasks || tasks->numSlots() == 0 || !m_make)
        return PoolHandle();
    if (!tasks->isValid(m_task))
        m_task = m_make(m_object);
    return m_task;
}

void BehaviourTimer::schedule(float seconds)
{
    const PoolHandle t = task();
    if (!t.isNull())
        the<TaskManager>()->addTask(seconds, t, false, false);
}

void BehaviourTimer::cancel()
{
    if (Singleton<TaskManager>::exists() && !m_task.isNull())
        the<TaskManager>()->cancel(m_task, false);
}

bool BehaviourTimer::pending() const
{
    return Singleton<TaskManager>::exists() && !m_task.isNull() && the<TaskManager>()->isPending(m_task);
}

void BehaviourTimer::free()
{
    // Here the flag is true, to kill the task, where cancel() passes false to keep it for
    // re-arming.
    if (Singleton<TaskManager>::exists() && !m_task.isNull())
        the<TaskManager>()->cancel(m_task, true);
    m_task = PoolHandle();
}

void appendWayPoints(std::vector<PoolHandle>& list, Symbol group)
{
    std::vector<Component*> all;
    ComponentManager::getComponents(all, WayPoint::_info.type);
    for (Component* c : all)
        if (c->active() && static_cast<WayPoint*>(c)->hasGroup(group))
            list.push_back(c->handle);
}

WayPoint* liveWayPoint(PoolHandle handle)
{
    WayPoint* w = handle.isNull() ? nullptr : resolveComponent<WayPoint>(handle);
    return w && w->owner() ? w : nullptr;
}

std::vector<WayPoint*> liveWayPoints(std::vector<PoolHandle>& list)
{
    // Erases from the caller's own list and keeps the order of the rest.
    list.erase(std::remove_if(list.begin(), list.end(), [](PoolHandle h) { return !liveWayPoint(h); }), list.end());
    std::vector<WayPoint*> out;
    out.reserve(list.size());
    for (PoolHandle h : list)
        out.push_back(liveWayPoint(h));
    return out;
}

} // namespace KorrinGames
