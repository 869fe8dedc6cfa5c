#include "Tarnvale/menu/QuitMenu.h"

#include "gameflow/GameStateManager.h"

namespace KorrinGames {

void QuitMenu::onSelected(void*)
{
    if (highlightedIndex() != 0) {
        back();
        return;
    }
    scheduleNow([] { Singleton<KRN::GameStateManager>::instance()->saveAndExitGame(); });
}

} // namespace KorrinGames
