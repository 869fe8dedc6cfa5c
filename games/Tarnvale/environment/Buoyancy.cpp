/*
 * Pushes a node's body up while it is in water and can turn it to a resting angle. Events on the
 * node keep a list of the waters it is in: the first entry makes the splash, changes the damping
 * and activates the component, and losing the last one undoes the damping and deactivates it. In
 * between, update() applies a force that grows with depth. The waters are held as references that
 * may go null, so the list is pruned before each use that depends on it being current.
 */
#include "Tarnvale/environment/Buoyancy.h"

#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/environment/Water.h"
#include "actions/ActionManager.h"
#include "actions/PhysicsActions.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/stateMachine/State.h"
#include "math/Math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KorrinGames {

namespace {

constexpr float kBuoyancyZero = 1e-6f; // the engine's zero tolerance

} // namespace

void Buoyancy::declareProperties(KRN::ComponentProperties<Buoyancy>& p)
{
    using B = Buoyancy;
    p.field("maxBuoyancyForce", &B::maxBuoyancyForce, &Def::maxBuoyancyForce);
    p.field("massIndependentForce", &B::massIndependentForce, &Def::massIndependentForce);
    p.field("maxBuoyancyDepth", &B::maxBuoyancyDepth, &Def::maxBuoyancyDepth, "step=1 min=0 max=100");
    p.field("minBuoyancyFactor", &B::minBuoyancyFactor, &Def::minBuoyancyFactor, "step=0.05 min=0 max=1");
    p.field("splashImpulse", &B::splashImpulse, &Def::splashImpulse, "step=1 min=0");
    p.field("splashDamping", &B::splashDamping, &Def::splashDamping, "step=0.1 min=0 max=100");
    p.field("diveDamping", &B::diveDamping, &Def::diveDamping);
    p.field("alignRotation", &B::alignRotation, &Def::alignRotation);
    // The angle is in radians, with a range of one full turn.
    p.field("rotateTo", &B::rotateTo, &Def::rotateTo, "step=0.05 min=0 max=6.2831853072");
    p.ro("isInsideWater", &B::isInsideWater);
    p.ro("currentDepth", &B::currentDepth);
    p.ro("aboveMaxBuoyancyDepth", &B::aboveMaxBuoyancyDepth);
    p.ro("currentDepthPercent", &B::currentDepthPercent);
    p.ro("canFlap", &B::canFlap);
}

void Buoyancy::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    switch (stage) {
    case KRN::InitStage::Allocated:
        // State is reset here and not only at construction, so a component that is set up again
        // starts dry and with no references to its former node's components.
        m_enteredWaters.clear();
        m_currentDepth = 0.0f;
        m_dampingAction = KRN::PoolHandle();
        m_isInsideWater = false;
        m_flapAllowed = true;
        m_body = nullptr;
        m_birdStateMachine = nullptr;
        m_hasBirdStateMachine = m_hasFishMovement = false;
        break;
    case KRN::InitStage::Created: {
        if (!node)
            break;
        m_body = static_cast<KRN::Box2dBody*>(
            node->getComponentByType(KRN::Box2dBody::_info.type, false, KRN::Symbol(), false, false));
        BirdStateMachine* bird = node->getComponent<BirdStateMachine>();
        m_birdStateMachine = bird;
        // This flag stays true if the state machine later goes away while the reference turns
        // null. update() then applies nothing, where a node that never had one would go on
        // floating.
        m_hasBirdStateMachine = bird != nullptr;
        // Found by name, so a type that isn't registered leaves the flag false instead of being
        // searched for with an invalid number.
        const u32 fishType = KRN::ComponentManager::typeSafe("FishMovement");
        m_hasFishMovement = fishType != KRN::ComponentManager::unregisteredType &&
                            node->getComponentByType(fishType, true) != nullptr;
        // A bird takes precedence over a fish. With neither there is no dive event, and
        // onWaterEntered() sets the angular damping itself.
        const char* diveEvent = m_hasBirdStateMachine ? "enterUnderWater" : m_hasFishMovement ? "enterSwim" : nullptr;
        if (diveEvent) {
            KRN::EventManager* events = the<KRN::EventManager>();
            KRN::Event* e = events->getEvent(node, diveEvent);
            e->connectMethod<Buoyancy, &Buoyancy::enterDive>(this);
            events->addSubscriber(this, e);
        }
        break;
    }
    case KRN::InitStage::SceneLoaded: {
        if (!node)
            break;
        KRN::EventManager* events = the<KRN::EventManager>();
        KRN::Event* e = events->getEvent(node, "onWaterEntered");
        e->connectMethod<Buoyancy, &Buoyancy::onWaterEntered>(this);
        events->addSubscriber(this, e);
        e = events->getEvent(node, "onWaterLeft");
        e->connectMethod<Buoyancy, &Buoyancy::onWaterLeft>(this);
        events->addSubscriber(this, e);
        e = events->getEvent(node, "enterWaterflap");
        e->connectMethod<Buoyancy, &Buoyancy::enterWaterflap>(this);
        events->addSubscriber(this, e);
        // Starts asleep; the first onWaterEntered() wakes it.
        setActive(false);
        break;
    }
    default:
        break;
    }
}

