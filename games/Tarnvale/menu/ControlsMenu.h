#pragma once

#include "Tarnvale/menu/MenuState.h"

namespace KorrinGames {

// Shows the key bound to each action on the labels "key_<action>" of the
// panel's "key_buttons"; any selection leaves it.
class ControlsMenu : public MenuState {
public:
    ControlsMenu() : MenuState("controlsMenu") {}
    void onEnter() override;
    void onExit() override { exitWithFirstOption(); }

    void getSettings();
    void applySettings() {}

protected:
    void onSelected(void*) override;
    void onHighlighted(void*) override { followHighlight(false); }
};

} // namespace KorrinGames
