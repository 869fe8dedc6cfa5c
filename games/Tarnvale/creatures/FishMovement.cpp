/*
 * Drives a fish's physics body from its pilot and its animation state. Each tick, update() pulls a
 * swimming fish along the steering direction, tilts and mirrors a living one to match its
 * velocity, and turns a dead one over. Between ticks, state events start and cancel two tasks, one
 * for fin strokes and one for flops, and switch gravity and rig control. init() fills the sibling
 * handles in Created, the tasks in SceneLoaded and the start position in LevelStarted. The state
 * handlers go through resolve(), which refuses while the component is inert or a part has gone.
 */
#include "Tarnvale/creatures/FishMovement.h"

#include "Tarnvale/creatures/SwimRandom.h"
#include "Tarnvale/environment/Water.h"
#include "components/ai/PilotBase.h"
#include "components/animation/AnimationController.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/logic/Trigger.h"
#include "core/Node.h"
#include "core/tasks/TaskManager.h"
#include "math/Math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KorrinGames {

namespace {

constexpr float kFishPi = 3.14159265358979f;
constexpr float kFishEpsilon = 1.1920929e-7f;

// A zero vector comes back as it is, since dividing by its length would carry NaN into the forces;
// (3, 4) becomes (0.6, 0.8).
KRN::V2f fishNormalised(KRN::V2f v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length != 0.0f ? v / length : v;
}

} // namespace

void FishMovement::declareProperties(KRN::ComponentProperties<FishMovement>& p)
{
    using F = FishMovement;
    p.field("verticalFactor", &F::verticalFactor, &Def::verticalFactor);
    p.field("speed", &F::speed, &Def::speed, "step=0.5 min=0");
    p.field("finPause", &F::finPause, &Def::finPause);
    p.field("finImpulse", &F::finImpulse, &Def::finImpulse);
    p.field("zappelPause", &F::zappelPause, &Def::zappelPause);
    p.field("zappelImpulse", &F::zappelImpulse, &Def::zappelImpulse, "step=0.5 min=0");
    p.field("horizontalLimits", &F::horizontalLimits, &Def::horizontalLimits);
    // Registered with the setter, not the member: a value written to m_flipThreshold alone would
    // be undone by the next onSync().
    p.accessor("flipThreshold", &F::flipThreshold, &F::setFlipThreshold, &Def::flipThreshold,
               "step=0.5 min=0 max=50");
    // Live and saved descriptions differ by a trailing blank; applyDef and
    // storeDef copy these two.
    p.member("postureFactor", &F::postureFactor, 0.5f, "step=0.1 ");
    p.def("postureFactor", &Def::postureFactor, "step=0.1");
    p.member("inAirGravityScale", &F::inAirGravityScale, 3.0f, "step=0.1 ");
    p.def("inAirGravityScale", &Def::inAirGravityScale, "step=0.1");
    p.field("diveGravityScale", &F::diveGravityScale, &Def::diveGravityScale, "step=0.05 min=0 max=1");
    p.field("maxAngle", &F::maxAngle, &Def::maxAngle, "step=0.05 min=0 max=1");
}

// A property declared as a member/def pair needs its own line here and in storeDef().
void FishMovement::applyDef(const Def& def)
{
    postureFactor = def.postureFactor;
    inAirGravityScale = def.inAirGravityScale;
}

void FishMovement::storeDef(Def& def)
{
    def.postureFactor = postureFactor;
    def.inAirGravityScale = inAirGravityScale;
}

// ---- Lifecycle

