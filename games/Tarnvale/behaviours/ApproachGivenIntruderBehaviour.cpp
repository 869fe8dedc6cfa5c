/*
 * Feeds one GivenNode, m_given, from three sources: the "target" name, the spawner passed with
 * "spawned", and the player once players are loaded. The target() override returns the node
 * m_given holds, so the steering itself stays in the base class. Each of the two handlers acts
 * only while its own flag is set.
 */
#include "Tarnvale/behaviours/ApproachGivenIntruderBehaviour.h"

#include "core/GameClock.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(ApproachGivenIntruderBehaviour)

void ApproachGivenIntruderBehaviour::declareProperties(KRN::ComponentProperties<ApproachGivenIntruderBehaviour>& p)
{
    p.field("setSpawnerAsTarget", &ApproachGivenIntruderBehaviour::setSpawnerAsTarget, &Def::setSpawnerAsTarget);
    p.field("setPlayerAsIntruder", &ApproachGivenIntruderBehaviour::setPlayerAsIntruder, &Def::setPlayerAsIntruder);
    p.accessor("target", &ApproachGivenIntruderBehaviour::targetName, &ApproachGivenIntruderBehaviour::setTargetName,
               &Def::target);
    p.setUpdateDelay(KRN::UpdateStage::TickLogic, 1.0f / KRN::GameClock::TARGET_FPS);
}

void ApproachGivenIntruderBehaviour::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::ApproachIntruderBehaviour::init(data, stage);
    if (stage == KRN::InitStage::Allocated)
        setSpawnerAsTarget = setPlayerAsIntruder = false;
    // Runs at every stage, after the base; at Allocated the flags are already cleared, so m_given
    // is not handed a leftover value.
    m_given.init<ApproachGivenIntruderBehaviour, &ApproachGivenIntruderBehaviour::onSpawned,
                 &ApproachGivenIntruderBehaviour::onPlayersLoaded>(this, stage, setPlayerAsIntruder);
}

void ApproachGivenIntruderBehaviour::setTargetName(KRN::Symbol name)
{
    // The second argument is true once this component has reached SceneLoaded, which tells m_given
    // a run-time change from a name set during loading.
    m_given.setName(name, initStage() >= KRN::InitStage::SceneLoaded);
}

void ApproachGivenIntruderBehaviour::onSpawned(void* spawnerNode)
{
    if (setSpawnerAsTarget)
        m_given.take(static_cast<KRN::Node*>(spawnerNode));
}

void ApproachGivenIntruderBehaviour::onPlayersLoaded(void*)
{
    if (setPlayerAsIntruder)
        m_given.takePlayer();
}

} // namespace KorrinGames
