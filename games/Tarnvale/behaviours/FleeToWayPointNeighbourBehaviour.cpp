/*
 * Moves a creature from way point to neighbouring way point, away from an intruder. flee() makes
 * the choice and passes it to Navigate, whose "stopMoving" and "routed" events come back to
 * onStopMoving() and onRouted(); these record the arrival or the failure and ask for the next
 * choice, through a flag read in FrameDraw or through the timer. The current and target way points
 * and the failure list are shared by all these steps. The listeners are attached on entering the
 * state, before the first flee(), and removed on leaving it, when the timer is cancelled too.
 */
#include "Tarnvale/behaviours/FleeToWayPointNeighbourBehaviour.h"

#include "components/ai/Navigate.h"
#include "components/ai/WayPoint.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentRef.h"
#include "core/GameClock.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "graphics/Primitives.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace KorrinGames {

using namespace KRN;

KRN_REGISTER_COMPONENT(FleeToWayPointNeighbourBehaviour)

namespace {

// How far off its way point, on either axis, a creature still counts as there.
constexpr float kHopStayDistance = 7.0f;

float hopDistance2(V2f a, V2f b)
{
    const V2f d = a - b;
    return glm::dot(d, d);
}

} // namespace

void FleeToWayPointNeighbourBehaviour::declareProperties(ComponentProperties<FleeToWayPointNeighbourBehaviour>& p)
{
    using Self = FleeToWayPointNeighbourBehaviour;
    p.field("visible", &Self::visible, &Def::visible);
    p.field("targetPreviewFactor", &Self::targetPreviewFactor, &Def::targetPreviewFactor);
    p.field("group", &Self::group, &Def::group);
    p.field("researchDelay", &Self::researchDelay, &Def::researchDelay, "step=0.1 min=-1 max=100");
    p.field("preferHeight", &Self::preferHeight, &Def::preferHeight);
}

void FleeToWayPointNeighbourBehaviour::init(void* data, InitStage::Enum stage)
{
    IntruderBehaviour::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        visible = defaults.visible;
        targetPreviewFactor = defaults.targetPreviewFactor;
        group = defaults.group;
        researchDelay = defaults.researchDelay;
        preferHeight = defaults.preferHeight;
        m_navigate = m_current = m_target = PoolHandle();
        m_wayPoints.clear();
        m_failed.clear();
        m_fleeRequested = false;
        // Binds the timer to flee() before anything can schedule it; flee() itself, onRouted() and
        // the cancelling calls all work on this one timer.
        m_fleeTask.bind<&FleeToWayPointNeighbourBehaviour::flee>(this);
    } else if (stage == InitStage::SceneLoaded && owner()) {
        gatherWaypoints();
        getClosestWayPoint();
        m_navigate = handleOf(owner()->getComponent<Navigate>());
    }
}

void FleeToWayPointNeighbourBehaviour::deInit()
{
    m_fleeTask.free();
    IntruderBehaviour::deInit();
}

Navigate* FleeToWayPointNeighbourBehaviour::navigate() const { return resolveComponent<Navigate>(m_navigate); }

WayPoint* FleeToWayPointNeighbourBehaviour::currentWayPoint() const { return liveWayPoint(m_current); }

WayPoint* FleeToWayPointNeighbourBehaviour::targetWayPoint() const { return liveWayPoint(m_target); }

std::vector<WayPoint*> FleeToWayPointNeighbourBehaviour::failedWayPoints() { return liveWayPoints(m_failed); }

bool FleeToWayPointNeighbourBehaviour::failed(const WayPoint* w)
{
    const std::vector<WayPoint*> list = failedWayPoints();
    return std::find(list.begin(), list.end(), w) != list.end();
}

void FleeToWayPointNeighbourBehaviour::gatherWaypoints() { appendWayPoints(m_wayPoints, group); }

void FleeToWayPointNeighbourBehaviour::getClosestWayPoint()
{
    Node* self = owner();
    if (!self)
        return;
    // A current way point that is gone counts as no old one, so finding a replacement also clears
    // the failures. If the nearest way point is still the same, the failures stay and those
    // neighbours remain excluded.
    const PoolHandle old = currentWayPoint() ? m_current : PoolHandle();
    if (m_wayPoints.empty())
        gatherWaypoints();
    const V2f here = self->pivotWorldPosition();
    float best = FLT_MAX;
    for (WayPoint* w : liveWayPoints(m_wayPoints)) {
        const float d = hopDistance2(w->owner()->worldPosition(), here);
        if (d < best) {
            best = d;
            m_current = w->handle;
        }
    }
    if (m_current != old)
        m_failed.clear();
}

