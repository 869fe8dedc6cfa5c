/*
 * Option 0 leaves for the master package; any other index goes back. With no user set, the
 * system's user name becomes the user and nothing is saved; otherwise the progress is saved before
 * the package changes.
 */
#include "Tarnvale/menu/ReturnToMainGameMenu.h"

#include "gameflow/PackageManager.h"
#include "gameflow/SavegameManager.h"
#include "platform/os/System.h"

namespace KorrinGames {

void ReturnToMainGameMenu::onSelected(void*)
{
    if (highlightedIndex() != 0) {
        back();
        return;
    }
    setPaused(false);
    showOverlay();
    KRN::SavegameManager* saves = Singleton<KRN::SavegameManager>::instance();
    if (saves->user().empty())
        saves->setUser(KRN::FixedSymbolize(KRN::System::username().c_str()));
    else
        saves->saveProgress(nullptr);
    scheduleNow([] { Singleton<KRN::PackageManager>::instance()->activateMaster(true); });
}

} // namespace KorrinGames
