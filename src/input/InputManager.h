#pragma once

#include "base/Singleton.h"
#include "gamepad/GamePadHandler.h"
#include "math/Types.h"
#include "platform/window/InputCodes.h"

#include <array>
#include <memory>

namespace KRN {

namespace Internal {
class EventSource;
}

// The engine's input front: the key table, the mouse state, eight gamepad
// slots and the per-frame input update (gamepad events, named mappings, the
// window event pump). Pads reach it through the gamepad handler, which holds
// each pad by its device id, so a pad keeps its slot while others come and go.
class InputManager : public GamePadHandler::Listener {
public:
    static constexpr unsigned MaxGamepads = 8;
    static constexpr float DefaultThrottleInterval = 0.2f;
    // A release this long after the press also counts as a release with duration.
    static constexpr double MinPressDuration = 0.1;
    static constexpr double MaxPressDuration = 3.0;

    InputManager();
    ~InputManager() override;
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // State, the gamepad handler, the event source, the keyboard gamepad
    // emulator, eight pad slots and the cursor listeners.
    void init();
    // The per-frame input update (realDt 0 in a frozen frame).
    void update(double realDt);
    // The gamepad handler, the emulator and the event source.
    void shutdown();
    // A level has started: follows the editor's switch and updates the cursor.
    void levelLoaded();

    // ---- Keys (codes 0 to 304; any other code is never held)
    static bool isKeyDown(Key::Code key);
    static void setKeyDown(Key::Code key, bool down);
    // Every code 0 to 304 up, each with OnKeyUp and OnKeyReleased, held or not.
    void resetAllKeys();

    // ---- Mouse (window pixels, bottom-left origin)
    V2i mousePosition() const { return m_mousePosition; }
    // The movement during this frame's event pump.
    V2i mouseDelta() const { return m_mouseDelta; }
    bool isMouseButtonDown(Mouse::Button button) const;
    void setMouseButtonDown(Mouse::Button button, bool down);
    void updateMousePosition(V2i position, bool withDelta);
    // Moves the system cursor there, stores it and emits OnMouseMoved.
    void setCursorPosition(V2i position);
    void hideCursor(bool hide);
    // Whether someone asked for the cursor to be hidden.
    bool cursorHideRequested() const { return m_hideCursor; }
    // Locking moves the cursor to the window's centre; the update keeps it there.
    void lockCursor(bool lock);
    bool cursorVisible() const;
    bool cursorLocked() const;
    void updateCursor();
    bool mouseInside() const { return m_mouseInside; }
    // As the window shows it: a window made anew shows it until the next
    // update.
    bool cursorShown() const;

    // ---- Gamepads
    float throttleInterval() const { return m_throttleInterval; }
    bool throttled() const { return m_throttled; }
    // Restarts every slot's throttle timer.
    void setThrottled(bool throttled);
    // A button of a pad changed (gamepad handler and keyboard emulator).
    void setGamepadButton(unsigned slot, Joy::Button button, bool down);
    // A held button pressed again (a key's auto-repeat): pressed once more,
    // its hold going on from the first press.
    void repeatGamepadButton(unsigned slot, Joy::Button button);
    bool isGamepadButtonDown(unsigned slot, Joy::Button button) const;
    // True when the button's latest press lies more than `seconds` back.
    bool isGamepadButtonDownForDuration(unsigned slot, Joy::Button button, float seconds) const;
    float gamepadAxis(unsigned slot, Joy::Axis axis) const;
    bool gamepadConnected(unsigned slot) const;
    // The number of attached pads.
    unsigned gamepadCount() const;
    // The USB product id of the slot's pad, 0 without one.
    unsigned gamepadType(unsigned slot) const;
    void gamepadCalibrateSticks(unsigned slot);
    // Shaped sticks and d-pad, y pointing up.
    V2f gamepadStickL(unsigned slot) const;
    V2f gamepadStickR(unsigned slot) const;
    V2f gamepadDPad(unsigned slot) const;
    // Each component: 0 up to 0.2, then linear to 1 at 0.85; at most length 1.
    static V2f lerpStick(V2f value);
    Controller::Type controllerType(unsigned slot) const;
    // Starts device discovery.
    void checkGamepads();
    // Registers one more slot (at most eight); returns the count.
    unsigned registerGamepad();
    void registerGamepads(unsigned count);
    // Emits "gamepadUnplugged" and frees the slot.
    void unregisterGamepad(unsigned slot);
    unsigned registeredGamepads() const { return m_gamepadCount; }
    // The application's real time of the button's latest press, -1 when never.
    float pressTime(unsigned slot, Joy::Button button) const;
    // A value per accelerometer axis (0 to 2) kept for whoever sets it; motion
    // pads report through OnAcceleration instead.
    void setAccelerometer(unsigned axis, float value);
    float accelerometer(unsigned axis) const;
    // Does nothing: pad axes are the devices' own.
    void setGamepadAxis(unsigned slot, Joy::Axis axis, float value);

    // GamePadHandler::Listener
    void gamepadButtonChanged(unsigned slot, unsigned button, bool down) override;
    void gamepadUnplugged(unsigned slot) override;
    void gamepadAcceleration(unsigned slot, const glm::vec3& value) override;

    Internal::EventSource* eventSource() const { return m_eventSource.get(); }

private:
    // Not frozen, and the slot's throttling over.
    bool acceptsGamepadButtons(unsigned slot) const;
    void onMouseLeft();
    void onMouseEntered();
    void onGainedFocus();
    void onEditorToggled(void* payload);
    void disconnectSignals();
    static bool editorOn();

    static inline std::array<bool, Key::Count> s_keys{};

    std::unique_ptr<Internal::EventSource> m_eventSource;
    float m_throttleInterval = DefaultThrottleInterval;
    unsigned m_gamepadCount = 0;
    bool m_throttled = false;
    std::array<float, MaxGamepads> m_throttleTimers{};
    V2i m_mousePosition{0, 0};
    V2i m_mouseDelta{0, 0};
    std::array<bool, Mouse::Count> m_mouseButtons{};
    std::array<std::array<float, Joy::ButtonCount>, MaxGamepads> m_pressTimes{};
    std::array<float, 3> m_accelerometer{};
    bool m_mouseInside = true;
    bool m_hideCursor = false;
    bool m_lockCursor = false;
};

} // namespace KRN
