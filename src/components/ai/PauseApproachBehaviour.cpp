/*
 * Switches a neighbouring approach behaviour off when navigation fails or stops, and on again
 * through a delayed task. Navigation events and writes to the pause time lead to pauseApproach,
 * which does the switching and schedules resume. One task is created at SceneLoaded and used for
 * each pause, so it is cancelled on state exit and killed only in deInit.
 */
#include "components/ai/PauseApproachBehaviour.h"

#include "components/ai/ApproachIntruderBehaviour.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(PauseApproachBehaviour)

void PauseApproachBehaviour::declareProperties(ComponentProperties<PauseApproachBehaviour>& p)
{
    p.accessor("pause", &PauseApproachBehaviour::pause, &PauseApproachBehaviour::setPause, &Def::pause,
               "step=0.33 min=-1 max=1000");
}

void PauseApproachBehaviour::init(void* data, InitStage::Enum stage)
{
    Behaviour::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_pause = Def().pause;
        m_approach = m_task = PoolHandle();
    } else if (stage == InitStage::SceneLoaded && owner()) {
        std::vector<Component*> found;
        owner()->getComponents(&found, ApproachIntruderBehaviour::_info.type, true, false, true);
        ApproachIntruderBehaviour* chosen = nullptr;
        for (Component* c : found)
            if (name().empty() || c->name() == name()) {
                chosen = static_cast<ApproachIntruderBehaviour*>(c);
                break;
            }
        if (!chosen && !found.empty())
            chosen = static_cast<ApproachIntruderBehaviour*>(found.back());
        m_approach = handleOf(chosen);
        hasNeeds({{"ApproachIntruderBehaviour", chosen != nullptr}});
        listenToOwn<PauseApproachBehaviour, &PauseApproachBehaviour::onRouted>("routed");
        listenToOwn<PauseApproachBehaviour, &PauseApproachBehaviour::onStopMoving>("stopMoving");
        // The check keeps an existing task, so reaching this stage again does not replace the
        // handle and lose the task it refers to.
        if (m_task.isNull())
            m_task = createTask<&PauseApproachBehaviour::resume>(this);
    }
}

void PauseApproachBehaviour::deInit()
{
    // The task manager may already be gone during shutdown, so its existence is checked before it
    // is used.
    if (Singleton<TaskManager>::exists() && !m_task.isNull())
        the<TaskManager>()->kill(m_task);
    m_task = PoolHandle();
    Behaviour::deInit();
}

ApproachIntruderBehaviour* PauseApproachBehaviour::approach() const
{
    return resolveComponent<ApproachIntruderBehaviour>(m_approach);
}

void PauseApproachBehaviour::resume()
{
    if (ApproachIntruderBehaviour* a = approach())
        a->setActive(true);
}

void PauseApproachBehaviour::setPause(float seconds)
{
    m_pause = seconds;
    if (initStage() < InitStage::LevelStarted)
        return;
    // A resume still waiting from the old pause would end the new one early: after a change from 2
    // to 5 seconds, the approach could return within 2.
    if (!m_task.isNull())
        the<TaskManager>()->cancel(m_task, false);
    pauseApproach();
}

void PauseApproachBehaviour::pauseApproach()
{
    ApproachIntruderBehaviour* a = approach();
    if (!active() || !a)
        return;
    a->setActive(false);
    // With a pause of 0 or less no resume is scheduled, so the approach stays off until something
    // else activates it.
    if (m_pause > 0.0f && !m_task.isNull())
        the<TaskManager>()->addTask(m_pause, m_task, false, false);
}

void PauseApproachBehaviour::onEnterState(void* payload) { Behaviour::onEnterState(payload); }

void PauseApproachBehaviour::onExitState(void* payload)
{
    Behaviour::onExitState(payload);
    // A resume left waiting would switch the approach on after this state has ended.
    if (!m_task.isNull() && Singleton<TaskManager>::exists())
        the<TaskManager>()->cancel(m_task, false);
}

void PauseApproachBehaviour::onRouted(void*)
{
    // Starts as true so that a failed read of the property, such as on a node without Navigate,
    // does not count as unreachable and causes no pause.
    bool reachable = true;
    if (owner() && owner()->getPropertyValue("Navigate", "targetReachable", &reachable) && !reachable)
        pauseApproach();
}

void PauseApproachBehaviour::onStopMoving(void*) { pauseApproach(); }

} // namespace KRN
