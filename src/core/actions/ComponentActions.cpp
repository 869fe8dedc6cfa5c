/*
 * One-shot actions that reach a component or a task through a pool handle resolved only at the
 * trigger, so the target may vanish between construction and firing.
 */
#include "core/actions/ComponentActions.h"

#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/tasks/TaskManager.h"

namespace KRN::Actions {

SetComponentActive::SetComponentActive(Component* component, bool active)
    : m_component(component ? component->handle : PoolHandle()), m_active(active)
{
}

void SetComponentActive::trigger()
{
    if (Component* component = ComponentManager::resolveHandle(m_component))
        component->setActive(m_active);
}

void Task::trigger()
{
    if (!Singleton<TaskManager>::exists())
        return;
    // Fetched only after the check above, so the manager is known to exist.
    TaskManager* tasks = the<TaskManager>();
    if (tasks->isPending(m_task))
        tasks->complete(m_task, true);
}

} // namespace KRN::Actions
