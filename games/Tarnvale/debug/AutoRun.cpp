/*
 * Keeps levels changing without a player: each "roundStarts" schedules a switch, and a round that
 * starts in the new level schedules the next. The modes have a fixed precedence, with repeatLevel
 * before everything and the random choice last. Handles of scheduled switches are kept so that
 * deInit can cancel those still pending, since they call back into this object.
 */
#include "Tarnvale/debug/AutoRun.h"

#include "Tarnvale/GameSymbols.h"

#include "core/EventManager.h"
#include "core/tasks/TaskManager.h"
#include "gameflow/GameStateManager.h"

#include <cstdlib>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(AutoRun)

void AutoRun::declareProperties(ComponentProperties<AutoRun>& p)
{
    p.field("printMemStats", &AutoRun::printMemStats, &Def::printMemStats);
    p.field("repeatLevel", &AutoRun::repeatLevel, &Def::repeatLevel);
    p.field("duration", &AutoRun::duration, &Def::duration);
    p.field("everything", &AutoRun::everything, &Def::everything);
}

void AutoRun::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_kinds.clear();
        m_tasks.clear();
        m_subscribed = false;
    } else if (stage == InitStage::SceneLoaded) {
        EventManager* events = the<EventManager>();
        if (Event* e = events->getEvent(FixedSymbolize("roundStarts"))) {
            e->connectMethod<AutoRun, &AutoRun::start>(this);
            events->addSubscriber(this, e);
            m_subscribed = true;
        }
        m_kinds.push_back(Symbols::Singleplayer);
    }
}

void AutoRun::deInit()
{
    // Either manager may already be gone at shutdown, so both are checked before use.
    if (m_subscribed && Singleton<EventManager>::exists())
        the<EventManager>()->unsubscribeAll(this);
    m_subscribed = false;
    m_kinds.clear();
    if (Singleton<TaskManager>::exists())
        for (PoolHandle task : m_tasks)
            if (the<TaskManager>()->isValid(task))
                the<TaskManager>()->cancel(task, true);
    m_tasks.clear();
    Component::deInit();
}

void AutoRun::start(void*)
{
    TaskManager* tasks = the<TaskManager>();
    // Drops handles of switches that have already run, so the list does not grow with every round.
    std::erase_if(m_tasks, [tasks](PoolHandle task) { return !tasks->isValid(task); });
    // Each start adds its own task: two rounds starting within duration leave two switches
    // pending.
    m_tasks.push_back(
        tasks->addTask(duration, Task0<void>::createTask<AutoRun, &AutoRun::switchLevel>(this), true, false));
}

void AutoRun::switchLevel()
{
    GameStateManager* states = the<GameStateManager>();
    if (repeatLevel) {
        states->resetLevel();
    } else if (everything) {
        states->loadLevel(states->currentLevelIndex() + 1);
    } else if (!m_kinds.empty()) {
        const size_t n = m_kinds.size();
        // Scales the random number to 0..n-1 and cuts off the fraction. With the single kind added
        // at SceneLoaded the factor n-1 is 0, so the index is 0; the check on the next line keeps
        // a rounded-up result inside the list.
        const size_t index = size_t(float(n - 1) * float(std::rand()) / 2147483647.0f);
        states->loadRandomLevel(m_kinds[index < n ? index : 0], true);
    }
}

} // namespace KorrinGames