void FishMovement::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    switch (stage) {
    case KRN::InitStage::Allocated:
        m_startX = 0.0f;
        m_forceTurnAround = KRN::EventHandle();
        m_inert = true;
        break;
    case KRN::InitStage::Created: {
        if (!node)
            break;
        m_body = static_cast<KRN::Box2dBody*>(
            node->getComponentByType(KRN::Box2dBody::_info.type, false, KRN::Symbol(), false, false));
        m_pilot = node->getComponent<KRN::PilotBase>();
        m_machine = node->getComponent<KRN::AnimationStateMachine>();
        m_controller = node->getComponent<KRN::AnimationController>();
        KRN::PhysicsAnimator* animator = node->getComponent<KRN::PhysicsAnimator>();
        if (!animator)
            if (KRN::Node* torso = node->getChild(KRN::Symbolize("torso"), false))
                animator = torso->getComponent<KRN::PhysicsAnimator>();
        m_animator = animator;
        // Optional: this handle is not part of the inert test below, and onEnterSwim() checks it
        // before use.
        m_fleeTrigger = static_cast<KRN::Trigger*>(node->getComponentByType(
            KRN::Trigger::_info.type, true, KRN::Symbolize("fleeTrigger"), false, false));
        // Content requirements: without them the fish stays inert, unreported.
        m_inert = !m_body.get() || !m_pilot.get() || !m_machine.get() || !m_controller.get() || !animator;
        node->addTags(FishTag, false);

        KRN::EventManager* events = the<KRN::EventManager>();
        auto listen = [&](KRN::Event* e, auto connect) {
            connect(e);
            events->addSubscriber(this, e);
        };
        listen(events->getEvent(node, "enterSwim"),
               [this](KRN::Event* e) { e->connectMethod<FishMovement, &FishMovement::onEnterSwim>(this); });
        listen(events->getEvent(node, "enterInAir"),
               [this](KRN::Event* e) { e->connectMethod<FishMovement, &FishMovement::onEnterInAir>(this); });
        listen(events->getEvent(node, "enterDead"),
               [this](KRN::Event* e) { e->connectMethod<FishMovement, &FishMovement::onEnterDead>(this); });
        listen(events->getEvent(node, "fleeTrigger_onEnter"),
               [this](KRN::Event* e) { e->connectMethod<FishMovement, &FishMovement::onIntruder>(this); });
        for (const char* name : {"userDataSaved", "transcendingNodeSaved"})
            listen(events->getEvent(KRN::Symbolize(name)),
                   [this](KRN::Event* e) { e->connectMethod<FishMovement, &FishMovement::onSync>(this); });
        break;
    }
    case KRN::InitStage::SceneLoaded:
        if (!node)
            break;
        // Both tasks are made once and reused: cancelTask() stops a pending run, and addTask()
        // later queues the same handle again.
        m_finTask = KRN::createTask<&FishMovement::fin>(this, 1.0f);
        m_flopTask = KRN::createTask<&FishMovement::zappel>(this);
        m_forceTurnAround = the<KRN::EventManager>()->getEventHandle(node, "forceTurnAround");
        break;
    case KRN::InitStage::LevelStarted:
        if (node)
            m_startX = node->position().x;
        break;
    default:
        break;
    }
}

void FishMovement::deInit()
{
    // Both tasks call into this object, so they must not outlive it. Unlike cancelTask(), this
    // passes true and then drops the handles, because nothing queues them again.
    if (Singleton<KRN::TaskManager>::exists()) {
        the<KRN::TaskManager>()->cancel(m_finTask, true);
        the<KRN::TaskManager>()->cancel(m_flopTask, true);
    }
    m_finTask = m_flopTask = KRN::PoolHandle();
    Super::deInit();
}

// Looks the siblings up afresh on each call, because a handle can go empty after init(), and also
// requires the physics body behind the Box2dBody. After a false result, parts may be partly filled
// and must not be used.
bool FishMovement::resolve(Parts& parts) const
{
    if (m_inert)
        return false;
    parts.body = m_body.get();
    parts.pilot = m_pilot.get();
    parts.machine = m_machine.get();
    parts.controller = m_controller.get();
    parts.animator = m_animator.get();
    return parts.body && parts.body->body() && parts.pilot && parts.machine && parts.controller && parts.animator;
}

void FishMovement::cancelTask(KRN::PoolHandle task)
{
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(task, false);
}

bool FishMovement::inState(const char* name) const
{
    const KRN::AnimationStateMachine* machine = m_machine.get();
    return machine && machine->isInState(KRN::Symbolize(name));
}

// A disabled pilot yields (0, 0), which swimmingForce() turns into plain braking and fin() into an
// impulse of zero.
KRN::V2f FishMovement::steering() const
{
    const KRN::PilotBase* pilot = m_pilot.get();
    return pilot && pilot->enabled() ? fishNormalised(pilot->direction()) : KRN::V2f(0.0f, 0.0f);
}

bool FishMovement::mirrored() const
{
    const KRN::Node* node = owner();
    return node && (node->scale().x < 0.0f || node->scale().y < 0.0f);
}

// Maps d.y from -1..1 to 0..1 and blends the two factors. With the defaults, straight down gives
// 1.0 * 10 = 10, level gives 0.55 * 10 = 5.5 and straight up gives 0.1 * 10 = 1.
float FishMovement::swimSpeedFor(KRN::V2f d) const
{
    const float t = std::clamp((d.y + 1.0f) / 2.0f, 0.0f, 1.0f);
    return (verticalFactor.x + (verticalFactor.y - verticalFactor.x) * t) * speed;
}

