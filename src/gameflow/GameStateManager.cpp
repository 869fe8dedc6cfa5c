/*
 * Moves the game between levels, which are held as states of a state machine under names of the
 * form "<kind>.<level>". loadGameStates turns the catalogue's level sets into states, and the load
 * functions then reduce their various requests to one pending state name. doLoadLevel carries out
 * the whole switch for that name, either at once or from a task when an action is being updated.
 * The pending name also acts as a lock: while it is set, further load requests are dropped. Around
 * this core, the class answers catalogue, hint and score queries and reacts to keys, gamepads and
 * quitting.
 */
#include "gameflow/GameStateManager.h"

#include "gameflow/KorrinGame.h"
#include "components/box2d/Box2dManager.h"
#include "graphics/UserBrightness.h"
#include "core/ConfigurationManager.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/MainLoop.h"
#include "core/NameDatabase.h"
#include "core/NodeManager.h"
#include "core/NodeUtils.h"
#include "gameflow/SavegameManager.h"
#include "core/SceneManager.h"
#include "base/Symbols.h"
#include "actions/ActionManager.h"
#include "gameflow/LevelState.h"
#include "gameflow/PackageManager.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "core/Layer.h"
#include "graphics/RenderManager.h"
#include "platform/window/InputEvents.h"
#include "input/InputManager.h"
#include "networking/SteamClient.h"
#include "platform/os/Logger.h"
#include "platform/window/RenderContext.h"
#include "platform/os/System.h"
#include "stats/StatisticsManager.h"
#include "utils/PathUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace KRN {

namespace {

// "<kind>.<level>", at most 127 characters, fixed: state names outlive levels.
FixedSymbol stateNameOf(FixedSymbol kind, const char* level)
{
    // Kind Race and level Hill give "Race.Hill"; a null level counts as empty and gives "Race.".
    char text[128];
    std::snprintf(text, sizeof text, "%s.%s", kind.c_str(), level ? level : "");
    return FixedSymbolize(text);
}

void emitGlobal(const char* name, void* payload)
{
    if (Event* event = the<EventManager>()->getEvent(Symbolize(name)))
        event->emit(payload);
}

Package* activePackage() { return the<PackageManager>()->activePackage(); }

bool gameEditMode() { return EditMode::on(); }

// Neither a menu nor outside a level: gamepads may pause.
bool pausableKind(FixedSymbol kind) { return !kind.empty() && std::strcmp(kind.c_str(), "Menu") != 0; }

FixedSymbol levelOf(const State* state)
{
    // A null state, or one that is not a level, gives the empty name; dynamic_cast passes null
    // through.
    const auto* level = dynamic_cast<const LevelState*>(state);
    return level ? level->levelName() : FixedSymbol();
}

} // namespace

// Static signals must not keep bindings to a destroyed receiver, and a level
// still running must unload its scene: left connected, its components would
// be reached through their signals after the next level recreated the pools.
GameStateManager::~GameStateManager() { shutdown(); }

void GameStateManager::init()
{
    // These four connections have their counterparts in shutdown, which the destructor also calls.
    // A signal added here needs a disconnect there.
    InputEvents::OnKeyPressed.connectMethod<GameStateManager, &GameStateManager::handleKeyEvents>(this);
    InputEvents::OnGamepadButtonPressed.connectMethod<GameStateManager, &GameStateManager::onGamepadButtonPressed>(
        this);
    InputEvents::OnGamepadButtonReleasedWithDuration
        .connectMethod<GameStateManager, &GameStateManager::onGamepadButtonReleasedWithDuration>(this);
    InputEvents::OnQuit.connectMethod<GameStateManager, &GameStateManager::onQuit>(this);
    m_levelNames.clear();
    m_levelsByKind.clear();
    m_registeredNames.clear();
    m_currentLevelIndex = 0;
    m_activeSetIndex = 0;
    m_currentSetLevel = 0;
    m_activeSet = m_currentHint = m_pendingLevel = FixedSymbol();
    m_pausingGamepad = -1;
    // Stays true until a load has run to its end, and keeps doLoadLevel from hiding and showing
    // the editor during that first load.
    m_firstLoad = true;
    m_newHintNeeded = true;
    m_gamepadPauseEnabled = true;
    m_levels.loadHints();
    m_levels.loadKinds();
}

