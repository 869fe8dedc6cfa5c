/*
 * Relights the fire on its own node after random delays, using one reusable task kept in
 * m_ignitionTask. Level start and later extinctions feed scheduleIn, which picks a delay and
 * queues that task; the task runs ignite, which writes the property on the node. The task has to
 * exist before LevelStarted, so init makes it earlier and replaces it when its handle is no longer
 * valid.
 */
#include "Tarnvale/fire/IntervalIgnite.h"

#include "Tarnvale/GameEvents.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/tasks/TaskManager.h"

#include <cstdlib>

namespace KorrinGames {

namespace {
constexpr float intervalZeroTolerance = 1e-6f;
}

void IntervalIgnite::declareProperties(KRN::ComponentProperties<IntervalIgnite>& p)
{
    p.field("timeTillIgnitionRange", &IntervalIgnite::m_timeTillIgnitionRange, &Def::timeTillIgnitionRange);
    p.field("timeTillReignitionRange", &IntervalIgnite::m_timeTillReignitionRange, &Def::timeTillReignitionRange);
    p.field("igniteAtStartup", &IntervalIgnite::m_igniteAtStartup, &Def::igniteAtStartup);
}

void IntervalIgnite::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    if (stage == KRN::InitStage::Allocated) {
        if (!tasks->isValid(m_ignitionTask))
            m_ignitionTask = KRN::createTask<&IntervalIgnite::ignite>(this);
    } else if (stage == KRN::InitStage::Created) {
        listenOnOwnNode<IntervalIgnite, &IntervalIgnite::onExtinguish>(this, "onExtinction");
    } else if (stage == KRN::InitStage::SceneLoaded) {
        // A node carried over from the last level lost its task with that
        // level's unload.
        if (!tasks->isValid(m_ignitionTask))
            m_ignitionTask = KRN::createTask<&IntervalIgnite::ignite>(this);
    } else if (stage == KRN::InitStage::LevelStarted) {
        if (!m_igniteAtStartup || !active())
            return;
        // Both ends have to be below 1e-6 to light at once; a range of 0 to 5 still gets a random
        // delay.
        if (m_timeTillIgnitionRange.x < intervalZeroTolerance && m_timeTillIgnitionRange.y < intervalZeroTolerance)
            ignite();
        else
            scheduleIn(m_timeTillIgnitionRange);
    }
}

void IntervalIgnite::deInit()
{
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_ignitionTask, true);
    m_ignitionTask = KRN::PoolHandle();
    Super::deInit();
}

void IntervalIgnite::scheduleIn(KRN::V2f range)
{
    const double r = double(std::rand()) / 2147483647.0;
    // With r = 0.5, a range of 10 to 60 gives 10 + 50 * 0.5 = 35 seconds.
    const float delay = float(double(range.x) + double(range.y - range.x) * r);
    // A pending ignition moves: the last extinction decides.
    the<KRN::TaskManager>()->addTask(delay, m_ignitionTask, false, false);
}

void IntervalIgnite::setActive(bool on)
{
    // The base call comes first so that onExtinguish, which hears the event sent below, finds the
    // component inactive and does not queue the task again.
    Super::setActive(on);
    if (on)
        return;
    // The handle is kept, since scheduleIn queues the same task after a reactivation; deInit drops
    // it.
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_ignitionTask, false);
    if (KRN::Node* node = owner())
        the<KRN::EventManager>()->getEvent(node, "onExtinction")->emit(this);
}

void IntervalIgnite::ignite()
{
    if (!active())
        return;
    const bool burning = true;
    if (KRN::Node* node = owner())
        node->setPropertyValue("Burnable", "isBurning", &burning);
}

void IntervalIgnite::onExtinguish(void*)
{
    if (active())
        scheduleIn(m_timeTillReignitionRange);
}

KRN_REGISTER_COMPONENT(IntervalIgnite)

} // namespace KorrinGames
