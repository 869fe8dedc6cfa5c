/*
 * Turns the state machine's enter and exit events into physics, while update aims the bird during
 * the wind-up and watches for the dash's end. Entering the wind-up queues m_finishTask, whose
 * event asks the machine to move on. Leaving it launches the bird and records m_dashStart, from
 * which update measures the distance flown. This class changes no state itself: it emits events on
 * its own node and reads the current state back by name. m_complete, settled once the scene is
 * loaded, gates the handlers.
 */
#include "Tarnvale/bird/BirdDashMovement.h"

#include "Tarnvale/DirectionAngle.h"
#include "Tarnvale/GameEvents.h"
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/MissingCompanions.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/SpriteRenderer.h"
#include "componentsystem/ComponentRef.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/stateMachine/State.h"
#include "core/tasks/TaskManager.h"
#include "math/Math.h"

#include <glm/geometric.hpp>

#include <cfloat>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(BirdDashMovement)

namespace {

constexpr float dashDegreesToRadians = Math<float>::PI / 180.0f;

// The unit vector from a to b; zero when they coincide.
V2f dashUnitTowards(V2f a, V2f b)
{
    // From (0, 0) to (3, 4) the length is 5 and the result (0.6, 0.8); the test for zero keeps a
    // division by zero out of impulses and angles.
    const V2f d = b - a;
    const float length = glm::length(d);
    return length > 0.0f ? d / length : V2f(0.0f, 0.0f);
}

} // namespace

void BirdDashMovement::declareProperties(ComponentProperties<BirdDashMovement>& p)
{
    using Self = BirdDashMovement;
    const char* const hint = "step=0.1 min=0";
    p.accessor("dashImpulse", &Self::dashImpulse, &Self::setDashImpulse, &Def::dashImpulse, hint);
    p.field("dashDamping", &Self::m_dashDamping, &Def::dashDamping, hint);
    p.field("maxDistance", &Self::m_maxDistance, &Def::maxDistance, hint);
    p.field("preDashAngle", &Self::m_preDashAngle, &Def::preDashAngle, hint);
    p.field("buildupDuration", &Self::m_buildupDuration, &Def::buildupDuration, hint);
    p.field("buildupTimeScale", &Self::m_buildupTimeScale, &Def::buildupTimeScale, hint);
    p.field("damage", &Self::m_damage, &Def::damage, hint);
    p.field("hitImpulse", &Self::m_hitImpulse, &Def::hitImpulse, hint);
    p.ro("canDash", &Self::canDash, hint);
}

// ---- Companions

Box2dBody* BirdDashMovement::body() const { return Box2dBody::getComponent(m_body); }
BirdStateMachine* BirdDashMovement::machine() const { return BirdStateMachine::getComponent(m_machine); }
PhysicsAnimator* BirdDashMovement::animator() const { return PhysicsAnimator::getComponent(m_animator); }
// Looked up through the owner on each call, unlike the other three companions, which are found
// once and kept as handles.
Component* BirdDashMovement::flyingMovement() const
{
    return owner() ? owner()->getComponent<BirdFlyingMovement>() : nullptr;
}

// m_reportedCompanions is handed over so that a missing companion is reported a single time.
bool BirdDashMovement::companionsComplete()
{
    return companionsPresent({{bool(body()), "Box2dBody"},
                              {bool(machine()), "BirdStateMachine"},
                              {bool(animator()), "PhysicsAnimator"},
                              {bool(flyingMovement()), "BirdFlyingMovement"}},
                             m_reportedCompanions, "it does not dash", this);
}

// An empty symbol matches nothing, so a name that was not found cannot equal a state name that is
// empty too.
bool BirdDashMovement::stateIs(const char* name) const
{
    const BirdStateMachine* m = machine();
    const Symbol symbol = FindSymbol(name);
    return m && !symbol.empty() && m->currentStateName() == symbol;
}

void BirdDashMovement::emitOnOwner(const char* event, void* payload)
{
    if (owner())
        the<EventManager>()->emitNodeEvent(owner(), event, payload);
}

