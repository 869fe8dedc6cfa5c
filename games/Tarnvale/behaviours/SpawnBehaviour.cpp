/*
 * Ties a spawner on the same node to a brain state: entry starts it and exit stops it. The name is
 * resolved to a handle, and the start and stop calls go through resolvedSpawner, which gives null
 * when there is none, so a node without a matching spawner just runs the base behaviour.
 */
#include "Tarnvale/behaviours/SpawnBehaviour.h"

#include "components/flow/Spawner.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(SpawnBehaviour)

void SpawnBehaviour::declareProperties(KRN::ComponentProperties<SpawnBehaviour>& p)
{
    p.accessor("spawner", &SpawnBehaviour::spawner, &SpawnBehaviour::setSpawner, &Def::spawner);
}

void SpawnBehaviour::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Behaviour::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_spawnerName = KRN::Symbol();
        m_spawner = KRN::PoolHandle();
    } else if (stage == KRN::InitStage::SceneLoaded) {
        m_spawner = KRN::PoolHandle();
        // A name set before the Created stage was only stored, so the lookup is done here.
        setSpawner(m_spawnerName);
    } else if (stage == KRN::InitStage::LevelStarted) {
        // A clocked Spawner starts itself at the level's start (it comes
        // first on the node): outside the state it must not run.
        if (KRN::Spawner* s = resolvedSpawner(); s && !inState())
            s->stopSpawning();
    }
}

void SpawnBehaviour::setSpawner(KRN::Symbol name)
{
    m_spawnerName = name;
    // A name that matches nothing replaces the former handle too, so the old spawner is no longer
    // controlled.
    if (initStage() >= KRN::InitStage::Created && owner())
        m_spawner = KRN::handleOf(owner()->getComponent<KRN::Spawner>(name));
}

KRN::Spawner* SpawnBehaviour::resolvedSpawner() const
{
    return m_spawner.isNull() ? nullptr : KRN::resolveComponent<KRN::Spawner>(m_spawner);
}

void SpawnBehaviour::onEnterState(void* payload)
{
    if (KRN::Spawner* s = resolvedSpawner())
        s->startSpawning();
    KRN::Behaviour::onEnterState(payload);
}

void SpawnBehaviour::onExitState(void* payload)
{
    if (KRN::Spawner* s = resolvedSpawner())
        s->stopSpawning();
    KRN::Behaviour::onExitState(payload);
}

} // namespace KorrinGames
