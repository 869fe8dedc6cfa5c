/*
 * Runs the single-player game on top of the shared level code. Entry picks the bird's environment,
 * lets the base load the level, connects the events of the bird and the level, then places the
 * bird from a level transition, the saved progress or the start node. The static
 * SingleplayerSession carries lives, health and transition from one level to the next. Handlers
 * that change the level only schedule the change, so it happens after they have returned. The HUD
 * is looked up once at entry and its counts are refreshed every frame.
 */
#include "Tarnvale/levels/SinglePlayerLevel.h"

#include "Korrin/Korrin.h"
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/Shard.h"
#include "Tarnvale/menu/MenuState.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/flow/UniqueObject.h"
#include "components/logic/Capacitor.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/SavegameManager.h"
#include "gameflow/UniqueObjectManager.h"
#include "networking/SteamClient.h"
#include "platform/os/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace KRN;

namespace KorrinGames {

namespace {

bool hardMode()
{
    // Read anew on each call; a missing entry means normal mode.
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    const ConfigurationManager::Entry* entry = config->getEntry("hardMode", "progress");
    return entry && config->getValue<bool>(entry);
}

// An empty user name means there is nobody to save for, so callers skip saving and, after a death,
// the level load that relies on it.
bool hasSaveUser() { return !Singleton<SavegameManager>::instance()->user().empty(); }

void grantAchievement(const char* name)
{
    SteamClient* steam = Singleton<SteamClient>::instance();
    const FixedSymbol id = FixedSymbolize(name);
    // Asked first, so an achievement already held isn't set again.
    if (!steam->achieved(id))
        steam->setAchieved(id);
}

void setLabelText(Node* node, const char* text)
{
    // The label's "text" is a std::string property.
    const std::string value(text);
    if (!node || !node->setPropertyValue("LocalizedLabel", "text", &value))
        KRN_LOG("The HUD has no label to show '%s'", text);
}

} // namespace

// Holds the transition by value, so carryOver can still read it after respawn has reset the
// session's own.
struct TransitionCopy {
    SingleplayerSession::LevelTransitionInfo info;
};

SinglePlayerLevel::SinglePlayerLevel(const std::vector<FixedSymbol>& environments)
    : DuskraceLevel(environments, "Singleplayer")
{
}

SinglePlayerLevel::SinglePlayerLevel(const std::vector<FixedSymbol>& environments, const char* kind)
    : DuskraceLevel(environments, kind)
{
}

Node* SinglePlayerLevel::playerNode() const
{
    const int slot = SingleplayerSession::characterID(0);
    // A negative slot means no character. It must be caught before the cast, which would turn -1
    // into a huge index.
    PlayableCharacter* player = slot < 0 ? nullptr : SingleplayerSession::getPlayableCharacter(unsigned(slot));
    return player ? player->owner() : nullptr;
}

// The HUD is kept as a handle and resolved at each use, so no node pointer is held from frame to
// frame.
Node* SinglePlayerLevel::hudNode() const { return m_hud ? Node::get(m_hud) : nullptr; }

void SinglePlayerLevel::setPlayerHealth(float health)
{
    Node* player = playerNode();
    if (!player)
        return;
    // Caps the value at the bird's healthMax: 100 asked with a maximum of 60 sets 60. If the
    // property can't be read, the health is set as given.
    float max = health;
    if (player->getPropertyValue("Health", "healthMax", &max))
        health = std::min(health, max);
    player->setPropertyValue("Health", "health", &health);
}

void SinglePlayerLevel::onEnter()
{
    // Keeps a time scale set in an earlier level from carrying over.
    Singleton<Korrin>::instance()->setTimeScale(1.0f);
    // Player 0 gets character slot 0 and input 0 before the base entry, which registers the
    // characters; playerNode later finds the bird through this slot.
    SingleplayerSession::setPlayerCharacter(0, 0);
    SingleplayerSession::setInputID(0, 0);
    SingleplayerSession::sessionData.numPlayers = 1;

    // The player bird comes from its environment's scene files.
    std::vector<FixedSymbol> environments = this->environments();
    const FixedSymbol hoopoe = FixedSymbolize("player_hoopoe"), falcon = FixedSymbolize("player_falcon");
    // Choice 1 is the falcon and every other value the hoopoe. The first bird in the list is
    // replaced, or one is added if there is none: with choice 1, "player_hoopoe" becomes
    // "player_falcon".
    const FixedSymbol wanted = SingleplayerSession::sessionData.characterChoice == 1 ? falcon : hoopoe;
    auto found = std::find_if(environments.begin(), environments.end(),
                              [&](FixedSymbol e) { return e == hoopoe || e == falcon; });
    if (found != environments.end())
        *found = wanted;
    else
        environments.push_back(wanted);
    // Must come before the base entry, which loads the environments.
    setEnvironments(environments);

    DuskraceLevel::onEnter();
    if (!Korrin::running())
        return;

    EventManager* events = Singleton<EventManager>::instance();
    if (Node* player = playerNode()) {
        // The bird passes in front of the props it walks and flies by,
        // whichever file of the level placed them: on its layer nothing
        // else is drawn over it.
        NodeManager::drawInFront(player->root());
        // These three events belong to the bird's node and aren't named in onExit; registering the
        // subscriptions lets unsubscribeAll in the base destructor find them.
        Event* respawned = events->getEvent(player, "respawn");
        respawned->connectMethod<SinglePlayerLevel, &SinglePlayerLevel::onRespawn>(this);
        events->addSubscriber(this, respawned);
        Event* damaged = events->getEvent(player, "damaged");
        damaged->connectMethod<SinglePlayerLevel, &SinglePlayerLevel::onDamaged>(this);
        events->addSubscriber(this, damaged);
        Event* healed = events->getEvent(player, "healed");
        healed->connectMethod<SinglePlayerLevel, &SinglePlayerLevel::onHealed>(this);
        events->addSubscriber(this, healed);
    }
    // Has to run before the HUD is filled below, as those methods work through m_hud.
    findHUD();
    m_shards.clear();
    std::vector<Component*> shards;
    // The pool can be null, and then the level counts no shards.
    if (Shard::_pool)
        Shard::_pool->getActiveComponents(shards);
    for (Component* shard : shards)
        if (shard->active() && shard->state() != Component::Free)
            m_shards.push_back(shard->handle);

    connectGlobal<SinglePlayerLevel, &SinglePlayerLevel::onPedestalFull>("pedestalFull");
    connectGlobal<SinglePlayerLevel, &SinglePlayerLevel::onMergeFinished>("mergeFinished");
    connectGlobal<SinglePlayerLevel, &SinglePlayerLevel::onAreaFinished>("areaFinished");
    connectGlobal<SinglePlayerLevel, &SinglePlayerLevel::onPedestalActive>("pedestalActive");
    connectGlobal<SinglePlayerLevel, &SinglePlayerLevel::onPedestalInactive>("pedestalInactive");
    connectGlobal<SinglePlayerLevel, &SinglePlayerLevel::onDeath>("death");
    connectGlobal<SinglePlayerLevel, &SinglePlayerLevel::onRevived>("playerRevived");
    connectGlobal<SinglePlayerLevel, &SinglePlayerLevel::onLifeUp>("oneLifeUp");

    // The ability comes from the progress, so it is handed to the bird on every entry.
    if (Node* player = playerNode()) {
        bool forceField = SingleplayerSession::progressData.hasForceField;
        player->setPropertyValue("StoreBool", "hasForceField", "value", &forceField);
    }
    respawn();
    showSliverHUD();
    showLifeHUD();
    // A themed level counts as reached once entered; the progress keeps it
    // (with the place of the start) for the title's list and PLAY.
    if (isThemedLevel()) {
        // Recorded before the save below, so that save already includes this level.
        SingleplayerSession::reachLevel(levelName());
        if (hasSaveUser() && !Singleton<Korrin>::instance()->editMode())
            SingleplayerSession::onSaveProgress();
    }
}

void SinglePlayerLevel::findHUD()
{
    // Cleared first, so a level without a HUD leaves null handles and the HUD methods return
    // without doing anything.
    m_hud = m_debugLabel = PoolHandle();
    m_counts.forget();
    if (Node* mode = Node::find(Symbolize("modeHUD"))) {
        if (Node* hud = mode->getChildByPath("HUD")) {
            hud->setActive(true);
            m_hud = hud->handle;
        }
        if (Node* label = mode->getChildByPath("HUDDebugLabel"))
            m_debugLabel = label->handle;
    }
    if (!m_hud && !m_missingHudLogged) {
        m_missingHudLogged = true;
        KRN_LOG("Level %s has no node modeHUD.HUD; it shows no lives, coins or slivers", name().c_str());
    }
}

// Places the bird by the first source that fits: the transition's target node, the saved position
// outside edit mode, the start node, and at last the origin. Then it announces the spawn, brings
// in what the bird carried and emits "respawnFinished". Without a player nothing happens.
void SinglePlayerLevel::respawn()
{
    Node* player = playerNode();
    if (!player)
        return;
    Box2dBody* body = player->getComponent<Box2dBody>();
    // A copy, because the session's transition is reset further down while its values are still
    // needed at the end.
    const SingleplayerSession::LevelTransitionInfo transition = SingleplayerSession::levelTransitionInfo();
    // A target name that matches no node here counts as no transition, and the saved place or the
    // start is used.
    Node* target = transition.targetTriggerName.empty() ? nullptr
                                                        : Node::find(Symbolize(transition.targetTriggerName.c_str()));
    const bool editMode = Singleton<Korrin>::instance()->editMode();
    Node* spawnNode = nullptr;
    V2f spawnPosition(0.0f, 0.0f);
    bool placed = false;
    if (target) {
        if (body)
            body->setVelocity(transition.velocity);
        setPlayerHealth(float(transition.health));
        // Used up here, so a later reset of the level doesn't replay the arrival.
        SingleplayerSession::resetLevelTransitionInfo();
        spawnNode = target;
        spawnPosition = target->pivotWorldPosition();
        placed = true;
    } else if (!editMode) {
        // The saved health applies even if the saved position is refused below.
        setPlayerHealth(SingleplayerSession::progressData.health);
        emitGlobal("saveGameLoaded", nullptr);
        // A saved coordinate of exactly 0 counts as no saved place, and so
        // does a place saved in another level.
        const FixedSymbol savedLevel = SingleplayerSession::progressData.lastLevelName;
        // Progress without a level name is accepted as belonging to this level.
        const bool savedHere = savedLevel.empty() || savedLevel == levelName();
        const V2f saved = savedHere ? SingleplayerSession::progressData.playerPosition : V2f(0.0f, 0.0f);
        // The file is the user's: a finite place far beyond any level is refused too.
        const bool reachable = std::fabs(saved.x) <= Box2dFixture::MaxShapeReach &&
                               std::fabs(saved.y) <= Box2dFixture::MaxShapeReach;
        if (!reachable)
            KRN_LOG("The saved player position (%g %g) lies outside the world; '%s' starts at the level's start",
                    double(saved.x), double(saved.y), player->fullName().c_str());
        // Both coordinates must differ from 0: a saved (12, 0) leads to the start node.
        if (reachable && saved.x != 0.0f && saved.y != 0.0f) {
            spawnPosition = saved;
            placed = true;
        }
    }
    // Reached in edit mode without a transition, or when no usable place was saved.
    if (!placed) {
        spawnNode = startNode();
        if (Event* revive = Singleton<EventManager>::instance()->getEvent(player, "revive"))
            revive->emit(this);
        spawnPosition = spawnNode ? spawnNode->pivotWorldPosition() : V2f(0.0f, 0.0f);
    }
    if (body)
        body->setModelPosition(spawnPosition);
    else
        player->setPosition(spawnPosition);
    // A saved position has no node to emit "spawn" on, so the global event stands in; the same
    // goes for a level without a start node.
    if (spawnNode)
        Singleton<EventManager>::instance()->getEvent(spawnNode, "spawn")->emit(this);
    else
        emitGlobal("spawn", this);
    // Only an arrival through a transition saves here, once the bird is in place.
    if (target && !editMode)
        SingleplayerSession::onSaveProgress();

    // Must follow the placement above, since carried nodes are put relative to the bird's
    // position.
    carryOver(TransitionCopy{transition});
    V2f direction = transition.mouseDirection;
    player->setPropertyValue("MouseDirection", "direction", &direction);
    emitGlobal("respawnFinished", player);
}

// Takes the nodes still marked as transcending from the last level, sets them down beside the bird
// and puts them back in its grip. The player isn't tested for null because respawn, the caller,
// returns early without one.
void SinglePlayerLevel::carryOver(const TransitionCopy& copy)
{
    const SingleplayerSession::LevelTransitionInfo& transition = copy.info;
    Node* player = playerNode();
    std::vector<Component*> uniques;
    if (UniqueObject::_pool)
        UniqueObject::_pool->getActiveComponents(uniques);
    for (Component* unique : uniques) {
        Node* node = unique->owner();
        if (!node || unique->state() == Component::Free || !node->transcending())
            continue;
        if (node->hasAnyTags(GameTags::creature))
            grantAchievement("ACH_TRANSCENDING_NODE");
        if (Box2dBody* body = node->getComponent<Box2dBody>()) {
            // The offset keeps the node where it was relative to the bird: with the bird at (50,
            // 20), an offset of (1, -2) gives (51, 18).
            body->setModelPosition(player->worldPosition() + transition.carriedOffset);
            // The transition's velocity: the player's at the exit.
            body->setModelVelocity(transition.velocity);
        }
        // Cleared, so the node isn't carried over again at the next respawn.
        node->setTranscending(false);
        // An empty path means the node itself was held, otherwise one of its parts. If that part
        // isn't found, the node still arrives but is not grabbed.
        Node* held = transition.grabbedPartPath.empty() ? node : node->getChildByPath(transition.grabbedPartPath.c_str());
        if (!held)
            continue;
        Grabber* grabber = player->getComponent<Grabber>();
        Grabable* grabable = held->getComponent<Grabable>();
        if (grabber && grabable)
            grabber->grabTarget(grabable, transition.grabAnchor, false);
        bool grabbing = true;
        player->setPropertyValue("Pilot", "isGrabbing", &grabbing);
    }
}

Node* SinglePlayerLevel::startNode()
{
    // The node "start" wins over "player1startPosition"; with neither the result is null and
    // respawn uses the origin.
    if (Node* start = Node::find(Symbolize("start")))
        return start;
    return Node::find(Symbolize("player1startPosition"));
}

bool SinglePlayerLevel::isThemedLevel()
{
    // Both nodes are needed; a level with only a "start" isn't recorded as reached.
    return Node::find(Symbolize("start")) && Node::find(Symbolize("exit"));
}

void SinglePlayerLevel::onRespawn(void*)
{
    // Scheduled, since this runs inside an event of the bird, which the reset would otherwise
    // replace while its handler is still running.
    scheduleNow([] { Singleton<GameStateManager>::instance()->resetLevel(); });
}

// In normal mode a death with lives left costs one and loads nothing: 3 becomes 2. Normal mode
// without lives, and hard mode with lives, send the player to another level. Hard mode without
// lives resets the session and restarts the game. A hard game with 1 life so drops to 0 on this
// death and starts over on the next.
void SinglePlayerLevel::onDeath(void*)
{
    const bool hard = hardMode();
    const bool lives = SingleplayerSession::progressData.lives > 0;
    if (hard && !lives) {
        SingleplayerSession::reset();
        if (hasSaveUser())
            scheduleNow([] { Singleton<GameStateManager>::instance()->restartGame(); });
        showLifeHUD();
        return;
    }
    FixedSymbol target;
    if (hard || !lives) {
        if (Node* player = playerNode()) {
            if (Box2dBody* body = player->getComponent<Box2dBody>())
                body->setModelPosition(V2f(0.0f, 0.0f));
        }
        target = FixedSymbolize("Singleplayer.sp_forst_destructor");
        Node* tutorialRespawn = Node::find(Symbolize("tutorialRespawnPosition"));
        // A death in the tutorial stays in the tutorial while its respawn node is active; the
        // position is written to the progress, where respawn looks for it.
        if (isLevel("sp_forst_tutorial") && tutorialRespawn &&
            tutorialRespawn->active()) {
            SingleplayerSession::progressData.playerPosition = tutorialRespawn->worldPosition();
            target = FixedSymbolize("Singleplayer.sp_forst_tutorial");
        }
    }
    setPlayerHealth(100.0f);
    // Never drops below 0, so a death without lives leaves the count at 0.
    SingleplayerSession::progressData.lives = std::max(0, SingleplayerSession::progressData.lives - 1);
    if (hasSaveUser()) {
        // Saved before the load is scheduled, so the file already holds the new number of lives.
        Singleton<SavegameManager>::instance()->saveProgress(nullptr);
        // The target is captured by value, because this local is gone when the job runs.
        if (!target.empty())
            scheduleNow([target] {
                GameStateManager* states = Singleton<GameStateManager>::instance();
                if (states->level(target)) {
                    states->loadLevel(target);
                    return;
                }
                // Without the level a death sends to, the player would be left on the death's
                // black screen: the level starts again instead.
                KRN_LOG("There is no level %s: the level starts again", target.c_str());
                states->resetLevel();
            });
    }
    showLifeHUD();
}

void SinglePlayerLevel::showLifeHUD()
{
    Node* hud = hudNode();
    Node* lives = hud ? hud->getChildByPath("lives") : nullptr;
    if (!lives)
        return;
    const int count = SingleplayerSession::progressData.lives;
    const bool hard = hardMode();
    // Centres the row around 0: 3 lives give a centre of 1 and hearts at -37, 0 and 37; 2 lives
    // give -18.5 and 18.5.
    const float centre = float(count - 1) * 0.5f;
    // The names run from heart_000 to heart_009, so at most ten hearts show however many lives
    // there are.
    for (int i = 0; i < 10; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "heart_00%d", i);
        Node* heart = lives->getChildByPath(name);
        if (!heart)
            continue;
        // Hard mode hides all the hearts, whatever the count.
        if (i >= count || hard) {
            heart->setActive(false);
            continue;
        }
        heart->setActive(true);
        heart->setPosition(V2f((float(i) - centre) * 37.0f, heart->position().y));
        heart->setDirty();
        heart->setBoundingBoxDirty(true, true);
    }
}

