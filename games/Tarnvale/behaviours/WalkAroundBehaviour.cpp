/*
 * Runs a repeating cycle of pause and walk around a home point. Entering the state records the
 * home position and schedules walk after a random pause; walk sets a navigation target, and the
 * node's stopMoving event, or a routed event with an unreachable target, schedules the next pause.
 * A single timer task carries the cycle: it is bound at allocation, cancelled on exit and freed in
 * deInit. update only draws a debug view.
 */
#include "Tarnvale/behaviours/WalkAroundBehaviour.h"

#include "components/ai/Navigate.h"
#include "components/logic/AStar.h"
#include "components/logic/Pathfinder.h"
#include "componentsystem/ComponentRef.h"
#include "core/GameClock.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "graphics/Primitives.h"

#include <glm/geometric.hpp>

namespace KorrinGames {

using namespace KRN;

KRN_REGISTER_COMPONENT(WalkAroundBehaviour)

namespace {
// A step the path finder rejects is raised this much, twice at most, for uneven ground.
constexpr float kWalkRaise = 2.5f;
} // namespace

void WalkAroundBehaviour::declareProperties(ComponentProperties<WalkAroundBehaviour>& p)
{
    using Self = WalkAroundBehaviour;
    p.field("maxDistance", &Self::maxDistance, &Def::maxDistance, "step=1 min=0 max=1000");
    p.field("pauseRange", &Self::pauseRange, &Def::pauseRange);
    p.field("distanceRange", &Self::distanceRange, &Def::distanceRange);
    p.field("visible", &Self::visible, &Def::visible);
}

void WalkAroundBehaviour::init(void* data, InitStage::Enum stage)
{
    NavigateBehaviour::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        maxDistance = defaults.maxDistance;
        pauseRange = defaults.pauseRange;
        distanceRange = defaults.distanceRange;
        visible = defaults.visible;
        m_pathfinder = PoolHandle();
        m_walkTask.bind<&WalkAroundBehaviour::walk>(this);
    } else if (stage == InitStage::DefApplied) {
        m_homePosition = V2f(0.0f, 0.0f);
    } else if (stage == InitStage::Created && owner()) {
        m_pathfinder = handleOf(owner()->getComponent<Pathfinder>());
    }
}

void WalkAroundBehaviour::deInit()
{
    // The task is bound to this object, so it goes before the base is torn down.
    m_walkTask.free();
    NavigateBehaviour::deInit();
}

Pathfinder* WalkAroundBehaviour::pathfinder() const { return resolveComponent<Pathfinder>(m_pathfinder); }

void WalkAroundBehaviour::setWalking(bool on)
{
    // A node without a ground pilot simply has nothing to tell.
    if (owner())
        owner()->setPropertyValue("PilotGround", "isWalking", &on);
}

void WalkAroundBehaviour::pauseThenWalk() { m_walkTask.schedule(behaviourDraw(pauseRange)); }

void WalkAroundBehaviour::onEnterState(void* payload)
{
    if (!hasNeeds({{"Navigate", navigate() != nullptr}, {"Pathfinder", pathfinder() != nullptr}}))
        return;
    NavigateBehaviour::onEnterState(payload);
    // Both listeners last only as long as the state, so movement caused by other behaviours does
    // not schedule a walk.
    listenToOwn<WalkAroundBehaviour, &WalkAroundBehaviour::onStopMoving>("stopMoving");
    listenToOwn<WalkAroundBehaviour, &WalkAroundBehaviour::onRouted>("routed");
    // Home is taken anew at each entry, so the creature strolls around wherever the state finds
    // it.
    m_homePosition = owner()->pivotWorldPosition();
    setWalking(true);
    pauseThenWalk();
}

void WalkAroundBehaviour::onExitState(void* payload)
{
    NavigateBehaviour::onExitState(payload);
    setWalking(false);
    m_walkTask.cancel();
    stopListeningToOwn("stopMoving");
    stopListeningToOwn("routed");
}

void WalkAroundBehaviour::walk()
{
    // walk can also be called directly; a run still pending would then follow it and replace the
    // target.
    m_walkTask.cancel();
    const Pathfinder* finder = pathfinder();
    if (!owner() || !finder)
        return;
    const V2f here = owner()->pivotWorldPosition();
    // Measured from home in both axes: with the default 30, a creature 31 units away turns back
    // before a new step is drawn.
    if (glm::length(m_homePosition - here) > maxDistance) {
        setTarget(m_homePosition);
        return;
    }
    const float side = behaviourUniform() > 0.5 ? 1.0f : -1.0f;
    // Side and distance are drawn once; the tries below change only the height, and the first
    // reachable one wins.
    V2f candidate = here + V2f(side * behaviourDraw(distanceRange), 0.0f);
    for (int raise = 0; raise < 3; ++raise, candidate.y += kWalkRaise) {
        if (finder->isReachable(candidate)) {
            setTarget(candidate);
            return;
        }
    }
    setTarget(m_homePosition);
}

void WalkAroundBehaviour::onStopMoving(void*) { pauseThenWalk(); }

void WalkAroundBehaviour::onRouted(void*)
{
    // If such a target brought no stopMoving event, the cycle would end here without a new pause.
    if (const Navigate* nav = navigate(); nav && !nav->targetReachable())
        pauseThenWalk();
}

void WalkAroundBehaviour::update(UpdateStage::Enum)
{
    if (!visible || !the<GameClock>()->debugStageActive())
        return;
    const V4f white(1.0f);
    Primitives::drawCircle(m_homePosition, 2.0f, white, false, V2f(0.0f), Layer::UIEditorWorld, 7.0f);
    // Shows the allowed range to both sides, 60 units wide with the default maxDistance.
    Primitives::drawLine(m_homePosition - V2f(maxDistance, 0.0f), m_homePosition + V2f(maxDistance, 0.0f), white);
}

} // namespace KorrinGames
