/*
 * The panel "newGameMenu"; FirstOptionMenu handles entry, exit and the pointer.
 */
#pragma once

#include "Tarnvale/menu/MenuState.h"

namespace KorrinGames {

class NewGameMenu : public FirstOptionMenu {
public:
    NewGameMenu() : FirstOptionMenu("newGameMenu") {}

protected:
    void onSelected(void*) override;
};

} // namespace KorrinGames
