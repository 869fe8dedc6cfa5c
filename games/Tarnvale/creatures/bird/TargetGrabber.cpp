/*
 * Turns brain state changes into a chase and into presses of the pilot's grab button. Entering
 * "alarm" picks the target, boosts the flight and puts the start task on a delay. The task runs
 * startChasing(), which hands the target's name to the catcher and switches update() on. From then
 * on update() decides about the button, while attach and detach events from the target's node
 * adjust or end the chase. m_chasing pairs startChasing() with stopChasing(): the first does
 * nothing while it is set, the second nothing while it is clear.
 */
#include "Tarnvale/creatures/bird/TargetGrabber.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/bird/AiSiblings.h"
#include "Tarnvale/creatures/bird/CatchTarget.h"
#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "Tarnvale/environment/Grabable.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "math/Math.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(TargetGrabber)

void TargetGrabber::declareProperties(KRN::ComponentProperties<TargetGrabber>& p)
{
    p.field("waitingDistance", &TargetGrabber::waitingDistance, &Def::waitingDistance);
    // Goes through the setter, so a new name also looks up the Grabable again; a plain field would
    // leave m_targetGrabable on the old node.
    p.accessor<KRN::PropertyType::Name>("targetNodeName", &TargetGrabber::targetNodeName,
                                        &TargetGrabber::setTargetNodeName, &Def::targetNodeName);
    p.field("grabIntruder", &TargetGrabber::grabIntruder, &Def::grabIntruder);
    p.field("startDelayRange", &TargetGrabber::startDelayRange, &Def::startDelayRange);
    p.ro("hasTarget", &TargetGrabber::hasTarget).unsaved();
    p.ro("isChasing", &TargetGrabber::isChasing).unsaved();
    p.field("aggressive", &TargetGrabber::aggressive, &Def::aggressive);
    p.field("alarmedMaxVelocityFactor", &TargetGrabber::alarmedMaxVelocityFactor, &Def::alarmedMaxVelocityFactor,
            "step=0.1 min=0 max=10");
    p.field("alarmedImpulseFactor", &TargetGrabber::alarmedImpulseFactor, &Def::alarmedImpulseFactor,
            "step=0.1 min=0 max=10");
}

void TargetGrabber::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    if (stage == KRN::InitStage::Allocated) {
        m_brain = m_targetGrabable = KRN::PoolHandle();
        m_catcher = m_navigation = m_pilot = m_flying = KRN::PoolHandle();
        m_attachEvent = m_detachEvent = KRN::EventHandle();
        m_startTask = KRN::createTask<&TargetGrabber::startChasing>(this);
        m_chasing = m_boosted = false;
    } else if (stage == KRN::InitStage::Created) {
        m_catcher = KRN::handleOf(node->getComponent<CatchTarget>());
        m_navigation = KRN::handleOf(node->getComponent<FlyToPosition>());
        m_brain = KRN::handleOf(node->getComponent<CreatureBrain>());
        m_pilot = KRN::handleOf(node->getComponent<Pilot>());
        m_flying = KRN::handleOf(node->getComponent<BirdFlyingMovement>());
        // BirdFlyingMovement is left out of the list: without it the bird still chases, and just
        // the boost and its restoring are skipped.
        requireSiblings(this, {{m_catcher, "CatchTarget"},
                               {m_navigation, "FlyToPosition"},
                               {m_brain, "CreatureBrain"},
                               {m_pilot, "Pilot"}});
    } else if (stage == KRN::InitStage::SceneLoaded) {
        setTargetNodeName(m_targetNodeName);
        if (CreatureBrain* brain = KRN::resolveComponent<CreatureBrain>(m_brain))
            coupleToAccomplishment(brain, this, "hasTarget");
        listenOnOwnNode<TargetGrabber, &TargetGrabber::onEnterAlarm>(this, "enterAlarm");
        listenOnOwnNode<TargetGrabber, &TargetGrabber::onExitAlarm>(this, "exitAlarm");
        listenOnOwnNode<TargetGrabber, &TargetGrabber::onEnterAccomplished>(this, "enterAccomplished");
        listenOnOwnNode<TargetGrabber, &TargetGrabber::onEnterRoutine>(this, "enterRoutine");
        listenOnOwnNode<TargetGrabber, &TargetGrabber::onIntruderTargetChanged>(this, "intruderTargetChanged");
        // Idle until startChasing() activates it, so no update() touches the pilot before a chase.
        setActive(false);
    } else if (stage == KRN::InitStage::LevelStarted) {
        CatchTarget* catcher = KRN::resolveComponent<CatchTarget>(m_catcher);
        const Grabber* grabber = node->getComponent<Grabber>();
        if (catcher)
            catcher->targetReachedDistance = grabber ? grabber->reachRadius() : 0.0f;
    }
}

