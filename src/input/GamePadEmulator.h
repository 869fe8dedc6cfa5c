#pragma once

#include "base/Singleton.h"
#include "platform/window/InputCodes.h"

#include <map>
#include <set>

namespace KRN {

// Lets keys act as buttons of the first gamepad, so menus and game code that
// listen to pads work from the keyboard: every press (auto-repeat included)
// of a mapped key presses its button of pad slot 0, unless the editor is
// switched on. The button is held from its first key's press until the last
// of its held keys is released: a repeat, or a second key of the same button,
// presses it again without restarting the hold, and releases of keys that
// pressed nothing (losing focus releases every key) release nothing.
class GamePadEmulator {
public:
    ~GamePadEmulator();

    // Fills the key table and listens to OnKeyPressed and OnKeyReleased.
    void init();
    void shutdown();
    // Sets the button of pad slot 0.
    void setGamepadButton(Joy::Button button, bool down);

    const std::map<Key::Code, Joy::Button>& keys() const { return m_keys; }
    // Button to key, the highest key code winning.
    const std::map<Joy::Button, Key::Code>& buttons() const { return m_buttons; }

private:
    void onKeyPressed(Key::Code key, bool alt, bool control, bool shift);
    void onKeyReleased(Key::Code key, bool alt, bool control, bool shift);
    void keyChanged(Key::Code key, bool down);

    bool buttonHeld(Joy::Button button) const;

    std::map<Key::Code, Joy::Button> m_keys;
    std::map<Joy::Button, Key::Code> m_buttons;
    // The mapped keys whose press reached the pad and that are still down.
    std::set<Key::Code> m_heldKeys;
};

} // namespace KRN
