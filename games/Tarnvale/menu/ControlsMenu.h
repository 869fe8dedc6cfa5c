#pragma once

#include "Tarnvale/menu/MenuState.h"

#include <cstdint>
#include <string>

namespace KorrinGames {

// Shows the binding of each action on the labels of the panel's
// "key_buttons": "key_<action>" its key, "joy_<action>" its pad button, as
// the configuration groups "keyconfig" and "joyconfig" name them, else as
// the mapping of that name for player 0 has them. The action "pause" is the
// level's pause button and the key the pad emulator presses it with. Any
// selection leaves the menu.
class ControlsMenu : public MenuState {
public:
    ControlsMenu() : MenuState("controlsMenu") {}
    void onEnter() override;
    void onExit() override { exitWithFirstOption(); }

    void getSettings();
    void applySettings() {}

    static constexpr const char* PauseAction = "pause";
    // The key code and the pad button shown for an action; Key::NONE or
    // Joy::None when it has none.
    static uint64_t keyOf(const std::string& action);
    static uint64_t joyButtonOf(const std::string& action);

protected:
    void onSelected(void*) override;
    void onHighlighted(void*) override { followHighlight(false); }
};

} // namespace KorrinGames
