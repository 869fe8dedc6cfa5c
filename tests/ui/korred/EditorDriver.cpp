/*
 * Turns pointer, wheel, key and text actions into input for the editor under test. A route is
 * chosen first, and the basic senders then check deliverable() and switch on it, so the same
 * gesture can be played at three depths. Clicks, drags and key strokes are built from those
 * senders. Rows count from the bottom until an SFML mouse event is built, where they are flipped.
 * The free functions aim the director's camera and start and end the managers that the driver's
 * events go to.
 */
#include "ui/korred/EditorDriver.h"

#include "common/InputTestSupport.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/window/InputEvents.h"
#include "input/InputManager.h"
#include "input/EventSource.h"
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/modes/KorredEditorBase.h"
#include "widgets/InputHandler.h"

#include <cmath>
#include <string>

namespace KRN::Test {

namespace {

// The SFML key the event source reads as this engine key: the first of
// those that it reads so.
sf::Keyboard::Key sfmlKey(Key::Code code)
{
    for (int k = 0; k < Internal::EventSource::SfmlKeyCount; ++k)
        if (Internal::EventSource::engineKey(k) == code)
            return sf::Keyboard::Key(k);
    // ADD_FAILURE marks the case failed but lets it run on, so a value still has to be returned.
    ADD_FAILURE() << "no window key gives the engine key " << int(code);
    return sf::Keyboard::Unknown;
}

} // namespace

V2u screenOf(V2f world)
{
    const V2f s = the<RenderManager>()->directorsCam()->worldToScreen(world);
    // Rounds to the nearest pixel: 10.6 becomes 11, where a plain cast would give 10.
    return V2u(unsigned(std::lround(s.x)), unsigned(std::lround(s.y)));
}

void viewEditor(V2f centre, float unitsAcross)
{
    Camera2D* camera = the<RenderManager>()->directorsCam();
    // The zoom is the camera's own width over the width wanted: a camera 256 units wide asked to
    // show 64 gets zoom 4.
    if (unitsAcross > 0.0f)
        camera->setZoom(camera->size().x / unitsAcross, true);
    camera->setTargetPosition(centre, true);
}

GUIManager* startEditorInput()
{
    GUIManager* gui = the<GUIManager>();
    gui->init();
    return gui;
}

InputManager* startInputManager()
{
    InputManager* input = the<InputManager>();
    input->init();
    return input;
}

void endEditorInput()
{
    // The hovered control is a global of the toolkit, so it would outlast the case that set it.
    Widgets::HoveredControl = nullptr;
    // the<GUIManager>() makes a manager if there is none, so a case that had no editor must not
    // ask for it here.
    if (Singleton<GUIManager>::exists())
        the<GUIManager>()->setActive(false);
    Singleton<InputManager>::destroyInstance();
}

void EditorDriver::throughWindow(InputManager* input, int windowHigh)
{
    m_route = Route::Window;
    m_input = input;
    m_windowHigh = windowHigh;
}

void EditorDriver::asSignals() { m_route = Route::Signals; }

void EditorDriver::toMode(KorredEditorBase* mode)
{
    m_route = Route::Mode;
    m_mode = mode;
}

V2i EditorDriver::pixelOf(V2f world)
{
    const V2f s = the<RenderManager>()->directorsCam()->worldToScreen(world);
    return V2i(int(std::lround(s.x)), int(std::lround(s.y)));
}

bool EditorDriver::deliverable() const
{
    // Window and Mode also need their target pointer: a fixture may pass null before its input or
    // mode exists, and that is reported here instead of being dereferenced.
    const bool ready = (m_route == Route::Window && m_input) || m_route == Route::Signals ||
                       (m_route == Route::Mode && m_mode);
    if (!ready)
        ADD_FAILURE() << "the driver has no window, no signals and no mode to drive";
    return ready;
}

void EditorDriver::sendToWindow(const sf::Event& event)
{
    // One event and the end of the pump it came in, so that nothing is held
    // back for the next.
    m_input->setThrottled(false);
    m_input->eventSource()->handleEvent(event, unsigned(m_windowHigh));
    m_input->eventSource()->endOfEvents();
}

bool EditorDriver::moveTo(V2i at)
{
    if (!deliverable())
        return false;
    const unsigned x = unsigned(at.x), y = unsigned(at.y);
    switch (m_route) {
    case Route::Mode:
        return m_mode->onMouseMoved(x, y);
    case Route::Signals:
        InputEvents::OnMouseMoved.emit(x, y);
        break;
    default:
        // SFML counts rows from the top: in a window 1024 high, engine row 1000 goes out as row
        // 24. sendToWindow hands the event source the same height.
        sendToWindow(mouseMoveEvent(at.x, m_windowHigh - at.y));
    }
    return false;
}

bool EditorDriver::button(V2i at, bool pressed, Mouse::Button button)
{
    if (!deliverable())
        return false;
    const unsigned x = unsigned(at.x), y = unsigned(at.y);
    switch (m_route) {
    case Route::Mode:
        return pressed ? m_mode->onMouseDown(x, y, button) : m_mode->onMouseUp(x, y, button);
    case Route::Signals:
        (pressed ? InputEvents::OnMouseDown : InputEvents::OnMouseUp).emit(x, y, button);
        break;
    default:
        // The button is cast by number, so the engine's button codes have to match SFML's.
        sendToWindow(mouseButtonEvent(sf::Mouse::Button(button), at.x, m_windowHigh - at.y, pressed));
    }
    return false;
}

bool EditorDriver::press(V2i at, Mouse::Button button)
{
    // The pointer goes there first, so that whatever follows the pointer is up to date before the
    // press. The move's answer is dropped; the caller gets the press's.
    moveTo(at);
    return this->button(at, true, button);
}

void EditorDriver::click(V2i at, Mouse::Button button)
{
    press(at, button);
    release(at, button);
}

void EditorDriver::doubleClick(V2i at)
{
    click(at);
    // click() gives no answer, so the target is checked again before the switch uses it directly.
    if (!deliverable())
        return;
    // The window's event source makes a second press soon after on the same
    // pixel a double press itself.
    switch (m_route) {
    case Route::Mode:
        m_mode->onMouseDoubleDown(unsigned(at.x), unsigned(at.y), Mouse::Left);
        break;
    case Route::Signals:
        InputEvents::OnMouseDoubleDown.emit(unsigned(at.x), unsigned(at.y), Mouse::Left);
        break;
    default:
        button(at, true);
    }
    release(at);
}

void EditorDriver::dragAlong(const std::function<V2i(float)>& at, int steps, V2i end)
{
    press(at(0.0f));
    for (int i = 1; i <= steps; ++i)
        moveTo(at(float(i) / float(steps)));
    release(end);
}

void EditorDriver::dragBy(V2i from, V2f by, int steps)
{
    auto at = [&](float t) {
        // Each step is reckoned from the start, so rounding does not add up: from x = 100 by 10 in
        // four steps gives 103, 105, 108 and 110.
        const V2f p = V2f(from) + by * t;
        return V2i(int(std::lround(p.x)), int(std::lround(p.y)));
    };
    dragAlong(at, steps, at(1.0f));
}

void EditorDriver::dragWorld(V2f from, V2f to, int steps)
{
    // The end pixel is worked out before the press, the steps as they are sent, so the camera must
    // stay still for the release to land on the last step.
    dragAlong([&](float t) { return pixelOf(from + (to - from) * t); }, steps, pixelOf(to));
}

bool EditorDriver::wheel(float notches)
{
    if (!deliverable())
        return false;
    switch (m_route) {
    case Route::Mode:
        // Modes and signals take the converted delta, so the event source's own conversion is
        // applied here; the window route sends plain notches.
        return m_mode->onMouseWheel(Internal::EventSource::wheelDelta(notches));
    case Route::Signals:
        InputEvents::OnMouseWheel.emit(Internal::EventSource::wheelDelta(notches));
        break;
    default:
        sendToWindow(wheelEvent(sf::Mouse::VerticalWheel, notches));
    }
    return false;
}

bool EditorDriver::sendKey(Key::Code code, bool pressed, bool control, bool shift, bool alt)
{
    if (!deliverable())
        return false;
    switch (m_route) {
    case Route::Mode:
        // The handlers and signals take alt, control, shift, while this method takes control,
        // shift, alt. All are bools, so a mix-up would still compile.
        return pressed ? m_mode->onKeyPressed(code, alt, control, shift)
                       : m_mode->onKeyReleased(code, alt, control, shift);
    case Route::Signals:
        (pressed ? InputEvents::OnKeyPressed : InputEvents::OnKeyReleased).emit(code, alt, control, shift);
        break;
    default:
        sendToWindow(keyEvent(sfmlKey(code), pressed, alt, control, shift));
    }
    return false;
}

bool EditorDriver::keyDown(Key::Code code, bool control, bool shift, bool alt)
{
    return sendKey(code, true, control, shift, alt);
}

bool EditorDriver::keyUp(Key::Code code, bool control, bool shift, bool alt)
{
    return sendKey(code, false, control, shift, alt);
}

void EditorDriver::key(Key::Code code, bool control, bool shift, bool alt)
{
    keyDown(code, control, shift, alt);
    keyUp(code, control, shift, alt);
}

void EditorDriver::controlKey(Key::Code code, char typed, bool shift)
{
    // Nested as on a keyboard: Ctrl, Shift, the key, its text, then the releases in reverse. The
    // text must come while the modifiers are down. A mode route fails the case at type().
    keyDown(Key::LCTRL, true);
    if (shift)
        keyDown(Key::LSHFT, true, true);
    keyDown(code, true, shift);
    type(std::string(1, typed));
    keyUp(code, true, shift);
    if (shift)
        keyUp(Key::LSHFT, true, true);
    keyUp(Key::LCTRL, true);
}

void EditorDriver::type(const std::string& text)
{
    if (!deliverable())
        return;
    if (m_route == Route::Mode) {
        ADD_FAILURE() << "a mode takes no typed text";
        return;
    }
    for (char c : text) {
        // Where char is signed, byte 0xE9 would widen to 4294967273; going through unsigned char
        // keeps it 233. Each byte is sent as one character, so multi-byte text does not arrive as
        // typed.
        const unsigned unicode = static_cast<unsigned char>(c);
        if (m_route == Route::Signals) {
            InputEvents::OnTextInput.emit(unicode);
            continue;
        }
        sf::Event typed = plainEvent(sf::Event::TextEntered);
        typed.text.unicode = sf::Uint32(unicode);
        sendToWindow(typed);
    }
}

} // namespace KRN::Test