void GameStateManager::loadGameStates()
{
    // The running level has to leave while its state is still there; clearStates below empties the
    // machine.
    if (State* current = currentState())
        current->onExit();
    PackageManager* packages = the<PackageManager>();
    const Package* package = packages->activePackage();
    m_levels.loadFolder(packages->currentDataFolder().c_str(), package ? &package->levels : nullptr,
                        packages->isCorePackageActive());

    // These lists name states of the machine, so they are emptied along with it. A name left over
    // would send a load by index to a state that is gone.
    m_levelNames.clear();
    m_levelsByKind.clear();
    m_registeredNames.clear();
    clearStates();
    auto* start = new StartupState;
    registerState(FixedSymbolize("splashScreen").c_str(), start);
    // Entered by the start-up once save games are ready, not here.
    setDefaultStateOnly(start);

    for (FixedSymbol set : m_levels.getSets()) {
        // Copied: registering may not change the sets, but the game object could.
        const std::vector<LevelCollection::LevelEntry> entries = m_levels.getSet(set).levels;
        for (const LevelCollection::LevelEntry& entry : entries)
            registerLevel(entry.name, entry.kind, entry.environmentGroup);
    }
}

void GameStateManager::shutdown()
{
    InputEvents::OnGamepadButtonPressed.disconnect(this);
    InputEvents::OnGamepadButtonReleasedWithDuration.disconnect(this);
    InputEvents::OnKeyPressed.disconnect(this);
    InputEvents::OnQuit.disconnect(this);
    m_levelNames.clear();
    m_levelsByKind.clear();
    m_registeredNames.clear();
    // Forgetting the state after its exit keeps a second shutdown, such as the destructor's after
    // an explicit call, from running onExit again.
    if (State* current = currentState()) {
        current->onExit();
        forgetCurrentState();
    }
}

void GameStateManager::onQuit()
{
    // The level hears of the quit before progress is saved, so what it records in its own onQuit
    // can still go into the save.
    if (auto* state = dynamic_cast<LevelState*>(currentState()))
        state->onQuit();
    SavegameManager* saves = the<SavegameManager>();
    // Without a user there is nobody to save for. The key that empties the user in handleKeyEvents
    // relies on this too.
    if (!saves->user().empty())
        saves->saveProgress(nullptr);
    the<PackageManager>()->onQuit();
}

void GameStateManager::saveAndExitGame()
{
    the<SavegameManager>()->saveProgress(nullptr);
    // A load in progress checks this flag after its state change and stops there.
    MainLoop::setRunning(false);
}

void GameStateManager::registerLevel(FixedSymbol name, FixedSymbol kind, FixedSymbol environmentGroup)
{
    const FixedSymbol stateName = stateNameOf(kind, name.c_str());
    // Asked through registeredName, so that a level whose state bears another kind than its
    // descriptor is also recognised as registered.
    if (getState(registeredName(kind, name.c_str())))
        return;
    KRN_LOG("Registering level %s", stateName.c_str());
    LevelState* state = m_game ? m_game->createLevelState(name, kind, environmentGroup) : nullptr;
    if (!state) {
        KRN_LOG("The game has no state for level %s; it cannot be played", stateName.c_str());
        return;
    }
    // A name chosen by the game's class is kept; only an empty one is filled in.
    if (state->levelName().empty())
        state->setLevelName(name);
    // The game's class chooses the kind the state bears; the descriptor's
    // kind keeps finding it.
    const FixedSymbol registered = stateNameOf(state->kind(), name.c_str());
    // Ownership passes on here: the overload deletes the state if its name is taken, so state must
    // not be touched afterwards. That is why the registered name is worked out beforehand.
    registerLevel(name.c_str(), state);
    // If the descriptor says Race.Hill but the state reports the kind Trial, the state is
    // registered as Trial.Hill, and this entry leads from Race.Hill to it.
    if (registered != stateName && getState(registered))
        m_registeredNames[stateName] = registered;
}