void FleeToWayPointNeighbourBehaviour::flee()
{
    // flee() is also called directly, on entry and from update(), so a pending run is dropped
    // first and the wait starts afresh at the end.
    m_fleeTask.cancel();
    Node* self = owner();
    Navigate* nav = navigate();
    const Node* from = intruder();
    if (from && self && nav) {
        const WayPoint* at = currentWayPoint();
        const V2f gap = at ? at->owner()->pivotWorldPosition() - self->pivotWorldPosition() : V2f(0.0f);
        // The axes are tested separately: a gap of (6, 6) keeps the current way point although it
        // is about 8.5 units away, while (8, 0) triggers a new search.
        if (!at || std::fabs(gap.x) > kHopStayDistance || std::fabs(gap.y) > kHopStayDistance)
            getClosestWayPoint();
        WayPoint* current = currentWayPoint();
        if (!current)
            return; // nothing to hop along: no timer either
        const V2f threat = from->position();
        WayPoint* farthest = nullptr;
        WayPoint* highest = nullptr;
        float farthestDistance = 0.0f, highestY = -FLT_MAX, highestDistance = 0.0f;
        for (WayPoint* n : current->neighbourWayPoints()) {
            // Failed neighbours are left out, so repeated searches work through the remaining ones
            // instead of choosing the same unreachable way point again.
            if (!n->owner() || !n->hasGroup(group) || failed(n))
                continue;
            const V2f at2 = n->owner()->worldPosition();
            const float s = hopDistance2(at2, threat);
            if (s > farthestDistance) {
                farthest = n;
                farthestDistance = s;
            }
            if (at2.y > highestY) {
                highest = n;
                highestY = at2.y;
                highestDistance = s;
            }
        }
        WayPoint* choice = farthest;
        // Height wins only if it also gains distance. With the threat at (0, 0), the current way
        // point at (5, 0) and neighbours at (8, 0) and (4, 4), the squared distances are 25, 64
        // and 32: the highest is taken since 32 > 25. At (3, 3) it would have 18, and the farthest
        // is taken instead.
        if (preferHeight && highest && highestDistance > hopDistance2(threat, current->owner()->worldPosition()))
            choice = highest;
        // With no neighbour left to choose, the creature heads for its current way point.
        WayPoint* target = choice ? choice : current;
        m_target = target->handle;
        nav->setTarget(target->owner()->worldPosition());
    }
    // Reached without an intruder or Navigate as well, so the search keeps repeating until there
    // is something to flee from.
    if (researchDelay >= 0.0f)
        m_fleeTask.schedule(researchDelay);
}

void FleeToWayPointNeighbourBehaviour::onStopMoving(void*)
{
    const Navigate* nav = navigate();
    if (nav && nav->targetReached()) {
        // Arrival makes the target the starting point of the next hop; the old failures belonged
        // to the previous one.
        m_current = m_target;
        m_failed.clear();
        m_fleeTask.cancel();
    } else if (targetWayPoint()) {
        m_failed.push_back(m_target);
    }
    // The next search runs from update(), so no new target is set inside this notification.
    m_fleeRequested = true;
}

void FleeToWayPointNeighbourBehaviour::onRouted(void*)
{
    const Navigate* nav = navigate();
    if (nav && nav->targetReachable())
        return;
    if (targetWayPoint())
        m_failed.push_back(m_target);
    // A negative researchDelay turns off the periodic search, but a failed route still needs
    // another choice: -1 becomes a delay of 0 here, while 0.5 stays 0.5.
    m_fleeTask.schedule(std::max(researchDelay, 0.0f));
}

void FleeToWayPointNeighbourBehaviour::onEnterState(void*)
{
    Navigate* nav = navigate();
    if (!hasNeeds({{"WorldView", worldView() != nullptr}, {"Navigate", nav != nullptr}}))
        return;
    setActive(true);
    nav->setUseRouter(false);
    listenToOwn<FleeToWayPointNeighbourBehaviour, &FleeToWayPointNeighbourBehaviour::onStopMoving>("stopMoving");
    listenToOwn<FleeToWayPointNeighbourBehaviour, &FleeToWayPointNeighbourBehaviour::onRouted>("routed");
    flee();
}

void FleeToWayPointNeighbourBehaviour::onExitState(void*)
{
    setActive(false);
    if (Navigate* nav = navigate())
        nav->setUseRouter(nav->savedUseRouter());
    // The target becomes the current way point even if it was not reached; the next flee()
    // measures the gap and searches for the nearest one if it is too large.
    m_current = m_target;
    m_failed.clear();
    m_fleeTask.cancel();
    stopListeningToOwn("stopMoving");
    stopListeningToOwn("routed");
}

void FleeToWayPointNeighbourBehaviour::update(UpdateStage::Enum stage)
{
    if (stage == UpdateStage::FrameDraw) {
        if (m_fleeRequested) {
            m_fleeRequested = false;
            flee();
        }
    } else if (stage == UpdateStage::DebugDraw) {
        draw();
    }
}

V2f FleeToWayPointNeighbourBehaviour::projectedTarget() const
{
    Node* from = intruder();
    if (!from)
        return V2f(0.0f, 0.0f);
    const Box2dBody* body = from->getComponent<Box2dBody>();
    // With a velocity of (4, 0) and a factor of 0.5 the point lies 2 units ahead of the intruder;
    // the default factor of 0 leaves it on the intruder. Only the debug drawing here uses it, not
    // the choice of way point.
    return from->pivotWorldPosition() + (body ? body->velocity() * targetPreviewFactor : V2f(0.0f));
}

void FleeToWayPointNeighbourBehaviour::draw()
{
    if (!visible || !the<GameClock>()->debugStageActive())
        return;
    const auto mark = [](const WayPoint* w, const V4f& colour) {
        if (w)
            Primitives::drawCircle(w->owner()->pivotWorldPosition(), 3.0f, colour, true, V2f(0.0f),
                                   Layer::UIEditorWorld, 7.0f);
    };
    mark(currentWayPoint(), V4f(1.0f, 0.0f, 0.0f, 1.0f));
    mark(targetWayPoint(), V4f(0.0f, 1.0f, 0.0f, 1.0f));
    if (intruder())
        Primitives::drawCircle(projectedTarget(), 3.0f, V4f(1.0f), false, V2f(0.0f), Layer::UIEditorWorld, 7.0f);
}

} // namespace KorrinGames
