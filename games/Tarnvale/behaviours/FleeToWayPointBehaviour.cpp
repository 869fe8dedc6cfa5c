/*
 * Steers a creature away from an intruder by picking way points as navigation targets. On a logic
 * tick fleeStep() takes the intruder from the WorldView, projects a flee point away from it, maps
 * that point to a way point and hands its position to Navigate. The view, the selection and the
 * way point list are kept as handles and resolved again at each use. init() fills the list once
 * the scene is loaded, and the intruder position stored with each plan decides when a running
 * flight is planned anew.
 */
#include "Tarnvale/behaviours/FleeToWayPointBehaviour.h"

#include "Tarnvale/behaviours/BehaviourSupport.h"
#include "components/ai/Navigate.h"
#include "components/ai/WayPoint.h"
#include "components/ai/WorldView.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentRef.h"
#include "core/GameClock.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "graphics/Primitives.h"

#include <glm/geometric.hpp>

#include <cfloat>

namespace KorrinGames {

using namespace KRN;

KRN_REGISTER_COMPONENT(FleeToWayPointBehaviour)

namespace {

constexpr float kFleeReplanDistance = 2.0f;

// Squared distance, which is enough for comparing and needs no square root: an offset of (3, 4)
// gives 25. The way point must have an owner.
float fleeWayPointDistance2(WayPoint* w, V2f p)
{
    const V2f d = w->owner()->worldPosition() - p;
    return glm::dot(d, d);
}

} // namespace

void FleeToWayPointBehaviour::declareProperties(ComponentProperties<FleeToWayPointBehaviour>& p)
{
    using Self = FleeToWayPointBehaviour;
    p.field("visible", &Self::visible, &Def::visible);
    p.field("projectToLookDirection", &Self::projectToLookDirection, &Def::projectToLookDirection);
    p.field("group", &Self::group, &Def::group);
    p.field("targetDistance", &Self::targetDistance, &Def::targetDistance, "step=1 min=0 max=10000");
    p.setUpdateDelay(UpdateStage::TickLogic, 4.0f / 60.0f);
}

void FleeToWayPointBehaviour::init(void* data, InitStage::Enum stage)
{
    NavigateBehaviour::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        visible = defaults.visible;
        projectToLookDirection = defaults.projectToLookDirection;
        group = defaults.group;
        targetDistance = defaults.targetDistance;
        m_worldView = m_selected = PoolHandle();
        m_fleePoint = m_lastIntruderPosition = V2f(0.0f, 0.0f);
        m_wayPoints.clear();
    } else if (stage == InitStage::SceneLoaded && owner()) {
        m_worldView = handleOf(owner()->getComponent<WorldView>());
        gatherWaypoints();
    }
}

WorldView* FleeToWayPointBehaviour::worldView() const { return resolveComponent<WorldView>(m_worldView); }

WayPoint* FleeToWayPointBehaviour::selectedWayPoint() const { return liveWayPoint(m_selected); }

void FleeToWayPointBehaviour::onEnterState(void* payload)
{
    if (!hasNeeds({{"WorldView", worldView() != nullptr}, {"Navigate", navigate() != nullptr}}))
        return;
    NavigateBehaviour::onEnterState(payload);
    // Forgets the intruder position of the previous flight. The first step then compares with the
    // origin, so an intruder more than 2 units from it gets a new plan even while the navigation
    // is still running.
    m_lastIntruderPosition = V2f(0.0f, 0.0f);
}

void FleeToWayPointBehaviour::onExitState(void* payload) { NavigateBehaviour::onExitState(payload); }

void FleeToWayPointBehaviour::gatherWaypoints() { appendWayPoints(m_wayPoints, group); }

WayPoint* FleeToWayPointBehaviour::getClosestWayPoint(V2f p)
{
    if (m_wayPoints.empty())
        gatherWaypoints();
    WayPoint* best = nullptr;
    float bestDistance = FLT_MAX;
    for (WayPoint* w : liveWayPoints(m_wayPoints)) {
        const float d = fleeWayPointDistance2(w, p);
        if (!best || d < bestDistance) {
            best = w;
            bestDistance = d;
        }
    }
    return best;
}