FixedSymbol GameStateManager::registeredName(FixedSymbol kind, const char* level) const
{
    // A state that bears the name itself comes first, then the alias left by registerLevel. With
    // neither, the plain name is returned, and level() gives null for it.
    const FixedSymbol stateName = stateNameOf(kind, level);
    if (getState(stateName))
        return stateName;
    auto it = m_registeredNames.find(stateName);
    return it != m_registeredNames.end() ? it->second : stateName;
}

void GameStateManager::registerLevel(const char* name, LevelState* state)
{
    if (!state)
        return;
    const FixedSymbol stateName = stateNameOf(state->kind(), name);
    if (getState(stateName)) {
        // The machine keeps its first state of a name.
        delete state;
        return;
    }
    m_levelNames.push_back(stateName);
    // The name was pushed just before, so the first level gets 1 - 1 = 0. The index must remain
    // the position in m_levelNames, because resetLevel finds the current level's name through it.
    state->setIndex(int(m_levelNames.size()) - 1);
    registerState(stateName.c_str(), state);
    // Grouped under the state's own kind, which is also what currentLevelKind returns. The order
    // of registration is the order loadNextLevel follows.
    m_levelsByKind[state->kind()].push_back(FixedSymbolize(name));
}

// ---- Loading

void GameStateManager::loadLevel(FixedSymbol stateName)
{
    // The first request wins: until its load is over, others are dropped, not queued.
    if (!m_pendingLevel.empty() || stateName.empty())
        return;
    if (!level(stateName)) {
        KRN_LOG("There is no level %s to load", stateName.c_str());
        return;
    }
    // Set before anything is loaded, so that a request made by the level's own start-up code meets
    // the check above and cannot begin a second switch inside the first.
    m_pendingLevel = stateName;
    m_gamepadPauseEnabled = false;
    // Asked from inside an action: the unload would delete the actions under
    // the action manager's pass (and those the new level starts with them),
    // so the load waits for the end of the frame.
    if (Singleton<ActionManager>::exists() && the<ActionManager>()->updating()) {
        setLoadLevelTask();
        return;
    }
    doLoadLevel();
}

void GameStateManager::loadLevel(FixedSymbol kind, FixedSymbol name)
{
    const FixedSymbol stateName = registeredName(kind, name.c_str());
    if (level(stateName)) {
        loadLevel(stateName);
        return;
    }
    // An unknown level falls back to the start level of the active package; without a package
    // nothing loads.
    const Package* package = activePackage();
    if (!package)
        return;
    const FixedSymbol start = registeredName(package->startKind, package->startLevel.c_str());
    if (stateName == start || !level(start)) {
        // The fall-back ends here: the start level itself has no state.
        KRN_LOG("The start level %s of package %s has no state; no level loads", start.c_str(),
                package->name.c_str());
        return;
    }
    loadLevel(start);
}

void GameStateManager::loadAt(unsigned index, const char* what)
{
    if (m_levelNames.empty()) {
        KRN_LOG("There are no levels: %s loads nothing", what);
        return;
    }
    // The index wraps: with 5 levels, 7 loads the one at 2. The check above also keeps the modulo
    // from dividing by zero.
    loadLevel(m_levelNames[index % m_levelNames.size()]);
}

void GameStateManager::loadLevel(unsigned index) { loadAt(index, "a level by index"); }

// The index is 0 until a level has been loaded, so an early reset loads the first registered
// level.
void GameStateManager::resetLevel() { loadAt(m_currentLevelIndex, "reloading the level"); }

void GameStateManager::loadStartLevel()
{
    FixedSymbol kind, name;
    if (gameEditMode()) {
        if (const Package* package = activePackage()) {
            kind = package->lastEditedLevelKind;
            name = package->lastEditedLevelName;
        }
    } else {
        const SavegameManager* saves = the<SavegameManager>();
        kind = saves->lastLevelKind();
        name = saves->lastLevelName();
    }
    // Name and kind are filled in separately, so a remembered name without a kind is paired with
    // the package's start kind. Should that pair have no state, loadLevel falls back to the start
    // level.
    if (const Package* package = activePackage()) {
        if (name.empty())
            name = package->startLevel;
        if (kind.empty())
            kind = package->startKind;
    }
    loadLevel(kind, name);
}

