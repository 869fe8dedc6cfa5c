/*
 * Moves a swimmer by two means: fin strokes, which are short acceleration actions, and a steady
 * push in update. The brain's enter events choose between them: routine, zigZag and zigZagUp use
 * strokes with the component inactive, while alarm and accomplished stop the strokes and activate
 * it. A stroke schedules the next one through m_finTask and the "onFin" event, and turnAround
 * schedules itself through m_turnTask, until cancelSwimming stops both. Collisions reach the brain
 * through the hitGround property, which its transitions read.
 */
#include "Tarnvale/creatures/Swim.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/OrientToVelocity.h"
#include "Tarnvale/creatures/SwimRandom.h"
#include "Tarnvale/creatures/WaterOrGrabber.h"
#include "Tarnvale/creatures/bird/AiSiblings.h"
#include "Tarnvale/environment/Buoyancy.h"
#include "Tarnvale/environment/Water.h"
#include "actions/ActionManager.h"
#include "actions/NodeActions.h"
#include "actions/PhysicsActions.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/Transition.h"
#include "core/tasks/TaskManager.h"

#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include <cmath>

namespace KorrinGames {

namespace {

// Below this distance the direction counts as having reached its target and update stops blending.
constexpr float kSwimDirectionEpsilon = 1.1920929e-7f;
constexpr float kSwimPostureSeconds = 0.3f;
// 20 degrees off the vertical.
constexpr float kSwimUpX = 0.34202015f;
constexpr float kSwimUpY = 0.9396926f;

float swimDistance(KRN::V2f a, KRN::V2f b)
{
    const KRN::V2f d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

} // namespace

void Swim::declareProperties(KRN::ComponentProperties<Swim>& p)
{
    p.field("diveSpeed", &Swim::diveSpeed, &Def::diveSpeed, "step=1 min=0");
    p.field("turnAroundPause", &Swim::turnAroundPause, &Def::turnAroundPause);
    p.field("finImpulse", &Swim::finImpulse, &Def::finImpulse);
    p.field("finDuration", &Swim::finDuration, &Def::finDuration);
    p.field("finPause", &Swim::finPause, &Def::finPause);
    p.field("interpolationFactor", &Swim::interpolationFactor, &Def::interpolationFactor, "step=0.001 min=0 max=1");
    p.field("zigZagYRange", &Swim::zigZagYRange, &Def::zigZagYRange, "step=0.1 min=0 max=1");
    p.field("zigZagTurnAroundPause", &Swim::zigZagTurnAroundPause, &Def::zigZagTurnAroundPause);
    p.field("zigZagFinImpulse", &Swim::zigZagFinImpulse, &Def::zigZagFinImpulse, "step=10 min=0");
    p.field("zigZagFinPause", &Swim::zigZagFinPause, &Def::zigZagFinPause);
    // Exposed as a property because the touchedGround transition in buildStates looks it up by
    // this name.
    p.ro("hitGround", &Swim::hitGround).unsaved();
}

void Swim::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    if (stage == KRN::InitStage::Allocated) {
        m_direction = m_targetDirection = KRN::V2f(1.0f, 0.0f);
        m_lastCollisionTurn = 0.0;
        m_hitGround = false;
        m_inert = true;
        m_finAction = KRN::PoolHandle();
        return;
    }
    if (!node)
        return;
    if (stage == KRN::InitStage::Created) {
        m_body = node->getComponent<KRN::Box2dBody>();
        m_buoyancy = node->getComponent<Buoyancy>();
        m_orient = node->getComponent<OrientToVelocity>();
        m_brain = node->getComponent<CreatureBrain>();
        // Stays inert unless all four siblings exist. The lines after the return, and the handlers
        // connected there, rely on this and use the siblings unchecked.
        m_inert = !requireSiblings(this, {{KRN::handleOf(m_body.get()), "Box2dBody"},
                                          {KRN::handleOf(m_buoyancy.get()), "Buoyancy"},
                                          {KRN::handleOf(m_orient.get()), "OrientToVelocity"},
                                          {KRN::handleOf(m_brain.get()), "CreatureBrain"}});
        if (m_inert)
            return;
        // Kept from before the swimming starts so that onEnterInAir can put it back.
        m_linearDamping = m_body->linearDamping();
        buildStates();
        m_turnTask = KRN::createTask<&Swim::turnAround>(this);
        m_finTask = KRN::createTask<&Swim::sendFin>(this);
        m_upTask = KRN::createTask<&Swim::sendZigZagUpFinished>(this);
        m_direction = m_targetDirection = KRN::V2f(1.0f, 0.0f);
        m_lastCollisionTurn = 0.0;
        listenOnOwnNode<Swim, &Swim::onEnterRoutine>(this, "enterRoutine");
        // diveSpeed is tested here and in buildStates, once each. Raising it from 0 later adds
        // neither the dive states nor these handlers.
        if (diveSpeed > 0.0f) {
            listenOnOwnNode<Swim, &Swim::onEnterAlarm>(this, "enterAlarm");
            listenOnOwnNode<Swim, &Swim::onEnterAccomplished>(this, "enterAccomplished");
            listenOnOwnNode<Swim, &Swim::onEnterZigZag>(this, "enterZigZag");
            listenOnOwnNode<Swim, &Swim::onEnterZigZagUp>(this, "enterZigZagUp");
        }
        listenOnOwnNode<Swim, &Swim::onEnterInAir>(this, "enterInAir");
    } else if (stage == KRN::InitStage::SceneLoaded && !m_inert) {
        listenOnOwnNode<Swim, &Swim::onCollision>(this, "onCollision");
        listenOnOwnNode<Swim, &Swim::onFin>(this, "onFin");
    }
}

void Swim::deInit()
{
    if (Singleton<KRN::TaskManager>::exists()) {
        KRN::TaskManager* tasks = the<KRN::TaskManager>();
        // true is passed only here, where the handles are dropped as well. Elsewhere the tasks are
        // cancelled with false, as the same handles are scheduled again later.
        tasks->cancel(m_turnTask, true);
        tasks->cancel(m_finTask, true);
        tasks->cancel(m_upTask, true);
    }
    m_turnTask = m_finTask = m_upTask = KRN::PoolHandle();
    // A stroke outliving its swimmer would push the body on alone.
    if (m_finAction && Singleton<KRN::ActionManager>::exists())
        the<KRN::ActionManager>()->removeAction(m_finAction);
    m_finAction = KRN::PoolHandle();
    Super::deInit();
}

void Swim::buildStates()
{
    KRN::Node* node = owner();
    CreatureBrain* brain = m_brain.get();
    const bool dives = diveSpeed > 0.0f;
    if (dives) {
        // A state the brain already has under this name is used as it is, so other code may
        // register it first.
        if (!brain->state("zigZag"))
            brain->registerState(new KRN::State("zigZag", true, node));
        if (!brain->state("zigZagUp"))
            brain->registerState(new KRN::State("zigZagUp", true, node));
    }
    if (!brain->state("inAir"))
        brain->registerState(new KRN::State("inAir", true, node));
    KRN::State* routine = brain->routineState();
    KRN::State* alarm = brain->alarmState();
    KRN::State* accomplished = brain->accomplishedState();
    KRN::State* inAir = brain->state("inAir");

    // One transition object is added to several states, here and below, so a change to it affects
    // each of them.
    auto* outOfWater = new KRN::PropertyTransition(inAir);
    outOfWater->addProperty("Buoyancy", "isInsideWater", false, node);
    accomplished->addTransition(outOfWater);
    routine->addTransition(outOfWater);

    auto* backToRoutine = new KRN::PropertyTransition(routine);
    backToRoutine->addProperty("Buoyancy", "isInsideWater", true, node);
    backToRoutine->addProperty("Buoyancy", "aboveMaxBuoyancyDepth", true, node);
    inAir->addTransition(backToRoutine);
    accomplished->addTransition(backToRoutine);
    if (!dives)
        return;

    KRN::State* zigZag = brain->state("zigZag");
    KRN::State* zigZagUp = brain->state("zigZagUp");
    // Leads out of both the dive and the zig-zag as soon as hitGround is true. The flag therefore
    // has to be cleared on entering alarm and zigZagUp, or the next state with this transition
    // would be left at once.
    auto* touchedGround = new KRN::PropertyTransition(zigZagUp);
    touchedGround->addComponentProperty(KRN::ComponentManager::getComponentProperty(className(), "hitGround"), true,
                                        this);
    alarm->addTransition(touchedGround);
    zigZag->addTransition(touchedGround);

    // The event comes from m_upTask, which onEnterZigZagUp starts, so the dart upwards ends by
    // time and not by position.
    zigZagUp->addTransition(new KRN::EventTransition(zigZag, node, "zigZagUpFinished"));
    zigZagUp->addTransition(outOfWater);

    auto* grabbed = new KRN::EventTransition(alarm, node, "onFishGrabbed");
    routine->addTransition(grabbed);
    accomplished->addTransition(grabbed);

    auto* released = new KRN::EventTransition(accomplished, node, "onFishReleased");
    alarm->addTransition(released);
    zigZag->addTransition(released);
}

bool Swim::inState(const char* name) const
{
    const CreatureBrain* brain = m_brain.get();
    return brain && brain->currentStateName() == KRN::Symbolize(name);
}

void Swim::update(KRN::UpdateStage::Enum)
{
    KRN::Box2dBody* body = m_body.get();
    if (m_inert || !body)
        return;
    // A blend per tick, not per second: with a factor of 0.01 about half of the gap is left after
    // 69 ticks. The result is not normalized, so the push weakens in the middle of a wide turn:
    // halfway from (1, 0) to (0, -1) the length is about 0.71.
    if (swimDistance(m_direction, m_targetDirection) > kSwimDirectionEpsilon)
        m_direction = m_direction * (1.0f - interpolationFactor) + m_targetDirection * interpolationFactor;
    body->applyForceAtCenter(m_direction * diveSpeed, false);
}

void Swim::orientToVelocity(bool free)
{
    KRN::Box2dBody* body = m_body.get();
    if (body) {
        body->setFixedRotation(!free);
        body->resetMassData();
    }
    // OrientToVelocity writes the node's x scale itself, so it must be off while setFacing decides
    // the facing.
    if (OrientToVelocity* orient = m_orient.get())
        orient->setActive(free);
    // With the rotation fixed, nothing else here would bring a tilted body back, so an action
    // turns it to angle 0.
    if (!free)
        the<KRN::ActionManager>()->runAction(new KRN::Actions::RotateNodeTo(owner(), kSwimPostureSeconds, 0.0f));
}

void Swim::cancelSwimming()
{
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    tasks->cancel(m_turnTask, false);
    tasks->cancel(m_finTask, false);
    if (m_finAction)
        the<KRN::ActionManager>()->removeAction(m_finAction);
    m_finAction = KRN::PoolHandle();
}

// An x of exactly 0 counts as leftward and gives +1.
float Swim::newSign() const { return m_direction.x > 0.0f ? -1.0f : 1.0f; }

void Swim::setFacing(float sign)
{
    KRN::Node* node = owner();
    node->setScale(KRN::V2f(sign, node->scale().y));
}

void Swim::turnAround()
{
    if (m_inert)
        return;
    const float sign = newSign();
    m_direction.x = sign;
    setFacing(sign);
    KRN::V2f pause = turnAroundPause;
    // The ranges depend on the brain's current state, so on "enterZigZag" the brain must already
    // report "zigZag"; otherwise the patrol values would be used.
    if (inState("zigZag")) {
        m_direction.y = -swimRandomIn(zigZagYRange);
        pause = zigZagTurnAroundPause;
    } else {
        m_direction.y = swimRandomIn(KRN::V2f(0.0f, 0.3f));
        const Buoyancy* buoyancy = m_buoyancy.get();
        // Positive y is up. The patrol drifts upwards by default and downwards once the buoyancy
        // reports being above its depth.
        if (buoyancy && buoyancy->aboveMaxBuoyancyDepth())
            m_direction.y = -m_direction.y;
    }
    // Keeps strokes equally strong whatever the slope: (1, -0.5) has length 1.118 and becomes
    // about (0.894, -0.447).
    const float length = std::sqrt(m_direction.x * m_direction.x + m_direction.y * m_direction.y);
    if (length > 0.0f)
        m_direction /= length;
    fin();
    the<KRN::TaskManager>()->addTask(swimRandomIn(pause), m_turnTask, false, false);
}

void Swim::fin()
{
    KRN::Box2dBody* body = m_body.get();
    if (m_inert || !body)
        return;
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // fin is also called directly, by turnAround and onEnterZigZagUp. Without this cancel the
    // stroke already scheduled would run as a second one.
    tasks->cancel(m_finTask, false);
    const bool zigZagging = inState("zigZag") || inState("zigZagUp");
    const float strength = zigZagging ? zigZagFinImpulse : finImpulse;
    const KRN::V2f pause = zigZagging ? zigZagFinPause : finPause;
    m_finAction = the<KRN::ActionManager>()->runAction(new KRN::Actions::ApplyAcceleration(
        body, swimRandomIn(finDuration), m_direction * strength, KRN::V2f(0.0f, 0.0f)));
    // The pause counts from the start of the stroke, not from its end.
    tasks->addTask(swimRandomIn(pause), m_finTask, false, false);
}

// Goes through the node's event instead of calling fin, so "onFin" emitted from elsewhere causes a
// stroke too.
void Swim::sendFin() { the<KRN::EventManager>()->emitNodeEvent(owner(), "onFin", nullptr); }

void Swim::sendZigZagUpFinished() { the<KRN::EventManager>()->emitNodeEvent(owner(), "zigZagUpFinished", this); }

void Swim::onFin(void*) { fin(); }

void Swim::onEnterRoutine(void*)
{
    orientToVelocity(false);
    // turnAround reverses the direction, so starting from the right makes the first leg go left.
    m_direction = KRN::V2f(1.0f, 0.0f);
    turnAround();
    setActive(false);
}

void Swim::onEnterAlarm(void*)
{
    orientToVelocity(true);
    // Only the target is set, so update bends the current course gradually into the dive.
    m_targetDirection = KRN::V2f(0.0f, -1.0f);
    m_hitGround = false;
    cancelSwimming();
    setActive(true);
}

void Swim::onEnterAccomplished(void*)
{
    // Both directions are set, so the push is straight up from the first tick, with no blending.
    // The posture stays as the previous state left it.
    m_targetDirection = m_direction = KRN::V2f(0.0f, 1.0f);
    cancelSwimming();
    setActive(true);
}

void Swim::onEnterZigZag(void*)
{
    orientToVelocity(false);
    m_direction = KRN::V2f(1.0f, 0.0f);
    // Must come before turnAround, which schedules the new turn and stroke that this would
    // otherwise cancel.
    cancelSwimming();
    turnAround();
    setActive(false);
}

void Swim::onEnterZigZagUp(void*)
{
    orientToVelocity(false);
    setActive(false);
    m_hitGround = false;
    // Also stops the timed turn, which would replace the steep direction in the middle of the
    // dart.
    cancelSwimming();
    const float sign = newSign();
    // Unit length, leaning away from the last course: an x of 0.3 before gives about (-0.34,
    // 0.94).
    m_direction = KRN::V2f(kSwimUpX * sign, kSwimUpY);
    setFacing(sign);
    fin();
    // Uses the upper end of the range, not a random value: 3 seconds with the defaults.
    the<KRN::TaskManager>()->addTask(zigZagTurnAroundPause.y, m_upTask, false, false);
}

void Swim::onEnterInAir(void*)
{
    // The activity stays as it was: a swimmer rising out of the water keeps pushing.
    orientToVelocity(true);
    cancelSwimming();
    if (KRN::Box2dBody* body = m_body.get())
        body->setLinearDamping(m_linearDamping);
}

void Swim::onCollision(void* payload)
{
    const auto* contact = static_cast<const KRN::Box2dContact*>(payload);
    const bool routine = inState("routine");
    if (!contact || !(routine || inState("alarm") || inState("zigZag")))
        return;
    const double now = the<KRN::GameClock>()->gameTime();
    // After a turn at 10.0 a contact at 10.4 is ignored and one at 10.6 counts. Only routine turns
    // set the time, but the pause also holds back a ground hit right after one.
    if (now - m_lastCollisionTurn <= CollisionTurnPause)
        return;
    KRN::Node* other = contact->otherFixture ? contact->otherFixture->owner() : nullptr;
    if (other && other->getComponentByType(Water::_info.type, false))
        return;
    // A sensor (an area, a trigger) never really overlaps.
    if ((contact->contact && !contact->contact->IsTouching()) ||
        (contact->otherB2Fixture && contact->otherB2Fixture->IsSensor()))
        return;
    if (routine) {
        // Drops the pending timed turn and stroke first, since turnAround starts both anew.
        cancelSwimming();
        turnAround();
        m_lastCollisionTurn = now;
        return;
    }
    // Not the water, checked above: the player holding or chasing it.
    if (!isWaterOrGrabber(other))
        m_hitGround = true;
}

KRN_REGISTER_COMPONENT(Swim)

} // namespace KorrinGames
