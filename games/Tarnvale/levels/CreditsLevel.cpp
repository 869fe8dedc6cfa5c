#include "Tarnvale/levels/CreditsLevel.h"

#include "Korrin/Korrin.h"
#include "Tarnvale/SingleplayerSession.h"
#include "core/GameClock.h"
#include "gameflow/GameStateManager.h"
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
    if (!Korrin::running())
        return;
    connectGlobal<CreditsLevel, &CreditsLevel::onRoundOver>("roundOver");
    Singleton<GameStateManager>::instance()->setGamepadPauseEnabled(true);
}

// The title, not the level the session started with: the saved last level
// is read only at start-up. At the end of the frame, so that the unload does
// not pull the scene from under the event's sender.
void CreditsLevel::onRoundOver(void*) { loadTitle(); }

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
