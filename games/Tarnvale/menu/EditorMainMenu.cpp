/*
 * Supplies the state name for option indices 0 to 5, which MainMenu::onSelected changes to or
 * closes on.
 */
#include "Tarnvale/menu/EditorMainMenu.h"

namespace KorrinGames {

const char* EditorMainMenu::target(int index) const
{
    static const char* const targets[] = {"", "newGameMenu", "editorMenu", "settingsMenu", "returnToMainGameMenu",
                                          "quitMenu"};
    return index >= 0 && index < 6 ? targets[index] : nullptr;
}

} // namespace KorrinGames
