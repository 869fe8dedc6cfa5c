#pragma once

#include "Tarnvale/menu/MenuState.h"

namespace KorrinGames {

class ReturnToMainGameMenu : public MenuState {
public:
    ReturnToMainGameMenu() : MenuState("returnToMainGameMenu") {}
    void onEnter() override { enterWithFirstOption(); }
    void onExit() override { exitWithFirstOption(); }

protected:
    void onSelected(void*) override;
    void onHighlighted(void*) override { followHighlight(false); }
};

} // namespace KorrinGames
