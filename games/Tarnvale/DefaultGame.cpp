#include "Tarnvale/DefaultGame.h"

#include "Tarnvale/debug/StartupScene.h"

#include "platform/System.h"
#include "stats/StatisticsManager.h"

namespace KorrinGames {

void DefaultGame::preInit() { KRN::System::setProjectName("Tarnvale", "Tarnvale"); }

void DefaultGame::init() {}

void DefaultGame::initStructs() {}

void DefaultGame::startWithoutLevel() { StartupScene::load(); }

void DefaultGame::shutdown() { Singleton<KRN::StatisticsManager>::instance()->shutdown(); }

KRN::LevelState* DefaultGame::createLevelState(KRN::FixedSymbol, KRN::FixedSymbol, KRN::FixedSymbol)
{
    return nullptr;
}

} // namespace KorrinGames
