#pragma once

#include "components/logic/SpawnerBase.h"
#include "core/EventManager.h"

namespace KorrinGames {

// Spills coin orbs in a ring round its node when "event" (on its node)
// comes. With lives left: 80 orbs at 4.5 degree steps, all at
// "spawnSpeed", handed to the RevivalDirector of the same node; the coins
// stay. Without: one orb per coin of the session at 0.7 to 1.3 times the
// speed, and the coins go to 0. Orbs are spawned one at a time; a spawn that
// yields no orb ends the spill with one notice, and the coins not spilled
// stay. No more orbs than the node and component pools have room for are
// spilled (one notice, a ring of that many). With lives and no
// RevivalDirector nothing is spilled.
class CoinOrbDispenser : public KRN::SpawnerBase {
    KRN_COMPONENT(CoinOrbDispenser, KRN::SpawnerBase, 0)
public:
    struct Def : KRN::SpawnerBase::Def {
        KRN::Symbol event;
        float spawnSpeed = 10.0f;
    };

    static void declareProperties(KRN::ComponentProperties<CoinOrbDispenser>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum) {}

    KRN::Symbol event() const { return m_event; }
    // Moves the subscription; connected from SceneLoaded on.
    void setEvent(KRN::Symbol name);
    // The spill; sender is the component that sent the event.
    void onEvent(void* sender);

    float spawnSpeed() const { return m_spawnSpeed; }

private:
    KRN::Symbol m_event;
    float m_spawnSpeed = 10.0f;
    KRN::EventHandle m_bound; // the event while subscribed
};

} // namespace KorrinGames
