/*
 * Each trigger creates a pooled task whose handle joins one list; doSendEvent takes it out when
 * the task runs, and killPending empties the list on cancel and on deInit.
 */
#include "components/logic/DelayedEventSenderMultiple.h"

#include "core/tasks/TaskManager.h"

#include <algorithm>

namespace KRN {

void DelayedEventSenderMultiple::deInit()
{
    killPending();
    DelayedEventSender::deInit();
}

void DelayedEventSenderMultiple::killPending()
{
    // The list is emptied before the first cancel, so the loop walks a local vector that no change
    // to m_pending can disturb.
    std::vector<PoolHandle> doomed;
    doomed.swap(m_pending);
    if (!Singleton<TaskManager>::exists())
        return;
    for (PoolHandle task : doomed)
        the<TaskManager>()->cancel(task, true);
}

void DelayedEventSenderMultiple::onEvent(void*)
{
    TaskManager* tasks = the<TaskManager>();
    using SendTask = Task1<void, PoolHandle>;
    const PoolHandle task =
        SendTask::createTask<DelayedEventSenderMultiple, &DelayedEventSenderMultiple::doSendEvent>(this, PoolHandle());
    if (!task)
        return; // the task pool is full
    // The task hands its own handle to the call, which finds it in the list.
    static_cast<SendTask*>(tasks->getTask(task))->setArgument(task);
    if (tasks->addTask(delay(), task, true, false))
        m_pending.push_back(task);
}

void DelayedEventSenderMultiple::doSendEvent(PoolHandle task)
{
    // The handle leaves the list before the send, so a listener that cancels during the send does
    // not cancel the running task.
    const auto it = std::find(m_pending.begin(), m_pending.end(), task);
    if (it != m_pending.end())
        m_pending.erase(it);
    DelayedEventSender::doSendEvent();
}

void DelayedEventSenderMultiple::onCancelEvent(void*) { killPending(); }

KRN_REGISTER_COMPONENT(DelayedEventSenderMultiple)

} // namespace KRN
