/*
 * Turns a target point into a direction for the pilot, on two levels. setTarget builds the coarse
 * route, nextSubTarget steps to its next point and requests a path there, onRouted makes fine
 * points of the answer, and update follows them tick by tick, calling nextSubTarget again when
 * they run out. The two lists, their iterators and m_pathActive are the shared state: an iterator
 * at end() means nothing is current, and m_pathActive tells an arrival from a failure. Code that
 * clears a list must also reset its iterator.
 */
#include "components/ai/Navigate.h"

#include "components/ai/PilotBase.h"
#include "components/ai/Router.h"
#include "components/logic/AStar.h"
#include "components/logic/Pathfinder.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/SaveEvents.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "graphics/Primitives.h"
#include "platform/os/Logger.h"

#include <glm/geometric.hpp>

namespace KRN {

KRN_REGISTER_COMPONENT(Navigate)

void Navigate::declareProperties(ComponentProperties<Navigate>& p)
{
    // fromDef applies them in this order: the distance, the target, the switches, the plain settings.
    p.accessor("targetReachedDistance", &Navigate::targetReachedDistance, &Navigate::setSavedTargetReachedDistance,
               &Def::targetReachedDistance);
    p.accessor("target", &Navigate::target, &Navigate::setTarget, &Def::target).unsaved();
    p.accessor("useRouter", &Navigate::useRouter, &Navigate::setSavedUseRouter, &Def::useRouter);
    p.accessor("usePathFinder", &Navigate::usePathFinder, &Navigate::setSavedUsePathFinder, &Def::usePathFinder);
    p.field("newTargetMinOffset", &Navigate::newTargetMinOffset, &Def::newTargetMinOffset);
    p.field("pointReachedDistance", &Navigate::pointReachedDistance, &Def::pointReachedDistance);
    p.field("neverGoBack", &Navigate::neverGoBack, &Def::neverGoBack);
    p.field("checkMissedPathPoints", &Navigate::checkMissedPathPoints, &Def::checkMissedPathPoints);
    p.field("visible", &Navigate::visible, &Def::visible);
    p.wo("overrideTargetReachedDistance", &Navigate::setTargetReachedDistance, "visible=false").unsaved();
    p.callback("resetTargetReachedDistance", &Navigate::resetTargetReachedDistance, "visible=false").unsaved();
    p.wo("overrideUsePathFinder", &Navigate::setUsePathFinder, "visible=false").unsaved();
    p.callback("resetUsePathFinder", &Navigate::resetUsePathFinder, "visible=false").unsaved();
    p.ro("targetReachable", &Navigate::targetReachable).unsaved();
    p.ro("done", &Navigate::done).unsaved();
    p.ro("targetReached", &Navigate::targetReached).unsaved();
    p.ro("isNearTarget", &Navigate::isNearTarget).unsaved();
}

void Navigate::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    EventManager* events = the<EventManager>();
    if (stage == InitStage::Allocated) {
        m_pathActive = false;
        m_pathfinder = m_pilot = PoolHandle();
        m_reportedNoPilot = false;
        m_targetPending = false;
        m_target = V2f(NoTarget, NoTarget);
        m_route.clear();
        m_path.clear();
        m_currentRoutePoint = m_route.end();
        m_currentPathPoint = m_path.end();
        SaveEvents::listen<Navigate, &Navigate::onSync>(this);
    } else if (stage == InitStage::Created) {
        // Both answers go to one handler, since a failed search must also close its leg;
        // postProcessPath asks the pathfinder which of the two it was.
        for (const char* name : {"pathFound", "pathNotFound"}) {
            Event* e = events->getEvent(owner(), name);
            e->connectMethod<Navigate, &Navigate::onRouted>(this);
            events->addSubscriber(this, e);
        }
        m_pilot = handleOf(owner()->getComponent<PilotBase>());
    } else if (stage == InitStage::LevelStarted) {
        if (m_targetPending)
            setTarget(m_target);
    }
}

