/*
 * Turns an entry into a trigger area, or a call of the "loadLevel" callback, into a delayed level
 * switch. Both ways meet in prepareLevelLoad(), which sets m_loading and queues two tasks: the
 * save, for some kinds of running level, and 0.1 s later the load. The level therefore runs on
 * between entry and save, so onEnter() first prepares the entering node for that wait. When the
 * save fires, triggerProgressSaving() reads the node's state as it is then, hands it to the
 * session and saves the progress.
 */
#include "Tarnvale/environment/LoadLevel.h"

#include "Korrin/Korrin.h"
#include "Tarnvale/GameSymbols.h"
#include "Tarnvale/GameUtils.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dUtils.h"
#include "components/flow/UniqueObject.h"
#include "components/rendering/FadeTo.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/SavegameManager.h"
#include "platform/os/Logger.h"

#include <cmath>
#include <cstring>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(LoadLevel)

void LoadLevel::declareProperties(ComponentProperties<LoadLevel>& p)
{
    p.field("levelKind", &LoadLevel::m_levelKind, &Def::levelKind);
    p.field("levelName", &LoadLevel::m_levelName, &Def::levelName);
    p.field("targetTriggerName", &LoadLevel::m_targetTriggerName, &Def::targetTriggerName);
    p.callback("loadLevel", &LoadLevel::loadLevel).unsaved();
}

void LoadLevel::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    // m_connected keeps a repeated SceneLoaded from connecting the handler twice, which would run
    // onEnter() twice for one entry.
    if (stage == InitStage::SceneLoaded && !m_connected) {
        the<EventManager>()->getEvent(owner(), "onEnter")->connectMethod<LoadLevel, &LoadLevel::onEnter>(this);
        m_connected = true;
    }
    if (stage == InitStage::SceneLoaded)
        m_loading = false;
}

void LoadLevel::deInit()
{
    // Done before Super::deInit(), as finding the event needs owner(). The event manager may
    // already be gone at shutdown, hence the exists() test.
    if (m_connected && owner() && Singleton<EventManager>::exists()) {
        if (Event* event = the<EventManager>()->getEvent(owner(), "onEnter"))
            event->disconnect(this);
    }
    m_connected = false;
    Super::deInit();
}

float LoadLevel::saveDelay()
{
    Node* screen = Node::find(Symbolize("loadingScreen"));
    const FadeTo* fade = screen ? screen->getComponent<FadeTo>() : nullptr;
    return fade ? fade->duration() + 0.1f : 0.5f;
}

void LoadLevel::onEnter(void* intruder)
{
    Node* node = static_cast<Node*>(intruder);
    if (!node || the<Korrin>()->editMode() || !GameUtils::isAlive(node) || !active())
        return;
    // The node stays in this level until the delay has run out, so it is made invincible for that
    // time.
    if (Health* health = node->getComponent<Health>())
        health->setInvincible(true);
    // Locked only with a savegame user, the same condition under which triggerProgressSaving()
    // later reads what the grabber holds.
    if (!the<SavegameManager>()->user().empty()) {
        if (Grabber* grabber = node->getComponent<Grabber>())
            grabber->setGripLocked(true);
    }
    if (const Box2dBody* body = node->getComponent<Box2dBody>()) {
        const V2f v = body->velocity();
        // Leaving here means m_loading is still false, so a later entry is tested afresh.
        if (std::isnan(v.x) || std::isnan(v.y)) {
            KRN_LOG("LoadLevel::onEnter: physics got screwed -> not saving the progress, because this breaks the "
                    "savegame!");
            return;
        }
    }
    prepareLevelLoad(node);
}

