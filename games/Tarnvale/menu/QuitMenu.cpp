/*
 * Switches the title option off when the panel opens on the title, and carries out the option
 * chosen. An index of -1, given without a list, goes back like any unknown option.
 */
#include "Tarnvale/menu/QuitMenu.h"

#include "Tarnvale/levels/GameLevel.h"
#include "components/flow/List.h"
#include "core/EventManager.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/SavegameManager.h"

using namespace KRN;

namespace KorrinGames {

void QuitMenu::onEnter()
{
    FirstOptionMenu::onEnter();
    const GameLevel* level = GameLevel::current();
    if (!level || !level->isTitle() || !list())
        return;
    // Options already disabled are passed over, so entering again sends no second "disable" for
    // them.
    for (ListOption* option : list()->options())
        if (option->id() == TitleOption && option->enabled()) {
            Singleton<EventManager>::instance()->emitNodeEvent(option->owner(), "disable", option);
            option->setEnabled(false);
        }
}

void QuitMenu::onSelected(void*)
{
    const int index = highlightedIndex();
    if (index == 0) {
        scheduleNow([] { Singleton<GameStateManager>::instance()->saveAndExitGame(); });
        return;
    }
    if (index != TitleOption) {
        back();
        return;
    }
    setPaused(false);
    showOverlay();
    SavegameManager* saves = Singleton<SavegameManager>::instance();
    // With no user set the save is skipped, and the title loads all the same.
    if (!saves->user().empty())
        saves->saveProgress(nullptr);
    GameLevel::loadTitle();
}

} // namespace KorrinGames
