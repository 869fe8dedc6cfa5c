/*
 * Extends the brain's state machine with two states, "lost" and "follow", each switched on by its
 * own flag. For "lost", the navigation events "routed" and "stopMoving" feed a failure count, and
 * wire() adds the transitions in and out. For "follow", the transitions wait until
 * "playersLoaded", because their conditions read the Grabber of the player's node. Missing
 * companions are reported once and leave the state concerned without a way in.
 */
#include "Tarnvale/creatures/GameBrain.h"

#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/bird/Grabber.h"
#include "components/ai/Navigate.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/stateMachine/Transition.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(GameBrain)

namespace {

// The class's bool property, or null when the class or property is unknown.
KRN::PropertyBase* gameBrainProperty(const char* className, const char* property)
{
    const KRN::FixedSymbol cls = KRN::FindFixedSymbol(className);
    return cls.empty() ? nullptr : KRN::ComponentManager::getComponentProperty(cls, property);
}

// The node's component of that class (or a derived one), or null when the
// class is not registered.
KRN::Component* gameBrainCompanion(KRN::Node* node, const char* className)
{
    // The name can exist as a symbol without a registered class behind it, so both are tested
    // before the node is searched.
    const KRN::FixedSymbol cls = KRN::FindFixedSymbol(className);
    if (!node || cls.empty())
        return nullptr;
    const u32 type = KRN::ComponentManager::typeSafe(className);
    return type == KRN::ComponentManager::unregisteredType ? nullptr : node->getComponentByType(type, true);
}

} // namespace

void GameBrain::declareProperties(KRN::ComponentProperties<GameBrain>& p)
{
    p.field("wireFollow", &GameBrain::wireFollow, &Def::wireFollow);
    p.field("wireLost", &GameBrain::wireLost, &Def::wireLost);
    p.field("exitLostOnDone", &GameBrain::exitLostOnDone, &Def::exitLostOnDone);
    p.field("stuckThreshold", &GameBrain::stuckThreshold, &Def::stuckThreshold, "step=1 min=0");
    // wire() looks this property up by its name for the transition to "lost", so a rename has to
    // be made in both places.
    p.ro("stuck", &GameBrain::stuck, "readonly=true").unsaved();
}

void GameBrain::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Brain::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_failures = 0;
        m_reportedNoNavigate = m_reportedFollow = m_followWired = false;
        m_lost = m_follow = nullptr;
        if (!m_machine)
            return;
        // Needs Brain::init() to have run, since m_machine and m_conscious come from the base
        // class.
        m_lost = new KRN::State("lost", true, owner());
        m_lost->setParent(m_conscious);
        registerState(m_lost);
        m_follow = new KRN::State("follow", true, owner());
        m_follow->setParent(m_conscious);
        registerState(m_follow);
    } else if (stage == KRN::InitStage::SceneLoaded) {
        KRN::EventManager* events = the<KRN::EventManager>();
        // Both flags are read here to connect the events, so switching one on after SceneLoaded
        // connects nothing.
        if (wireFollow) {
            KRN::Event* e = events->getEvent(KRN::Symbolize("playersLoaded"));
            e->connectMethod<GameBrain, &GameBrain::onPlayersLoaded>(this);
            events->addSubscriber(this, e);
        }
        if (wireLost && owner()) {
            KRN::Event* e = events->getEvent(owner(), "routed");
            e->connectMethod<GameBrain, &GameBrain::onRouted>(this);
            events->addSubscriber(this, e);
            e = events->getEvent(owner(), "stopMoving");
            e->connectMethod<GameBrain, &GameBrain::onStopMoving>(this);
            events->addSubscriber(this, e);
            e = events->getEvent(owner(), "enterLost");
            e->connectMethod<GameBrain, &GameBrain::resetStuck>(this);
            events->addSubscriber(this, e);
        }
    }
}

void GameBrain::deInit()
{
    KRN::Brain::deInit(); // the machine takes lost and follow with it
    // wire() and onPlayersLoaded() test these pointers, so they must not keep pointing at states
    // that went with the machine.
    m_lost = m_follow = nullptr;
}

// The flag belongs to one cause, not one call site: wire() and readReachable() share
// m_reportedNoNavigate, so a missing Navigate is reported once between them.
void GameBrain::reportOnce(bool* reported, const std::string& text)
{
    if (*reported)
        return;
    *reported = true;
    report(this, text);
}

