/*
 * Turns the window's event queue into input state and InputEvents signals, one batch per update.
 * After the gamepads and a pending quit request, update feeds events to handleEvent, which flips
 * mouse positions to a bottom-left origin and passes keys, presses and scrolls to their own
 * handlers. Wheel scrolls are held back so that a vertical and a horizontal one can go out
 * together; endOfEvents sends them before an event of another kind and at the end of the batch.
 * init has to run first, as it fills the key table and resets the click and wheel state.
 */
#include "input/EventSource.h"

#include "core/GameClock.h"
#include "core/MainLoop.h"
#include "gamepad/GamePadHandler.h"
#include "input/InputManager.h"
#include "platform/linux/QuitRequest.h"
#include "platform/os/System.h"
#include "platform/window/InputEvents.h"
#include "platform/window/RenderContext.h"
#include "platform/window/RenderWindow.h"

#include <SFML/Window.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace KRN::Internal {

namespace {

// Positions can lie outside the window, for example during a drag. A y of -3 becomes 0 here, where
// a plain conversion would wrap to 4294967293.
unsigned toUnsigned(int value) { return value < 0 ? 0u : unsigned(value); }

} // namespace

void EventSource::init()
{
    using K = sf::Keyboard;
    // Code 0 stands for no engine key; whatever is not set below keeps it.
    SFMLtoKRNkey.fill(Key::Code(0));
    auto set = [](K::Key sfml, Key::Code key) { SFMLtoKRNkey[size_t(sfml)] = key; };
    // The three loops rely on letters, digits and function keys being numbered consecutively in
    // both enumerations.
    for (int i = 0; i < 26; ++i)
        set(K::Key(K::A + i), Key::Code(Key::A + i));
    for (int i = 0; i < 10; ++i)
        set(K::Key(K::Num0 + i), Key::Code(Key::NUM0 + i));
    for (int i = 0; i < 12; ++i) // F13 to F15 have none
        set(K::Key(K::F1 + i), Key::Code(Key::F1 + i));
    set(K::Backspace, Key::BACKSPACE);
    set(K::Tab, Key::TAB);
    set(K::Enter, Key::RETURN);
    set(K::Insert, Key::INS);
    set(K::Escape, Key::ESCAPE);
    set(K::Space, Key::SPACE);
    set(K::Add, Key::PLUS);
    set(K::Equal, Key::PLUS);
    set(K::Comma, Key::COMMA);
    set(K::Subtract, Key::MINUS);
    set(K::Hyphen, Key::MINUS);
    set(K::Period, Key::DOT);
    set(K::Delete, Key::DEL);
    set(K::Up, Key::UP);
    set(K::Numpad1, Key::UP);
    set(K::Down, Key::DOWN);
    set(K::Numpad7, Key::DOWN);
    set(K::Right, Key::RIGHT);
    set(K::Numpad5, Key::RIGHT);
    set(K::Left, Key::LEFT);
    set(K::Numpad3, Key::LEFT);
    set(K::Home, Key::HOME);
    set(K::End, Key::END);
    set(K::PageUp, Key::PAGE_UP);
    set(K::PageDown, Key::PAGE_DOWN);
    set(K::LAlt, Key::LALT);
    // The system (Super) keys act as Control, as the Command keys do elsewhere.
    set(K::LControl, Key::LCTRL);
    set(K::LSystem, Key::LCTRL);
    set(K::LShift, Key::LSHFT);
    set(K::RAlt, Key::RALT);
    set(K::RControl, Key::RCTRL);
    set(K::RSystem, Key::RCTRL);
    set(K::RShift, Key::RSHFT);
    set(K::LBracket, Key::LBRACKET);
    set(K::RBracket, Key::RBRACKET);

    // No button has the number -1, so the first press can never count as a double click.
    KRNLastButtonPressed = -1;
    KRNLastButtonPressedTime = -1.0;
    KRNLastButtonPressedX = -1;
    KRNLastButtonPressedY = -1;
    m_wheelX = m_wheelY = false;
    m_wheelDeltaX = m_wheelDeltaY = 0;
}

Key::Code EventSource::engineKey(int sfmlKey)
{
    // Covers SFML's unknown key, which is -1, as well as codes past the end of the table.
    if (sfmlKey < 0 || sfmlKey >= SfmlKeyCount)
        return Key::Code(0);
    return SFMLtoKRNkey[size_t(sfmlKey)];
}

