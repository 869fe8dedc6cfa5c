#include "actions/ComponentActions.h"

#include "componentsystem/ComponentRef.h"
#include "core/tasks/TaskManager.h"

namespace KRN::Actions {

KRN_REGISTER_ACTION(Task)

SetComponentActive::SetComponentActive(Component* component, bool active) : m_component(handleOf(component)), m_active(active)
{
}

void SetComponentActive::trigger()
{
    // resolveHandle still answers a freed component until its slot is
    // reused, and setActive would mark the freed slot alive.
    if (Component* component = resolveComponent<Component>(m_component))
        component->setActive(m_active);
}

Task::~Task()
{
    if (Singleton<TaskManager>::exists())
        the<TaskManager>()->cancel(m_task, m_kill);
}

void Task::trigger()
{
    if (!Singleton<TaskManager>::exists())
        return;
    TaskManager* tasks = the<TaskManager>();
    if (tasks->getTask(m_task))
        tasks->complete(m_task, false);
}

} // namespace KRN::Actions
