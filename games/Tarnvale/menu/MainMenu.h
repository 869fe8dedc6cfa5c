#pragma once

#include "Tarnvale/menu/MenuState.h"

namespace KorrinGames {

// The pause menu: resume, controls, statistics, editor, settings, new game
// and quit, side by side; the pointer moves horizontally and the highlight
// is kept from the last visit.
class MainMenu : public MenuState {
public:
    MainMenu() : MenuState("mainMenu") {}
    void onEnter() override;
    void onExit() override;

protected:
    MainMenu(const char* name) : MenuState(name) {}
    void onSelected(void*) override;
    void onHighlighted(void*) override { followHighlight(true); }
    // The state each index changes to; empty for "close" (index 0) and none.
    virtual const char* target(int index) const;
};

} // namespace KorrinGames
