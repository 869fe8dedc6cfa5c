/*
 * Sends "heal" again and again to the nodes that entered an area. The enter and leave events are
 * bound by connect; onEnter starts one repeating task per intruder, whose calls run through pulse
 * to heal. The tasks and their nodes are paired in m_healed, which onEnter fills and stop shrinks,
 * so an entry and its task begin and end together.
 */
#include "Tarnvale/gameplay/HealingZone.h"

#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/tasks/TaskManager.h"

#include <algorithm>

namespace KorrinGames {

void HealingZone::declareProperties(KRN::ComponentProperties<HealingZone>& p)
{
    p.field("healingInterval", &HealingZone::m_healingInterval, &Def::healingInterval, "min=0 step=0.1");
    p.accessor("enterEventName", &HealingZone::enterEventName, &HealingZone::setEnterEventName,
               &Def::enterEventName);
    p.accessor("leaveEventName", &HealingZone::leaveEventName, &HealingZone::setLeaveEventName,
               &Def::leaveEventName);
    p.field("amount", &HealingZone::m_amount, &Def::amount, "min=0 step=0.1");
}

void HealingZone::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        // Pool slots are reused: the connections of an earlier life are
        // forgotten, not disconnected.
        m_enterEvent = m_leaveEvent = KRN::EventHandle();
        m_healed.clear();
    } else if (stage == KRN::InitStage::SceneLoaded) {
        setEnterEventName(m_enterEventName);
        setLeaveEventName(m_leaveEventName);
    }
}

void HealingZone::deInit()
{
    // The tasks call back into this object, so they are cancelled before the rest is taken down.
    stopAll();
    if (Singleton<KRN::EventManager>::exists()) {
        the<KRN::EventManager>()->unbind(this, &m_enterEvent);
        the<KRN::EventManager>()->unbind(this, &m_leaveEvent);
    }
    Super::deInit();
}

void HealingZone::connect(KRN::EventHandle* bound, KRN::Symbol name, const char* ownEvent, bool enter)
{
    KRN::EventManager* events = the<KRN::EventManager>();
    // The old binding goes first; otherwise a renamed zone would still react to its former event.
    events->unbind(this, bound);
    KRN::EventHandle made;
    if (!name.empty())
        made = events->getEventHandle(name);
    else if (KRN::Node* node = owner())
        made = events->getEventHandle(node, ownEvent);
    KRN::Event* signal = made.empty() ? nullptr : events->resolve(made);
    if (!signal)
        return;
    // The method is a template argument and must be known at compile time, hence a branch instead
    // of a method pointer passed in.
    if (enter)
        signal->connectMethod<HealingZone, &HealingZone::onEnter>(this);
    else
        signal->connectMethod<HealingZone, &HealingZone::onLeave>(this);
    events->addSubscriber(this, signal);
    *bound = made;
}

void HealingZone::setEnterEventName(KRN::Symbol name)
{
    m_enterEventName = name;
    connect(&m_enterEvent, name, "onEnter", true);
}

void HealingZone::setLeaveEventName(KRN::Symbol name)
{
    m_leaveEventName = name;
    connect(&m_leaveEvent, name, "onExit", false);
}

void HealingZone::onEnter(void* intruder)
{
    auto* node = static_cast<KRN::Node*>(intruder);
    if (!node)
        return;
    // Entering again restarts the node's pulses rather than doubling them.
    for (std::size_t i = 0; i < m_healed.size(); ++i)
        if (m_healed[i].node == node->handle) {
            stop(i);
            break;
        }
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    const KRN::PoolHandle task = KRN::createTask<&HealingZone::pulse>(this, node->handle);
    // Without a task nothing is recorded, which keeps numHealed() equal to the number of running
    // tasks.
    if (!task)
        return;
    // Recorded before the task is started, so pulse and stop can find the entry as soon as the
    // task runs.
    m_healed.push_back({node->handle, task});
    // A repeating task runs once per task pass at most, so 0 pulses once a frame.
    tasks->addTask(std::max(m_healingInterval, 0.0f), task, false, true);
}

void HealingZone::onLeave(void* intruder)
{
    for (std::size_t i = 0; i < m_healed.size(); ++i)
        if (intruder && m_healed[i].node == static_cast<KRN::Node*>(intruder)->handle) {
            stop(i);
            return;
        }
    // Also reached with a null payload, since the loop then matches nothing.
    stopAll();
}

void HealingZone::pulse(KRN::PoolHandle handle)
{
    KRN::Node* node = KRN::NodeManager::getNode(handle);
    if (node) {
        heal(node);
        return;
    }
    // The node no longer exists, but its handle still identifies the entry. Stopping cancels the
    // task this very call came from, and the erase shifts the list, so the loop must not go on.
    for (std::size_t i = 0; i < m_healed.size(); ++i)
        if (m_healed[i].node == handle) {
            stop(i);
            return;
        }
}

void HealingZone::heal(KRN::Node* node)
{
    // The listener gets a pointer to the member itself, so a changed amount applies from the next
    // pulse on without restarting tasks.
    if (node && active())
        the<KRN::EventManager>()->emitNodeEvent(node, "heal", &m_amount);
}

void HealingZone::stop(std::size_t index)
{
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_healed[index].task, true);
    // Later entries move down by one, so indexes held by a caller are stale after this.
    m_healed.erase(m_healed.begin() + std::ptrdiff_t(index));
}

void HealingZone::stopAll()
{
    // Working from the back means no entry has to be moved.
    while (!m_healed.empty())
        stop(m_healed.size() - 1);
}

KRN_REGISTER_COMPONENT(HealingZone)

} // namespace KorrinGames
