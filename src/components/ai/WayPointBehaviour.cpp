/*
 * Steers a creature between the way points of one group, each held as a handle that is resolved
 * again before use. The base class collects the list; the two derived behaviours choose from it,
 * pass a position to setTarget and then react to events on their own node. The random one draws
 * from the whole group and uses a delayed task to try again after a failed draw. The hopping one
 * keeps a start and a target, and on a stop makes the target the new start before drawing a
 * neighbour.
 */
#include "components/ai/WayPointBehaviour.h"

#include "components/ai/Navigate.h"
#include "components/ai/WayPoint.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

#include <glm/geometric.hpp>

#include <cfloat>
#include <cstdlib>

namespace KRN {

KRN_REGISTER_COMPONENT(WayPointBehaviour)
KRN_REGISTER_COMPONENT(PickRandomWayPointBehaviour)
KRN_REGISTER_COMPONENT(WayPointHoppingBehaviour)

// ---- WayPointBehaviour

void WayPointBehaviour::declareProperties(ComponentProperties<WayPointBehaviour>& p)
{
    p.accessor<PropertyType::Name>("group", &WayPointBehaviour::group, &WayPointBehaviour::setGroup, &Def::group);
}

void WayPointBehaviour::init(void* data, InitStage::Enum stage)
{
    NavigateBehaviour::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_group = Symbol();
        m_wayPoints.clear();
    } else if (stage == InitStage::SceneLoaded) {
        // Collected again here because a group set earlier may have been matched before all way
        // points of the scene existed.
        getWayPoints();
    }
}

void WayPointBehaviour::setGroup(Symbol group)
{
    m_group = group;
    getWayPoints();
}

void WayPointBehaviour::getWayPoints()
{
    m_wayPoints.clear();
    std::vector<Component*> all;
    ComponentManager::getComponents(all, WayPoint::_info.type);
    for (Component* c : all)
        if (static_cast<WayPoint*>(c)->hasGroup(m_group))
            m_wayPoints.push_back(c->handle);
}

std::vector<WayPoint*> WayPointBehaviour::wayPoints() const
{
    std::vector<WayPoint*> out;
    // Handles whose way point is gone or has no owner are left out, so the result can be shorter
    // than wayPointCount().
    for (PoolHandle h : m_wayPoints)
        if (WayPoint* w = resolveComponent<WayPoint>(h); w && w->owner())
            out.push_back(w);
    return out;
}

// ---- PickRandomWayPointBehaviour

void PickRandomWayPointBehaviour::declareProperties(ComponentProperties<PickRandomWayPointBehaviour>& p)
{
    p.field("pickOnStopMoving", &PickRandomWayPointBehaviour::pickOnStopMoving, &Def::pickOnStopMoving);
    p.field("targetVariance", &PickRandomWayPointBehaviour::targetVariance, &Def::targetVariance,
            "step=0.1 min=-10 max=10");
}

void PickRandomWayPointBehaviour::init(void* data, InitStage::Enum stage)
{
    WayPointBehaviour::init(data, stage);
    if (stage == InitStage::Allocated) {
        pickOnStopMoving = false;
        targetVariance = 0.0f;
        repickTask();
    }
}

void PickRandomWayPointBehaviour::deInit()
{
    WayPointBehaviour::deInit();
    if (Singleton<TaskManager>::exists() && !m_task.isNull())
        the<TaskManager>()->kill(m_task);
    m_task = PoolHandle();
}

// Made once and reused; made late when the task pool was not ready at the
// component's allocation.
PoolHandle PickRandomWayPointBehaviour::repickTask()
{
    TaskManager* tasks = Singleton<TaskManager>::exists() ? the<TaskManager>() : nullptr;
    if (!tasks || tasks->numSlots() == 0)
        return PoolHandle();
    // A valid task is kept, so calling this repeatedly costs no further pool slots.
    if (!tasks->isValid(m_task))
        m_task = createTask<&PickRandomWayPointBehaviour::setNewTarget>(this);
    return m_task;
}

void PickRandomWayPointBehaviour::pickLater()
{
    const PoolHandle task = repickTask();
    // The draw is delayed rather than called directly: setNewTarget comes back here when its draws
    // fail, so a direct call would recurse for as long as nothing is reachable.
    if (!task.isNull())
        the<TaskManager>()->addTask(0.05f, task, false, false);
}

void PickRandomWayPointBehaviour::setNewTarget()
{
    // An empty group schedules no retry; the next attempt comes from entering the state or from
    // one of the two events.
    if (m_wayPoints.empty())
        return;
    const Navigate* nav = navigate();
    // The draws are independent and may hit the same way point again: with a single unreachable
    // one, all four fail on it and pickLater takes over.
    for (int draw = 0; draw < 4; ++draw) {
        const WayPoint* w = resolveComponent<WayPoint>(m_wayPoints[size_t(std::rand()) % m_wayPoints.size()]);
        if (!w || !w->owner())
            continue; // gone since the list was made: a failed draw
        V2f point = w->owner()->worldPosition();
        // Reachability is tested at the way point itself, before the scatter is added. Without a
        // navigator the test is skipped and the first live way point is taken.
        if (nav && !nav->isReachable(point, false))
            continue;
        if (targetVariance > 1e-6f) {
            // Maps a random fraction from 0 to 1 onto -v to v: with v = 2 a fraction of 0.25 gives
            // 4 * 0.25 - 2 = -1. The axes are drawn separately, so the points fill a square, not a
            // circle.
            const float v = targetVariance;
            point.x += 2.0f * v * (float(std::rand()) / 2147483647.0f) - v;
            point.y += 2.0f * v * (float(std::rand()) / 2147483647.0f) - v;
        }
        setTarget(point);
        return;
    }
    pickLater();
}

