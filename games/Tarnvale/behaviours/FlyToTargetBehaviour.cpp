#include "Tarnvale/behaviours/FlyToTargetBehaviour.h"

#include "Tarnvale/behaviours/BehaviourSupport.h"
#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Raycast.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace KorrinGames {

using namespace KRN;

KRN_REGISTER_COMPONENT(FlyToRandomPositionBehaviour)
KRN_REGISTER_COMPONENT(ZigZagFromTargetBehaviour)

namespace {

constexpr float kLegDegToRad = 0.0174532924f;
constexpr float kLegZero = 1e-6f;

template <class T>
void declareFlightLeg(ComponentProperties<T>& p)
{
    using Def = typename T::Def;
    p.field("speed", &T::speed, &Def::speed);
    p.field("curveAngleRange", &T::curveAngleRange, &Def::curveAngleRange);
    p.field("targetDistanceRange", &T::targetDistanceRange, &Def::targetDistanceRange);
}

template <class T>
void resetFlightLeg(T& b)
{
    const typename T::Def defaults;
    b.speed = defaults.speed;
    b.curveAngleRange = defaults.curveAngleRange;
    b.targetDistanceRange = defaults.targetDistanceRange;
}

PoolHandle legFlightOf(Node* node) { return handleOf(node ? node->getComponent<FlyToPosition>() : nullptr); }

// The unit vector of v, or +x for a vector of (nearly) no length.
V2f legDirection(V2f v)
{
    const float length = glm::length(v);
    return length > kLegZero ? v / length : V2f(1.0f, 0.0f);
}

// How far a leg's end keeps from the solid world (the bird's body and the
// navigation's reach fit in it).
constexpr float kLegClearance = 1.5f;

RaycastCallback legSolidHit(V2f from, V2f to) { return Raycast::cast(from, to, true, "environment", 0); }

// From `from` along d turned by `degrees`, `distance` away, in open air: a
// leg into the ground, a wall or the level's ceiling could never be
// reached, and the creature would press against it for good. So the leg
// ends a clearance before the first solid on its way, and its end keeps the
// clearance above the ground under it.
V2f legTarget(V2f from, V2f d, float degrees, float distance)
{
    const V2f way = behaviourTurned(d, degrees * kLegDegToRad);
    V2f to = from + distance * way;
    const RaycastCallback ahead = legSolidHit(from, to + kLegClearance * way);
    if (ahead.fixture) {
        const float clear = glm::length(ahead.point - from) - kLegClearance;
        to = from + std::clamp(clear, 0.0f, distance) * way;
    }
    const RaycastCallback below = legSolidHit(to, to - V2f(0.0f, kLegClearance));
    if (below.fixture)
        to.y = below.point.y + kLegClearance;
    return to;
}

} // namespace

// ---- FlyToRandomPositionBehaviour

void FlyToRandomPositionBehaviour::declareProperties(ComponentProperties<FlyToRandomPositionBehaviour>& p)
{
    declareFlightLeg(p);
}

void FlyToRandomPositionBehaviour::init(void* data, InitStage::Enum stage)
{
    Behaviour::init(data, stage);
    if (stage == InitStage::Allocated) {
        resetFlightLeg(*this);
        m_flight = PoolHandle();
    } else if (stage == InitStage::Created) {
        m_flight = legFlightOf(owner());
    }
}

FlyToPosition* FlyToRandomPositionBehaviour::flight() const { return resolveComponent<FlyToPosition>(m_flight); }

void FlyToRandomPositionBehaviour::onEnterState(void*)
{
    if (!hasNeeds({{"FlyToPosition", flight() != nullptr}}))
        return;
    setActive(true);
    listenToOwn<FlyToRandomPositionBehaviour, &FlyToRandomPositionBehaviour::onStopMoving>("stopMoving");
    listenToOwn<FlyToRandomPositionBehaviour, &FlyToRandomPositionBehaviour::onRouted>("routed");
    resetTargetPosition();
}

void FlyToRandomPositionBehaviour::onExitState(void*)
{
    setActive(false);
    stopListeningToOwn("stopMoving");
    stopListeningToOwn("routed");
}

void FlyToRandomPositionBehaviour::resetTargetPosition()
{
    FlyToPosition* f = flight();
    Node* self = owner();
    if (!f || !self)
        return;
    // A creature without a body counts as one at rest.
    const Box2dBody* body = self->getComponent<Box2dBody>();
    const V2f d = legDirection(body ? body->velocity() : V2f(0.0f));
    const float turn = behaviourDraw(curveAngleRange);
    const float distance = behaviourDraw(targetDistanceRange);
    f->setTarget(legTarget(self->position(), d, turn, distance));
}

void FlyToRandomPositionBehaviour::onStopMoving(void*) { resetTargetPosition(); }

void FlyToRandomPositionBehaviour::onRouted(void*)
{
    if (FlyToPosition* f = flight(); f && f->targetReachable())
        f->setSpeedFactor(speed);
}

// ---- ZigZagFromTargetBehaviour

void ZigZagFromTargetBehaviour::declareProperties(ComponentProperties<ZigZagFromTargetBehaviour>& p)
{
    declareFlightLeg(p);
}

void ZigZagFromTargetBehaviour::init(void* data, InitStage::Enum stage)
{
    IntruderBehaviour::init(data, stage);
    if (stage == InitStage::Allocated) {
        resetFlightLeg(*this);
        m_flight = PoolHandle();
    } else if (stage == InitStage::Created) {
        m_flight = legFlightOf(owner());
    }
}

FlyToPosition* ZigZagFromTargetBehaviour::flight() const { return resolveComponent<FlyToPosition>(m_flight); }

void ZigZagFromTargetBehaviour::onEnterState(void*)
{
    if (!hasNeeds({{"FlyToPosition", flight() != nullptr}}))
        return;
    setActive(true);
    resetTargetPosition();
    listenToOwn<ZigZagFromTargetBehaviour, &ZigZagFromTargetBehaviour::onStopMoving>("stopMoving");
}

void ZigZagFromTargetBehaviour::onExitState(void*)
{
    setActive(false);
    stopListeningToOwn("stopMoving");
}

void ZigZagFromTargetBehaviour::resetTargetPosition()
{
    FlyToPosition* f = flight();
    Node* self = owner();
    if (!f || !self)
        return;
    const double turnDraw = behaviourUniform();
    const Node* from = intruder();
    if (!from)
        return;
    const V2f d = legDirection(self->position() - from->position());
    const float turn = behaviourValue(curveAngleRange, turnDraw);
    const float distance = behaviourDraw(targetDistanceRange);
    f->setTarget(legTarget(self->position(), d, turn, distance));
    f->setSpeedFactor(speed);
}

void ZigZagFromTargetBehaviour::onStopMoving(void*) { resetTargetPosition(); }

} // namespace KorrinGames
