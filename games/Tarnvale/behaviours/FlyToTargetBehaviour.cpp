#include "Tarnvale/behaviours/FlyToTargetBehaviour.h"

#include "Tarnvale/behaviours/BehaviourSupport.h"
#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

#include <glm/geometric.hpp>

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

// From `from` along d turned by `degrees`, `distance` away.
V2f legTarget(V2f from, V2f d, float degrees, float distance)
{
    return from + distance * behaviourTurned(d, degrees * kLegDegToRad);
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
