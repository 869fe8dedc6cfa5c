#pragma once

#include "core/Singleton.h"

namespace KRN {

// The scheduler of deferred calls in game time. Not built yet beyond its
// size: tasks, their pool and the schedule come with the task templates;
// until then nothing can be scheduled, so no task ever becomes due.
class TaskManager {
public:
    // The pool gets n slots.
    void init(unsigned n) { m_numSlots = n; }
    // Runs every task whose game-time deadline has come.
    void update();
    // Nothing: the manager and its containers go with its singleton.
    void shutdown() {}

    unsigned numSlots() const { return m_numSlots; }

private:
    unsigned m_numSlots = 0;
};

} // namespace KRN
