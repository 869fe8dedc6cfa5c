#pragma once

namespace KRN::Internal {

// Drains the window's event queue once per frame inside the input update and
// turns window, keyboard, mouse and focus events into the input signals. No
// window exists yet, so the only event it delivers is the operating system's
// quit request, which ends the main loop.
class EventSource {
public:
    // Fills the key table.
    void init() {}
    // The event pump.
    void update();
    void shutdown() {}
};

} // namespace KRN::Internal
