/*
 * Runs a bird's fishing cycle from node events and two delayed tasks. Leaving routine or
 * accomplished draws a fish at random and names it to the grabber, with a retry task when the draw
 * fails. Entering the water starts a timed check that either lifts the bird or raises the
 * forceGoHome flag, and leaving the water raises it too. A transition that init adds to the
 * brain's alarm state reads that flag and leads back to routine. The per-tick update is switched
 * on only while the brain is accomplished, to drop the fish near home.
 */
#include "Tarnvale/creatures/bird/Kingfisher.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/FishMovement.h"
#include "Tarnvale/creatures/bird/AiSiblings.h"
#include "Tarnvale/creatures/bird/TargetGrabber.h"
#include "Tarnvale/creatures/other/Dweller.h"
#include "components/ai/PilotBase.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/Transition.h"
#include "core/tasks/TaskManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace KorrinGames {

void Kingfisher::declareProperties(KRN::ComponentProperties<Kingfisher>& p)
{
    p.field("dropFishDistance", &Kingfisher::dropFishDistance, &Def::dropFishDistance);
    p.ro("forceGoHome", &Kingfisher::forceGoHome).unsaved();
}

void Kingfisher::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    if (stage == KRN::InitStage::Allocated) {
        m_nextFishTask = KRN::createTask<&Kingfisher::nextFishAgain>(this);
        m_checkTask = KRN::PoolHandle();
        m_forceGoHome = false;
        // Stays true until SceneLoaded has found the siblings, so nextFish does nothing if called
        // earlier.
        m_inert = true;
        return;
    }
    if (stage != KRN::InitStage::SceneLoaded || !node)
        return;
    m_home = KRN::V2f(0.0f, 0.0f);
    m_body = node->getComponent<KRN::Box2dBody>();
    m_grabber = node->getComponent<TargetGrabber>();
    m_pilot = node->getComponent<KRN::PilotBase>();
    m_dweller = node->getComponent<Dweller>();
    m_brain = node->getComponent<CreatureBrain>();
    // One missing sibling ends the setup here: no listener, no transition and no check task, and
    // update returns at once.
    m_inert = !requireSiblings(this, {{KRN::handleOf(m_body.get()), "Box2dBody"},
                                      {KRN::handleOf(m_grabber.get()), "TargetGrabber"},
                                      {KRN::handleOf(m_pilot.get()), "Pilot"},
                                      {KRN::handleOf(m_dweller.get()), "Dweller"},
                                      {KRN::handleOf(m_brain.get()), "CreatureBrain"}});
    if (m_inert)
        return;
    m_checkTask = KRN::createTask<&Kingfisher::check>(this);
    m_forceGoHome = false;
    CreatureBrain* brain = m_brain.get();
    // The brain polls the flag through this transition, so the code here only sets forceGoHome and
    // never switches states itself.
    auto* giveUp = new KRN::PropertyTransition(brain->routineState());
    giveUp->addComponentProperty(KRN::ComponentManager::getComponentProperty(className(), "forceGoHome"), true,
                                 this);
    brain->alarmState()->addTransition(giveUp);
    listenOnOwnNode<Kingfisher, &Kingfisher::onExitRoutine>(this, "exitRoutine");
    listenOnOwnNode<Kingfisher, &Kingfisher::onEnterAccomplished>(this, "enterAccomplished");
    listenOnOwnNode<Kingfisher, &Kingfisher::onExitAccomplished>(this, "exitAccomplished");
    listenOnOwnNode<Kingfisher, &Kingfisher::onEnterAlarm>(this, "enterAlarm");
    listenOnOwnNode<Kingfisher, &Kingfisher::onWaterEntered>(this, "onWaterEntered");
    listenOnOwnNode<Kingfisher, &Kingfisher::onWaterLeft>(this, "onWaterLeft");
    setActive(false);
}

void Kingfisher::deInit()
{
    // The task manager may already be gone when the component is torn down. The handles are nulled
    // either way.
    if (Singleton<KRN::TaskManager>::exists()) {
        the<KRN::TaskManager>()->cancel(m_nextFishTask, true);
        the<KRN::TaskManager>()->cancel(m_checkTask, true);
    }
    m_nextFishTask = m_checkTask = KRN::PoolHandle();
    Super::deInit();
}

void Kingfisher::clearAndRetry()
{
    if (TargetGrabber* grabber = m_grabber.get())
        grabber->setTargetNodeName(KRN::Symbol());
    the<KRN::TaskManager>()->addTask(RetryDelay, m_nextFishTask, false, false);
}