void Navigate::deInit()
{
    Super::deInit();
    m_route.clear();
    m_path.clear();
    m_currentRoutePoint = m_route.end();
    m_currentPathPoint = m_path.end();
}

Pathfinder* Navigate::pathfinder() const { return resolveComponent<Pathfinder>(m_pathfinder); }

// Called for each leg rather than once at Created, so a pathfinder that joins or leaves the node
// later is noticed at the next leg.
Pathfinder* Navigate::lookUpPathfinder()
{
    Pathfinder* p = owner() ? owner()->getComponent<Pathfinder>() : nullptr;
    m_pathfinder = handleOf(p);
    return p;
}

PilotBase* Navigate::pilot()
{
    PilotBase* p = resolveComponent<PilotBase>(m_pilot);
    if (!p && owner()) {
        p = owner()->getComponent<PilotBase>();
        m_pilot = handleOf(p);
    }
    if (!p && !m_reportedNoPilot) {
        m_reportedNoPilot = true;
        KRN_LOG("Navigate on '%s' has no PilotBase to steer; it does not move", owner() ? owner()->fullName().c_str() : "");
        Notices::notify(WarnLevel::Warning, "no PilotBase to steer; the node does not move", this);
    }
    return p;
}

void Navigate::sendOwnEvent(const char* name)
{
    if (owner())
        the<EventManager>()->emitNodeEvent(owner(), name, this);
}

void Navigate::setTarget(V2f p)
{
    // Before the level starts a target is only stored. One set during Allocated is not marked
    // pending either, so it starts no route by itself.
    if (initStage() < InitStage::LevelStarted) {
        m_target = p;
        if (initStage() > InitStage::Allocated)
            m_targetPending = true;
        return;
    }
    if (m_targetPending) {
        m_targetPending = false;
        // The stored target must not count as one already routed to. Against NoTarget the length
        // below overflows to infinity and passes any finite offset. p is a copy, so the call
        // setTarget(m_target) from init survives this reset.
        m_target = V2f(NoTarget, NoTarget);
    }
    const V2f pos = currentPosition();
    const bool notFollowing = m_currentRoutePoint == m_route.end() || !m_pathActive;
    // With an offset of 5, a target that shifts by 3 keeps the old route, and m_target stays as it
    // was, so a second shift of 3 the same way adds up to 6 and rebuilds. Once nothing is being
    // followed, having moved 5 from the route's start is enough as well, even for an unchanged
    // target. An offset of 0 rebuilds on every call.
    const bool rebuild = m_route.empty() || glm::length(p - m_target) >= newTargetMinOffset ||
                         (notFollowing && glm::length(pos - m_routeStart) >= newTargetMinOffset);
    if (!rebuild)
        return;
    m_route.clear();
    m_currentRoutePoint = m_route.end();
    m_target = p;
    m_routeStart = currentPosition();
    Router* router = m_useRouter && owner() ? owner()->getComponent<Router>() : nullptr;
    if (router) {
        // A failed search leaves the route empty and m_pathActive false, which reads as done() but
        // not as targetReached().
        router->findRoute(pos, p);
        if (router->found)
            m_route = router->route;
        else
            m_pathActive = false;
    } else {
        m_route.push_back({pos, true, 0});
        m_route.push_back({p, true, 0});
    }
    // The first route point is the start, so nextSubTarget steps past it and the first leg runs
    // from point 0 to point 1.
    m_currentRoutePoint = m_route.begin();
    nextSubTarget();
}

bool Navigate::isReachable(V2f p) const
{
    // Asks the pathfinder known from the last leg. Before the first leg, or when that leg ran
    // without one, every point counts as reachable.
    const Pathfinder* pf = pathfinder();
    return !pf || pf->isReachable(p);
}

bool Navigate::isReachable(V2f p, bool checkSurrounding) const
{
    const Pathfinder* pf = pathfinder();
    return !pf || pf->isReachable(p, checkSurrounding);
}

