/*
 * Turns key signals into button changes of pad slot 0, handed to the input manager. Both signal
 * handlers end in keyChanged, which looks the key up in the table that init fills and uses the set
 * of held keys to tell a first press from a repeat, and the last release from an earlier one.
 */
#include "input/GamePadEmulator.h"

#include "core/EditMode.h"
#include "input/InputManager.h"
#include "platform/window/InputEvents.h"

#include <algorithm>

namespace KRN {

GamePadEmulator::~GamePadEmulator() { shutdown(); }

void GamePadEmulator::init()
{
    m_keys = {
        {Key::ESCAPE, Joy::Start},   {Key::BACKSPACE, Joy::Select}, {Key::RETURN, Joy::Cross},
        {Key::SPACE, Joy::Cross},    {Key::W, Joy::Square},         {Key::E, Joy::Triangle},
        {Key::UP, Joy::DpadUp},      {Key::RIGHT, Joy::DpadRight},  {Key::DOWN, Joy::DpadDown},
        {Key::LEFT, Joy::DpadLeft},  {Key::A, Joy::L1},             {Key::LALT, Joy::L1},
        {Key::D, Joy::R1},           {Key::RALT, Joy::R1},          {Key::LSHFT, Joy::L2},
        {Key::RSHFT, Joy::R2},
    };
    m_buttons.clear();
    m_heldKeys.clear();
    for (const auto& [key, button] : m_keys) // ascending keys: the highest code stays
        m_buttons[button] = key;
    InputEvents::OnKeyPressed.connectMethod<GamePadEmulator, &GamePadEmulator::onKeyPressed>(this);
    InputEvents::OnKeyReleased.connectMethod<GamePadEmulator, &GamePadEmulator::onKeyReleased>(this);
}

void GamePadEmulator::shutdown()
{
    // The signals are static and outlive this object, so its connections must not stay behind.
    // Held keys are dropped without sending their releases.
    InputEvents::OnKeyPressed.disconnect(this);
    InputEvents::OnKeyReleased.disconnect(this);
    m_heldKeys.clear();
}

void GamePadEmulator::setGamepadButton(Joy::Button button, bool down)
{
    Singleton<InputManager>::instance()->setGamepadButton(0, button, down);
}

void GamePadEmulator::onKeyPressed(Key::Code key, bool, bool, bool) { keyChanged(key, true); }

void GamePadEmulator::onKeyReleased(Key::Code key, bool, bool, bool) { keyChanged(key, false); }

bool GamePadEmulator::buttonHeld(Joy::Button button) const
{
    // The lookup cannot throw: keyChanged inserts only keys it has found in the table.
    return std::any_of(m_heldKeys.begin(), m_heldKeys.end(), [&](Key::Code key) { return m_keys.at(key) == button; });
}

void GamePadEmulator::keyChanged(Key::Code key, bool down)
{
    auto it = m_keys.find(key);
    if (it == m_keys.end())
        return;
    const Joy::Button button = it->second;
    if (down) {
        if (the<EditMode>()->editorActive())
            return;
        // Asked before the insert, or the key would find itself and its first press would count as
        // a repeat. With SPACE down, RETURN repeats Cross; letting SPACE go then sends nothing,
        // and RETURN's release ends the hold.
        const bool repeat = buttonHeld(button);
        m_heldKeys.insert(key);
        if (repeat)
            Singleton<InputManager>::instance()->repeatGamepadButton(0, button);
        else
            setGamepadButton(button, true);
        return;
    }
    // Released even with the editor on: what the keys pressed does not stay down.
    if (m_heldKeys.erase(key) && !buttonHeld(button))
        setGamepadButton(button, false);
}

} // namespace KRN