void BirdDashMovement::emitFinished() { emitOnOwner("buildupDashFinished", this); }

// ---- Lifecycle

void BirdDashMovement::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        // m_complete starts out true so that setActive does not refuse to switch on before the
        // companions have been checked.
        m_canDash = m_complete = true;
        m_reportedCompanions = false;
        m_dashStart = m_dashTarget = V2f(0.0f, 0.0f);
        m_finishTask = m_body = m_machine = m_animator = PoolHandle();
    } else if (stage == InitStage::Created && owner()) {
        m_canDash = true;
        m_body = handleOf(owner()->getComponent<Box2dBody>());
    } else if (stage == InitStage::SceneLoaded && owner()) {
        // Registered before the companions are checked, so each of these handlers tests m_complete
        // itself.
        listenOnOwnNode<BirdDashMovement, &BirdDashMovement::enterBuildupDash>(this, "enterBuildupDash");
        listenOnOwnNode<BirdDashMovement, &BirdDashMovement::exitBuildupDash>(this, "exitBuildupDash");
        listenOnOwnNode<BirdDashMovement, &BirdDashMovement::exitDash>(this, "exitDash");
        listenOnOwnNode<BirdDashMovement, &BirdDashMovement::hit>(this, "dashTrigger_onEnter");
        if (Node* contrail = owner()->getChild(Symbolize("dashContrail"), false))
            if (auto* particles = contrail->getComponent<ParticleSystem>())
                particles->setEnabled(false);
        if (Node* triangle = owner()->getChild(Symbolize("dashTriangle"), false))
            if (auto* sprite = triangle->getComponent<SpriteRenderer>())
                sprite->setVisible(false);
        m_machine = handleOf(owner()->getComponent<BirdStateMachine>());
        m_animator = handleOf(owner()->getComponent<PhysicsAnimator>());
        // One task serves every wind-up: it is created here unless the handle is still valid, and
        // enterBuildupDash queues it again each time.
        if (!the<TaskManager>()->isValid(m_finishTask))
            m_finishTask = createTask<&BirdDashMovement::emitFinished>(this);
        m_complete = companionsComplete();
        if (!m_complete)
            setActive(false);
    }
}

void BirdDashMovement::deInit()
{
    if (Singleton<TaskManager>::exists())
        the<TaskManager>()->cancel(m_finishTask, true);
    m_finishTask = PoolHandle();
    Super::deInit();
}

// Only switching on is refused; init itself relies on setActive(false) passing while m_complete is
// false.
void BirdDashMovement::setActive(bool active)
{
    if (active && !m_complete)
        return;
    Super::setActive(active);
}

// ---- Per tick

void BirdDashMovement::windUp(Box2dBody* b)
{
    // Requested on each tick of the wind-up and ahead of the early returns, so time is slowed even
    // when the bird already sits on its target.
    the<GameClock>()->requestTimeScaleFactor(m_buildupTimeScale);
    const V2f t = m_dashTarget - b->position();
    const float length = glm::length(t);
    // Too close to have a direction: the division by length below would give no usable angle.
    if (length < FLT_EPSILON)
        return;
    PhysicsAnimator* a = animator();
    if (!a)
        return;
    // Taken over once and held through the dash; exitDash gives the control back.
    if (!a->isRemoteControlled())
        a->setRemoteControlled(true, true);
    a->setMirrorAngles(false);
    const V2f scale = owner()->scale();
    // A mirrored bird turns the other way: with 45 degrees the target angle gains 0.785 radians,
    // or loses them when either scale is negative.
    const float turn = scale.x < 0.0f || scale.y < 0.0f ? -m_preDashAngle : m_preDashAngle;
    a->snapshotKeyframe().target = signedDirectionAngle(t / length) + turn * dashDegreesToRadians;
}

