/*
 * Makes a bird that holds a target bite it at intervals and drop it when a rope pulls too hard.
 * Events on its own node drive both: entering "accomplished" queues a "bite" event and the force
 * check, entering "biting" queues the damage, and leaving it queues the next "bite" event while a
 * target is held. The cycle therefore continues only if something answers "bite" by entering the
 * biting state. The three tasks are created once at SceneLoaded and queued again as needed. The
 * component activates itself just for the force check, which is all that update() does.
 */
#include "Tarnvale/creatures/bird/RiderGrabber.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/GameUtils.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/creatures/bird/AiSiblings.h"
#include "Tarnvale/environment/Grabable.h"
#include "componentsystem/ComponentRef.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dRopeJoint.h"
#include "core/Node.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

#include <cfloat>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(RiderGrabber)

void RiderGrabber::declareProperties(KRN::ComponentProperties<RiderGrabber>& p)
{
    p.field("releaseForce", &RiderGrabber::releaseForce, &Def::releaseForce);
    p.field("biteInterval", &RiderGrabber::biteInterval, &Def::biteInterval);
    p.field("biteStunDelay", &RiderGrabber::biteStunDelay, &Def::biteStunDelay);
    p.field("biteDamage", &RiderGrabber::biteDamage, &Def::biteDamage);
}

void RiderGrabber::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    if (stage == KRN::InitStage::Allocated) {
        m_forceCheck = false;
        m_grabber = m_body = KRN::PoolHandle();
        m_biteEventTask = m_forceCheckTask = m_biteTask = KRN::PoolHandle();
    } else if (stage == KRN::InitStage::Created) {
        m_grabber = KRN::handleOf(node->getComponent<Grabber>());
        m_body = KRN::handleOf(node->getComponent<KRN::Box2dBody>());
        requireSiblings(this, {{m_grabber, "Grabber"}, {m_body, "Box2dBody"}});
    } else if (stage == KRN::InitStage::SceneLoaded) {
        listenOnOwnNode<RiderGrabber, &RiderGrabber::onEnterAccomplished>(this, "enterAccomplished");
        listenOnOwnNode<RiderGrabber, &RiderGrabber::onExitAccomplished>(this, "exitAccomplished");
        listenOnOwnNode<RiderGrabber, &RiderGrabber::onEnterBiting>(this, "enterBiting");
        listenOnOwnNode<RiderGrabber, &RiderGrabber::onExitBiting>(this, "exitBiting");
        m_biteEventTask = KRN::createTask<&RiderGrabber::sendBite>(this);
        m_forceCheckTask = KRN::createTask<&RiderGrabber::doCheckForce>(this);
        m_biteTask = KRN::createTask<&RiderGrabber::bite>(this);
        setActive(false);
    }
}

void RiderGrabber::deInit()
{
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // Here the tasks are cancelled with true and their handles dropped; the handlers below pass
    // false because they queue the same tasks again.
    for (KRN::PoolHandle* task : {&m_biteEventTask, &m_forceCheckTask, &m_biteTask}) {
        tasks->cancel(*task, true);
        *task = KRN::PoolHandle();
    }
    Super::deInit();
}

void RiderGrabber::sendBite() { the<KRN::EventManager>()->emitNodeEvent(owner(), "bite", nullptr); }

void RiderGrabber::doCheckForce()
{
    if (!KRN::resolveComponent<Grabber>(m_grabber))
        return;
    m_forceCheck = true;
    setActive(true);
}

void RiderGrabber::stopForceCheck()
{
    m_forceCheck = false;
    setActive(false);
}

void RiderGrabber::onEnterAccomplished(void*)
{
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // Any check left from an earlier grip is ended first, so each grip gets its full delay before
    // rope forces count.
    stopForceCheck();
    tasks->cancel(m_forceCheckTask, false);
    // A releaseForce of zero or less turns the force check off, and the target is then not dropped
    // for pulling.
    if (releaseForce > 0.0f)
        tasks->addTask(ForceCheckDelay, m_forceCheckTask, false, false);
    tasks->addTask(biteInterval, m_biteEventTask, false, false);
}