void Buoyancy::deInit()
{
    // The action manager may be gone already at shutdown. If it is there, the damping change must
    // not run on after this component.
    if (Singleton<KRN::ActionManager>::exists())
        the<KRN::ActionManager>()->removeAction(m_dampingAction);
    m_dampingAction = KRN::PoolHandle();
    m_enteredWaters.clear();
    Super::deInit();
}

// Requests to activate have no effect outside water, so m_isInsideWater must be set before
// setActive(true) is called.
void Buoyancy::setActive(bool active) { Super::setActive(active && m_isInsideWater); }

// ---- Values

float Buoyancy::forceAtDepth(float depth) const
{
    // The force rises in a straight line from the minimum factor at the surface to the full force
    // at maxBuoyancyDepth and stays there below it. With a factor of 0.2, half that depth gives
    // 0.2 + 0.8 * 0.5 = 0.6 of the maximum. A maximum depth of zero means full force at any depth.
    const float t = maxBuoyancyDepth != 0.0f ? std::clamp(depth / maxBuoyancyDepth, 0.0f, 1.0f) : 1.0f;
    return std::max(0.0f, (minBuoyancyFactor + (1.0f - minBuoyancyFactor) * t) * maxBuoyancyForce);
}

float Buoyancy::splashAt(float verticalVelocity, float angle) const
{
    // 1 when the body is at rotateTo or half a turn from it, 0 when it is a quarter turn off, so a
    // body entering sideways gets no splash impulse.
    const float a = std::fabs(std::cos(angle - rotateTo));
    // Falling at 10 or slower, or rising, gives 0; falling at 40 or faster gives 1. At a velocity
    // of -25 it is (-25 + 10) / -30 = 0.5, half the splash impulse for an aligned body.
    const float f = std::clamp((verticalVelocity + 10.0f) / -30.0f, 0.0f, 1.0f);
    return f * a * splashImpulse;
}

float Buoyancy::alignmentError(float angle) const
{
    using M = KRN::Math<float>;
    // There are two resting angles, rotateTo and its mirror, pi - rotateTo, and the nearer one
    // wins. With rotateTo 0.5 and the body at 2.5, the errors are -2 and about 0.14, so the body
    // turns on to the mirror angle.
    const float e1 = M::UnwrapRadian(rotateTo - angle);
    const float e2 = M::UnwrapRadian(M::PI - rotateTo - angle);
    // A tie goes to the mirror angle.
    return std::fabs(e1) < std::fabs(e2) ? e1 : e2;
}

// Later waters are put in at the front, so the back is the one entered longest ago. After entering
// A and then B the surface is A's, and B's takes over once A is left.
Water* Buoyancy::surfaceWater() const { return m_enteredWaters.empty() ? nullptr : m_enteredWaters.back().get(); }

float Buoyancy::currentDepthPercent() const
{
    if (!m_isInsideWater)
        return 0.0f;
    const Water* water = surfaceWater();
    KRN::Node* node = water ? water->owner() : nullptr;
    if (!node)
        return 0.0f;
    const KRN::AxisAlignedBox2f& bounds = node->boundingBox();
    const float depth = bounds.max.y - bounds.min.y;
    // A flat water has no depth to divide by.
    if (!(depth > 0.0f))
        return 0.0f;
    // A fraction, not a percentage: a depth of 3 in a water whose bounds are 12 high gives 0.25.
    // The depth is the one last stored by update().
    return m_currentDepth / depth;
}

bool Buoyancy::canFlap() const
{
    const BirdStateMachine* bird = m_birdStateMachine.get();
    // m_flapAllowed is cleared by enterWaterflap() and set again only on entering a first water,
    // which leaves one flap for each stay in water.
    return m_hasBirdStateMachine && m_flapAllowed && bird &&
           std::strcmp(bird->currentStateName().c_str(), "underWater") == 0;
}

bool Buoyancy::birdFloats() const
{
    const BirdStateMachine* bird = m_birdStateMachine.get();
    if (!bird)
        return false;
    return bird->isInState(KRN::Symbolize("underWater")) && !bird->isInState(KRN::Symbolize("bigFishGrabbing")) &&
           !bird->isInState(KRN::Symbolize("waterDamage"));
}

// ---- Entering and leaving