void GameStateManager::loadSavedLevel()
{
    // The checkpoint is a whole state name, not a pair of kind and name. It therefore goes to the
    // overload without a fall-back, where an unknown name is logged and nothing loads.
    const FixedSymbol checkpoint = the<SavegameManager>()->loadCheckpoint();
    if (checkpoint.empty())
        loadStartLevel();
    else
        loadLevel(checkpoint);
}

void GameStateManager::loadNextLevel() { loadNextLevel(currentLevelKind(), levelOf(currentState())); }

void GameStateManager::loadNextLevel(FixedSymbol kind, FixedSymbol name)
{
    auto list = m_levelsByKind.find(kind);
    if (list == m_levelsByKind.end())
        return;
    const std::vector<FixedSymbol>& names = list->second;
    auto it = std::find(names.begin(), names.end(), name);
    // A level that is not in the list has no successor. This covers the case of no level running,
    // where the name is empty.
    if (it == names.end())
        return;
    // The last level is followed by the first: with 3 names, position 2 gives (2 + 1) % 3 = 0. A
    // kind with a single level loads that level again.
    const size_t next = (size_t(it - names.begin()) + 1) % names.size();
    loadLevel(kind, names[next]);
}

void GameStateManager::loadRandomLevel(bool allowSame) { loadRandomLevel(currentLevelKind(), allowSame); }

void GameStateManager::loadRandomLevel(FixedSymbol kind, bool allowSame)
{
    auto list = m_levelsByKind.find(kind);
    if (list == m_levelsByKind.end() || list->second.empty()) {
        KRN_LOG("There are no levels of kind %s: a random level loads nothing", kind.c_str());
        return;
    }
    const std::vector<FixedSymbol>& names = list->second;
    FixedSymbol pick = names[size_t(std::rand()) % names.size()];
    // The redraw can end only if there is another name to find, hence the size check.
    // registerLevel drops a second state of the same name, so two entries of a kind differ. In
    // another kind the current level cannot come up, and no redraw is needed.
    if (!allowSame && kind == currentLevelKind() && names.size() > 1) {
        const FixedSymbol current = levelOf(currentState());
        while (pick == current)
            pick = names[size_t(std::rand()) % names.size()];
    }
    loadLevel(kind, pick);
}

void GameStateManager::restartGame()
{
    the<InputManager>()->resetAllKeys();
    SavegameManager* saves = the<SavegameManager>();
    // The user is chosen first because resetUser takes no name. The start level is looked up last,
    // since outside edit mode it depends on the save data that was just reset.
    saves->setUser(FixedSymbolize(System::username().c_str()));
    saves->resetUser();
    loadStartLevel();
}

void GameStateManager::setLoadLevelTask()
{
    PoolHandle task = Task0<void>::createTask<GameStateManager, &GameStateManager::doLoadLevel>(this);
    // A delay of 0 is due at the next task update even if the game clock has not moved by then.
    // The task is one-shot and is killed after its run.
    the<TaskManager>()->addTask(0.0f, task, true, false);
}

void GameStateManager::setLoadLevelTask(void*)
{
    // When switching waits for the switchLevel event, the manager lets go of that event first, so
    // that emitting it again does not schedule another load.
    if (levelSwitchOnEvent()) {
        EventManager* events = the<EventManager>();
        if (Event* event = events->getEvent(Symbolize("switchLevel"))) {
            event->disconnect(this);
            events->removeSubscriber(this, event);
        }
    }
    setLoadLevelTask();
}

float GameStateManager::levelSwitchDuration() const
{
    ConfigurationManager* config = the<ConfigurationManager>();
    return config->getValue<float>(config->getEntry("fadeoutDuration", "levelSwitch"));
}

bool GameStateManager::levelSwitchOnEvent() const
{
    ConfigurationManager* config = the<ConfigurationManager>();
    return config->getValue<bool>(config->getEntry("switchOnEvent", "levelSwitch"));
}