void LoadLevel::prepareLevelLoad(Node* node)
{
    // A second entry during the delay would queue another save and load; only init() at
    // SceneLoaded clears the flag.
    if (m_loading)
        return;
    m_loading = true;
    const float delay = saveDelay();
    if (Event* ends = the<EventManager>()->getEvent(Symbolize("levelEnds")))
        ends->emit(nullptr);
    GameStateManager* gameStates = the<GameStateManager>();
    const FixedSymbol running = gameStates->currentLevelKind();
    // Settled now and handed to the load task as a value, so the kind running at entry counts, not
    // the one when the task fires.
    const FixedSymbol kind = m_levelKind.empty() ? running : m_levelKind;
    TaskManager* tasks = the<TaskManager>();
    // The running level is asked, not the target.
    if (running == ::Symbols::Singleplayer || running == KRN::FixedSymbolize("Chase")) {
        // By handle: the node may be gone when the save runs.
        const PoolHandle held = node ? node->handle : PoolHandle();
        // With a fade of 0.4 s the save is due at 0.5 s and the load at 0.6 s, so the save comes
        // first.
        tasks->addTask(delay, Task1<void, PoolHandle>::createTask<LoadLevel, &LoadLevel::saveWithNode>(this, held),
                       true, false);
        if (Event* saving = the<EventManager>()->getEvent(Symbolize("showSavingIcon")))
            saving->emit(nullptr);
    }
    tasks->addTask(delay + 0.1f,
                   Task2<void, FixedSymbol, FixedSymbol>::createTask<GameStateManager, &GameStateManager::loadLevel>(
                       gameStates, kind, m_levelName),
                   true, false);
}

// An empty handle, as from the "loadLevel" callback, still saves the progress but leaves the
// session's transition record untouched.
void LoadLevel::saveWithNode(PoolHandle node) { triggerProgressSaving(node ? Node::get(node) : nullptr); }

FixedSymbol LoadLevel::heldPartPath(const Node* held, const Node* root)
{
    if (!held || held == root)
        return FixedSymbol();
    // For a root "Crate" and a held node "Crate.Handle.Left" the result is "Handle.Left". A name
    // without a point gives the empty symbol too.
    const char* point = std::strchr(held->fullName().c_str(), '.');
    return point ? FixedSymbolize(point + 1) : FixedSymbol();
}

uint8_t LoadLevel::healthByte(float health)
{
    // Truncated, and kept within what 8 bits hold rather than wrapped.
    if (!(health > 0.0f))
        return 0;
    return health >= 255.0f ? uint8_t(255) : uint8_t(health);
}

void LoadLevel::triggerProgressSaving(Node* node)
{
    SavegameManager* saves = the<SavegameManager>();
    if (saves->user().empty())
        return;
    Node* carried = nullptr;
    if (node) {
        SingleplayerSession::LevelTransitionInfo info;
        // These defaults stand unless the carried root has a UniqueObject.
        info.carriedOffset = info.grabAnchor = V2f(0.0f, 0.0f);
        info.grabbedPartPath = FixedSymbol();
        const Grabber* grabber = node->getComponent<Grabber>();
        // hasTarget() is asked first because the grabber keeps its last target after a release.
        const Grabable* target = grabber && grabber->hasTarget() ? grabber->targetGrabable() : nullptr;
        Node* held = target ? target->owner() : nullptr;
        if (held) {
            carried = Box2dUtils::getConnectedRoot(held);
            if (carried && carried->getComponent<UniqueObject>()) {
                // Relative to this exit: with the exit at (100, 20) and the object at (103, 18)
                // the offset is (3, -2).
                info.carriedOffset = carried->position() - owner()->position();
                info.grabAnchor = grabber->grabPoint();
                info.grabbedPartPath = heldPartPath(held, carried);
            }
        }
        V2f direction(0.0f, 0.0f);
        node->getPropertyValue("MouseDirection", "direction", &direction);
        info.mouseDirection = direction;
        info.targetTriggerName = FixedSymbolize(m_targetTriggerName.c_str());
        const Health* health = node->getComponent<Health>();
        info.health = healthByte(health ? health->health() : 0.0f);
        const Box2dBody* body = node->getComponent<Box2dBody>();
        info.velocity = body ? body->velocity() : V2f(0.0f, 0.0f);
        SingleplayerSession::setLevelTransitionInfo(info);
    }
    // The carried root is passed on even when it has no UniqueObject and the record holds no
    // offset for it.
    saves->saveProgress(carried);
}

} // namespace KorrinGames
