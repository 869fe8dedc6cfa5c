/*
 * Keeps a throw as a unit direction and a strength, and releases the carried object once its own
 * motion points that way. startThrowing stores the vector and arms the throw, update compares it
 * with the object's velocity and keeps giving the bird a new steering target, and doThrow lets go
 * and applies the impulse. doThrow leaves the armed flag alone; the node's targetReleased event
 * clears it.
 */
#include "Tarnvale/behaviours/ThrowBehaviour.h"

#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/environment/Water.h"
#include "components/ai/Navigate.h"
#include "components/box2d/Box2dBody.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <cmath>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(ThrowBehaviour)

namespace {
// Shorter vectors have no usable direction, and refusing them keeps startThrowing from dividing by
// zero.
constexpr float throwShortestVector = 1.1920929e-7f;
}

void ThrowBehaviour::declareProperties(KRN::ComponentProperties<ThrowBehaviour>& p)
{
    p.field("passImpulse", &ThrowBehaviour::passImpulse, &Def::passImpulse);
    p.field("upwardImpulseFactor", &ThrowBehaviour::upwardImpulseFactor, &Def::upwardImpulseFactor);
    p.field("turnSpeed", &ThrowBehaviour::turnSpeed, &Def::turnSpeed);
    p.field("throwDirectionCompliance", &ThrowBehaviour::throwDirectionCompliance, &Def::throwDirectionCompliance);
}

void ThrowBehaviour::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::NavigateBehaviour::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        passImpulse = upwardImpulseFactor = 30.0f;
        turnSpeed = 360.0f;
        throwDirectionCompliance = 0.7f;
        m_armed = false;
        m_direction = KRN::V2f(0.0f, 0.0f);
        m_strength = 0.0f;
    } else if (stage == KRN::InitStage::Created) {
        listenToOwn<ThrowBehaviour, &ThrowBehaviour::onReleased>("targetReleased");
    }
}

Grabable* ThrowBehaviour::carried()
{
    Grabber* grabber = owner() ? owner()->getComponent<Grabber>() : nullptr;
    const bool hasPilot = owner() && owner()->getComponent<Pilot>();
    if (!hasNeeds({{"Pilot", hasPilot}, {"Grabber", grabber != nullptr}}))
        return nullptr;
    Grabable* g = grabber->targetGrabable();
    return g && g->owner() ? g : nullptr;
}

void ThrowBehaviour::startThrowing(KRN::V2f v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length < throwShortestVector)
        return;
    m_direction = KRN::V2f(v.x / length, v.y / length);
    m_strength = length;
    m_armed = true;
}

void ThrowBehaviour::onEnterState(void* payload)
{
    if (KRN::Navigate* n = navigate()) {
        n->setUseRouter(false);
        n->setUsePathFinder(false);
        // The target set in update lies one unit from the bird, so a larger distance could count
        // it as reached at once.
        n->setTargetReachedDistance(0.0f);
    }
    KRN::NavigateBehaviour::onEnterState(payload);
}

void ThrowBehaviour::onExitState(void* payload)
{
    if (KRN::Navigate* n = navigate()) {
        n->resetUsePathFinder();
        n->setUseRouter(n->savedUseRouter());
        n->resetTargetReachedDistance();
    }
    KRN::NavigateBehaviour::onExitState(payload);
}

void ThrowBehaviour::update(KRN::UpdateStage::Enum)
{
    if (!m_armed)
        return;
    if (owner()->hasAnyTags(Water::UnderwaterTag)) {
        m_armed = false;
        return;
    }
    const Grabable* g = carried();
    const KRN::Box2dBody* body = g ? g->owner()->getComponent<KRN::Box2dBody>() : nullptr;
    const KRN::Box2dBody* own = owner()->getComponent<KRN::Box2dBody>();
    if (!body || !own) {
        // Nothing left to measure: the throw cannot happen.
        m_armed = false;
        return;
    }
    KRN::V2f v = body->velocity();
    const float speed = std::sqrt(v.x * v.x + v.y * v.y);
    // A resting object keeps the zero vector, whose product with any direction is 0, so it is not
    // let go at the default compliance.
    v = speed > 0.0f ? KRN::V2f(v.x / speed, v.y / speed) : KRN::V2f(0.0f, 0.0f);
    // Both vectors have unit length, so the product is the cosine of the angle between them: 0.7
    // lets go within about 45 degrees.
    if (m_direction.x * v.x + m_direction.y * v.y > throwDirectionCompliance)
        doThrow();
    // The sum is formed in degrees and turned back to radians; a turnSpeed of 90 puts the target a
    // quarter turn from the heading.
    const float heading = (own->angle() * 57.2957764f + turnSpeed) * 0.0174532924f;
    const KRN::V2f at = own->position();
    setTarget(KRN::V2f(at.x + std::cos(heading), at.y + std::sin(heading)));
}

void ThrowBehaviour::doThrow()
{
    // Fetched before the release, since letting go may clear the Grabber's target.
    Grabable* g = carried();
    the<KRN::EventManager>()->getEvent(owner(), "doThrow")->emit(this);
    if (KRN::PilotBase* p = owner()->getComponent<Pilot>())
        p->setIsGrabbing(false);
    if (!g || !g->owner())
        return;
    g->setTimeout(1.0f);
    g->restoreTimeoutOnGrab = true;
    if (KRN::Box2dBody* body = g->owner()->getComponent<KRN::Box2dBody>()) {
        // The present velocity is taken off the throw vector: a throw of (10, 0) on an object
        // moving at (4, 3) gives the impulse (6, -3).
        const KRN::V2f v = body->velocity();
        body->applyImpulseAtCenter(KRN::V2f(m_direction.x * m_strength - v.x, m_direction.y * m_strength - v.y), true);
    }
}

} // namespace KorrinGames
