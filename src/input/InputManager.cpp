/*
 * Holds the key, mouse and cursor state and passes pad changes on as input signals. After init,
 * each update runs the throttle timers, the pad handler, the window's event pump and the mappings,
 * in that order, so the mappings see the state of the same frame. Changes from real pads and from
 * the keyboard emulator meet in setGamepadButton, which drops them while the game is frozen or the
 * slot throttled. Whether the cursor shows is worked out from flags and window state in
 * cursorVisible; updateCursor carries the answer to the window.
 */
#include "input/InputManager.h"

#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/SceneManager.h"
#include "input/EventSource.h"
#include "input/GamePadEmulator.h"
#include "input/MappingManager.h"
#include "platform/window/InputEvents.h"
#include "platform/window/RenderContext.h"

#include <algorithm>
#include <cmath>

namespace KRN {

namespace {

GamePadHandler* handler() { return Singleton<GamePadHandler>::instance(); }

GameClock* gameClock() { return the<GameClock>(); }

float buttonValue(bool held) { return held ? 1.0f : 0.0f; }

} // namespace

InputManager::InputManager() = default;

InputManager::~InputManager()
{
    // The input signals are static: they outlive this object.
    disconnectSignals();
    // The handler keeps a plain pointer to this object, which must not outlast it. It is fetched
    // only if it still exists, since the singletons may go in another order.
    if (Singleton<GamePadHandler>::exists())
        handler()->setListener(nullptr);
}

void InputManager::init()
{
    m_throttleInterval = DefaultThrottleInterval;
    // Has to be zero before registerGamepads below: with the count still at eight from an earlier
    // init, registerGamepad would pass no slot on to the handler.
    m_gamepadCount = 0;
    m_throttled = false;
    m_mouseButtons.fill(false);
    m_mousePosition = V2i(0, 0);
    m_mouseDelta = V2i(0, 0);
    m_throttleTimers.fill(0.0f);
    m_accelerometer.fill(0.0f);
    // -1 stands for never pressed. The readers test for a time above 0.
    for (auto& slot : m_pressTimes)
        slot.fill(-1.0f);

    handler()->init();
    handler()->setListener(this);
    m_eventSource = std::make_unique<Internal::EventSource>();
    m_eventSource->init();
    Singleton<GamePadEmulator>::instance()->init();
    registerGamepads(MaxGamepads);

    m_mouseInside = true;
    m_hideCursor = false;
    m_lockCursor = false;
    InputEvents::OnMouseLeft.connectMethod<InputManager, &InputManager::onMouseLeft>(this);
    InputEvents::OnMouseEntered.connectMethod<InputManager, &InputManager::onMouseEntered>(this);
    InputEvents::OnGainedFocus.connectMethod<InputManager, &InputManager::onGainedFocus>(this);
}

void InputManager::update(double realDt)
{
    // Advanced before any button of this frame arrives. With frames of 0.06 s the timers read
    // 0.06, 0.12, 0.18 and 0.24, so against the interval of 0.2 buttons get through from the
    // fourth frame after setThrottled on.
    if (m_throttled)
        for (float& timer : m_throttleTimers)
            timer += float(realDt);
    handler()->update();
    // Zeroed right before the pump, because updateMousePosition adds to it: several moves in one
    // frame sum up, and a frame without a move reads (0, 0).
    m_mouseDelta = V2i(0, 0);
    if (m_eventSource)
        m_eventSource->update();
    // After the window's events: a mapped key reaches what it drives in the
    // same frame as the keys read directly, not a frame later.
    Singleton<MappingManager>::instance()->update();
    // Comes last so that the frame's movement is already counted. In a 1280 by 720 window a move
    // from (640, 360) to (650, 360) leaves a delta of (10, 0), which survives the jump back to the
    // centre because setCursorPosition stores the position without a delta.
    if (cursorLocked())
        setCursorPosition(V2i(Singleton<RenderContext>::instance()->windowSize() / 2u));
}

void InputManager::shutdown()
{
    handler()->shutdown();
    handler()->setListener(nullptr);
    Singleton<GamePadEmulator>::instance()->shutdown();
    disconnectSignals();
    if (m_eventSource) {
        m_eventSource->shutdown();
        m_eventSource.reset();
    }
}

void InputManager::disconnectSignals()
{
    InputEvents::OnMouseLeft.disconnect(this);
    InputEvents::OnMouseEntered.disconnect(this);
    InputEvents::OnGainedFocus.disconnect(this);
}

void InputManager::levelLoaded()
{
    EventManager* events = Singleton<EventManager>::instance();
    // Without this event the editor's switch shows on the cursor only when something else calls
    // updateCursor.
    if (Event* toggled = events->getEvent(Symbolize("onEditorToggled"))) {
        toggled->connectMethod<InputManager, &InputManager::onEditorToggled>(this);
        events->addSubscriber(this, toggled);
    }
    updateCursor();
}

// ---- Keys

bool InputManager::isKeyDown(Key::Code key)
{
    return key >= 0 && unsigned(key) < Key::Count && s_keys[size_t(key)];
}

void InputManager::setKeyDown(Key::Code key, bool down)
{
    if (key >= 0 && unsigned(key) < Key::Count)
        s_keys[size_t(key)] = down;
}

void InputManager::resetAllKeys()
{
    // Each flag is cleared before its own signals, so a listener asking for that code reads it as
    // up, while higher codes keep their old state until their turn. The releases also free the
    // buttons held by the keyboard emulator.
    for (unsigned code = 0; code < Key::Count; ++code) {
        s_keys[code] = false;
        InputEvents::OnKeyUp.emit(Key::Code(code), false, false, false);
        InputEvents::OnKeyReleased.emit(Key::Code(code), false, false, false);
    }
}

// ---- Mouse

bool InputManager::isMouseButtonDown(Mouse::Button button) const
{
    return button >= 0 && unsigned(button) < Mouse::Count && m_mouseButtons[size_t(button)];
}

void InputManager::setMouseButtonDown(Mouse::Button button, bool down)
{
    if (button >= 0 && unsigned(button) < Mouse::Count)
        m_mouseButtons[size_t(button)] = down;
}

void InputManager::updateMousePosition(V2i position, bool withDelta)
{
    if (withDelta)
        m_mouseDelta += position - m_mousePosition;
    m_mousePosition = position;
}

void InputManager::setCursorPosition(V2i position)
{
    // While a scene unloads the cursor stays where it is.
    if (Singleton<SceneManager>::instance()->sceneState() > SceneManager::SceneRunning)
        return;
    Singleton<RenderContext>::instance()->setCursorPosition(position);
    updateMousePosition(position, false);
    // The signal carries unsigned values, so negative coordinates are raised to 0; -5 would
    // otherwise arrive as a number above four billion. The stored position keeps its sign.
    InputEvents::OnMouseMoved.emit(unsigned(std::max(0, position.x)), unsigned(std::max(0, position.y)));
}

void InputManager::hideCursor(bool hide)
{
    m_hideCursor = hide;
    updateCursor();
}

void InputManager::lockCursor(bool lock)
{
    m_lockCursor = lock;
    // This first jump does not ask for focus or the editor's state. The update repeats it only
    // while cursorLocked holds, which needs the focus and the editor off.
    if (lock)
        setCursorPosition(V2i(Singleton<RenderContext>::instance()->windowSize() / 2u));
}

bool InputManager::editorOn() { return the<EditMode>()->editorActive(); }

bool InputManager::cursorVisible() const
{
    // Outside the window or with the editor on, the cursor shows whatever was requested. Otherwise
    // a hide request wins, and in full screen the cursor shows only while the game is paused.
    if (!m_mouseInside || editorOn())
        return true;
    return !m_hideCursor && (!Singleton<RenderContext>::instance()->fullscreen() || gameClock()->paused());
}

bool InputManager::cursorLocked() const
{
    return m_lockCursor && Singleton<RenderContext>::instance()->hasFocus() && !editorOn();
}

void InputManager::updateCursor()
{
    // Compared with the window's own state: the window may have been made
    // anew (full screen and back) showing its cursor.
    const bool visible = cursorVisible();
    RenderContext* window = Singleton<RenderContext>::instance();
    if (visible == window->cursorVisible())
        return;
    window->setCursorVisible(visible);
}

bool InputManager::cursorShown() const { return Singleton<RenderContext>::instance()->cursorVisible(); }

void InputManager::onMouseLeft()
{
    m_mouseInside = false;
    updateCursor();
}

void InputManager::onMouseEntered()
{
    m_mouseInside = true;
    updateCursor();
}

void InputManager::onGainedFocus() { updateCursor(); }

// The payload is not needed, as cursorVisible asks EditMode itself.
void InputManager::onEditorToggled(void*) { updateCursor(); }

// ---- Gamepads

void InputManager::setThrottled(bool throttled)
{
    m_throttled = throttled;
    m_throttleTimers.fill(0.0f);
}

// The slot is checked first because it indexes the timers here and the press times in
// setGamepadButton. A refused change is dropped, not queued: nothing is emitted for it once the
// slot accepts buttons again.
bool InputManager::acceptsGamepadButtons(unsigned slot) const
{
    if (slot >= MaxGamepads || gameClock()->frozen())
        return false;
    return !m_throttled || m_throttleTimers[slot] >= m_throttleInterval;
}

// Writes no press time, unlike setGamepadButton, so a key held for two seconds with auto-repeat is
// still measured from its first press when it is released.
void InputManager::repeatGamepadButton(unsigned slot, Joy::Button button)
{
    if (acceptsGamepadButtons(slot))
        InputEvents::OnGamepadButtonPressed.emit(slot, button);
}

void InputManager::setGamepadButton(unsigned slot, Joy::Button button, bool down)
{
    if (!acceptsGamepadButtons(slot))
        return;
    // Buttons outside the table still emit their press and release, but have no press time and so
    // no release with duration.
    const bool timed = button >= 0 && unsigned(button) < Joy::ButtonCount;
    const float now = float(gameClock()->realTime());
    if (down) {
        if (timed)
            m_pressTimes[slot][size_t(button)] = now;
        InputEvents::OnGamepadButtonPressed.emit(slot, button);
        return;
    }
    InputEvents::OnGamepadButtonReleased.emit(slot, button);
    if (!timed)
        return;
    // Both limits are exclusive. A press at 12.0 released at 12.5 was held for 0.5 s and sends the
    // second signal too; a release at 12.05 or 15.5 sends only the plain one above.
    const float pressed = m_pressTimes[slot][size_t(button)];
    const double held = double(now) - double(pressed);
    if (pressed > 0 && held > MinPressDuration && held < MaxPressDuration)
        InputEvents::OnGamepadButtonReleasedWithDuration.emit(slot, button);
}

float InputManager::pressTime(unsigned slot, Joy::Button button) const
{
    if (slot >= MaxGamepads || button < 0 || unsigned(button) >= Joy::ButtonCount)
        return -1.0f;
    return m_pressTimes[slot][size_t(button)];
}

bool InputManager::isGamepadButtonDown(unsigned slot, Joy::Button button) const
{
    // Asks the device, not the signals: a button pressed through the keyboard emulator is not seen
    // here. A negative code is refused before the cast would turn it into a huge index.
    return button >= 0 && handler()->gamepadButton(slot, unsigned(button));
}

bool InputManager::isGamepadButtonDownForDuration(unsigned slot, Joy::Button button, float seconds) const
{
    // Works from the press time alone, which a release does not clear. A button never pressed
    // gives -1 and therefore false.
    const float pressed = pressTime(slot, button);
    return pressed > 0 && gameClock()->realTime() - double(pressed) > double(seconds);
}

float InputManager::gamepadAxis(unsigned slot, Joy::Axis axis) const
{
    return axis >= 0 ? handler()->gamepadAxis(slot, unsigned(axis)) : 0.0f;
}

bool InputManager::gamepadConnected(unsigned slot) const { return handler()->gamepadConnected(slot); }

unsigned InputManager::gamepadCount() const { return handler()->gamepadCount(); }

unsigned InputManager::gamepadType(unsigned slot) const { return handler()->gamepadType(slot); }

void InputManager::gamepadCalibrateSticks(unsigned slot) { handler()->calibrate(slot); }

V2f InputManager::lerpStick(V2f value)
{
    // 1 / 0.65f, as the shaping has always used it.
    constexpr float inverseRange = 1.5384614f;
    // Each axis is shaped by itself and keeps its sign: 0.5 becomes (0.5 - 0.2) * 1.5384614, about
    // 0.46, -0.5 becomes about -0.46, and 0.9 is first cut to 0.85 and gives about 1.
    for (int i = 0; i < 2; ++i) {
        const float magnitude = std::fabs(value[i]);
        if (magnitude <= 0.2f)
            value[i] = 0.0f;
        else
            value[i] = std::copysign((std::min(magnitude, 0.85f) - 0.2f) * inverseRange, value[i]);
    }
    // Two full axes would make a vector of length 1.41, so (1, 1) is scaled to about (0.71, 0.71).
    // Shorter vectors stay as they are.
    const float squared = value.x * value.x + value.y * value.y;
    if (squared > 1.0f)
        value /= std::sqrt(squared);
    return value;
}

V2f InputManager::gamepadStickL(unsigned slot) const
{
    const float x = gamepadAxis(slot, Joy::Lx);
    const float y = gamepadAxis(slot, Joy::Ly);
    // 0.04 is 0.2 squared, which spares the square root. Below, y is negated so that up is
    // positive.
    if (x * x + y * y < 0.04f)
        return V2f(0.0f, 0.0f);
    return lerpStick(V2f(x, -y));
}

V2f InputManager::gamepadStickR(unsigned slot) const
{
    return lerpStick(V2f(gamepadAxis(slot, Joy::Rx), -gamepadAxis(slot, Joy::Ry)));
}

// The d-pad's pressure axes run from -1 (released) to 1 (pressed), so they
// never show a direction the buttons do not: the buttons decide.
V2f InputManager::gamepadDPad(unsigned slot) const
{
    const float x = buttonValue(isGamepadButtonDown(slot, Joy::DpadRight)) -
                    buttonValue(isGamepadButtonDown(slot, Joy::DpadLeft));
    const float y = buttonValue(isGamepadButtonDown(slot, Joy::DpadUp)) -
                    buttonValue(isGamepadButtonDown(slot, Joy::DpadDown));
    // Opposite directions have cancelled to 0 by now. One direction stays at about 1, and a
    // diagonal is shortened to about 0.71 on each axis.
    return lerpStick(V2f(x, y));
}

Controller::Type InputManager::controllerType(unsigned) const { return Controller::GamePad; }

void InputManager::checkGamepads() { handler()->check(); }

unsigned InputManager::registerGamepad()
{
    // At the limit the handler is not called and the count comes back unchanged, so a result of
    // eight does not tell whether a slot was added.
    if (m_gamepadCount < MaxGamepads) {
        ++m_gamepadCount;
        handler()->registerInputID();
    }
    return m_gamepadCount;
}

void InputManager::registerGamepads(unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        registerGamepad();
}

// The slot stays registered: a pad plugged in later takes the first free one.
void InputManager::unregisterGamepad(unsigned slot)
{
    // Emitted before the handler frees the slot. The payload is this manager, not the slot number.
    if (Event* unplugged = Singleton<EventManager>::instance()->getEvent(Symbolize("gamepadUnplugged")))
        unplugged->emit(this);
    handler()->unregisterInputID(slot);
}

void InputManager::gamepadButtonChanged(unsigned slot, unsigned button, bool down)
{
    setGamepadButton(slot, Joy::Button(button), down);
}

void InputManager::gamepadUnplugged(unsigned slot) { unregisterGamepad(slot); }

void InputManager::setAccelerometer(unsigned axis, float value)
{
    if (axis < m_accelerometer.size())
        m_accelerometer[axis] = value;
}

float InputManager::accelerometer(unsigned axis) const
{
    return axis < m_accelerometer.size() ? m_accelerometer[axis] : 0.0f;
}

// Pad axes are read from the devices when asked; there is nothing to set.
void InputManager::setGamepadAxis(unsigned, Joy::Axis, float) {}

// Passed on directly: neither freezing nor throttling holds motion back, as they do buttons.
void InputManager::gamepadAcceleration(unsigned slot, const glm::vec3& value)
{
    InputEvents::OnAcceleration.emit(slot, value);
}

} // namespace KRN