void Kingfisher::nextFish()
{
    TargetGrabber* grabber = m_grabber.get();
    const Dweller* dweller = m_dweller.get();
    if (m_inert || !grabber || !dweller)
        return;
    std::vector<KRN::Component*> all;
    KRN::ComponentManager::getComponents(all, FishMovement::_info.type);
    std::vector<KRN::Node*> fish;
    // Inactive fish and those without a node are left out, so every entry can be asked for its
    // position.
    for (KRN::Component* c : all)
        if (c->active() && c->owner())
            fish.push_back(c->owner());
    const KRN::Node* homeNode = dweller->housingNode();
    const auto* area = homeNode ? homeNode->getComponent<KRN::Box2dFixture>() : nullptr;
    // No fish or no home area: nothing to pick from now.
    if (fish.empty() || !area) {
        clearAndRetry();
        return;
    }
    const size_t n = fish.size();
    // The draws are independent and may hit the same fish twice. Five misses do not prove the area
    // empty, which is why a failed round is retried rather than given up.
    for (int i = 0; i < Draws; ++i) {
        // With four fish, r = 0.5 gives floor(3 * 0.5) = 1, the second fish.
        const double r = double(std::rand()) / 2147483647.0;
        // The last fish only at r = 1.
        const size_t index = std::min(n - 1, size_t(std::floor(double(n - 1) * r)));
        KRN::Node* candidate = fish[index];
        if (area->testPoint(candidate->worldPosition())) {
            grabber->setTargetNodeName(candidate->fullName());
            return;
        }
    }
    clearAndRetry();
}

void Kingfisher::nextFishAgain()
{
    nextFish();
    // The alarm began with no fish in reach, so the grabber's chase, due
    // then, found no target; with one picked now the chase starts, or the
    // bird would stay alarmed on its perch and never fish again.
    TargetGrabber* grabber = m_grabber.get();
    const CreatureBrain* brain = m_brain.get();
    if (grabber && brain && brain->currentState() == brain->alarmState() && grabber->targetGrabable())
        grabber->startChasing();
}

// Home is the position stored on entering accomplished, not the dweller's live one. The release is
// repeated on each tick inside the radius.
void Kingfisher::update(KRN::UpdateStage::Enum)
{
    KRN::PilotBase* pilot = m_pilot.get();
    if (m_inert || !pilot)
        return;
    const KRN::V2f d = owner()->worldPosition() - m_home;
    if (std::sqrt(d.x * d.x + d.y * d.y) < dropFishDistance)
        pilot->setIsGrabbing(false);
}

// Decides what becomes of a bird still in the water when the delay ends. The cancel also drops a
// pending timer if this is called directly.
void Kingfisher::check()
{
    the<KRN::TaskManager>()->cancel(m_checkTask, false);
    const TargetGrabber* grabber = m_grabber.get();
    KRN::Box2dBody* body = m_body.get();
    if (grabber && grabber->hasTarget()) {
        // Scaling by mass gives light and heavy birds the same acceleration: a mass of 2 gets a
        // force of 20. It is applied once per check.
        if (body)
            body->applyForceAtCenter(KRN::V2f(0.0f, LiftAcceleration * body->mass()), false);
        return;
    }
    m_forceGoHome = true;
}

void Kingfisher::onExitRoutine(void*) { nextFish(); }

// Home is read again at each catch, so a home that has moved is followed. Without a housing node
// the earlier position stays, at first (0, 0).
void Kingfisher::onEnterAccomplished(void*)
{
    const Dweller* dweller = m_dweller.get();
    if (KRN::Node* homeNode = dweller ? dweller->housingNode() : nullptr)
        m_home = homeNode->worldPosition();
    setActive(true);
}

void Kingfisher::onExitAccomplished(void*)
{
    m_forceGoHome = false;
    setActive(false);
    nextFish();
}

// A flag left from an earlier plunge would satisfy the give-up transition and end the new alarm at
// once.
void Kingfisher::onEnterAlarm(void*) { m_forceGoHome = false; }

void Kingfisher::onWaterEntered(void*) { the<KRN::TaskManager>()->addTask(CheckDelay, m_checkTask, false, false); }

// The flag goes up whether or not a fish is held. With one held this does no harm in accomplished,
// since the transition sits on the alarm state and leaving accomplished clears the flag.
void Kingfisher::onWaterLeft(void*)
{
    the<KRN::TaskManager>()->cancel(m_checkTask, false);
    m_forceGoHome = true;
}

KRN_REGISTER_COMPONENT(Kingfisher)

} // namespace KorrinGames
