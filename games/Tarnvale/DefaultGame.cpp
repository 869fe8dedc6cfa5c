/*
 * Sets the project name, builds the game's symbols and enums, and turns the kind of a level into a
 * new level state. The level factory first resolves the environment group to a list, then picks
 * the class by kind, and names the state before returning it. Shutdown only passes the call on to
 * the statistics manager.
 */
#include "Tarnvale/DefaultGame.h"

#include "Tarnvale/GameSymbols.h"
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/levels/ChaseLevel.h"
#include "Tarnvale/levels/CreditsLevel.h"
#include "Tarnvale/levels/ExperimentalLevel.h"
#include "Tarnvale/levels/SinglePlayerLevel.h"
#include "base/Symbols.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/LevelState.h"
#include "platform/os/System.h"
#include "stats/StatisticsManager.h"

namespace KorrinGames {

void DefaultGame::preInit() { KRN::System::setProjectName("Tarnvale", "Tarnvale"); }

void DefaultGame::init() { Symbols::createGameSymbolDatabase(); }

void DefaultGame::initStructs() { Enums::init(); }

void DefaultGame::shutdown() { Singleton<KRN::StatisticsManager>::instance()->shutdown(); }

// Each class names its own kind; "Level" levels are the engine's plain
// level states, with no game wiring.
KRN::LevelState* DefaultGame::createLevelState(KRN::FixedSymbol name, KRN::FixedSymbol kind,
                                               KRN::FixedSymbol environmentGroup)
{
    const std::vector<KRN::FixedSymbol> environments =
        Singleton<KRN::GameStateManager>::instance()->getEnvironmentGroup(environmentGroup.c_str());
    KRN::LevelState* state = nullptr;
    // Symbols are compared in turn and the last else takes whatever is left: a kind such as "Boss"
    // matches none of them and becomes a GameLevel. An unknown kind is therefore no error, and
    // state is not null when its name is set below.
    if (kind == ::Symbols::Credits)
        state = new CreditsLevel(environments);
    else if (kind == ::Symbols::Level)
        state = new KRN::LevelState(environments);
    else if (kind == ::Symbols::Singleplayer)
        state = new SinglePlayerLevel(environments);
    else if (kind == KRN::FixedSymbolize("Experiment"))
        state = new ExperimentalLevel(environments);
    // Its own kind, or nothing would ever run as a chase.
    else if (kind == KRN::FixedSymbolize("Chase"))
        state = new ChaseLevel(environments);
    else
        state = new GameLevel(environments);
    state->setLevelName(name);
    return state;
}

} // namespace KorrinGames
