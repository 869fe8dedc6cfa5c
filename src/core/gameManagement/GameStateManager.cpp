/*
 * Keeps the state machine whose states include the playable levels, and runs the switch from one
 * level to the next. loadGameStates reads the active package's level collection and has the game
 * make a state for each new pair of kind and name. A load request is checked against the
 * registered states and recorded in m_pendingLevel; doLoadLevel then performs the change at once,
 * announces it by events and sets the scene running. States must be registered before a load,
 * since an unknown name falls back to the package's start level or loads nothing.
 */
#include "core/gameManagement/GameStateManager.h"

#include "Korrin/Korrin.h"
#include "Korrin/KorrinGame.h"
#include "core/EventManager.h"
#include "core/NameDatabase.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/gameManagement/PackageManager.h"
#include "input/InputEvents.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "ui/korred/GUIManager.h"

#include <cstdio>

namespace KRN {

namespace {

// "<kind>.<level>", at most 127 characters, fixed: state names outlive levels.
FixedSymbol stateNameOf(FixedSymbol kind, const char* level)
{
    char text[128];
    // Kind "story" and level "intro" give "story.intro"; a null level leaves the name ending in
    // the dot.
    std::snprintf(text, sizeof text, "%s.%s", kind.c_str(), level ? level : "");
    return FixedSymbolize(text);
}

void emitGlobal(const char* name, void* payload)
{
    if (Event* event = Singleton<EventManager>::instance()->getEvent(Symbolize(name)))
        event->emit(payload);
}

Package* activePackage() { return Singleton<PackageManager>::instance()->activePackage(); }

} // namespace

// A static signal must not keep a binding to a destroyed receiver.
GameStateManager::~GameStateManager() { InputEvents::OnQuit.disconnect(this); }

void GameStateManager::init()
{
    InputEvents::OnQuit.connectMethod<GameStateManager, &GameStateManager::onQuit>(this);
    m_levelNames.clear();
    m_levelsByKind.clear();
    m_currentLevelIndex = 0;
    m_pendingLevel = FixedSymbol();
    m_firstLoad = true;
}

void GameStateManager::loadGameStates()
{
    // The current state must leave while it is still registered, before clearStates below drops
    // the states.
    if (State* current = m_machine.currentState())
        current->onExit();
    PackageManager* packages = Singleton<PackageManager>::instance();
    const Package* package = packages->activePackage();
    m_levels.loadFolder(packages->currentDataFolder().c_str(), package ? &package->levels : nullptr,
                        packages->isCorePackageActive());

    m_levelNames.clear();
    m_levelsByKind.clear();
    m_machine.clearStates();
    auto* start = new StartupState;
    m_machine.registerState(FixedSymbolize("splashScreen").c_str(), start);
    m_startState = start;

    for (const LevelCollection::LevelEntry& entry : m_levels.levels())
        registerLevel(entry.name, entry.kind, entry.environmentGroup);
}

void GameStateManager::changeState(State* state)
{
    if (state)
        m_machine.changeState(state);
}

void GameStateManager::registerLevel(FixedSymbol name, FixedSymbol kind, FixedSymbol environmentGroup)
{
    const FixedSymbol stateName = stateNameOf(kind, name.c_str());
    // The first entry with a given kind and name wins; a later duplicate is skipped without asking
    // the game for a state.
    if (m_machine.getState(stateName))
        return;
    KRN_LOG("Registering level %s", stateName.c_str());
    LevelState* state = m_game ? m_game->createLevelState(name, kind, environmentGroup) : nullptr;
    if (!state) {
        KRN_LOG("The game has no state for level %s; it cannot be played", stateName.c_str());
        return;
    }
    if (state->levelName().empty())
        state->setLevelName(name);
    registerLevel(name.c_str(), state);
}

void GameStateManager::registerLevel(const char* name, LevelState* state)
{
    if (!state)
        return;
    // The key comes from the state's own kind, not from the kind the game was asked for, so the
    // two must agree for the duplicate check to find it.
    const FixedSymbol stateName = stateNameOf(state->kind(), name);
    m_levelNames.push_back(stateName);
    // The index is the position in m_levelNames, so the first level gets 0. doLoadLevel copies it
    // to m_currentLevelIndex.
    state->setIndex(int(m_levelNames.size()) - 1);
    m_machine.registerState(stateName.c_str(), state);
    m_levelsByKind[state->kind()].push_back(FixedSymbolize(name));
}

void GameStateManager::loadStartLevel()
{
    FixedSymbol kind, name;
    const Package* package = activePackage();
    if (Singleton<Korrin>::instance()->editMode() && package) {
        kind = package->lastEditedLevelKind;
        name = package->lastEditedLevelName;
    }
    // Outside edit mode the saved last level comes first; save games come
    // with game flow, so there is none yet.
    if (package) {
        // Name and kind fall back separately: a last edited name without a kind is kept and
        // combined with the package's start kind.
        if (name.empty())
            name = package->startLevel;
        if (kind.empty())
            kind = package->startKind;
    }
    loadLevel(kind, name);
}

void GameStateManager::loadLevel(FixedSymbol kind, FixedSymbol name)
{
    const FixedSymbol stateName = stateNameOf(kind, name.c_str());
    if (level(stateName)) {
        loadLevel(stateName);
        return;
    }
    const Package* package = activePackage();
    if (!package)
        return;
    const FixedSymbol start = stateNameOf(package->startKind, package->startLevel.c_str());
    // The start level is tried only if it differs from the request and has a state, so the
    // fall-back happens at most once.
    if (stateName == start || !level(start)) {
        // The fall-back ends here: the start level itself has no state.
        KRN_LOG("The start level %s of package %s has no state; no level loads", start.c_str(),
                package->name.c_str());
        return;
    }
    loadLevel(start);
}

void GameStateManager::loadLevel(FixedSymbol stateName)
{
    // While a load is pending, further requests are dropped, including those made by code that
    // runs during the state change.
    if (!m_pendingLevel.empty() || stateName.empty() || !level(stateName))
        return;
    m_pendingLevel = stateName;
    doLoadLevel();
}

void GameStateManager::doLoadLevel()
{
    Korrin* korrin = Singleton<Korrin>::instance();
    korrin->setSkipFrame(true);
    const double started = System::getTime();

    GUIManager* gui = Singleton<GUIManager>::instance();
    // The first load leaves the GUI alone. On later loads an active GUI is switched off for the
    // change and back on after it.
    const bool editorWasActive = !m_firstLoad && gui->active();
    if (editorWasActive)
        gui->setActive(false);

    LevelState* state = level(m_pendingLevel);
    NameDatabase::clear();
    // Set before the change, so code run by the new state already sees its own index.
    m_currentLevelIndex = unsigned(state->index());
    m_machine.changeState(state);
    // If the game stopped running during the change, none of the start events are sent and
    // m_pendingLevel stays set, so later requests are refused.
    if (!Korrin::_running)
        return;

    // Cleared before the event goes out, so a ChangeLevel handler can request another level.
    m_pendingLevel = FixedSymbol();
    emitGlobal("ChangeLevel", this);
    if (editorWasActive)
        gui->setActive(true);

    SceneManager* scene = Singleton<SceneManager>::instance();
    // The scene stays in SceneStarting through the LevelStarted init and the start events, and
    // counts as running only after them.
    scene->setSceneState(SceneManager::SceneStarting);
    NodeManager::callInit(InitStage::LevelStarted);
    emitGlobal("levelStarts", nullptr);
    if (!korrin->editMode())
        emitGlobal("levelStartsSynced", nullptr);
    // Statistics, input and save games learn of the start with game flow.
    Singleton<RenderManager>::instance()->levelLoaded();

    if (!gui->active())
        korrin->setPaused(false);
    m_firstLoad = false;
    scene->setSceneState(SceneManager::SceneRunning);
    KRN_LOG("------------- Loading took %f seconds -------------", System::getTime() - started);
}

void GameStateManager::update() { m_machine.update(); }

void GameStateManager::onQuit()
{
    // The level state hears of the quit before the package manager; a current state of another
    // type is passed over.
    if (auto* state = dynamic_cast<LevelState*>(m_machine.currentState()))
        state->onQuit();
    Singleton<PackageManager>::instance()->onQuit();
}

void GameStateManager::shutdown()
{
    InputEvents::OnQuit.disconnect(this);
    m_levelNames.clear();
    m_levelsByKind.clear();
    if (State* current = m_machine.currentState())
        current->onExit();
}

LevelState* GameStateManager::level(FixedSymbol stateName) const
{
    // The cast gives null for an unregistered name and for a state that is not a level, so callers
    // also use this as the test of whether a level can be loaded.
    return stateName.empty() ? nullptr : dynamic_cast<LevelState*>(m_machine.getState(stateName));
}

FixedSymbol GameStateManager::currentLevelKind() const
{
    const auto* state = dynamic_cast<const LevelState*>(m_machine.currentState());
    return state ? state->kind() : FixedSymbol();
}

std::vector<FixedSymbol> GameStateManager::getEnvironmentGroup(const char* group) const
{
    return m_levels.getEnvironmentGroup(FindFixedSymbol(group));
}

} // namespace KRN
