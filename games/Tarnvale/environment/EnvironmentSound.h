#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

#include <cstdint>

namespace KorrinGames {

// Muffles the whole mix while its node is under water: it counts the
// "waterEntered" and "waterLeft" its node hears and fades the cut-off of a
// low-pass effect on the channel group "master" down to 500 Hz on going
// under (0.5 s, fast at first) and back to 22000 Hz on coming out (0.75 s,
// slow at first), after which the effect is bypassed.
//
// The count and the running fade are class-wide: every EnvironmentSound
// shares them, and each new one resets them. It also listens to
// "enterSkydive" and "exitSkydive", which change nothing.
class EnvironmentSound : public KRN::Component {
    KRN_COMPONENT(EnvironmentSound, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {};

    static constexpr float MutedCutoff = 500.0f;
    static constexpr float OpenCutoff = 22000.0f;

    // Allocated: the class-wide state reset. Created: the four events, and
    // the master's low-pass effect, bypassed (added when missing).
    void init(void* data, KRN::InitStage::Enum stage) override;
    // While the application runs, the mix goes unfiltered.
    void deInit() override;

    void onWaterEntered(void*);
    void onWaterLeft(void*);
    void enterSkydive(void*) {}
    void exitSkydive(void*) {}
    // Starts the fade after the count changed.
    void waterLowpass(bool entered);

    static inline int32_t WaterCounter = 0;
    static inline KRN::PoolHandle LowPassAction;
};

} // namespace KorrinGames