void RiderGrabber::onExitAccomplished(void*)
{
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // Only the event that would start another bite is cancelled. A bite() already queued may still
    // run, which is why it checks the grip itself.
    tasks->cancel(m_biteEventTask, false);
    // A check still waiting to start would otherwise start after the accomplishment.
    tasks->cancel(m_forceCheckTask, false);
    stopForceCheck();
}

void RiderGrabber::onEnterBiting(void*)
{
    // The damage falls biteStunDelay after the state is entered; the body's gravity stays off
    // until onExitBiting() resets it.
    the<KRN::TaskManager>()->addTask(biteStunDelay, m_biteTask, false, false);
    if (KRN::Box2dBody* body = KRN::resolveComponent<KRN::Box2dBody>(m_body))
        body->setModelGravityScale(0.0f);
}

void RiderGrabber::onExitBiting(void*)
{
    if (KRN::Box2dBody* body = KRN::resolveComponent<KRN::Box2dBody>(m_body))
        body->resetModelGravityScale();
    const Grabber* grabber = KRN::resolveComponent<Grabber>(m_grabber);
    // The interval starts when biting ends, so the time spent biting adds to it: an interval of 2
    // seconds and a bite of 0.5 put the events 2.5 seconds apart. Without a target the cycle stops
    // here.
    if (grabber && grabber->hasTarget())
        the<KRN::TaskManager>()->addTask(biteInterval, m_biteEventTask, false, false);
}

void RiderGrabber::bite()
{
    Grabber* grabber = KRN::resolveComponent<Grabber>(m_grabber);
    const Grabable* held = grabber && grabber->hasTarget() ? grabber->targetGrabable() : nullptr;
    KRN::Node* victim = held ? held->owner() : nullptr;
    if (!victim)
        return; // let go meanwhile: nothing to bite
    // Receivers of the damage may destroy the victim, so the handle is kept to look the node up
    // again instead of using the old pointer.
    const KRN::PoolHandle victimHandle = victim->handle;
    const KRN::V2f offset = victim->worldPosition() - owner()->worldPosition();
    const float length = glm::length(offset);
    Damage damage = Damage::defaultDescriptor();
    damage.amount = biteDamage;
    damage.kind = Damage::Ballistic;
    // The impulse is the unit direction from the bird to its victim: an offset of (0, -2) gives
    // (0, -1). At the same position it is zero, which avoids dividing by zero.
    damage.impulse = length > FLT_EPSILON ? offset / length : KRN::V2f(0.0f, 0.0f);
    damage.linearDampingFactor = 0.0f;
    damage.angularDampingFactor = 0.0f;
    // The event must be delivered before this call returns: it points at a local variable, and the
    // next lines already read the outcome.
    the<KRN::EventManager>()->emitNodeEvent(victim, "damage", &damage);
    victim = KRN::Node::get(victimHandle);
    // A surviving victim stays in the grip, and onExitBiting() queues the next bite.
    if (victim && GameUtils::isAlive(victim))
        return;
    // The grabber is resolved again because the damage event may have removed it too.
    if ((grabber = KRN::resolveComponent<Grabber>(m_grabber)))
        grabber->releaseTarget(true);
    the<KRN::TaskManager>()->cancel(m_biteEventTask, false);
}

void RiderGrabber::update(KRN::UpdateStage::Enum)
{
    Grabber* grabber = KRN::resolveComponent<Grabber>(m_grabber);
    if (!m_forceCheck || !grabber)
        return;
    for (const KRN::Box2dRopeJoint* rope : grabber->grabJoints()) {
        // Each rope is compared alone, not the sum: with a limit of 50, two ropes at 40 hold,
        // while a single one at 51 lets go. The loop must end after the release, which may change
        // the joints being walked.
        if (rope->reactionForceLen() > releaseForce) {
            grabber->releaseTarget(true);
            return;
        }
    }
}

} // namespace KorrinGames