// ---- Per tick

void FishMovement::update(KRN::UpdateStage::Enum)
{
    Parts parts;
    if (!resolve(parts))
        return;
    const char* state = parts.machine->currentStateName().c_str();
    if (std::strcmp(state, "swim") == 0) {
        swimmingForce();
        // "forceTurnAround" may have changed the node.
        if (!resolve(parts))
            return;
    }
    if (parts.machine->isInState(KRN::Symbolize("alive")) && parts.animator->isRemoteControlled())
        tiltAndFacing(parts);
    if (std::strcmp(parts.machine->currentStateName().c_str(), "dead") == 0)
        deadTurn(parts);
}

void FishMovement::swimmingForce()
{
    const KRN::V2f d = steering();
    // A negative x switches off both sides, whatever y is. With limits (5, 8) and a start at 20,
    // the event goes out below 15 unless the fish heads right, and above 28 if it does, again on
    // each "swim" tick while that holds.
    if (horizontalLimits.x >= 0.0f) {
        const float p = owner()->position().x;
        if ((p < m_startX - horizontalLimits.x && d.x < 1e-6f) || (p > m_startX + horizontalLimits.y && d.x > 1e-6f))
            if (KRN::Event* e = the<KRN::EventManager>()->resolve(m_forceTurnAround))
                e->emit(this);
    }
    // The receivers may have turned the pilot; this tick still pulls along d.
    // They may also have removed the body: it is looked up again.
    KRN::Box2dBody* body = m_body.get();
    if (!body || !body->body())
        return;
    // The force is the gap between wanted and present velocity, so it fades as the fish gets up to
    // speed and brakes it beyond that. At the defaults, a fish heading level at 3 wants 5.5 and is
    // pushed with 2.5.
    body->applyForceAtCenter(d * swimSpeedFor(d) - body->velocity(), true);
}

void FishMovement::tiltAndFacing(const Parts& parts)
{
    KRN::Box2dBody* body = parts.body;
    const KRN::V2f v = body->velocity();
    const float speedNow = std::sqrt(v.x * v.x + v.y * v.y);
    if (speedNow <= kFishEpsilon)
        return;
    const bool isMirrored = mirrored();
    const float f = isMirrored ? -1.0f : 1.0f;
    const KRN::V2f u = v / speedNow;
    // acos yields only the size of the angle from the facing, so the direction is rebuilt from it
    // to find the sign. Unmirrored with u = (0.8, -0.6), a is 0.64; the rebuilt (0.8, 0.6) misses
    // in y, so a becomes -0.64.
    float a = std::acos(std::clamp(u.x * f, -1.0f, 1.0f));
    const KRN::V2f turned(f * std::cos(a), f * std::sin(a));
    if (!(std::fabs(turned.x - u.x) <= 0.01f && std::fabs(turned.y - u.y) <= 0.01f))
        a = -a;
    // With little sideways speed, up to 0.22 at the default threshold, the old target stays.
    // Otherwise the tilt is capped: -0.64 becomes -0.2 with the default maxAngle.
    if (std::fabs(v.x) > 1.1f * m_flipThreshold) {
        const float target = std::clamp(a, -maxAngle, maxAngle);
        parts.animator->snapshotKeyframe().target = target;
        // The difference is unwrapped first, so angles a full turn apart count as equal; a gap
        // above 0.9 rad is set on the body directly.
        if (std::fabs(KRN::Math<float>::UnwrapRadian(target - body->angle())) > 0.9f)
            body->setAngle(target);
    }
    // Between minus and plus the threshold the present facing is kept, so a fish with hardly any
    // sideways speed does not flip back and forth.
    bool wantMirrored;
    if (isMirrored && v.x > m_flipThreshold)
        wantMirrored = false;
    else if (!isMirrored && v.x < -m_flipThreshold)
        wantMirrored = true;
    else
        return;
    parts.controller->setFlip(wantMirrored);
    // The turn brings its own stroke, so the one still waiting is dropped first; otherwise the two
    // could follow each other closely.
    cancelTask(m_finTask);
    fin(1.0f);
}

void FishMovement::deadTurn(const Parts& parts)
{
    KRN::PhysicsAnimator* animator = parts.animator;
    if (owner()->hasAnyTags(Water::UnderwaterTag)) {
        // A later animation may end it.
        KRN::Animation::Keyframe* keyframe = animator->setRemoteControlled(true, false);
        if (keyframe) {
            keyframe->target = kFishPi;
            keyframe->maxTorqueFactor = 1.0f;
            keyframe->maxVelocityFactor = 0.01f;
        }
    } else if (animator->isRemoteControlled()) {
        animator->setRemoteControlled(false, false);
    }
}

