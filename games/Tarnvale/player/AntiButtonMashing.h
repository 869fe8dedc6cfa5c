#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"

namespace KRN {
class Box2dBody;
}

namespace KorrinGames {

// Makes rapid flapping self-defeating: each flap build-up raises the gravity
// scale of the bird's body, the more the shorter the pause since the last
// one, up to "maxGravityScale"; finished flaps and calm ticks bring it back
// down to the body's own setting. Nothing is charged inside a waterfall.
// Only the body's current gravity scale changes; its saved setting is the
// floor and is read anew at every comparison.
class AntiButtonMashing : public KRN::Component {
    KRN_COMPONENT(AntiButtonMashing, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        float maxGravityScale = 7.0f;                     // ceiling; also the unit of (un)charging per second
        KRN::V2f chargeFactorRange{3.0f, 1.0f};           // factor at the shortest and the longest pause
        KRN::V2f chargeMashPauseRange{0.1f, 0.4f};        // seconds over which it moves from x to y
        KRN::V2f unchargeFactorRange{0.01f, 3.0f};        // right after a flap and after a long pause
        KRN::V2f unchargeMashPauseRange{0.0f, 0.8f};      // seconds
        float flapUnchargeUnit = 1.0f;                    // gravity scale removed as a flap completes
    };
    static void declareProperties(KRN::ComponentProperties<AntiButtonMashing>& p);

    // 1 for equal ends, else how far t lies from p to q, clamped to 0..1.
    static float ramp(KRN::V2f range, float t);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    void enterBuildupFlap(void*);
    void exitDoTheFlap(void*);
    void exitFinishFlap(void*);
    void onWaterfallEntered(void*) { m_inWaterfall = true; }
    void onWaterfallLeft(void*) { m_inWaterfall = false; }

    float currentGravityScale() const { return m_current; }
    bool inWaterfall() const { return m_inWaterfall; }

private:
    // The body, or null after the one notice that it is missing.
    KRN::Box2dBody* body();
    void write(float scale);

    float m_maxGravityScale = 7.0f;
    KRN::V2f m_chargeFactorRange{3.0f, 1.0f};
    KRN::V2f m_chargeMashPauseRange{0.1f, 0.4f};
    KRN::V2f m_unchargeFactorRange{0.01f, 3.0f};
    KRN::V2f m_unchargeMashPauseRange{0.0f, 0.8f};
    float m_flapUnchargeUnit = 1.0f;
    float m_lastBuildup = 0.0f;
    float m_current = 1.0f;
    bool m_inWaterfall = false;
    KRN::ComponentRef<KRN::Box2dBody> m_body;
    bool m_reportedBody = false;
};

} // namespace KorrinGames
