#pragma once

#include "components/audio/SoundEvent.h"

#include <vector>

namespace KRN {

// A sound event that picks its sound at random from a pool at every play,
// so that repeated sounds do not repeat one recording. With an empty pool
// it plays its own sound.
class SoundEventMux : public SoundEvent {
    KRN_COMPONENT(SoundEventMux, SoundEvent, UpdateStage::DebugDrawExtra)
public:
    struct Def : SoundEvent::Def {
        std::vector<Symbol> soundPool;
    };

    static void declareProperties(ComponentProperties<SoundEventMux>& p);

    void play(float factor) override;
    void update(UpdateStage::Enum stage) override { SoundEvent::update(stage); }

    std::vector<Symbol> soundPool() const { return m_pool; }
    void setSoundPool(std::vector<Symbol> names);

private:
    std::vector<Symbol> m_pool;
    std::vector<Sound*> m_resolved;
    uint64_t m_generation = 0;
};

} // namespace KRN
