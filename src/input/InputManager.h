#pragma once

#include "core/Singleton.h"

namespace KRN {

namespace Internal {
class EventSource;
}

// Holds the key, mouse and gamepad state and runs the per-frame input
// update. So far it owns and pumps the window event source; key, mouse and
// gamepad state, the keyboard gamepad emulator and named mappings come with
// the input vocabulary and the gamepad devices.
class InputManager {
public:
    ~InputManager();

    // Creates the event source and fills its key table.
    void init();
    // The per-frame input update: gamepad events, named mappings, then the
    // window event pump, during which input handlers run.
    void update(double realDt);
    // Shuts the event source down and deletes it.
    void shutdown();
    // Starts gamepad discovery.
    void checkGamepads();

private:
    Internal::EventSource* m_eventSource = nullptr;
};

} // namespace KRN
