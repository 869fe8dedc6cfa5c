/*
 * Ties the state machine to the scenes: entering a level state loads its scene and then announces
 * the level, leaving it unloads the scene. The start-up state shows nothing itself and passes
 * straight on to the start level.
 */
#include "core/gameManagement/LevelState.h"

#include "Korrin/Korrin.h"
#include "core/EventManager.h"
#include "core/SceneManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "platform/Logger.h"
#include "stats/StatisticsManager.h"

#include <string>

namespace KRN {

namespace {

// Numbers the level entries in the log.
unsigned g_levelTransitionCount = 0;

} // namespace

LevelState::LevelState(const std::vector<FixedSymbol>& environments)
    : State(""), m_environments(environments), m_kind(FixedSymbolize("Level"))
{
}

LevelState::~LevelState()
{
    if (Singleton<SceneManager>::exists())
        Singleton<SceneManager>::instance()->forgetLevelState(this);
}

Symbol LevelState::forceGridName() const
{
    return Symbolize((std::string(m_levelName.c_str()) + m_forceGridSuffix.c_str()).c_str());
}

void LevelState::onEnter()
{
    Singleton<SceneManager>::instance()->loadScene(this);
    // If the game is no longer running after the load, the level is neither announced nor counted.
    if (!Korrin::_running)
        return;
    // The kind set by the constructor, "Level", gives the event name "onStartLevelLevel".
    const std::string event = std::string("onStartLevel") + m_kind.c_str();
    if (Event* e = Singleton<EventManager>::instance()->getEvent(Symbolize(event.c_str())))
        e->emit(this);
    KRN_LOG("%u: Loading level %s of kind %s", g_levelTransitionCount, name().c_str(), m_kind.c_str());
    ++g_levelTransitionCount;
}

void LevelState::onExit()
{
    // The statistics are told first, while the scene is still loaded.
    Singleton<StatisticsManager>::instance()->levelUnloading();
    Singleton<SceneManager>::instance()->unloadCurrentScene();
}

void StartupState::onEnter() { Singleton<GameStateManager>::instance()->loadStartLevel(); }

} // namespace KRN
