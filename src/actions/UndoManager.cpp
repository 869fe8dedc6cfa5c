/*
 * Keeps the undo history as a stack of owned commands, in which a marker lies on top of the
 * commands it closes and undo() works down to the next marker below.
 */
#include "actions/UndoManager.h"

#include "actions/EditActions.h"

namespace KRN {

namespace {

const char* const stepMarker = "Snap";

bool isMarker(const Actions::Command* command)
{
    return command->name() == Symbolize(stepMarker) && !command->action();
}

} // namespace

void UndoManager::push(Actions::Command* command)
{
    if (!command)
        return;
    // Dropping the second marker leaves the change count alone and avoids an empty step.
    if (isMarker(command) && !m_commands.empty() && isMarker(m_commands.back())) {
        delete command;
        return;
    }
    m_commands.push_back(command);
    ++m_changes;
}

void UndoManager::mark() { push(new Actions::Command(stepMarker)); }

void UndoManager::reopen()
{
    if (m_commands.empty() || !isMarker(m_commands.back()))
        return;
    delete m_commands.back();
    m_commands.pop_back();
    ++m_changes;
}

void UndoManager::undo()
{
    size_t reverted = 0;
    // With A, marker, B, C, marker, this passes the top marker, undoes C and B, and stops at the
    // lower marker, which still closes A's step.
    for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it) {
        Actions::Command* command = *it;
        if (isMarker(command)) {
            // The marker on top belongs to the step being undone; the next one ends it.
            if (reverted > 0)
                break;
        } else {
            command->undo();
        }
        ++reverted;
    }
    // Popping waits until the walk is over, since it would invalidate the iterator.
    for (; reverted > 0; --reverted) {
        delete m_commands.back();
        m_commands.pop_back();
        ++m_changes;
    }
}

void UndoManager::clear()
{
    // Newest first, as an undo would meet them.
    while (!m_commands.empty()) {
        delete m_commands.back();
        m_commands.pop_back();
    }
    ++m_changes;
}

} // namespace KRN