void GameStateManager::doLoadLevel()
{
    // Lets getRandomHint draw a fresh hint for this load.
    m_newHintNeeded = true;
    MainLoop::setSkipFrame(true);
    const double started = System::getTime();
    MainLoop::step("UserBrightnessConfig::onLevelEnded");
    // Told before changeState, while the old level is still the current one.
    the<UserBrightnessConfig>()->onLevelEnded();

    EditorService* gui = EditMode::editor();
    // True only with an editor present, so the uses of gui under this flag need no null check of
    // their own.
    const bool editorWasActive = !m_firstLoad && gui && gui->active();
    if (editorWasActive)
        gui->setActive(false);

    LevelState* state = level(m_pendingLevel);
    if (!state) {
        // Only a deferred load can get here: its level went away meanwhile.
        KRN_LOG("There is no level %s to load", m_pendingLevel.c_str());
        // Gives up the lock taken in loadLevel; with the name left set, later requests would all
        // be dropped.
        m_pendingLevel = FixedSymbol();
        if (editorWasActive)
            gui->setActive(true);
        return;
    }
    // Compared before m_currentLevelIndex is overwritten below. When the same level is reloaded,
    // the editor's camera position is stored now and restored after the switch, so the view does
    // not jump.
    const bool sameLevel = unsigned(state->index()) == m_currentLevelIndex;
    if (editorWasActive && sameLevel)
        gui->storeCameraPosition();
    NameDatabase::clear();
    m_currentLevelIndex = unsigned(state->index());

    changeState(state);
    // A quit during the load: the pending level stays and later requests are dropped.
    if (!MainLoop::running())
        return;

    // The lock ends before the events go out: listeners find no pending level, and load requests
    // are accepted again from here on.
    m_pendingLevel = FixedSymbol();
    emitGlobal("ChangeLevel", this);
    if (gui)
        gui->reset();
    if (editorWasActive) {
        gui->setActive(true);
        if (sameLevel)
            gui->restoreCameraPosition();
    }

    SceneManager* scene = the<SceneManager>();
    scene->setSceneState(SceneManager::SceneStarting);
    // Nodes go through their LevelStarted stage before levelStarts is emitted, so its listeners
    // can count on that stage being done. In edit mode levelStartsSynced is not sent.
    NodeManager::callInit(InitStage::LevelStarted);
    emitGlobal("levelStarts", nullptr);
    if (!EditMode::on())
        emitGlobal("levelStartsSynced", nullptr);

    MainLoop::step("StatisticsManager::levelLoaded");
    the<StatisticsManager>()->levelLoaded();
    MainLoop::step("InputManager::levelLoaded");
    the<InputManager>()->levelLoaded();
    MainLoop::step("RenderManager::levelLoaded");
    the<RenderManager>()->levelLoaded();
    // The level's post-processing material is loaded now: the user's
    // brightness reaches it at every level load.
    MainLoop::step("UserBrightnessConfig::onLevelLoaded");
    the<UserBrightnessConfig>()->onLevelLoaded();
    MainLoop::step("SavegameManager::levelLoaded");
    the<SavegameManager>()->levelLoaded();

    // The new level starts with no gamepad owning a pause. A pause left over from before the load
    // is lifted, unless the editor is showing.
    m_pausingGamepad = -1;
    if (!gui || !gui->active())
        MainLoop::setPaused(false);
    m_firstLoad = false;

    EventManager* events = the<EventManager>();
    Event* unplugged = events->getEvent(Symbolize("gamepadUnplugged"));
    // Connected at the end of a load and not in init, so a gamepad unplugged before the first
    // level is up does not pause the game.
    unplugged->connectMethod<GameStateManager, &GameStateManager::onGamepadUnplugged>(this);
    events->addSubscriber(this, unplugged);

    // Comes last: everything told about the new level above still sees the scene as starting.
    scene->setSceneState(SceneManager::SceneRunning);
    KRN_LOG("------------- Loading took %f seconds -------------", System::getTime() - started);
}

// ---- Queries

LevelState* GameStateManager::level(FixedSymbol stateName) const
{
    // A name that belongs to a state of another class gives null just as an unknown one does; the
    // load functions use this as their test for a playable level.
    return stateName.empty() ? nullptr : dynamic_cast<LevelState*>(getState(stateName));
}