void GameBrain::wire()
{
    KRN::Brain::wire();
    if (!wireLost || !m_machine || !m_lost)
        return;
    // Without a navigation nothing counts failures and lost could not be
    // left: neither lost row is added.
    if (!gameBrainCompanion(owner(), "Navigate")) {
        reportOnce(&m_reportedNoNavigate, "\"wireLost\" without a Navigate: the creature never gets lost");
        return;
    }
    auto* toLost = new KRN::PropertyTransition(m_lost); // 10
    toLost->addComponentProperty(gameBrainProperty("GameBrain", "stuck"), true, this);
    m_conscious->addTransition(toLost);
    auto* back = new KRN::PropertyTransition(m_routine); // 11
    // The flag picks what ends "lost": the Navigate's "done" or its "targetReached".
    back->addProperty("Navigate", exitLostOnDone ? "done" : "targetReached", true, owner());
    m_lost->addTransition(back);
}

void GameBrain::update(KRN::UpdateStage::Enum stage) { KRN::Brain::update(stage); }

// Returns false without a Navigate and leaves *reachable untouched, so callers must check the
// result before they use the value.
bool GameBrain::readReachable(bool* reachable)
{
    const auto* nav = static_cast<const KRN::Navigate*>(gameBrainCompanion(owner(), "Navigate"));
    if (!nav) {
        reportOnce(&m_reportedNoNavigate, "\"wireLost\" without a Navigate: the creature never gets lost");
        return false;
    }
    *reachable = nav->targetReachable();
    return true;
}

// Only adds failures; a reachable route does not clear the count, which is left to onStopMoving().
// An unreachable "routed" followed by an unreachable "stopMoving" counts 2, and a later stop with
// a reachable target sets it back to 0.
void GameBrain::onRouted(void*)
{
    bool reachable = true;
    if (wireLost && readReachable(&reachable) && !reachable)
        ++m_failures;
}

void GameBrain::onStopMoving(void*)
{
    bool reachable = true;
    if (!wireLost || !readReachable(&reachable))
        return;
    m_failures = reachable ? 0 : m_failures + 1;
}

void GameBrain::onPlayersLoaded(void*)
{
    // m_followWired keeps a repeated event from adding rows 12 and 13 again and from appending row
    // 14's condition a second time to the routine's existing transitions.
    if (!wireFollow || !m_machine || !m_follow || m_followWired)
        return;
    KRN::Node* player = SingleplayerSession::getPlayerNode();
    KRN::Component* grabber =
        player ? player->getComponentByType(Grabber::_info.type, false) : nullptr;
    // m_followWired is still false on this path, so a later "playersLoaded" tries again, without a
    // second report.
    if (!grabber) {
        reportOnce(&m_reportedFollow, player ? "the player has no Grabber: the creature never follows it"
                                             : "no player: the creature never follows it");
        return;
    }
    KRN::PropertyBase* hasShard = gameBrainProperty("Grabber", "hasShard");
    KRN::Component* follower = gameBrainCompanion(owner(), "FollowShardCarrierBehaviour");
    KRN::PropertyBase* unreachable =
        follower ? gameBrainProperty("FollowShardCarrierBehaviour", "targetUnreachable") : nullptr;
    // Without its property the follower is dropped altogether, so rows 12 and 13 both fall back to
    // the shard alone and stay each other's opposite.
    if (follower && !unreachable)
        follower = nullptr;

    m_followWired = true; // once per level, however often the event comes
    auto* toFollow = new KRN::PropertyTransition(m_follow); // 12
    toFollow->addComponentProperty(hasShard, true, grabber);
    if (follower)
        toFollow->addComponentProperty(unreachable, false, follower);
    m_conscious->addTransition(toFollow);

    // Tests the opposite of each condition in row 12: hasShard false and, with a follower,
    // targetUnreachable true. The second argument is false just when both conditions are present.
    auto* back = new KRN::PropertyTransition(m_routine, !follower); // 13
    back->addComponentProperty(hasShard, false, grabber);
    if (follower)
        back->addComponentProperty(unreachable, true, follower);
    m_follow->addTransition(back);

    // 14: no alarm about the creature's surroundings while the player brings a shard.
    for (KRN::Transition* t : m_routine->transitions())
        if (t->target() == m_alert)
            if (auto* p = dynamic_cast<KRN::PropertyTransition*>(t))
                p->addComponentProperty(hasShard, false, grabber);
}

} // namespace KorrinGames
