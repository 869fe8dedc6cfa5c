#pragma once

#include "components/logic/SpawnerBase.h"

#include <vector>

namespace KRN {

// Spawns on a clock: "initialDelay" seconds after the start and every
// "interval" seconds after that (game time), all through one handle list,
// so "poolSize" caps how many of the clock's nodes live at once. Without a
// clock, "autoStart" spawns once at level start.
class Spawner : public SpawnerBase {
    KRN_COMPONENT(Spawner, SpawnerBase, 0)
public:
    struct Def : SpawnerBase::Def {
        float interval = 0.0f;
        bool autoStart = false;
        float initialDelay = 0.0f;
    };

    static void declareProperties(ComponentProperties<Spawner>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum) {}

    // Starts the clock, ending one that runs: only one clock calls this spawner.
    void startSpawning();
    void stopSpawning();

    float interval() const { return m_interval; }
    // The running clock's action; a stale handle once it was removed.
    PoolHandle clock() const { return m_clock; }
    const std::vector<PoolHandle>& spawnedNodes() const { return m_spawned; }

private:
    float m_interval = 0.0f;
    bool m_autoStart = false;
    float m_initialDelay = 0.0f;
    std::vector<PoolHandle> m_spawned;
    PoolHandle m_clock;
};

} // namespace KRN
