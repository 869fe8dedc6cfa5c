#pragma once

#include "Tarnvale/behaviours/BehaviourSupport.h"
#include "components/ai/Behaviour.h"

namespace KorrinGames {

// Picks one of up to five idle variants while its state lasts, anew after
// each random interval: the flags "picked1" to "picked5" show the choice and
// "idleChanged" (payload: this) announces it. Leaving the state clears the
// choice silently.
class PickIdleAnimationBehaviour : public KRN::Behaviour {
    KRN_COMPONENT(PickIdleAnimationBehaviour, KRN::Behaviour, 0)
public:
    struct Def : KRN::Behaviour::Def {
        uint32_t animationCount = 3;
        KRN::V2f intervalRange = KRN::V2f(2.0f, 8.0f);
    };

    static void declareProperties(KRN::ComponentProperties<PickIdleAnimationBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum) {}

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;

    void pick();
    int picked() const { return m_picked; }
    // 1 + floor(count * r), kept at count when r reaches 1.
    static int variantFor(uint32_t count, double r);

    uint32_t animationCount = 3;
    KRN::V2f intervalRange = KRN::V2f(2.0f, 8.0f);

private:
    template <int N>
    bool isPicked() const
    {
        return m_picked == N;
    }

    int m_picked = 0;
    BehaviourTimer m_pick;
};

} // namespace KorrinGames
