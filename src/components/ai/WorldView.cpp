/*
 * Holds one creature's knowledge of an intruder and announces changes of it on the creature's
 * node. Setting an intruder raises suspicion at once; losing one goes through clearIntruder, which
 * lowers it at once or through a delayed task. Intruder and owning component are kept as handles,
 * so the getters resolve them on each call and a destroyed node reads as none.
 */
#include "components/ai/WorldView.h"

#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/SaveEvents.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(WorldView)

void WorldView::declareProperties(ComponentProperties<WorldView>& p)
{
    p.field("suspicious", &WorldView::m_suspicious, &Def::suspicious).unsaved();
    p.field("intruderAlwaysVisible", &WorldView::intruderAlwaysVisible, &Def::intruderAlwaysVisible);
    p.accessor("intruderVisible", &WorldView::intruderVisible, &WorldView::setIntruderVisible, &Def::intruderVisible);
    p.accessor("visibleRange", &WorldView::visibleRange, &WorldView::setSavedVisibleRange, &Def::visibleRange,
               "step=1 min=0 max=1000");
    p.wo("overrideVisibleRange", &WorldView::setVisibleRange);
    p.callback("resetVisibleRange", &WorldView::resetVisibleRange).unsaved();
    p.ro<PropertyType::Name>("intruderName", &WorldView::intruderName).unsaved();
    p.field("unsuspiciousDelay", &WorldView::unsuspiciousDelay, &Def::unsuspiciousDelay, "step=0.1 min=0");
}

void WorldView::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != InitStage::Allocated)
        return;
    m_intruder = PoolHandle();
    m_intruderOwner = PoolHandle();
    m_suspicious = m_visible = false;
    SaveEvents::listen<WorldView, &WorldView::onSync>(this);
    unsuspiciousTask();
}

void WorldView::deInit()
{
    if (Singleton<TaskManager>::exists() && !m_unsuspiciousTask.isNull())
        the<TaskManager>()->kill(m_unsuspiciousTask);
    m_unsuspiciousTask = PoolHandle();
    m_intruder = m_intruderOwner = PoolHandle();
    Super::deInit();
}

// Made once and reused; made late when the task pool was not ready at the
// component's allocation.
PoolHandle WorldView::unsuspiciousTask()
{
    TaskManager* tasks = Singleton<TaskManager>::exists() ? the<TaskManager>() : nullptr;
    if (!tasks || tasks->numSlots() == 0)
        return PoolHandle();
    // The task calls becomeUnsuspicious with false, which writes the flag directly; setSuspicious
    // would cancel the very task that is running.
    if (!tasks->isValid(m_unsuspiciousTask))
        m_unsuspiciousTask = createTask<&WorldView::becomeUnsuspicious>(this, false);
    return m_unsuspiciousTask;
}

Node* WorldView::intruder() const { return NodeManager::getNode(m_intruder); }

Component* WorldView::intruderOwner() const { return resolveComponent<Component>(m_intruderOwner); }

void WorldView::setIntruderOwner(Component* owner) { m_intruderOwner = handleOf(owner); }

void WorldView::setSuspicious(bool on)
{
    // Cancelled first, or a delayed reset from an earlier loss would overwrite the value set here.
    if (Singleton<TaskManager>::exists() && !m_unsuspiciousTask.isNull())
        the<TaskManager>()->cancel(m_unsuspiciousTask, false);
    m_suspicious = on;
}

Symbol WorldView::intruderName() const
{
    const Node* node = intruder();
    return node ? node->fullName() : Symbol();
}

void WorldView::setIntruder(Node* node, Component* by)
{
    // While no owning component can be resolved, any caller may change the intruder.
    const Component* current = intruderOwner();
    if (current && current != by)
        return;
    // Compares with the resolved node: once the intruder is destroyed, passing null counts as no
    // change and returns here. dropGoneIntruder handles that case.
    if (node == intruder())
        return;
    m_intruder = node ? node->handle : PoolHandle();
    if (!node) {
        clearIntruder();
        return;
    }
    setSuspicious(true);
    if (initStage() >= InitStage::SceneLoaded)
        if (owner())
            the<EventManager>()->emitNodeEvent(owner(), "intruderChanged", node);
}

void WorldView::dropGoneIntruder()
{
    // Only a handle that is set but no longer resolves gets past this test. Resetting it below
    // makes a second call do nothing, so the event goes out once.
    if (m_intruder.isNull() || intruder())
        return;
    m_intruder = PoolHandle();
    clearIntruder();
}

void WorldView::clearIntruder()
{
    // With a delay of 3 the creature stays suspicious for 3 seconds after the loss; a new intruder
    // after 2 seconds cancels the reset through setSuspicious(true). Without a usable task the
    // flag drops at once.
    const PoolHandle task = unsuspiciousDelay > 0.0f ? unsuspiciousTask() : PoolHandle();
    if (!task.isNull())
        the<TaskManager>()->addTask(unsuspiciousDelay, task, false, false);
    else
        setSuspicious(false);
    if (initStage() >= InitStage::SceneLoaded)
        if (owner())
            the<EventManager>()->emitNodeEvent(owner(), "intruderChanged", nullptr);
}

} // namespace KRN
