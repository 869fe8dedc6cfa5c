/*
 * Option 0 unpauses, raises the loading overlay and restarts the game; any other index, -1 without
 * a list included, goes back.
 */
#include "Tarnvale/menu/NewGameMenu.h"

#include "gameflow/GameStateManager.h"

namespace KorrinGames {

void NewGameMenu::onSelected(void*)
{
    if (highlightedIndex() != 0) {
        back();
        return;
    }
    setPaused(false);
    showOverlay();
    scheduleNow([] { Singleton<KRN::GameStateManager>::instance()->restartGame(); });
}

} // namespace KorrinGames
