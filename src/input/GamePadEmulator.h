#pragma once

#include "core/Singleton.h"
#include "input/InputCodes.h"

#include <map>

namespace KRN {

// Lets keys act as buttons of the first gamepad, so menus and game code that
// listen to pads work from the keyboard: every press (auto-repeat included)
// and release of a mapped key sets its button of pad slot 0, unless the
// editor is switched on.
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

    std::map<Key::Code, Joy::Button> m_keys;
    std::map<Joy::Button, Key::Code> m_buttons;
};

} // namespace KRN