FixedSymbol GameStateManager::currentLevelKind() const
{
    const auto* state = dynamic_cast<const LevelState*>(currentState());
    return state ? state->kind() : FixedSymbol();
}

FixedSymbol GameStateManager::lastLevelKind() const
{
    const auto* state = dynamic_cast<const LevelState*>(previousState());
    return state ? state->kind() : FixedSymbol();
}

// ---- The catalogue

std::vector<FixedSymbol> GameStateManager::getEnvironmentGroup(const char* group) const
{
    return m_levels.getEnvironmentGroup(FindFixedSymbol(group));
}

// Hands out the catalogue's own set and not a copy, so what the caller changes is changed for
// everyone.
LevelCollection::LevelSet& GameStateManager::getSet(const char* name) { return m_levels.getSet(FixedSymbolize(name)); }

void GameStateManager::addLevelToSet(const char* level, const char* kind, const char* environmentGroup,
                                     const char* set)
{
    m_levels.addLevelToSet(FixedSymbolize(level), FixedSymbolize(kind), FixedSymbolize(environmentGroup),
                           FixedSymbolize(set));
}

void GameStateManager::copyIntoCustomSet(const char* set) { m_levels.copyIntoCustomSet(FixedSymbolize(set)); }

void GameStateManager::removeFromCustomSet(const char* level, const char* kind)
{
    m_levels.removeFromCustomSet(FixedSymbolize(level), FixedSymbolize(kind));
}

LevelCollection::LevelSet& GameStateManager::createSet(const char* name, const char* second)
{
    return m_levels.createSet(FixedSymbolize(name), FixedSymbolize(second));
}

FixedSymbol GameStateManager::getKindDisplayName(const char* kind) const
{
    return m_levels.getKindDisplayName(FindFixedSymbol(kind));
}

FixedSymbol GameStateManager::getKindDescription(const char* kind) const
{
    return m_levels.getKindDescription(FindFixedSymbol(kind));
}

FixedSymbol GameStateManager::getKindAltDescription(const char* kind) const
{
    return m_levels.getKindAltDescription(FindFixedSymbol(kind));
}

// ---- Level sets

void GameStateManager::activateSet(const char* name)
{
    m_activeSet = FixedSymbolize(name);
    m_currentSetLevel = 0;
    const std::vector<FixedSymbol> sets = getSetNames();
    auto it = std::find(sets.begin(), sets.end(), m_activeSet);
    // The index is the position among the set names: with sets A, B and C, activating C gives 2. A
    // name that is not in the list leaves the index as it was.
    if (it != sets.end())
        m_activeSetIndex = unsigned(it - sets.begin());
}

unsigned GameStateManager::numLevelsInSet() { return unsigned(m_levels.getSet(m_activeSet).levels.size()); }

void GameStateManager::loadLevelFromSet(unsigned index)
{
    const std::vector<LevelCollection::LevelEntry>& levels = m_levels.getSet(m_activeSet).levels;
    // An index past the end, such as 3 in a set of 3 levels, leads back to the start level and
    // leaves m_currentSetLevel alone.
    if (index >= levels.size()) {
        loadStartLevel();
        return;
    }
    // Set entries carry the descriptor's kind, which the state may not bear, so the name has to go
    // through registeredName.
    loadLevel(registeredName(levels[index].kind, levels[index].name.c_str()));
    m_currentSetLevel = index;
}

void GameStateManager::addRandomLevelToCustomSet()
{
    const FixedSymbol custom = LevelCollection::customSetName();
    // A copy, so that no reference into the catalogue is held while the custom set is fetched and
    // grows.
    const std::vector<LevelCollection::LevelEntry> pool = m_levels.getSet(LevelCollection::multiplayerSetName()).levels;
    // The loop below draws until it hits an entry the custom set lacks, so it would never end if
    // there were none. For an empty pool this is false as well, which keeps the modulo below from
    // dividing by zero.
    const bool any = std::any_of(pool.begin(), pool.end(), [&](const LevelCollection::LevelEntry& e) {
        return !m_levels.containsLevel(custom, e.name, e.kind);
    });
    // Every entry is in the custom set already: nothing to draw.
    if (!any)
        return;
    for (;;) {
        const LevelCollection::LevelEntry& pick = pool[size_t(std::rand()) % pool.size()];
        if (m_levels.containsLevel(custom, pick.name, pick.kind))
            continue;
        m_levels.getSet(custom).levels.push_back(pick);
        return;
    }
}