bool Navigate::isNearTarget() const
{
    // Strictly below the distance, so a setting of 0 gives false even on the very spot.
    return owner() && glm::length(owner()->position() - m_target) < m_targetReachedDistance;
}

bool Navigate::pathDone() const
{
    const Pathfinder* pf = pathfinder();
    // The path is empty while its search runs, which would otherwise look like a finished one.
    if (pf && pf->searching())
        return false;
    return m_currentPathPoint == m_path.end() || !m_pathActive;
}

Route::Iterator Navigate::targetNextRoutePoint()
{
    m_currentRoutePoint = Route::nextActive(m_route, m_currentRoutePoint);
    return m_currentRoutePoint;
}

void Navigate::nextSubTarget()
{
    m_path.clear();
    m_currentPathPoint = m_path.end();
    // m_pathActive keeps the last leg's result here, and that is what separates targetReached()
    // from a route that ended in a failure.
    if (targetNextRoutePoint() == m_route.end())
        return;
    Pathfinder* pf = nullptr;
    if (m_usePathFinder)
        pf = lookUpPathfinder();
    else
        m_pathfinder = PoolHandle();
    // The answer arrives through the pathFound or pathNotFound event, which leads to onRouted;
    // without a pathfinder onRouted is called directly, so both ways end alike.
    if (pf) {
        pf->fromPosition = Route::previousActive(m_route, m_currentRoutePoint)->position;
        pf->toPosition = m_currentRoutePoint->position;
        pf->findPath();
        return;
    }
    onRouted(nullptr);
}

void Navigate::onRouted(void*)
{
    // An answer to a search someone else started, with no leg to build.
    if (m_currentRoutePoint == m_route.end())
        return;
    m_path.clear();
    postProcessPath();
    m_currentPathPoint = m_path.begin();
    // Sent last, and for failed legs too: listeners read targetReachable(), so the path and
    // m_pathActive must be settled by then.
    sendOwnEvent("routed");
}

void Navigate::onSync(void*)
{
    // Only the settings change. A route already built stays, and the switches count from the next
    // leg or target on.
    m_targetReachedDistance = m_savedTargetReachedDistance;
    m_usePathFinder = m_savedUsePathFinder;
    m_useRouter = m_savedUseRouter;
}

void Navigate::postProcessPath()
{
    const V2f from = Route::previousActive(m_route, m_currentRoutePoint)->position;
    const V2f to = m_currentRoutePoint->position;
    Pathfinder* pf = m_usePathFinder ? lookUpPathfinder() : nullptr;
    if (!m_usePathFinder)
        m_pathfinder = PoolHandle();
    if (!pf) {
        m_pathActive = true;
        m_path.push_back({from, true, 0});
        m_path.push_back({to, true, 0});
        return;
    }
    m_path.push_back({from, true, 0});
    const std::vector<V2f>& points = pf->points();
    // Starts at 1 because "from" already stands in for the pathfinder's first point.
    for (size_t i = 1; i < points.size(); ++i) {
        const V2f q = points[i];
        // Compares x alone, and with the leg's start, not the previous point. Going from x = 10 to
        // x = 50, a point at 8 is dropped, while 30 followed by 20 are both kept.
        if (neverGoBack && (to.x >= from.x ? q.x < from.x : q.x > from.x))
            continue;
        m_path.push_back({q, true, 0});
    }
    // The last active point is moved onto the exact goal, as the search's own end point may lie
    // beside it. If no point was added, it is the "from" entry that moves.
    for (auto it = m_path.rbegin(); it != m_path.rend(); ++it)
        if (it->active) {
            it->position = to;
            break;
        }
    m_pathActive = pf->found();
}

Route::Iterator Navigate::targetNextPathPoint()
{
    m_currentPathPoint = Route::nextActive(m_path, m_currentPathPoint);
    return m_currentPathPoint;
}