void BirdDashMovement::update(UpdateStage::Enum)
{
    Box2dBody* b = body();
    if (!b || !b->body() || !machine())
        return;
    if (stateIs("buildupDash")) {
        windUp(b);
    } else if (stateIs("dash")) {
        // The straight line from the launch point, not the path flown: a bird that bounces back
        // counts as nearer again. The speed test also ends a dash that is stopped early or was
        // never launched.
        const float covered = glm::length(owner()->worldPosition() - m_dashStart);
        if (covered > m_maxDistance || b->velocityLength() < 2.0f)
            emitOnOwner("dashFinished", this);
    }
}

// ---- Handlers

void BirdDashMovement::enterBuildupDash(void*)
{
    if (!m_complete)
        return;
    m_canDash = false;
    the<TaskManager>()->addTask(m_buildupDuration, m_finishTask, false, false);
    if (Box2dBody* b = body())
        b->setLinearDamping(100.0f);
    if (Component* flight = flyingMovement())
        flight->setActive(false);
}

// The payload is the state being entered, which tells a launch from an interruption. Damping is
// reset on both ways out, or the bird would stay all but stuck.
void BirdDashMovement::exitBuildupDash(void* next)
{
    if (!m_complete)
        return;
    const auto* state = static_cast<const KRN::State*>(next);
    Box2dBody* b = body();
    static const FixedSymbol dashState = FixedSymbolize("dash");
    if (!state || state->name() != dashState) {
        // Cut short (grabbed, say): no launch.
        the<TaskManager>()->cancel(m_finishTask, false);
    } else if (b) {
        // Aimed from where the body is now, not where the wind-up began. With the default impulse
        // of 100 and n = (0.6, 0.8) the push is (60, 80).
        const V2f n = dashUnitTowards(b->position(), m_dashTarget);
        b->applyImpulseAtCenter(m_dashImpulse * n, true);
        m_dashStart = b->position();
        // On top of the target there is no direction: the push is zero and the angle stays as it
        // was. The exact comparison holds because dashUnitTowards returns literal zeros in that
        // case.
        if (n != V2f(0.0f, 0.0f)) {
            // The launch snaps the wind-up's extra turn away.
            const float angle = signedDirectionAngle(n);
            // Body and keyframe get the same angle, so the animator does not pull the body back
            // towards the wind-up's pose.
            b->setAngle(angle);
            if (PhysicsAnimator* a = animator())
                a->snapshotKeyframe().target = angle;
        }
    }
    if (b)
        b->resetLinearDamping();
}

void BirdDashMovement::exitDash(void*)
{
    if (!m_complete)
        return;
    if (Box2dBody* b = body())
        b->applyImpulseAtCenter(-b->velocity(), true);
    m_canDash = true;
    if (PhysicsAnimator* a = animator())
        a->setRemoteControlled(false, false);
    if (Component* flight = flyingMovement())
        flight->setActive(true);
}

void BirdDashMovement::hit(void* payload)
{
    auto* node = static_cast<Node*>(payload);
    // Contacts with the trigger outside "dash" are ignored, the wind-up included.
    if (!m_complete || !node || !owner() || !stateIs("dash"))
        return;
    if (active()) {
        Damage damage = Damage::defaultDescriptor();
        damage.amount = m_damage;
        damage.kind = Damage::Ballistic;
        // Points from the bird to what it met. If both positions coincide the push is zero, but
        // the damage still counts.
        damage.impulse = dashUnitTowards(owner()->worldPosition(), node->worldPosition()) * m_hitImpulse;
        damage.angularImpulse = 1.0f;
        damage.recoverDuration = 1.0f;
        // The record lives on this stack frame, so a listener must not keep the pointer.
        the<EventManager>()->emitNodeEvent(node, "damage", &damage);
        emitOnOwner("dashFinished", this);
        emitOnOwner("dashHit", node);
    }
    // Read after the damage is sent, so that a death it has already caused is seen. This part also
    // runs while the component is switched off.
    const Health* health = node->getComponent<Health>();
    if (health && !health->alive())
        emitOnOwner("killed", node);
}

} // namespace KorrinGames
