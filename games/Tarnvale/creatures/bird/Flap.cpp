/*
 * Presses and releases the flap input of an AI bird through its Pilot. The update presses it when
 * the bird is slow or its impulse capacitor is low, and entering "doTheFlap" schedules the task
 * that lets go after a part of the animator's hold time. The press and the release are thus linked
 * by the bird's state machine and not by a timer started in update().
 */
#include "Tarnvale/creatures/bird/Flap.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/bird/BirdAnimator.h"
#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/creatures/bird/AiSiblings.h"
#include "components/box2d/Box2dBody.h"
#include "components/logic/Capacitor.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(Flap)

void Flap::declareProperties(KRN::ComponentProperties<Flap>& p)
{
    p.field("waitForFlapFactor", &Flap::waitForFlapFactor, &Def::waitForFlapFactor);
    p.field("minImuplseCapacity", &Flap::minImuplseCapacity, &Def::minImuplseCapacity);
    p.accessor("minVelocityFactor", &Flap::minVelocityFactor, &Flap::setMinVelocityFactor, &Def::minVelocityFactor);
}

void Flap::setMinVelocityFactor(float factor)
{
    // The factor is stored even while there is no owner or flying movement to scale it with;
    // init() works out the speed again at Created. A factor of 0.3 with a maximum velocity of 20
    // gives a threshold of 6.
    m_minVelocityFactor = factor;
    if (const BirdFlyingMovement* flying = owner() ? owner()->getComponent<BirdFlyingMovement>() : nullptr)
        m_minVelocity = factor * flying->maxVelocity();
}

void Flap::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    if (stage == KRN::InitStage::Allocated) {
        m_minVelocity = 0.0f;
        m_releaseTask = m_pilot = m_body = m_machine = m_capacitor = m_animator = KRN::PoolHandle();
    } else if (stage == KRN::InitStage::Created) {
        m_releaseTask = KRN::createTask<&Flap::releaseFlap>(this);
        m_pilot = KRN::handleOf(node->getComponent<Pilot>());
        m_body = KRN::handleOf(node->getComponent<KRN::Box2dBody>());
        m_machine = KRN::handleOf(node->getComponent<BirdStateMachine>());
        // Asks for a Capacitor of this name, since a node may carry others.
        m_capacitor = KRN::handleOf(node->getComponentByType(KRN::Capacitor::_info.type, false,
                                                              KRN::Symbolize("flapImpulseCapacitor"), false, false));
        m_animator = KRN::handleOf(node->getComponent<BirdAnimator>());
        if (const BirdFlyingMovement* flying = node->getComponent<BirdFlyingMovement>())
            m_minVelocity = m_minVelocityFactor * flying->maxVelocity();
        // The capacitor, animator and flying movement are left out because the bird can flap
        // without them. Without the flying movement the speed threshold stays 0, which no speed
        // falls below, so the capacitor alone can ask for a flap.
        requireSiblings(this, {{m_pilot, "Pilot"}, {m_body, "Box2dBody"}, {m_machine, "BirdStateMachine"}});
    } else if (stage == KRN::InitStage::SceneLoaded) {
        listenOnOwnNode<Flap, &Flap::onEnterDoTheFlap>(this, "enterDoTheFlap");
        listenOnOwnNode<Flap, &Flap::onRelease>(this, "enterFlutter");
        listenOnOwnNode<Flap, &Flap::onRelease>(this, "exitActiveFlight");
    }
}

void Flap::deInit()
{
    // The task calls back into this component, so it is cancelled before the base tears the
    // component down.
    the<KRN::TaskManager>()->cancel(m_releaseTask, true);
    m_releaseTask = KRN::PoolHandle();
    Super::deInit();
}

void Flap::releaseFlap()
{
    if (Pilot* pilot = KRN::resolveComponent<Pilot>(m_pilot))
        pilot->setIsFlapping(false);
}

void Flap::onEnterDoTheFlap(void*)
{
    // Subscribed after the animator, so this runs first and reads the delay of the previous flap.
    const BirdAnimator* animator = KRN::resolveComponent<BirdAnimator>(m_animator);
    // A factor of 0.5 and a hold time of 0.4 release the flap after 0.2. Without an animator the
    // delay is 0.
    const float delay = waitForFlapFactor * (animator ? animator->flapHoldTime() : 0.0f);
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // The same task serves every flap. A release still pending from the previous flap is cancelled
    // first, or it could cut the new one short.
    tasks->cancel(m_releaseTask, false);
    tasks->addTask(delay, m_releaseTask, false, false);
}

void Flap::update(KRN::UpdateStage::Enum)
{
    Pilot* pilot = KRN::resolveComponent<Pilot>(m_pilot);
    const KRN::Box2dBody* body = KRN::resolveComponent<KRN::Box2dBody>(m_body);
    const BirdStateMachine* machine = KRN::resolveComponent<BirdStateMachine>(m_machine);
    if (!pilot || !body || !machine || !pilot->enabled())
        return;
    // Either reason is enough: a speed below the threshold, or a charge below the minimum. The
    // capacitor is read only when the speed gives no reason, and a missing one adds none.
    bool wanted = body->velocityLength() < m_minVelocity;
    if (!wanted)
        if (const KRN::Capacitor* capacitor = KRN::resolveComponent<KRN::Capacitor>(m_capacitor))
            wanted = capacitor->currentCharge() < minImuplseCapacity;
    // Presses only, leaving the release to releaseFlap(). The isFlapping() test avoids pressing
    // again while a flap is held, and a grabbed bird does not start one.
    if (wanted && !pilot->isFlapping() && machine->currentStateName() != KRN::Symbolize("grabbed"))
        pilot->setIsFlapping(true);
}

} // namespace KorrinGames