void Navigate::directTo(V2f d)
{
    PilotBase* p = pilot();
    if (!p)
        return;
    const float lengthSquared = glm::dot(d, d);
    // (3, 4) becomes (0.6, 0.8); a zero vector is passed on as it is, since dividing by its length
    // would give NaN.
    p->setDirection(lengthSquared == 0.0f ? d : d / std::sqrt(lengthSquared));
}

bool Navigate::pointReached(V2f d) const { return glm::length(d) < pointReachedDistance; }

V2f Navigate::currentPosition() const { return owner() ? owner()->pivotWorldPosition() : V2f(0.0f, 0.0f); }

bool Navigate::following() const
{
    const Pathfinder* pf = pathfinder();
    // A running search counts as following. Otherwise update would call nextSubTarget on every
    // tick of the search and skip through the route's points.
    return (pf && pf->searching()) || (m_currentPathPoint != m_path.end() && m_pathActive);
}

void Navigate::update(UpdateStage::Enum stage)
{
    // Steering belongs to the tick stage alone: with debug drawing on, the
    // creature must go the same way.
    if (stage == UpdateStage::DebugDraw) {
        if (visible)
            draw();
        return;
    }
    PilotBase* p = pilot();
    if (!p)
        return;
    // While the leg's search runs there is no path point yet: the pilot gets (0, 0).
    auto towardsCurrent = [this] {
        return hasCurrentPathPoint() ? m_currentPathPoint->position - currentPosition() : V2f(0.0f, 0.0f);
    };
    V2f d(0.0f, 0.0f);
    if (following()) {
        d = towardsCurrent();
        // Reaching a point counts only while the pilot is on. From a standstill the pilot is
        // switched on further down first, and the point is passed on a later tick.
        if (pointReached(d) && p->enabled()) {
            if (targetNextPathPoint() != m_path.end())
                d = towardsCurrent();
        } else if (checkMissedPathPoints && hasCurrentPathPoint()) {
            // A point counts as missed once the next one is nearer: at 5 from the current and 3
            // from the next, 25 > 9 moves on. This skips at most one point per tick.
            const Route::Iterator next = Route::nextActive(m_path, m_currentPathPoint);
            if (next != m_path.end()) {
                const V2f toNext = next->position - currentPosition();
                if (glm::dot(d, d) > glm::dot(toNext, toNext) && targetNextPathPoint() != m_path.end())
                    d = towardsCurrent();
            }
        }
    }
    // Asked again, because the step above may have used up the path. The pilot then gets a zero
    // direction for this tick, and the new leg is steered from the next one. A leg that failed
    // also ends up here and gives way to the next route point.
    if (following()) {
        directTo(d);
    } else {
        nextSubTarget();
        directTo(V2f(0.0f, 0.0f));
    }
    // Events are sent on a change only. "stopMoving" comes for a failed path as well as at the
    // route's end, so a listener has to ask targetReached() which it was.
    if (m_currentRoutePoint == m_route.end() || !m_pathActive) {
        if (p->enabled()) {
            p->setEnabled(false);
            sendOwnEvent("stopMoving");
        }
    } else if (!p->enabled()) {
        p->setEnabled(true);
        sendOwnEvent("startMoving");
    }
}

void Navigate::draw()
{
    if (m_currentRoutePoint == m_route.end() || !m_pathActive || m_path.empty())
        return;
    const V4f green(0.0f, 1.0f, 0.0f, 1.0f);
    auto it = m_path.begin();
    auto second = std::next(it);
    // The first two points are joined whether active or not; from the second on, inactive ones are
    // left out.
    if (second != m_path.end()) {
        Primitives::drawLine(it->position, second->position, green);
        for (auto from = second, to = Route::nextActive(m_path, second); to != m_path.end();
             from = to, to = Route::nextActive(m_path, to))
            Primitives::drawLine(from->position, to->position, green);
    }
    if (hasCurrentPathPoint())
        Primitives::drawCircle(m_currentPathPoint->position, pointReachedDistance, V4f(1.0f, 1.0f, 0.0f, 1.0f), false,
                               V2f(0.0f), Layer::UIEditorWorld, 7.0f);
}

} // namespace KRN
