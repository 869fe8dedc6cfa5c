#pragma once

#include "Tarnvale/gameplay/Dispensible.h"

#include <cstdint>

namespace KorrinGames {

// A coin: a Dispensible that adds "amount" to the session's coins when
// collected. Every collection that reaches 80 coins turns 80 of them into
// a life ("oneLifeUp"), at most one per orb; then "coinCollected" goes out
// globally and on the collector. Spilled by the bird (a spawner under a
// "player" root) it starts at rest and meets the level's geometry only when
// no lives are left. "reviving" is a flag for level data only.
class CoinOrb : public Dispensible {
    KRN_COMPONENT(CoinOrb, Dispensible, KRN::UpdateStage::TickLogic)
public:
    struct Def : Dispensible::Def {
        uint32_t amount = 1;
        bool reviving = false;
    };

    static void declareProperties(KRN::ComponentProperties<CoinOrb>& p);

    void onSpawned(void* spawnerNode) override;
    void onCollected(KRN::Node* collector) override;

    uint32_t amount() const { return m_amount; }
    bool reviving() const { return m_reviving; }

private:
    uint32_t m_amount = 1;
    bool m_reviving = false;
};

} // namespace KorrinGames