void TargetGrabber::deInit()
{
    the<KRN::TaskManager>()->cancel(m_startTask, true);
    m_startTask = KRN::PoolHandle();
    Super::deInit();
}

// The name is looked up once, at the call. It is kept even when no such node or no Grabable is
// found, but a node that appears later is not noticed until the name is set again.
void TargetGrabber::setTargetNodeName(KRN::Symbol name)
{
    m_targetNodeName = name;
    const KRN::Node* node = name.empty() ? nullptr : KRN::Node::find(name);
    m_targetGrabable = KRN::handleOf(node ? node->getComponent<Grabable>() : nullptr);
}

Grabable* TargetGrabber::targetGrabable() const { return KRN::resolveComponent<Grabable>(m_targetGrabable); }

// Asks the target who holds it instead of keeping a flag, so a bird that holds some other node has
// no target by this test.
bool TargetGrabber::hasTarget() const
{
    const Grabable* target = targetGrabable();
    return target && target->isGrabbedBy(owner());
}

bool TargetGrabber::inAlarm() const
{
    const CreatureBrain* brain = KRN::resolveComponent<CreatureBrain>(m_brain);
    return brain && brain->currentStateName() == KRN::Symbolize("alarm");
}

// Runs as the start task but can also be called directly, so it checks for itself that a live
// target exists, that no chase is running and that the siblings are there.
void TargetGrabber::startChasing()
{
    Grabable* target = targetGrabable();
    CatchTarget* catcher = KRN::resolveComponent<CatchTarget>(m_catcher);
    FlyToPosition* navigation = KRN::resolveComponent<FlyToPosition>(m_navigation);
    // Without all its siblings the component stays inactive, whoever asks.
    const bool complete = catcher && navigation && KRN::resolveComponent<CreatureBrain>(m_brain) &&
                          KRN::resolveComponent<Pilot>(m_pilot);
    if (!target || m_chasing || !complete)
        return;
    m_chasing = true;
    KRN::EventManager* events = the<KRN::EventManager>();
    // Both subscriptions sit on the target's node, not on the bird, so they have to be renewed for
    // each chase; stopChasing() removes them.
    events->rebind<TargetGrabber, &TargetGrabber::onAttach>(this, target->owner(), &m_attachEvent,
                                                            KRN::Symbolize("onAttach"));
    events->rebind<TargetGrabber, &TargetGrabber::onDetach>(this, target->owner(), &m_detachEvent,
                                                            KRN::Symbolize("onDetach"));
    catcher->setTarget(m_targetNodeName);
    // A free target is approached right up to distance 0, and an aggressive bird does the same to
    // a held one. Otherwise the bird hangs back at waitingDistance.
    if (aggressive || !target->isGrabbed()) {
        navigation->setWaitingDistance(0.0f);
        navigation->setTargetReachedDistance(0.0f);
    } else {
        navigation->setWaitingDistance(waitingDistance);
    }
    setActive(true);
}

void TargetGrabber::stopChasing()
{
    if (!m_chasing)
        return;
    KRN::EventManager* events = the<KRN::EventManager>();
    events->unbind(this, &m_attachEvent);
    events->unbind(this, &m_detachEvent);
    m_chasing = false;
    if (CatchTarget* catcher = KRN::resolveComponent<CatchTarget>(m_catcher))
        catcher->setTarget(KRN::Symbol());
    if (FlyToPosition* navigation = KRN::resolveComponent<FlyToPosition>(m_navigation)) {
        navigation->resetTargetReachedDistance();
        navigation->resetWaitingDistance();
    }
    Pilot* pilot = KRN::resolveComponent<Pilot>(m_pilot);
    // A bird that still holds the target keeps the button pressed, because releasing it here would
    // be a decision to drop the catch.
    if (pilot && !hasTarget())
        pilot->setIsGrabbing(false);
    restoreFlight();
    setActive(false);
}

void TargetGrabber::restoreFlight()
{
    m_boosted = false;
    BirdFlyingMovement* flying = KRN::resolveComponent<BirdFlyingMovement>(m_flying);
    if (!flying)
        return;
    flying->setImpulse(flying->savedImpulse());
    flying->setMaxVelocity(flying->savedMaxVelocity());
    flying->setMaxGlideVelocity(flying->savedMaxGlideVelocity());
}

