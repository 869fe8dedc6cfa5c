#include "components/flow/Spawner.h"

#include "actions/ActionManager.h"
#include "actions/ComponentActions.h"
#include "actions/CoreActions.h"
#include "core/tasks/Task.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Spawner)

void Spawner::declareProperties(ComponentProperties<Spawner>& p)
{
    p.field("interval", &Spawner::m_interval, &Def::interval, "min=0.1");
    p.field("autoStart", &Spawner::m_autoStart, &Def::autoStart);
    p.field("initialDelay", &Spawner::m_initialDelay, &Def::initialDelay, "step=0.1 min=0 max=1000");
}

void Spawner::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::DefApplied) {
        m_spawned.clear();
        // A Def applied again while the clock runs keeps its handle, so that
        // deInit still ends it.
        if (!Singleton<ActionManager>::exists() || !the<ActionManager>()->getAction(m_clock))
            m_clock = PoolHandle();
        if (m_templateName.empty())
            m_interval = 0.0f;
    } else if (stage == InitStage::LevelStarted) {
        if (m_interval > 0.0f)
            startSpawning();
        else if (m_autoStart)
            spawn(nullptr);
    }
}

void Spawner::deInit()
{
    stopSpawning();
    m_spawned.clear();
    Super::deInit();
}

void Spawner::startSpawning()
{
    // The clock's task calls this spawner: a clock left running beside the
    // new one would call it after it is freed.
    stopSpawning();
    using SpawnCall = void (SpawnerBase::*)(u32, std::vector<PoolHandle>*);
    constexpr SpawnCall call = &SpawnerBase::spawn;
    const PoolHandle task =
        Task2<void, u32, std::vector<PoolHandle>*>::createTask<SpawnerBase, call>(this, m_amount, &m_spawned);
    auto* period = new Actions::Sequence({new Actions::Delay(m_initialDelay), new Actions::Task(task, true),
                                          new Actions::Delay(m_interval - m_initialDelay), nullptr});
    m_clock = Singleton<ActionManager>::instance()->runAction(new Actions::RepeatForever(period));
}

void Spawner::stopSpawning()
{
    if (Singleton<ActionManager>::exists())
        the<ActionManager>()->removeAction(m_clock);
}

} // namespace KRN
