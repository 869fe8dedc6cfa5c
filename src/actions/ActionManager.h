#pragma once

#include "base/Singleton.h"
#include "memory/ObjectPool.h"

#include <initializer_list>
#include <map>
#include <vector>

namespace KRN {

namespace Actions {
class ActionBase;
}

// Owns the running timed actions and advances them once per frame, after
// the late animation stage: scaled actions by the frame's game step (0 while
// paused), real-time ones by the real frame time. An action run during the
// pass is advanced from the next frame on. A done or removed action is
// deleted at the end of the pass unless it is preserved; a scene unload
// deletes them all.
//
// Handles are never 0 (callers keep 0 for "no action") and never repeat, so
// a handle kept past its action's end names nothing.
//
//     PoolHandle h = the<ActionManager>()->runSequence({new Actions::Delay(1.0f),
//         new Actions::FadeNodeTo(node, 0.5f, 0.0f), new Actions::SendEvent(node, Symbolize("faded"), nullptr)});
//     the<ActionManager>()->removeAction(h); // nothing once it has ended
class ActionManager {
public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;
    ~ActionManager();

    // Empties the lists (deleting what they hold) and restarts the class
    // count. Handles go on counting: one kept from before names nothing.
    void init();
    // One frame with the application's steps.
    void update();
    // One frame with the given steps (seconds).
    void advance(float scaledStep, float realStep);

    // Takes the action (non-null) and returns its handle.
    PoolHandle runAction(Actions::ActionBase* action);
    PoolHandle runRealtimeAction(Actions::ActionBase* action);
    // One Sequence of the actions, up to the first null.
    PoolHandle runSequence(std::initializer_list<Actions::ActionBase*> actions);
    PoolHandle runRealtimeSequence(std::initializer_list<Actions::ActionBase*> actions);

    // Stops advancing the action of a live handle and deletes it (a pending
    // one at once, a running one at the end of the next pass) unless it is
    // preserved; nothing for a stale handle. Neither stops nor finishes it.
    void removeAction(PoolHandle handle);
    void removeAction(Actions::ActionBase* action);
    // Retires the action (unless it is already) and deletes it, unless it is
    // preserved, when the current or next pass ends.
    void markForDeletion(Actions::ActionBase** action);
    // Started and not finished.
    bool isRunning(PoolHandle handle) const;
    Actions::ActionBase* getAction(PoolHandle handle) const;

    // Deletes every action, preserved or not (a scene unload). Called from
    // inside an action's update, the actions are retired at once and deleted
    // when the pass ends.
    void killAll();
    void shutdown() { killAll(); }

    // Diagnostic: logs "tasking works: <text>".
    void testTask(const char* text);

    size_t numActions() const { return m_handles.size(); }
    // Inside the per-frame pass: an action is being advanced. What would
    // delete the actions under the pass (a scene unload) waits until it ends.
    bool updating() const { return m_updating; }
    // The next action class id (start-up registration of the class records).
    u32 nextClassId() { return ++m_classCounter; }

private:
    void deleteAll();

    std::vector<Actions::ActionBase*> m_active;
    std::vector<Actions::ActionBase*> m_pending;
    std::vector<Actions::ActionBase*> m_toDelete;
    std::map<PoolHandle, Actions::ActionBase*> m_handles;
    unsigned long long m_counter = 0;
    u32 m_classCounter = 0;
    bool m_updating = false;
    bool m_killRequested = false;
};

} // namespace KRN
