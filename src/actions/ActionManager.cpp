#include "actions/ActionManager.h"

#include "actions/Action.h"
#include "actions/CoreActions.h"
#include "core/GameClock.h"
#include "platform/os/Logger.h"

#include <algorithm>

namespace KRN {

using Actions::ActionBase;

ActionManager::~ActionManager() { deleteAll(); }

void ActionManager::init()
{
    deleteAll();
    m_classCounter = 0;
}

void ActionManager::update()
{
    const GameClock* gameClock = the<GameClock>();
    advance(float(gameClock->dt()), float(gameClock->realDt()));
}

void ActionManager::advance(float scaledStep, float realStep)
{
    m_active.insert(m_active.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();

    // Actions run during the pass go to the pending list; the active list
    // itself does not change until the pass ends.
    m_updating = true;
    for (size_t k = 0; k < m_active.size(); ++k) {
        ActionBase* action = m_active[k];
        if (!action->m_retired)
            action->update(action->m_realTime ? realStep : scaledStep);
        if (!action->m_retired && action->isDone()) {
            action->m_retired = true;
            m_toDelete.push_back(action);
        }
    }
    m_updating = false;

    if (m_killRequested) {
        m_killRequested = false;
        deleteAll();
        return;
    }
    // An action marked for deletion while pending leaves the pending list too.
    for (ActionBase* action : m_toDelete) {
        for (std::vector<ActionBase*>* list : {&m_active, &m_pending}) {
            auto it = std::find(list->begin(), list->end(), action);
            if (it != list->end()) {
                m_handles.erase(action->m_handle);
                list->erase(it);
                break;
            }
        }
    }
    for (ActionBase* action : m_toDelete)
        if (!action->isPreserved())
            delete action;
    m_toDelete.clear();
}

PoolHandle ActionManager::runAction(ActionBase* action)
{
    if (!action)
        return PoolHandle();
    action->m_handle = PoolHandle(++m_counter);
    m_handles[action->m_handle] = action;
    m_pending.push_back(action);
    return action->m_handle;
}

PoolHandle ActionManager::runRealtimeAction(ActionBase* action)
{
    if (!action)
        return PoolHandle();
    action->setRealTime(true);
    return runAction(action);
}

PoolHandle ActionManager::runSequence(std::initializer_list<ActionBase*> actions)
{
    return runAction(new Actions::Sequence(actions));
}

PoolHandle ActionManager::runRealtimeSequence(std::initializer_list<ActionBase*> actions)
{
    return runRealtimeAction(new Actions::Sequence(actions));
}

void ActionManager::removeAction(PoolHandle handle)
{
    if (ActionBase* action = getAction(handle))
        removeAction(action);
}

void ActionManager::removeAction(ActionBase* action)
{
    if (!action)
        return;
    if (std::find(m_active.begin(), m_active.end(), action) != m_active.end()) {
        if (!action->m_retired) {
            action->m_retired = true;
            m_toDelete.push_back(action);
        }
        return;
    }
    auto it = std::find(m_pending.begin(), m_pending.end(), action);
    if (it != m_pending.end()) {
        m_handles.erase(action->m_handle);
        m_pending.erase(it);
        if (!action->isPreserved())
            delete action;
    }
}

void ActionManager::markForDeletion(ActionBase** action)
{
    if (!action || !*action || (*action)->m_retired)
        return;
    (*action)->m_retired = true;
    m_toDelete.push_back(*action);
}

void ActionManager::testTask(const char* text) { KRN_LOG("tasking works: %s", text ? text : ""); }

bool ActionManager::isRunning(PoolHandle handle) const
{
    const ActionBase* action = getAction(handle);
    return action && action->hasBeenCalled() && !action->finished();
}

ActionBase* ActionManager::getAction(PoolHandle handle) const
{
    auto it = m_handles.find(handle);
    return it == m_handles.end() ? nullptr : it->second;
}

void ActionManager::killAll()
{
    if (!m_updating) {
        deleteAll();
        return;
    }
    // Inside the pass: nothing is advanced any more, the pass ends, then all go.
    for (ActionBase* action : m_active)
        action->m_retired = true;
    for (ActionBase* action : m_pending)
        action->m_retired = true;
    m_handles.clear();
    m_killRequested = true;
}

void ActionManager::deleteAll()
{
    m_handles.clear();
    std::vector<ActionBase*> all;
    all.swap(m_active);
    all.insert(all.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
    // Retired actions are in the active list too; preserved ones that were
    // already taken out belong to their owners. One marked for deletion that
    // the manager never ran goes as the end of a pass would have let it go.
    std::vector<ActionBase*> marked;
    marked.swap(m_toDelete);
    for (ActionBase* action : marked)
        if (std::find(all.begin(), all.end(), action) == all.end() && !action->isPreserved())
            delete action;
    for (ActionBase* action : all)
        delete action;
}

} // namespace KRN