// With a range of (1, 3) and a random draw of 0.25 the delay is 1 + 2 * 0.25 = 1.5 s. A range of
// (0, 0) gives delay 0, but the start still goes through the task manager.
void TargetGrabber::scheduleStart()
{
    const float delay = startDelayRange.x + (startDelayRange.y - startDelayRange.x) * KRN::Math<float>::Random(1.0f);
    the<KRN::TaskManager>()->addTask(delay, m_startTask, false, false);
}

void TargetGrabber::onEnterAlarm(void*)
{
    if (grabIntruder) {
        KRN::Symbol selected;
        owner()->getPropertyValue("AlarmedByIntruder", "selectedTargetName", &selected);
        setTargetNodeName(selected);
    }
    scheduleStart();
    BirdFlyingMovement* flying = KRN::resolveComponent<BirdFlyingMovement>(m_flying);
    if (!flying)
        return;
    // The factors multiply the current values: an impulse of 10 with factor 1.5 becomes 15, and a
    // second boost on top would make it 22.5. That is why restoreFlight() has to run between two
    // alarms.
    flying->setImpulse(flying->impulse() * alarmedImpulseFactor);
    flying->setMaxVelocity(flying->maxVelocity() * alarmedMaxVelocityFactor);
    flying->setMaxGlideVelocity(flying->maxGlideVelocity() * alarmedMaxVelocityFactor);
    m_boosted = true;
}

// Stops update() and a start that is still waiting, but not a running chase. Moving on to
// "accomplished" leaves "alarm" too, and the detach event must still reach the bird then.
void TargetGrabber::onExitAlarm(void*)
{
    setActive(false);
    the<KRN::TaskManager>()->cancel(m_startTask, false);
    // An alarm that ends before its chase takes its boost back, so the next alarm boosts once, not twice.
    if (!m_chasing)
        restoreFlight();
}

// The catch is made, so the bird stops steering at the target. m_chasing, the subscriptions and
// the boost stay until stopChasing(), which the target's detach event or "routine" brings about.
void TargetGrabber::onEnterAccomplished(void*)
{
    if (CatchTarget* catcher = KRN::resolveComponent<CatchTarget>(m_catcher))
        catcher->setTarget(KRN::Symbol());
    if (FlyToPosition* navigation = KRN::resolveComponent<FlyToPosition>(m_navigation)) {
        navigation->resetTargetReachedDistance();
        navigation->resetWaitingDistance();
    }
}

void TargetGrabber::onEnterRoutine(void*) { stopChasing(); }

void TargetGrabber::onIntruderTargetChanged(void* payload)
{
    const KRN::Node* intruder = static_cast<const KRN::Node*>(payload);
    if (!grabIntruder || !intruder || !inAlarm())
        return;
    // Has to come before the new name is set: stopChasing() asks hasTarget(), which must still
    // test the old target.
    stopChasing();
    setTargetNodeName(intruder->fullName());
    // A start that is already waiting needs no second one, since startChasing() reads the target
    // when it fires and so takes the new one.
    if (!the<KRN::TaskManager>()->isPending(m_startTask))
        scheduleStart();
}

void TargetGrabber::onAttach(void* grabber)
{
    Grabable* target = targetGrabable();
    if (!target)
        return;
    // The payload is the grabbing node. The bird's own grab sets the hold time; a grab by another
    // creature sends a bird that is not aggressive back to its waiting distance.
    if (grabber == owner()) {
        target->setTimeout(HoldTimeout);
        target->restoreTimeoutOnGrab = true;
        return;
    }
    if (aggressive)
        return;
    if (FlyToPosition* navigation = KRN::resolveComponent<FlyToPosition>(m_navigation)) {
        navigation->setWaitingDistance(waitingDistance);
        navigation->resetTargetReachedDistance();
    }
}

void TargetGrabber::onDetach(void* grabber)
{
    // Another creature letting go does not end the chase.
    if (grabber == owner())
        stopChasing();
}

void TargetGrabber::update(KRN::UpdateStage::Enum)
{
    if (!inAlarm())
        return;
    const CatchTarget* catcher = KRN::resolveComponent<CatchTarget>(m_catcher);
    Pilot* pilot = KRN::resolveComponent<Pilot>(m_pilot);
    if (!catcher || !pilot)
        return;
    const Grabable* target = targetGrabable();
    const bool holding = hasTarget();
    // Within reach the button is pressed for a free target, for one the bird already holds, or by
    // an aggressive bird. A patient bird near a target held by someone else gets false. Out of
    // reach the button is let go unless the bird holds the target.
    if (catcher->targetReached())
        pilot->setIsGrabbing(aggressive || holding || (target && !target->isGrabbed()));
    else if (!holding)
        pilot->setIsGrabbing(false);
}

} // namespace KorrinGames
