#pragma once

#include "Tarnvale/menu/MainMenu.h"

namespace KorrinGames {

// The main menu of user packages and edit mode: resume, new game, editor,
// settings, back to the main game and quit.
class EditorMainMenu : public MainMenu {
public:
    EditorMainMenu() : MainMenu("editorMainMenu") {}

protected:
    const char* target(int index) const override;
};

} // namespace KorrinGames
