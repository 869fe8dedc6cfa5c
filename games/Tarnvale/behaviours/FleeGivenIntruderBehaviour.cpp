/*
 * Supplies the engine's flee behaviour with a node chosen by the level. The "intruder" name, the
 * spawner and the player all go into m_given, and the intruder() override returns the node it
 * holds. The two signal handlers check their flags when the signal arrives.
 */
#include "Tarnvale/behaviours/FleeGivenIntruderBehaviour.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(FleeGivenIntruderBehaviour)

void FleeGivenIntruderBehaviour::declareProperties(KRN::ComponentProperties<FleeGivenIntruderBehaviour>& p)
{
    p.accessor<KRN::PropertyType::Name>("intruder", &FleeGivenIntruderBehaviour::intruderName,
                                        &FleeGivenIntruderBehaviour::setIntruderName, &Def::intruder);
    p.field("setSpawnerAsIntruder", &FleeGivenIntruderBehaviour::setSpawnerAsIntruder, &Def::setSpawnerAsIntruder);
    p.field("setPlayerAsIntruder", &FleeGivenIntruderBehaviour::setPlayerAsIntruder, &Def::setPlayerAsIntruder);
}

void FleeGivenIntruderBehaviour::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::FleeIntruderBehaviour::init(data, stage);
    if (stage == KRN::InitStage::Allocated)
        setSpawnerAsIntruder = setPlayerAsIntruder = false;
    // Comes after the reset above, so at Allocated m_given is passed a cleared player flag.
    m_given.init<FleeGivenIntruderBehaviour, &FleeGivenIntruderBehaviour::onSpawned,
                 &FleeGivenIntruderBehaviour::onPlayersLoaded>(this, stage, setPlayerAsIntruder);
}

void FleeGivenIntruderBehaviour::setIntruderName(KRN::Symbol name)
{
    // True from SceneLoaded on, so m_given can tell a name changed in play from one set while
    // loading.
    m_given.setName(name, initStage() >= KRN::InitStage::SceneLoaded);
}

void FleeGivenIntruderBehaviour::onSpawned(void* spawnerNode)
{
    if (setSpawnerAsIntruder)
        m_given.take(static_cast<KRN::Node*>(spawnerNode));
}

void FleeGivenIntruderBehaviour::onPlayersLoaded(void*)
{
    if (setPlayerAsIntruder)
        m_given.takePlayer();
}

} // namespace KorrinGames