// Called every frame by update, so changed counts show without an event; a missing label is
// skipped.
void SinglePlayerLevel::showSliverHUD()
{
    Node* hud = hudNode();
    if (!hud)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%u", Singleton<UniqueObjectManager>::instance()->numConsumedObjects("sliver"));
    if (Node* slivers = hud->getChildByPath("slivers.label"))
        setLabelText(slivers, text);
    std::snprintf(text, sizeof text, "%u", unsigned(SingleplayerSession::progressData.coins));
    if (Node* coins = hud->getChildByPath("coins.label"))
        setLabelText(coins, text);
    // Runs after both texts have been set.
    m_counts.fit(hud);
}

void SinglePlayerLevel::showShardHUD()
{
    Node* hud = hudNode();
    // The count is the number of handles in m_shards, which entry fills with the active shards.
    if (Node* shards = hud ? hud->getChildByPath("shards") : nullptr) {
        char text[32];
        std::snprintf(text, sizeof text, "%d shards", int(m_shards.size()));
        setLabelText(shards, text);
    }
}

void SinglePlayerLevel::update()
{
    DuskraceLevel::update();
    showSliverHUD();
    // Done every frame, so the label goes dark again even if something activates it.
    if (Node* label = m_debugLabel ? Node::get(m_debugLabel) : nullptr)
        label->setActive(false);
}

void SinglePlayerLevel::onExit()
{
    // With the engine stopped, the subscriptions are left to the base destructor.
    if (!Korrin::running())
        return;
    // Dropped before the base exit, so its unload can't reach these handlers. The two menu events
    // were connected by startMenus, and stopMenus names them again later.
    for (const char* event : {"pedestalFull", "mergeFinished", "areaFinished", "pedestalActive", "pedestalInactive",
                              "showMenu", "hideMenu", "death", "oneLifeUp"})
        disconnectGlobal(event);
    DuskraceLevel::onExit();
}

void SinglePlayerLevel::onQuit()
{
    if (!isLevel("sp_forst_destructor"))
        return;
    Node* director = Node::find(Symbolize("destructionDirector"));
    float charge = 0.0f;
    if (!director || !director->getPropertyValue("Capacitor", "killCounter", "charge", &charge)) {
        KRN_LOG("Level %s has no destructionDirector with a killCounter; no deserter check", name().c_str());
        return;
    }
    // Both ends are excluded: quitting at a charge of 3 grants the achievement, at 0 or 7 it
    // doesn't.
    if (charge > 0.0f && charge < 7.0f)
        grantAchievement("ACH_DESERTER");
}

} // namespace KorrinGames
