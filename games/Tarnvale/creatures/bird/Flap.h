#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// Presses an AI bird's flap button for it: every control tick, when the bird
// is slower than its minimum velocity or its "flapImpulseCapacitor" holds
// less than "minImuplseCapacity", the pilot's flap flag goes up; the bird's
// state machine performs the flap as for the player, and a share of the
// animator's successful-flap delay after "enterDoTheFlap" the button is let
// go so that the next flap can follow.
//
// The minimum velocity is "minVelocityFactor" times the flying movement's
// current maximum velocity at the time the factor is set (or at Created),
// not later. Pilot, body and state machine are required: without one the
// component stays inactive, unreported.
class Flap : public KRN::Component {
    KRN_COMPONENT(Flap, KRN::Component, KRN::UpdateStage::TickControl)
public:
    struct Def : KRN::Component::Def {
        float waitForFlapFactor = 0.2f;
        float minImuplseCapacity = 0.9f; // raw capacitor charge
        float minVelocityFactor = 1.2f;  // of the flying movement's maxVelocity
    };
    static void declareProperties(KRN::ComponentProperties<Flap>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    float minVelocityFactor() const { return m_minVelocityFactor; }
    void setMinVelocityFactor(float factor);
    float minVelocity() const { return m_minVelocity; }
    KRN::PoolHandle releaseTask() const { return m_releaseTask; }

    void releaseFlap();
    void onEnterDoTheFlap(void*);
    void onRelease(void*) { releaseFlap(); }

    float waitForFlapFactor = 0.2f;
    float minImuplseCapacity = 0.9f;

private:
    float m_minVelocityFactor = 1.2f;
    float m_minVelocity = 0.0f;
    KRN::PoolHandle m_releaseTask;
    KRN::PoolHandle m_pilot, m_body, m_machine, m_capacitor, m_animator;
};

} // namespace KorrinGames