int EventSource::wheelDelta(float delta)
{
    // Truncation goes toward zero, so a scroll that scales to less than one unit in either
    // direction becomes 0.
    const double scaled = std::trunc(double(delta) * WheelScale);
    // NaN would pass through the clamp unchanged, and converting it to int is undefined.
    if (std::isnan(scaled))
        return 0;
    // Clamped while still a double, because converting an out-of-range value to int is undefined
    // too.
    return int(std::clamp(scaled, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

void EventSource::update()
{
    if (!MainLoop::running())
        return;
    // Device matching, removal and values: their callbacks run here.
    Singleton<GamePadHandler>::instance()->pumpDevices();
    // Checked after the devices and before the window, so a quit request leaves this update's
    // window events unread.
    if (QuitRequest::take()) {
        MainLoop::setRunning(false);
        return;
    }

    RenderContext* context = Singleton<RenderContext>::instance();
    // The window is asked for each event: a handler (the full-screen key,
    // the settings) may have closed it and opened another.
    auto next = [this, context](sf::Event& event) {
        // When m_queue is set it replaces the window as the source of events.
        return m_queue ? m_queue(event) : context->window().pollEvent(event);
    };
    const GameClock* clock = the<GameClock>();
    sf::Event event;
    while (next(event)) {
        if (clock->frozen())
            break; // the event taken while frozen is dropped
        // The size the cameras draw for, also without a window open.
        handleEvent(event, context->windowSize().y);
        if (!MainLoop::running())
            break; // a handler quit the application
    }
    // Also reached after a break above, so a scroll already held back is still sent in this
    // update.
    endOfEvents();
}

void EventSource::handleEvent(const sf::Event& event, unsigned windowHeight)
{
    // A held-back wheel event goes out before anything that follows it.
    if (event.type != sf::Event::MouseWheelScrolled && event.type != sf::Event::MouseWheelMoved)
        endOfEvents();

    InputManager* input = Singleton<InputManager>::instance();
    // SFML counts y down from the top edge, the engine up from the bottom: in a window 720 high,
    // SFML's 700 becomes 20. The height is made signed so that the difference can go below zero.
    const int height = int(windowHeight);
    switch (event.type) {
    case sf::Event::Closed:
        InputEvents::OnCloseWindow.emit();
        break;
    case sf::Event::Resized:
        InputEvents::OnResize.emit(event.size.width, event.size.height);
        break;
    case sf::Event::LostFocus:
        // Releases that happen while another window has the focus do not arrive here, so keys held
        // at this point would otherwise stay down.
        input->resetAllKeys();
        Singleton<RenderContext>::instance()->setFocus(false);
        InputEvents::OnLostFocus.emit();
        break;
    case sf::Event::GainedFocus:
        Singleton<RenderContext>::instance()->setFocus(true);
        InputEvents::OnGainedFocus.emit();
        break;
    case sf::Event::TextEntered:
        InputEvents::OnTextInput.emit(event.text.unicode);
        break;
    case sf::Event::KeyPressed:
        // SFML's unknown key has no engine code.
        if (event.key.code != sf::Keyboard::Unknown)
            handleKey(event, true);
        break;
    case sf::Event::KeyReleased:
        handleKey(event, false);
        break;
    case sf::Event::MouseWheelScrolled:
        mouseWheel(event);
        break;
    case sf::Event::MouseWheelMoved:
        break; // SFML's older vertical-only twin of MouseWheelScrolled
    case sf::Event::MouseButtonPressed:
        mousePressed(event, windowHeight);
        break;
    case sf::Event::MouseButtonReleased: {
        if (event.mouseButton.button >= sf::Mouse::ButtonCount)
            break;
        // The button number is taken over unchanged, which requires both enumerations to list the
        // buttons in the same order.
        const auto button = Mouse::Button(event.mouseButton.button);
        const V2i position(event.mouseButton.x, height - event.mouseButton.y);
        // State and position are updated before the signal, so a handler that asks the input
        // manager sees the button already up.
        input->setMouseButtonDown(button, false);
        input->updateMousePosition(position, true);
        InputEvents::OnMouseUp.emit(toUnsigned(position.x), toUnsigned(position.y), button);
        break;
    }
    case sf::Event::MouseMoved: {
        Singleton<RenderContext>::instance()->window().mouseMoved();
        const V2i position(event.mouseMove.x, height - event.mouseMove.y);
        input->updateMousePosition(position, true);
        InputEvents::OnMouseMoved.emit(toUnsigned(position.x), toUnsigned(position.y));
        break;
    }
    case sf::Event::MouseEntered:
        InputEvents::OnMouseEntered.emit();
        break;
    case sf::Event::MouseLeft:
        InputEvents::OnMouseLeft.emit();
        break;
    default:
        break; // joysticks (pads come through the gamepad devices), touch, sensors
    }
}

void EventSource::handleKey(const sf::Event& event, bool pressed)
{
    const Key::Code key = engineKey(event.key.code);
    // The key's own code is checked besides the flags, so the event of a modifier key itself
    // reports that modifier as active, on release as well as on press. System keys count as
    // control, in line with the key table.
    const bool alt = event.key.alt || key == Key::LALT || key == Key::RALT;
    const bool control = event.key.control || event.key.system || key == Key::LCTRL || key == Key::RCTRL;
    const bool shift = event.key.shift || key == Key::LSHFT || key == Key::RSHFT;
    if (pressed) {
        // A held key repeats its press event. Three presses without a release give one OnKeyDown
        // and three OnKeyPressed. The key is marked down between the two signals, so OnKeyDown
        // handlers still find it up.
        if (!InputManager::isKeyDown(key)) {
            InputEvents::OnKeyDown.emit(key, alt, control, shift);
            InputManager::setKeyDown(key, true);
        }
        InputEvents::OnKeyPressed.emit(key, alt, control, shift);
    } else {
        // OnKeyUp needs a key that is marked down, so after a reset on lost focus a late release
        // sends only OnKeyReleased.
        if (InputManager::isKeyDown(key)) {
            InputEvents::OnKeyUp.emit(key, alt, control, shift);
            InputManager::setKeyDown(key, false);
        }
        InputEvents::OnKeyReleased.emit(key, alt, control, shift);
    }
}

void EventSource::mousePressed(const sf::Event& event, unsigned windowHeight)
{
    if (event.mouseButton.button >= sf::Mouse::ButtonCount)
        return;
    InputManager* input = Singleton<InputManager>::instance();
    const auto button = Mouse::Button(event.mouseButton.button);
    const int x = event.mouseButton.x;
    const int y = int(windowHeight) - event.mouseButton.y;
    input->setMouseButtonDown(button, true);
    input->updateMousePosition(V2i(x, y), true);

    const double now = System::getTime();
    // The time limit is exclusive and the distance limit inclusive, and the distance is measured
    // on each axis separately.
    const bool doubleClick = int(button) == KRNLastButtonPressed &&
                             now - KRNLastButtonPressedTime < DoubleClickSeconds &&
                             std::abs(x - KRNLastButtonPressedX) <= DoubleClickPixels &&
                             std::abs(y - KRNLastButtonPressedY) <= DoubleClickPixels;
    // A double click replaces the ordinary press signal, so OnMouseDown handlers do not hear of
    // the second press.
    if (doubleClick)
        InputEvents::OnMouseDoubleDown.emit(toUnsigned(x), toUnsigned(y), button);
    else
        InputEvents::OnMouseDown.emit(toUnsigned(x), toUnsigned(y), button);
    // Recorded after a double click too: three quick presses in one place give one OnMouseDown and
    // then two OnMouseDoubleDown.
    KRNLastButtonPressed = int(button);
    KRNLastButtonPressedTime = now;
    KRNLastButtonPressedX = x;
    KRNLastButtonPressedY = y;
}

// Only stores the scroll and leaves the sending to endOfEvents. A vertical event followed by a
// horizontal one ends up in a single signal, while two vertical ones in a row give two.
void EventSource::mouseWheel(const sf::Event& event)
{
    const bool vertical = event.mouseWheelScroll.wheel == sf::Mouse::VerticalWheel;
    // A second scroll of an axis already held back is a scroll of its own.
    if (vertical ? m_wheelY : m_wheelX)
        endOfEvents();
    const int delta = wheelDelta(event.mouseWheelScroll.delta);
    if (vertical) {
        // The flag is kept apart from the amount because a scroll may truncate to 0 and still has
        // to be sent.
        m_wheelY = true;
        m_wheelDeltaY = delta;
    } else {
        m_wheelX = true;
        m_wheelDeltaX = delta;
    }
}

void EventSource::endOfEvents()
{
    if (!m_wheelX && !m_wheelY)
        return;
    // The amounts are copied and the state is cleared before anything is emitted, so a handler
    // that leads back here cannot send the same scroll twice.
    const int x = m_wheelDeltaX;
    const int y = m_wheelDeltaY;
    m_wheelX = m_wheelY = false;
    m_wheelDeltaX = m_wheelDeltaY = 0;
    // OnMouseWheel carries vertical movement only and is skipped when there is none;
    // OnMouseWheelXY follows for every held scroll, even with both amounts 0.
    if (y != 0)
        InputEvents::OnMouseWheel.emit(y);
    InputEvents::OnMouseWheelXY.emit(x, y);
}

} // namespace KRN::Internal
