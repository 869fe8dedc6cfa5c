#pragma once

#include "components/ai/Behaviour.h"

namespace KRN {
class Spawner;
}

namespace KorrinGames {

// Runs one of the node's spawners while its brain state lasts: the one of
// the component name "spawner", or the first one when that is empty. A name
// changed while running takes effect at the next entry or exit. A clocked
// spawner that started itself at the level's start is stopped then unless
// the state is current (the spawner must come before the behaviour).
class SpawnBehaviour : public KRN::Behaviour {
    KRN_COMPONENT(SpawnBehaviour, KRN::Behaviour, 0)
public:
    struct Def : KRN::Behaviour::Def {
        KRN::Symbol spawner;
    };

    static void declareProperties(KRN::ComponentProperties<SpawnBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum) {}

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;

    KRN::Symbol spawner() const { return m_spawnerName; }
    void setSpawner(KRN::Symbol name);
    KRN::Spawner* resolvedSpawner() const;

private:
    KRN::Symbol m_spawnerName;
    KRN::PoolHandle m_spawner;
};

} // namespace KorrinGames
