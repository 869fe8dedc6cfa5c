#pragma once

#include "Tarnvale/creatures/GameBrain.h"

namespace KorrinGames {

// The species brains of three AI birds. Each tags its node "bird",
// "creature" and its species at DefApplied and appends its own rows to the
// game brain's graph in wire(). A row whose reader the node lacks (the
// daw's Grabber, the buzzard's WorldView) is left out with one warning;
// the other rows work.

// The buzzard: back to routine on "flyAway", from alarm to accomplished on
// "dashHit" and back on "readyToAttack" or once nothing is suspicious. With
// a CreaturesObserver and a BirdDashMovement (those exact classes) it also
// has "attackFromAbove": entered from alarm while a mammal intruder is not
// more than half the dash's reach below it and the dash is ready, left once
// it is more than the whole reach above, the intruder is no mammal or the
// dash is not ready. The reach is read once, when wiring.
class BuzzardBrain : public GameBrain {
    KRN_COMPONENT(BuzzardBrain, GameBrain, KRN::UpdateStage::FrameAnimate)
public:
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void wire() override;
    void update(KRN::UpdateStage::Enum stage) override { GameBrain::update(stage); }

    // Null without the observer and dash.
    KRN::State* attackFromAbove() const { return m_attackFromAbove; }
    // The dash's "maxDistance" as it was when wiring (0 before).
    float dashDistance() const { return m_dashDistance; }

private:
    KRN::State* m_attackFromAbove = nullptr;
    float m_dashDistance = 0.0f;
    bool m_reported = false;
};

// The daw: back to routine on "flyAway"; from alarm to accomplished while
// its Grabber has a target, and back to routine once it has none.
class DawBrain : public GameBrain {
    KRN_COMPONENT(DawBrain, GameBrain, KRN::UpdateStage::FrameAnimate)
public:
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override { GameBrain::deInit(); }
    void wire() override;
    void update(KRN::UpdateStage::Enum stage) override { GameBrain::update(stage); }

private:
    bool m_reported = false;
};

// The robin: rests until "flyAway".
class RobinBrain : public GameBrain {
    KRN_COMPONENT(RobinBrain, GameBrain, KRN::UpdateStage::FrameAnimate)
public:
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override { GameBrain::deInit(); }
    void wire() override;
    void update(KRN::UpdateStage::Enum stage) override { GameBrain::update(stage); }
};

} // namespace KorrinGames