// ---- Strokes and flops

void FishMovement::fin(float factor)
{
    if (m_inert)
        return;
    // Sent before the direction and the body are read, so what receivers change there already
    // counts for this stroke. FishStateMachine uses it to go from "swim" to "finning".
    the<KRN::EventManager>()->emitNodeEvent(owner(), "fin", this);
    const KRN::V2f d = steering();
    const float m = swimRandomIn(finImpulse);
    if (KRN::Box2dBody* body = m_body.get())
        body->applyImpulseAtCenter(d * m * factor, true);
}

// Queues itself again at the end, so one call from onEnterInAir() keeps the fish flopping until
// onEnterSwim() or onEnterDead() cancels the task. A lost body ends the chain too, since that
// return comes before the queueing.
void FishMovement::zappel()
{
    KRN::Box2dBody* body = m_body.get();
    if (m_inert || !body || !body->body())
        return;
    const float m = swimRandomIn(zappelImpulse);
    // Against the spin; at rest clockwise (negative).
    body->applyAngularImpulse(body->angularVelocity() < 0.0f ? m : -m, true);
    the<KRN::TaskManager>()->addTask(swimRandomIn(zappelPause), m_flopTask, false, false);
}

void FishMovement::restoreBody(KRN::Box2dBody* body)
{
    body->resetLinearDamping();
    body->resetGravityScale();
}

// ---- Events

void FishMovement::onEnterSwim(void*)
{
    Parts parts;
    if (!resolve(parts))
        return;
    if (KRN::Trigger* trigger = m_fleeTrigger.get())
        if (KRN::Node* intruder = trigger->hasIntruders() ? trigger->firstNodeInside() : nullptr) {
            onIntruder(intruder);
            return;
        }
    cancelTask(m_flopTask);
    // One stroke per entry: fin() queues no other, so the next is scheduled when the fish comes
    // back from "finning" to "swim".
    the<KRN::TaskManager>()->addTask(swimRandomIn(finPause), m_finTask, false, false);
    parts.animator->setRemoteControlled(true, true);
    parts.body->setGravityScale(diveGravityScale);
    // The tilt computes signed targets itself.
    parts.animator->setMirrorAngles(false);
}

void FishMovement::onIntruder(void* payload)
{
    auto* intruder = static_cast<KRN::Node*>(payload);
    Parts parts;
    if (!intruder || !resolve(parts))
        return;
    const char* state = parts.machine->currentStateName().c_str();
    if (std::strcmp(state, "swim") != 0 && std::strcmp(state, "finning") != 0)
        return;
    // A positive dot product means the fish heads at the intruder. With the intruder to the right,
    // w = (1, 0), and d = (0.6, 0.8), it is 0.6 and the direction is reversed; at zero distance w
    // is (0, 0) and the heading stays.
    const KRN::V2f w = fishNormalised(intruder->worldPosition() - owner()->worldPosition());
    const KRN::V2f d = steering();
    // Heading towards the intruder: turn round.
    if (w.x * d.x + w.y * d.y > 0.0f)
        parts.pilot->setDirection(-parts.pilot->direction());
    fin(1.3f);
}

void FishMovement::onEnterInAir(void*)
{
    Parts parts;
    if (!resolve(parts))
        return;
    cancelTask(m_finTask);
    // Must come before the in-air gravity is set below, as it resets the gravity scale.
    restoreBody(parts.body);
    if (parts.animator->isRemoteControlled())
        parts.animator->setRemoteControlled(false, false);
    parts.animator->setMirrorAngles(true);
    parts.body->setGravityScale(inAirGravityScale);
    zappel();
}

void FishMovement::onEnterDead(void*)
{
    Parts parts;
    if (!resolve(parts))
        return;
    restoreBody(parts.body);
    if (KRN::Box2dFixture* fixture = owner()->getComponent<KRN::Box2dFixture>())
        fixture->setDensity(0.5f);
    // Neither fin() nor zappel() checks the state, so a queued run would still push the dead fish.
    cancelTask(m_finTask);
    cancelTask(m_flopTask);
}

void FishMovement::onSync(void*) { m_flipThreshold = m_savedFlipThreshold; }

KRN_REGISTER_COMPONENT(FishMovement)

} // namespace KorrinGames
