#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"

namespace KRN {
class SpriteRenderer;
}

namespace KorrinGames {

// A tutorial hint: the node's sprite pulses (fade in, stay, fade out, pause)
// until the player has flapped "playerFlapsNeeded" times, then stays hidden.
// Flaps count only while the hint is switched on: level data places it
// inactive and switches it on when the hint is due.
class FlapButtonHUD : public KRN::Component {
    KRN_COMPONENT(FlapButtonHUD, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        float pauseDuration = 0.2f; // seconds dark between pulses
        float fadeDuration = 0.1f;  // seconds of each fade
        float stayDuration = 0.3f;  // seconds fully visible
        uint16_t playerFlapsNeeded = 10;
        KRN::FixedSymbol dawName = KRN::FixedSymbolize("daw_001");
    };
    static void declareProperties(KRN::ComponentProperties<FlapButtonHUD>& p);

    enum Phase : int32_t { FadeIn = 0, Stay = 1, FadeOut = 2, Pause = 3 };

    void init(void* data, KRN::InitStage::Enum stage) override;
    void setActive(bool on) override;
    void update(KRN::UpdateStage::Enum stage);
    void onFlapStarted(void*);

    Phase phase() const { return Phase(m_phase); }
    uint32_t flapCount() const { return m_flapCount; }
    bool done() const { return m_done; }

private:
    float m_fadeDuration = 0.1f;
    float m_pauseDuration = 0.2f;
    float m_stayDuration = 0.3f;
    uint16_t m_playerFlapsNeeded = 10;
    KRN::FixedSymbol m_dawName; // kept and saved for the data; nothing reads it
    float m_phaseStart = 0.0f;
    int32_t m_phase = FadeIn;
    uint32_t m_flapCount = 0;
    bool m_done = false;
    KRN::ComponentRef<KRN::SpriteRenderer> m_sprite;
    KRN::EventHandle m_flapStarted; // the player's "flapStarted" while switched on
};

} // namespace KorrinGames
