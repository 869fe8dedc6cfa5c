#pragma once

#include "core/Singleton.h"

namespace KRN {

// Owns the running timed actions and advances them once per frame. Not built
// yet: the action classes come with the action system; until then no action
// can start, so the lists stay empty.
class ActionManager {
public:
    // Empties the action lists.
    void init();
    // Advances every running action by the frame's dt (real-time ones by realDt).
    void update();
    // Deletes every running and pending action.
    void killAll();
    void shutdown() { killAll(); }
};

} // namespace KRN
