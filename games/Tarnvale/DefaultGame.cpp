#include "Tarnvale/DefaultGame.h"

#include "platform/System.h"

namespace KorrinGames {

void DefaultGame::preInit() { KRN::System::setProjectName("Tarnvale", "Tarnvale"); }

void DefaultGame::init() {}

void DefaultGame::initStructs() {}

void DefaultGame::shutdown() {}

KRN::LevelState* DefaultGame::createLevelState(KRN::FixedSymbol, KRN::FixedSymbol, KRN::FixedSymbol)
{
    return nullptr;
}

} // namespace KorrinGames