WayPoint* FleeToWayPointBehaviour::getFarthestNeighbour(WayPoint* w, V2f p)
{
    const Navigate* nav = navigate();
    WayPoint* best = w;
    // The distance of w itself is not compared: a neighbour only has to lie farther from p than 0.
    // With w at a squared distance of 100 and reachable neighbours at 49 and 64, the one at 64 is
    // returned.
    float bestDistance = 0.0f;
    for (WayPoint* n : w->neighbourWayPoints()) {
        if (!n->owner() || (nav && !nav->isReachable(n->owner()->worldPosition())))
            continue;
        const float d = fleeWayPointDistance2(n, p);
        if (d > bestDistance) {
            best = n;
            bestDistance = d;
        }
    }
    return best;
}

void FleeToWayPointBehaviour::update(UpdateStage::Enum stage)
{
    if (stage == UpdateStage::TickLogic)
        fleeStep();
    else if (stage == UpdateStage::DebugDraw)
        draw();
}

void FleeToWayPointBehaviour::fleeStep()
{
    const WorldView* view = worldView();
    Navigate* nav = navigate();
    Node* self = owner();
    Node* from = view ? view->intruder() : nullptr;
    // A missing view leaves from null, so the chain stops at !from before view is dereferenced.
    if (!nav || !self || !from || !view->suspicious())
        return;
    const V2f intruderAt = from->position();
    if (!nav->done() && glm::length(intruderAt - m_lastIntruderPosition) <= kFleeReplanDistance)
        return;
    const V2f away = self->position() - intruderAt;
    V2f d(0.0f, 0.0f);
    const Box2dBody* body = projectToLookDirection ? self->getComponent<Box2dBody>() : nullptr;
    if (body) {
        // Only the side on which the intruder stands counts here, not its height. With the
        // creature at (10, 0), the intruder at (4, 3), a body angle of 0 and a targetDistance of
        // 10, side is (1, 0) and the flee point (20, 0). At equal x both side and d are zero, and
        // the flee point falls on the creature itself.
        const V2f side(away.x > 0.0f ? 1.0f : (away.x < 0.0f ? -1.0f : 0.0f), 0.0f);
        d = behaviourTurned(side, body->angle());
    } else if (away != V2f(0.0f, 0.0f)) {
        // Also without a body to turn with: straight away from the intruder.
        d = glm::normalize(away);
    }
    m_fleePoint = self->position() + d * targetDistance;
    // Must be read before m_selected is overwritten: arrival means that the same way point is
    // chosen again while the navigation has reached its target.
    WayPoint* previous = selectedWayPoint();
    WayPoint* chosen = getClosestWayPoint(m_fleePoint);
    if (!chosen) {
        m_selected = PoolHandle();
        return;
    }
    const bool arrived = chosen == previous && nav->targetReached();
    if (arrived || !nav->isReachable(chosen->owner()->worldPosition()))
        chosen = getFarthestNeighbour(chosen, intruderAt);
    m_selected = chosen->handle;
    nav->setTarget(chosen->owner()->worldPosition());
    m_lastIntruderPosition = intruderAt;
}

void FleeToWayPointBehaviour::draw()
{
    if (!visible || !the<GameClock>()->debugStageActive())
        return;
    if (WayPoint* w = selectedWayPoint())
        Primitives::drawCircle(w->owner()->pivotWorldPosition(), 3.0f, V4f(0.0f, 1.0f, 0.0f, 1.0f), true, V2f(0.0f),
                               Layer::UIEditorWorld, 7.0f);
    Primitives::drawCircle(m_fleePoint, 3.0f, V4f(1.0f), false, V2f(0.0f), Layer::UIEditorWorld, 7.0f);
}

} // namespace KorrinGames
