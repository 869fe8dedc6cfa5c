#pragma once

#include "platform/window/InputCodes.h"

#include <array>
#include <functional>

namespace sf {
class Event;
}

namespace KRN::Internal {

// Drains the window's event queue once per frame inside the input update and
// turns window, keyboard, mouse and focus events into the input signals,
// keeping the input manager's key table and mouse state current on the way.
// The gamepad devices and the operating system's quit request are served by
// the same pump, so their callbacks run inside it too.
//
// SFML 2 reports each wheel axis as an event of its own; the pump joins a
// vertical and a horizontal scroll that follow each other into one wheel
// event with both deltas, as one scroll of the platform carries them.
class EventSource {
public:
    // SFML 2.5's key count (sf::Keyboard::KeyCount).
    static constexpr int SfmlKeyCount = 101;
    static constexpr double DoubleClickSeconds = 0.5;
    static constexpr int DoubleClickPixels = 3;
    // The wheel signals' unit per notch (SFML reports one notch as 1). A
    // notch is eight million, the step the editor's lists scroll by, so one
    // notch moves a list about a row and the camera's zoom by 8 %.
    static constexpr double WheelScale = 8000000.0;

    // Where the pump takes its events from: the window's queue, unless a test
    // hands it another (which, like the window's, gives false when empty).
    using EventQueue = std::function<bool(sf::Event&)>;
    void setEventQueue(EventQueue queue) { m_queue = std::move(queue); }

    // Fills the key table and forgets the latest mouse press.
    void init();
    // The event pump.
    void update();
    void shutdown() {}

    // Handles one window event; windowHeight flips SFML's top-left origin to
    // the engine's bottom-left one.
    void handleEvent(const sf::Event& event, unsigned windowHeight);
    // The end of a pump: a wheel event still held back goes out.
    void endOfEvents();

    // The engine key of an SFML key code; 0 for keys without one.
    static Key::Code engineKey(int sfmlKey);
    // A wheel delta in the unit of the wheel signals, truncated to 32 bits.
    static int wheelDelta(float delta);

private:
    void handleKey(const sf::Event& event, bool pressed);
    void mousePressed(const sf::Event& event, unsigned windowHeight);
    void mouseWheel(const sf::Event& event);

    static inline std::array<Key::Code, SfmlKeyCount> SFMLtoKRNkey{};
    static inline int KRNLastButtonPressed = -1;
    static inline double KRNLastButtonPressedTime = -1.0;
    static inline int KRNLastButtonPressedX = -1;
    static inline int KRNLastButtonPressedY = -1;

    EventQueue m_queue;
    bool m_wheelX = false;
    bool m_wheelY = false;
    int m_wheelDeltaX = 0;
    int m_wheelDeltaY = 0;
};

} // namespace KRN::Internal
