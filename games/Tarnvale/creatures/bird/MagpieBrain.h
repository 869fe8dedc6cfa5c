#pragma once

#include "Tarnvale/creatures/GameBrain.h"

namespace KorrinGames {

class Grabber;
class MagpieObserver;
class ThrowBehaviour;

// The decisions of a shard-stealing bird: besides the game brain's moods it
// retrieves the shard, flees with it, teases the player with it, throws it,
// pauses once it lost it, or guards while a fellow magpie goes for it. Every
// frame a carrying magpie that has the player nearer than passRadius throws
// the shard to the best-placed fellow magpie its observer lists (near, away
// from the player, in sight, not pausing, dry and not critical), aiming
// where that one will be, and makes it the elected one for a second.
//
// Its Grabber, ThrowBehaviour and MagpieObserver are taken by handle when
// it is wired; rows that read one the node lacks are left out, reported once.
class MagpieBrain : public GameBrain {
    KRN_COMPONENT(MagpieBrain, GameBrain, KRN::UpdateStage::FrameAnimate)
public:
    struct Def : GameBrain::Def {
        float passRadius = 10.0f; // world units
    };

    static void declareProperties(KRN::ComponentProperties<MagpieBrain>& p);
    // DefApplied: the six states and the tags.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;

    void wire() override;
    // The machine, then the pass.
    void update(KRN::UpdateStage::Enum stage) override;

    // Throws to the best receiver when the player is near; returns it (or null).
    MagpieObserver* pass();

    // No shard held, or a player seen.
    bool shouldRetrieve() const;
    bool throwing() const;
    bool hasMaster() const;

    Grabber* grabber() const;
    ThrowBehaviour* thrower() const;
    MagpieObserver* observer() const;

    float passRadius = 10.0f;

private:
    KRN::State* m_retrieve = nullptr;
    KRN::State* m_flee = nullptr;
    KRN::State* m_tease = nullptr;
    KRN::State* m_pause = nullptr;
    KRN::State* m_throw = nullptr;
    KRN::State* m_guard = nullptr;
    KRN::PoolHandle m_grabber;
    KRN::PoolHandle m_thrower;
    KRN::PoolHandle m_observer;
};

} // namespace KorrinGames