void Buoyancy::onWaterEntered(void* payload)
{
    auto* water = static_cast<Water*>(payload);
    if (!water)
        return;
    // Done first, so that if the earlier waters have all vanished the new one counts as a first
    // entry, with its splash and damping.
    forgetGoneWaters();
    // Only the first water of a series splashes and changes damping.
    if (!m_enteredWaters.empty()) {
        // A water entered twice is listed twice, and each onWaterLeft() takes out one entry.
        m_enteredWaters.insert(m_enteredWaters.begin(), KRN::ComponentRef<Water>(water));
        return;
    }
    m_enteredWaters.emplace_back(water);
    m_isInsideWater = true;
    setActive(true);
    m_flapAllowed = true;

    KRN::Box2dBody* body = m_body.get();
    if (!body || !body->body())
        return;
    if (splashImpulse > kBuoyancyZero) {
        const float impulse = splashAt(body->velocity().y, body->angle());
        body->applyImpulseAtCenter(KRN::V2f(0.0f, impulse), massIndependentForce);
    }
    // Read before the splash damping is set; with no dive damping given (a negative x), the change
    // has to end at the value the body had before the splash.
    const float target = diveDamping.x >= 0.0f ? diveDamping.x : body->linearDamping();
    body->setLinearDamping(splashDamping);
    KRN::ActionManager* actions = the<KRN::ActionManager>();
    // Replaces a change still running from an earlier entry, so that two don't set the damping at
    // once.
    actions->removeAction(m_dampingAction);
    m_dampingAction = actions->runAction(new KRN::Actions::ChangeLinearDamping(body, dampingEaseDuration, target));
    // Birds and fish get this in enterDive() instead. A negative value leaves the body's angular
    // damping as it is.
    if (!m_hasBirdStateMachine && !m_hasFishMovement && diveDamping.y >= 0.0f)
        body->setAngularDamping(diveDamping.y);
}

void Buoyancy::onWaterLeft(void* payload)
{
    const KRN::PoolHandle handle = payload ? static_cast<Water*>(payload)->handle : KRN::PoolHandle();
    const auto found = std::find_if(m_enteredWaters.begin(), m_enteredWaters.end(),
                                    [&](const KRN::ComponentRef<Water>& w) { return w.handle() == handle; });
    if (payload && found != m_enteredWaters.end())
        m_enteredWaters.erase(found);
    forgetGoneWaters();
    // An unknown water still restores the damping when nothing is left.
    if (m_enteredWaters.empty())
        leaveLastWater();
}

void Buoyancy::forgetGoneWaters()
{
    // Only the step from some waters to none counts as leaving; otherwise a call with an empty
    // list would reset the damping again.
    const size_t before = m_enteredWaters.size();
    std::erase_if(m_enteredWaters, [](const KRN::ComponentRef<Water>& w) { return w.get() == nullptr; });
    if (before > 0 && m_enteredWaters.empty())
        leaveLastWater();
}

void Buoyancy::leaveLastWater()
{
    m_isInsideWater = false;
    setActive(false);
    // The running change goes before the reset, or it would go on overwriting the restored
    // damping.
    the<KRN::ActionManager>()->removeAction(m_dampingAction);
    m_dampingAction = KRN::PoolHandle();
    if (KRN::Box2dBody* body = m_body.get()) {
        body->resetLinearDamping();
        body->resetAngularDamping();
    }
}

void Buoyancy::enterDive(void* previousState)
{
    // The dive state can be entered with no water on the list, and then the damping is left alone.
    if (m_enteredWaters.empty())
        return;
    KRN::Box2dBody* body = m_body.get();
    if (!body)
        return;
    const auto* previous = static_cast<const KRN::State*>(previousState);
    // A fish falling back in from the air keeps its damping.
    if (diveDamping.x >= 0.0f && previous && std::strcmp(previous->name().c_str(), "inAir") != 0)
        body->setLinearDamping(diveDamping.x);
    if (diveDamping.y >= 0.0f)
        body->setAngularDamping(diveDamping.y);
}

void Buoyancy::enterWaterflap(void*) { m_flapAllowed = false; }

// ---- Floating

void Buoyancy::update(KRN::UpdateStage::Enum)
{
    // A water can vanish without sending onWaterLeft, so this is where its loss is noticed. If it
    // was the last, there is no surface and the update ends below.
    forgetGoneWaters();
    const Water* water = surfaceWater();
    KRN::Box2dBody* body = m_body.get();
    if (!water || !body || !body->body())
        return;
    if (m_hasBirdStateMachine && !birdFloats())
        return;
    // Above the surface the distance counts too.
    m_currentDepth = std::fabs(body->massCenter().y - water->surfaceLevel());
    body->applyForceAtCenter(KRN::V2f(0.0f, forceAtDepth(m_currentDepth)), massIndependentForce);
    if (!alignRotation)
        return;
    const float e = alignmentError(body->angle());
    // The angle error drives the turn and the present spin brakes it. With an error of 0.4 and a
    // damping factor of 0.1, a spin of 2 towards the target leaves 0.2, a spin of 4 leaves
    // nothing, and a faster one is slowed. The mass factor gives heavier bodies more torque in
    // proportion.
    const float torque = (e - torqueDampingFactor * body->angularVelocity()) * maxTorqueFactor * body->mass();
    body->applyTorque(torque, true);
}

KRN_REGISTER_COMPONENT(Buoyancy)

} // namespace KorrinGames
