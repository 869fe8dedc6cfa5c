/*
 * The panel "returnToMainGameMenu"; FirstOptionMenu handles entry, exit and the pointer.
 */
#pragma once

#include "Tarnvale/menu/MenuState.h"

namespace KorrinGames {

class ReturnToMainGameMenu : public FirstOptionMenu {
public:
    ReturnToMainGameMenu() : FirstOptionMenu("returnToMainGameMenu") {}

protected:
    void onSelected(void*) override;
};

} // namespace KorrinGames
