/*
 * Keeps the navigator pointed at the intruder while the state lasts. On a logic tick think()
 * computes an aim, drops it if the node is near enough or the aim has hardly moved, and otherwise
 * hands it to setTarget. The outcome of a route comes back through onRouted, which sets
 * m_unreachable; a later think() that gets past those tests then lifts the aim or gives up path
 * finding. Entering the state forces a new target, and leaving it resets the path finder choice.
 */
#include "components/ai/ApproachIntruderBehaviour.h"

#include "components/ai/Navigate.h"
#include "components/ai/WorldView.h"
#include "components/box2d/Box2dBody.h"
#include "components/logic/AStar.h"
#include "components/logic/Pathfinder.h"
#include "componentsystem/ComponentRef.h"
#include "core/GameClock.h"
#include "core/GeometryUtils.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "graphics/Primitives.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(ApproachIntruderBehaviour)

void ApproachIntruderBehaviour::declareProperties(ComponentProperties<ApproachIntruderBehaviour>& p)
{
    p.field("lookAheadFactor", &ApproachIntruderBehaviour::lookAheadFactor, &Def::lookAheadFactor);
    p.field("newSearchFactor", &ApproachIntruderBehaviour::newSearchFactor, &Def::newSearchFactor);
    p.field("intersectionFactor", &ApproachIntruderBehaviour::intersectionFactor, &Def::intersectionFactor,
            "step=0.1 min=0 max=1");
    p.field("visible", &ApproachIntruderBehaviour::visible, &Def::visible);
    p.field("stopOnLostIntruder", &ApproachIntruderBehaviour::stopOnLostIntruder, &Def::stopOnLostIntruder);
    p.field("targetOffset", &ApproachIntruderBehaviour::targetOffset, &Def::targetOffset);
    p.setUpdateDelay(UpdateStage::TickLogic, 1.0f / GameClock::TARGET_FPS);
}

void ApproachIntruderBehaviour::init(void* data, InitStage::Enum stage)
{
    NavigateBehaviour::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        lookAheadFactor = defaults.lookAheadFactor;
        newSearchFactor = defaults.newSearchFactor;
        intersectionFactor = defaults.intersectionFactor;
        visible = defaults.visible;
        stopOnLostIntruder = defaults.stopOnLostIntruder;
        targetOffset = defaults.targetOffset;
        m_newSearch = m_unreachable = false;
        m_worldView = m_pathfinder = PoolHandle();
        m_lastAim = V2f(0.0f, 0.0f);
    } else if (stage == InitStage::Created && owner()) {
        m_worldView = handleOf(owner()->getComponent<WorldView>());
        m_pathfinder = handleOf(owner()->getComponent<Pathfinder>());
        listenToOwn<ApproachIntruderBehaviour, &ApproachIntruderBehaviour::onIntruderChanged>("intruderChanged");
    }
}

WorldView* ApproachIntruderBehaviour::worldView() const { return resolveComponent<WorldView>(m_worldView); }

Pathfinder* ApproachIntruderBehaviour::pathfinder() const { return resolveComponent<Pathfinder>(m_pathfinder); }

Node* ApproachIntruderBehaviour::target() const
{
    const WorldView* view = worldView();
    return view ? view->intruder() : nullptr;
}

void ApproachIntruderBehaviour::onEnterState(void* payload)
{
    NavigateBehaviour::onEnterState(payload);
    // Makes the next think() skip the threshold test, so a navigator target left over from an
    // earlier state is replaced even when it lies near the new aim.
    m_newSearch = true;
    m_unreachable = false;
    listenToOwn<ApproachIntruderBehaviour, &ApproachIntruderBehaviour::onRouted>("routed");
}

void ApproachIntruderBehaviour::onExitState(void* payload)
{
    NavigateBehaviour::onExitState(payload);
    stopListeningToOwn("routed");
    // think() may have called setUsePathFinder(false) during this chase, and the next behaviour
    // must not inherit that.
    if (Navigate* nav = navigate())
        nav->resetUsePathFinder();
}

void ApproachIntruderBehaviour::onRouted(void*)
{
    const Navigate* nav = navigate();
    const Pathfinder* pf = pathfinder();
    if (nav && pf && !nav->targetReachable() && !pf->isReachable(m_lastAim))
        m_unreachable = true;
}