void PickRandomWayPointBehaviour::onEnterState(void* payload)
{
    WayPointBehaviour::onEnterState(payload);
    // Listening starts before the first target is set, so events sent while it is being set
    // already reach the handlers.
    listenToOwn<PickRandomWayPointBehaviour, &PickRandomWayPointBehaviour::onRouted>("routed");
    listenToOwn<PickRandomWayPointBehaviour, &PickRandomWayPointBehaviour::onStopMoving>("stopMoving");
    setNewTarget();
}

void PickRandomWayPointBehaviour::onExitState(void* payload)
{
    WayPointBehaviour::onExitState(payload);
    // A pending draw would set a new target after the state was left. The task is only cancelled,
    // not killed, so the next entry can use it again.
    if (Singleton<TaskManager>::exists() && !m_task.isNull())
        the<TaskManager>()->cancel(m_task, false);
    stopListeningToOwn("routed");
    stopListeningToOwn("stopMoving");
}

void PickRandomWayPointBehaviour::onRouted(void*)
{
    const Navigate* nav = navigate();
    if (nav && !nav->targetReachable())
        pickLater();
}

void PickRandomWayPointBehaviour::onStopMoving(void*)
{
    if (pickOnStopMoving)
        pickLater();
}

// ---- WayPointHoppingBehaviour

void WayPointHoppingBehaviour::declareProperties(ComponentProperties<WayPointHoppingBehaviour>& p)
{
    p.ro<PropertyType::Name>("startWayPoint", &WayPointHoppingBehaviour::startWayPoint).unsaved();
    p.ro<PropertyType::Name>("targetNode", &WayPointHoppingBehaviour::targetNode).unsaved();
}

void WayPointHoppingBehaviour::init(void* data, InitStage::Enum stage)
{
    // The base must run first: at SceneLoaded it fills the list that getClosestWayPoint searches.
    WayPointBehaviour::init(data, stage);
    if (stage == InitStage::Allocated)
        m_start = m_targetNode = PoolHandle();
    else if (stage == InitStage::SceneLoaded)
        getClosestWayPoint();
}

Symbol WayPointHoppingBehaviour::startWayPoint() const
{
    const WayPoint* w = resolveComponent<WayPoint>(m_start);
    return w && w->owner() ? w->owner()->fullName() : Symbol();
}

Symbol WayPointHoppingBehaviour::targetNode() const
{
    const Node* node = NodeManager::getNode(m_targetNode);
    return node ? node->fullName() : Symbol();
}

void WayPointHoppingBehaviour::getClosestWayPoint()
{
    if (m_wayPoints.empty())
        getWayPoints();
    if (m_wayPoints.empty() || !owner())
        return;
    const V2f here = owner()->pivotWorldPosition();
    // The comparison is strict, so of two equally near way points the earlier one in the list
    // wins. If none is alive, m_start keeps its old value.
    float best = FLT_MAX;
    for (WayPoint* w : wayPoints()) {
        const float d = glm::length(w->owner()->pivotWorldPosition() - here);
        if (d < best) {
            best = d;
            m_start = w->handle;
        }
    }
}

void WayPointHoppingBehaviour::navigateToRandomNeighbour()
{
    // m_start is only read here; it moves on in onStopMoving. Without a start or neighbours no
    // target is set and the creature stays as it is.
    const WayPoint* start = resolveComponent<WayPoint>(m_start);
    if (!start)
        return;
    const std::vector<WayPoint*> neighbours = start->neighbourWayPoints();
    if (neighbours.empty())
        return;
    Node* node = neighbours[size_t(std::rand()) % neighbours.size()]->owner();
    if (!node)
        return;
    m_targetNode = node->handle;
    setTarget(node->worldPosition());
}

void WayPointHoppingBehaviour::onEnterState(void* payload)
{
    WayPointBehaviour::onEnterState(payload);
    // Set off before listening, so a stop reported while the first target is being set does not
    // count as a finished hop.
    navigateToRandomNeighbour();
    listenToOwn<WayPointHoppingBehaviour, &WayPointHoppingBehaviour::onStopMoving>("stopMoving");
}

void WayPointHoppingBehaviour::onExitState(void* payload)
{
    WayPointBehaviour::onExitState(payload);
    stopListeningToOwn("stopMoving");
}

void WayPointHoppingBehaviour::onStopMoving(void*)
{
    // If the target node is gone or no longer has a way point, the old start stays and another of
    // its neighbours is drawn.
    if (const Node* node = NodeManager::getNode(m_targetNode))
        if (WayPoint* w = node->getComponent<WayPoint>())
            m_start = w->handle;
    navigateToRandomNeighbour();
}

} // namespace KRN
