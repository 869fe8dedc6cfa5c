#pragma once

#include "base/Singleton.h"

#include <vector>

namespace KRN {

namespace Actions {
class Command;
}

// The editor's one undo history: commands, bottom first, each able to revert
// itself. A command named "Snap" without an action closes one user step; one
// undo reverts everything back to the previous step marker. The stack owns
// what it holds.
class UndoManager {
public:
    UndoManager() = default;
    ~UndoManager() { clear(); }
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // Takes the command. A marker on a marker is dropped (and freed).
    void push(Actions::Command* command);
    // Closes the current step.
    void mark();
    // Reopens the latest step: a step marker on top is dropped, so what is
    // pushed next joins that step (a drag that writes on every move).
    void reopen();
    // Reverts the commands of the latest step, newest first, and frees them.
    void undo();
    void clear();
    void shutdown() { clear(); }

    const std::vector<Actions::Command*>& commands() const { return m_commands; }
    // Grows with every change of the history: a caller that saw the same
    // count after its own step knows that step is still the latest.
    unsigned long long changes() const { return m_changes; }

private:
    std::vector<Actions::Command*> m_commands;
    unsigned long long m_changes = 0;
};

} // namespace KRN
