#include "Tarnvale/levels/CreditsLevel.h"

#include "Korrin/Korrin.h"
#include "Tarnvale/SingleplayerSession.h"
#include "core/GameClock.h"
#include "core/gameManagement/GameStateManager.h"
#include "graphics/Camera2D.h"

#include <cstdlib>

using namespace KRN;

namespace KorrinGames {

CreditsLevel::CreditsLevel(const std::vector<FixedSymbol>& environments) : DuskraceLevel(environments, "Credits") {}

void CreditsLevel::onEnter()
{
    const unsigned slot = unsigned(std::rand()) % SingleplayerSession::NumCharacters;
    SingleplayerSession::setPlayerCharacter(0, slot);
    SingleplayerSession::setInputID(0, 0);
    DuskraceLevel::onEnter();
    if (!Korrin::_running)
        return;
    connectGlobal<CreditsLevel, &CreditsLevel::onRoundOver>("roundOver");
    Singleton<GameStateManager>::instance()->setGamepadPauseEnabled(true);
}

void CreditsLevel::onRoundOver(void*) { Singleton<GameStateManager>::instance()->loadStartLevel(); }

void CreditsLevel::updateZoom()
{
    if (Singleton<GameClock>::instance()->timeScaleFactor() < 1.1920929e-7f)
        return;
    Camera2D* main = mainCamera();
    Camera2D* secondary = secondaryCamera();
    if (!main || !secondary)
        return;
    secondary->setTargetPosition(main->position(), true);
    secondary->setZoom(main->zoom(), true);
}

} // namespace KorrinGames
