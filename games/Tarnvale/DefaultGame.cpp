#include "Tarnvale/DefaultGame.h"

#include "Tarnvale/FramedLevel.h"
#include "Tarnvale/GameSymbols.h"
#include "Tarnvale/GameStructs.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "platform/System.h"
#include "stats/StatisticsManager.h"

namespace KorrinGames {

void DefaultGame::preInit() { KRN::System::setProjectName("Tarnvale", "Tarnvale"); }

void DefaultGame::init() { Symbols::createGameSymbolDatabase(); }

void DefaultGame::initStructs() { Enums::init(); }

void DefaultGame::shutdown() { Singleton<KRN::StatisticsManager>::instance()->shutdown(); }

// The game's own level classes come with the game shell; until then every
// level is a plain level state of the kind its descriptor names, its cameras
// kept inside the level.
KRN::LevelState* DefaultGame::createLevelState(KRN::FixedSymbol name, KRN::FixedSymbol kind,
                                               KRN::FixedSymbol environmentGroup)
{
    auto* state = new FramedLevel(
        Singleton<KRN::GameStateManager>::instance()->getEnvironmentGroup(environmentGroup.c_str()));
    state->setLevelName(name);
    state->setKind(kind);
    return state;
}

} // namespace KorrinGames