void GameStateManager::randomizeCustomSet()
{
    m_levels.clearSet(LevelCollection::customSetName());
    // Up to five different levels: if the multiplayer set has only 3, the last two calls find
    // nothing to add and the custom set ends with 3.
    for (int i = 0; i < 5; ++i)
        addRandomLevelToCustomSet();
}

// ---- Hints and scores

FixedSymbol GameStateManager::getRandomHint(FixedSymbol kind)
{
    // The hint is drawn once and kept until the next doLoadLevel, so a loading screen that asks
    // repeatedly shows the same text. The kind counts only in the call that draws.
    if (m_newHintNeeded) {
        m_currentHint = m_levels.getRandomHint(kind);
        m_newHintNeeded = false;
    }
    return m_currentHint;
}

namespace {

// "<state name>.<index>"; the current state's name without one.
FixedSymbol scoreKey(const char* stateName, unsigned index)
{
    char key[64];
    const char* name = stateName ? stateName : the<GameStateManager>()->currentStateName().c_str();
    // State Race.Hill with index 2 gives "Race.Hill.2". The buffer holds 63 characters, and the
    // index comes last, so the state name must be short enough to leave room for it.
    std::snprintf(key, sizeof key, "%s.%d", name, int(index));
    return FixedSymbolize(key);
}

} // namespace

int GameStateManager::getBestLocalScore(const char* stateName, unsigned index)
{
    return the<StatisticsManager>()->getBestLocalScore(scoreKey(stateName, index));
}

int GameStateManager::getRank(const char* stateName, unsigned index)
{
    return the<StatisticsManager>()->getRank(Symbols::user, scoreKey(stateName, index));
}

int GameStateManager::submitScore(unsigned score, const char* stateName, unsigned index)
{
    // Uses the same scoreKey as the two queries above, so a score is found again under the name
    // and index it was submitted with; a null name means the current state in all three.
    return the<StatisticsManager>()->addScore(Symbols::user, int(score), scoreKey(stateName, index));
}

// ---- Editor, keys and gamepads

bool GameStateManager::saveCurrentLevel()
{
    const auto* state = dynamic_cast<const LevelState*>(currentState());
    if (gameEditMode() && state) {
        ConfigurationManager* config = the<ConfigurationManager>();
        config->setValue("customStartKind", state->kind().c_str(), "editor");
        // Read back later as a level's file name.
        config->setValue("customStartLevel", PathUtils::plainName(state->levelName().c_str()), "editor");
    }
    // The scene is saved in any state; describeScene receives null when the current one is not a
    // level.
    return the<SceneManager>()->saveScene(describeScene(state));
}