void ApproachIntruderBehaviour::onIntruderChanged(void*)
{
    if (stopOnLostIntruder && !target())
        if (Navigate* nav = navigate())
            nav->stop();
}

bool ApproachIntruderBehaviour::mayMove() const
{
    // Read by class and property name: species that cannot walk for a while say so there.
    bool canMove = true;
    // A failed read says nothing about movement, so the value goes back to true: a node without
    // the property may move.
    if (owner() && !owner()->getPropertyValue("MammalMovement", "canMove", &canMove))
        canMove = true;
    return canMove;
}

void ApproachIntruderBehaviour::update(UpdateStage::Enum stage)
{
    if (stage == UpdateStage::TickLogic) {
        think();
        return;
    }
    if (stage != UpdateStage::DebugDraw || !visible || !the<GameClock>()->debugStageActive())
        return;
    if (Node* intruder = target()) {
        Primitives::drawCircle(m_lastAim, 3.0f, V4f(1.0f, 1.0f, 0.0f, 1.0f), false, V2f(0.0f), Layer::UIEditorWorld,
                               7.0f);
        Primitives::drawCircle(intruder->pivotWorldPosition(), 3.0f, V4f(1.0f), false, V2f(0.0f),
                               Layer::UIEditorWorld, 7.0f);
    }
}

void ApproachIntruderBehaviour::think()
{
    Navigate* nav = navigate();
    Pathfinder* pf = pathfinder();
    if (!hasNeeds({{"WorldView", worldView() != nullptr}, {"Pathfinder", pf != nullptr}, {"Navigate", nav != nullptr}}))
        return;
    Node* intruder = target();
    if (!intruder || !owner())
        return;
    const V2f own = owner()->pivotWorldPosition();
    const float distance = glm::length(intruder->pivotWorldPosition() - own);
    V2f aim = intruder->pivotWorldPosition();
    // With a factor of 0 the aim stays on the intruder's pivot and nothing is predicted. With 0.25
    // it is three quarters of the intruder's position plus one quarter of the predicted point. An
    // intruder without a body counts as standing still.
    if (intersectionFactor > 1e-6f) {
        const Box2dBody* body = intruder->getComponent<Box2dBody>();
        const V2f velocity = body ? body->velocity() : V2f(0.0f, 0.0f);
        const V2f predicted = GeometryUtils::predictIntersection(owner()->position(), V2f(PursuerSpeed, PursuerSpeed),
                                                                 intruder->position(), velocity, lookAheadFactor);
        aim = intruder->position() * (1.0f - intersectionFactor) + predicted * intersectionFactor;
    }
    // Near enough: with a reached distance of 10, nothing is done below 11. A pending m_newSearch
    // survives this return, since it is cleared further down.
    if (nav->targetReachedDistance() * 1.1f > distance)
        return;
    if (m_newSearch) {
        m_newSearch = false;
    } else if (nav->targetReachable()) {
        // At distance 100 and factor 0.2 the threshold is 20 on each axis, so the tolerance
        // shrinks as the node closes in. When the navigator's target is not reachable this test is
        // skipped, and the aim is worked out and sent again.
        const float threshold = distance * newSearchFactor;
        if (std::fabs(aim.x - nav->target().x) <= threshold && std::fabs(aim.y - nav->target().y) <= threshold)
            return;
    }
    if (m_unreachable) {
        if (pf->isReachable(aim)) {
            m_unreachable = false;
            nav->resetUsePathFinder();
        } else if (nav->usePathFinder()) {
            // Lifts in steps of 5, at most 500 in all; if no step is reachable, the highest point
            // stays the aim.
            for (int i = 0; i < 100; ++i) {
                aim.y += 5.0f;
                if (pf->isReachable(aim))
                    break;
            }
            // Once the lifted aim is within 8 units of the node on both axes, path finding goes
            // off. Later passes then skip the lifting and take the plain aim, until it is
            // reachable again or the state ends.
            if (std::fabs(aim.x - own.x) < 8.0f && std::fabs(aim.y - own.y) < 8.0f)
                nav->setUsePathFinder(false);
        }
    }
    if (mayMove())
        setTarget(aim + targetOffset);
    m_lastAim = aim;
}

} // namespace KRN
