/*
 * Adds a state and its transitions to another component's state machine, in two steps. Created
 * registers the state, so it can be found by name early on; the transitions wait for
 * "playersLoaded", because they watch a property of the player's Grabber and need that component
 * to exist. After that nothing here runs per tick: the brain's own machine moves the creature. A
 * missing part is reported and leaves the brain without the transitions.
 */
#include "Tarnvale/creatures/other/FollowShardCarrier.h"

#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "components/ai/Brain.h"
#include "components/logic/CameraTriggered.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/Transition.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(FollowShardCarrier)

void FollowShardCarrier::init(void* data, KRN::InitStage::Enum stage)
{
    if (stage == KRN::InitStage::Allocated) {
        m_brain = KRN::PoolHandle();
        m_reportedNoBrain = m_reportedNoGrabber = false;
    }
    KRN::Component::init(data, stage);
    if (stage != KRN::InitStage::Created || !owner())
        return;
    CreatureBrain* b = static_cast<CreatureBrain*>(owner()->getComponentByType(CreatureBrain::_info.type, false));
    m_brain = KRN::handleOf(b);
    // A brain without a routine state counts as no brain, because the transitions start from and
    // return to that state. Returning here also skips the subscription, so onPlayersLoaded is not
    // called by the event.
    if (!b || !b->routineState()) {
        reportOnce(&m_reportedNoBrain, "no CreatureBrain on the node: the creature never follows the shard carrier");
        return;
    }
    if (!b->state("follow")) // a second follower on the node shares the first one's state
        b->registerState("follow", new KRN::State("follow", true, owner()));
    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* e = events->getEvent(KRN::Symbolize("playersLoaded"));
    e->connectMethod<FollowShardCarrier, &FollowShardCarrier::onPlayersLoaded>(this);
    events->addSubscriber(this, e);
}

CreatureBrain* FollowShardCarrier::brain() const { return KRN::resolveComponent<CreatureBrain>(m_brain); }

KRN::State* FollowShardCarrier::followState() const
{
    const CreatureBrain* b = brain();
    return b ? b->state("follow") : nullptr;
}

void FollowShardCarrier::reportOnce(bool* reported, const char* text)
{
    // The caller passes the flag, so each cause is reported once: a missing brain does not silence
    // a later report about the Grabber.
    if (*reported)
        return;
    *reported = true;
    KRN::Brain::report(this, text);
}

void FollowShardCarrier::onPlayersLoaded(void*)
{
    CreatureBrain* b = brain();
    KRN::State* follow = followState();
    if (!b || !follow) {
        reportOnce(&m_reportedNoBrain, "no CreatureBrain on the node: the creature never follows the shard carrier");
        return;
    }
    KRN::Node* player = SingleplayerSession::getPlayerNode();
    const KRN::Component* grabber = player ? player->getComponentByType(Grabber::_info.type, false) : nullptr;
    if (!grabber) {
        reportOnce(&m_reportedNoGrabber, player ? "the player has no Grabber: the creature never follows it"
                                                : "no player: the creature never follows the shard carrier");
        return;
    }
    // The property is looked up by class and component name, not on an instance; each
    // addComponentProperty below ties it to the Grabber it should read.
    KRN::PropertyBase* hasShard = KRN::ComponentManager::getComponentProperty(Grabber::_info.name, "hasShard");

    auto* toFollow = new KRN::PropertyTransition(follow);
    // Only entering asks for the screen: a follower that leaves it keeps following.
    if (const KRN::Component* camera = owner()->getComponentByType(KRN::CameraTriggered::_info.type, false))
        toFollow->addComponentProperty(
            KRN::ComponentManager::getComponentProperty(KRN::CameraTriggered::_info.name, "insideCamera"), true,
            camera);
    toFollow->addComponentProperty(hasShard, true, grabber);
    // One transition object serves all three source states, so they share the same conditions and
    // target.
    b->routineState()->addTransition(toFollow);
    b->alarmState()->addTransition(toFollow);
    b->accomplishedState()->addTransition(toFollow);

    // Only the shard is tested on the way back, and the target is routine wherever the creature
    // came from. For example, one in alarm sees the shard taken on screen and follows, keeps
    // following off screen, and goes to routine, not alarm, when hasShard turns false.
    auto* back = new KRN::PropertyTransition(b->routineState());
    back->addComponentProperty(hasShard, false, grabber);
    follow->addTransition(back);
}

} // namespace KorrinGames