// A key press goes through two chains: the first holds in every mode, the second only in edit
// mode. Since both may see the same press, no combination should appear in both: Control+Shift+S
// saves progress in the first, while Control+S saves the level in the second.
void GameStateManager::handleKeyEvents(Key::Code key, bool alt, bool control, bool shift)
{
    GameClock* clock = the<GameClock>();
    EditorService* gui = EditMode::editor();
    InputManager* input = the<InputManager>();
    SavegameManager* saves = the<SavegameManager>();
    // Read once at the top, so both chains judge the press by how the editor stood when the key
    // came in.
    const bool guiShown = gui && gui->active();
    const bool controlShift = control && shift && !alt;
    const bool controlOnly = control && !alt && !shift;
    const bool none = !control && !alt && !shift;

    if (key == Key::N && controlShift && !guiShown) {
        restartGame();
    } else if (key == Key::R && control && alt && shift && guiShown) {
        the<SteamClient>()->resetAllStats();
    } else if (key == Key::X && controlShift && !guiShown) {
        input->resetAllKeys();
        // With the user emptied, onQuit writes no progress, so what is played from here on is not
        // saved on quitting.
        saves->setUser(FixedSymbol());
        resetLevel();
    } else if (key == Key::S && controlShift && !guiShown) {
        saves->saveProgress(nullptr);
    } else if (key == Key::L && controlShift && !guiShown) {
        input->resetAllKeys();
        saves->setUser(FixedSymbolize(System::username().c_str()));
        // Edit mode emptied the registry: the player's unique objects and
        // checkpoint come back from the file before the saved level loads,
        // or the next save would write their loss.
        saves->loadProgress();
        loadSavedLevel();
    } else if (key == Key::P && controlOnly) {
        // The clock's own state is toggled, so the key also lifts a pause that a gamepad began.
        MainLoop::setPaused(!clock->paused());
    } else if (key == Key::F && controlShift) {
        input->resetAllKeys();
        // Progress is written before resetLevel asks for the running level to be replaced.
        saves->saveProgress(nullptr);
        ConfigurationManager* config = the<ConfigurationManager>();
        config->setValue("fullscreen", !the<RenderContext>()->fullscreen(), "rendering");
        config->saveUserConfig();
        resetLevel();
    }

    if (!EditMode::on())
        return;
    if (key == Key::R && controlOnly) {
        input->resetAllKeys();
        resetLevel();
    } else if (key == Key::E && controlOnly && gui) {
        gui->setActive(!guiShown);
    } else if (key == Key::S && controlOnly) {
        saveCurrentLevel();
    } else if (key == Key::F1 && none) {
        clock->setDebugStageActive(!clock->debugStageActive());
    } else if (key == Key::F3 && none) {
        Box2dManager::setDrawShapes(!Box2dManager::drawShapes());
    } else if (key == Key::F4 && none) {
        Box2dManager::setDrawJoints(!Box2dManager::drawJoints());
    } else if (key == Key::F5 && none) {
        Box2dManager::setDrawCenterOfMass(!Box2dManager::drawCenterOfMass());
    } else if (key == Key::F6 && none) {
        clock->setDebugStageExtraActive(!clock->debugStageExtraActive());
    } else if (key == Key::C && controlOnly && !guiShown) {
        Layer::showOnlyLayers(Layer::Back, Layer::Lighting, true);
    } else if (key == Key::D && control && shift) {
        NodeUtils::dumpChangedProperties();
    } else if (key == Key::PLUS && none && !guiShown) {
        // The time scale moves in steps of 0.1 and is kept between 0 and 10: from 9.95 a press
        // gives 10, not 10.05.
        clock->setTimeScale(std::min(10.0f, clock->timeScale() + 0.1f));
    } else if (key == Key::MINUS && none && !guiShown) {
        clock->setTimeScale(std::max(0.0f, clock->timeScale() - 0.1f));
    } else if ((key == Key::NUM0 || key == 0) && none && !guiShown) {
        clock->setTimeScale(1.0f);
    }
}

// Does nothing: the Start button pauses when it is released, in the handler below.
void GameStateManager::onGamepadButtonPressed(unsigned, Joy::Button) {}

void GameStateManager::onGamepadButtonReleasedWithDuration(unsigned pad, Joy::Button button)
{
    if (button == Joy::Start && pausableKind(currentLevelKind()))
        pause(pad);
}

void GameStateManager::pause(unsigned pad)
{
    // A pause already in force is left alone, so m_pausingGamepad goes on naming the pad that
    // began it: if pad 0 paused, Start on pad 1 does not take over.
    if (!m_gamepadPauseEnabled || the<GameClock>()->paused())
        return;
    m_pausingGamepad = int(pad);
    MainLoop::setPaused(true);
}

void GameStateManager::onGamepadUnplugged(void*)
{
    if (!pausableKind(currentLevelKind()) || !m_gamepadPauseEnabled || the<GameClock>()->paused())
        return;
    // No player asked for this pause, so it belongs to no gamepad. Kinds that cannot be paused,
    // and a game already paused, were sorted out above.
    m_pausingGamepad = -1;
    MainLoop::setPaused(true);
}

} // namespace KRN
