#include "input/GamePadEmulator.h"

#include "input/InputEvents.h"
#include "input/InputManager.h"
#include "ui/korred/GUIManager.h"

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
    for (const auto& [key, button] : m_keys) // ascending keys: the highest code stays
        m_buttons[button] = key;
    InputEvents::OnKeyPressed.connectMethod<GamePadEmulator, &GamePadEmulator::onKeyPressed>(this);
    InputEvents::OnKeyReleased.connectMethod<GamePadEmulator, &GamePadEmulator::onKeyReleased>(this);
}

void GamePadEmulator::shutdown()
{
    InputEvents::OnKeyPressed.disconnect(this);
    InputEvents::OnKeyReleased.disconnect(this);
}

void GamePadEmulator::setGamepadButton(Joy::Button button, bool down)
{
    Singleton<InputManager>::instance()->setGamepadButton(0, button, down);
}

void GamePadEmulator::onKeyPressed(Key::Code key, bool, bool, bool) { keyChanged(key, true); }

void GamePadEmulator::onKeyReleased(Key::Code key, bool, bool, bool) { keyChanged(key, false); }

void GamePadEmulator::keyChanged(Key::Code key, bool down)
{
    if (Singleton<GUIManager>::instance()->active())
        return;
    auto it = m_keys.find(key);
    if (it != m_keys.end())
        setGamepadButton(it->second, down);
}

} // namespace KRN
