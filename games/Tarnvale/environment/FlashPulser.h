#pragma once

#include "components/rendering/Pulser.h"

namespace KorrinGames {

// Renderers flickering like distant lightning: a pulser whose pulse is an
// irregular sum of three sines, cut off below zero and scaled by
// "targetAlpha". Init forces the amplitude to 2 and the offset to -1, so
// the pulse becomes the renderers' alpha unchanged; the saved values of both
// have no effect. The flashes may rise slightly above "targetAlpha".
class FlashPulser : public KRN::Pulser {
    KRN_COMPONENT(FlashPulser, KRN::Pulser, KRN::UpdateStage::FrameDraw)
public:
    struct Def : KRN::Pulser::Def {
        float targetAlpha = 1.0f;
    };

    static void declareProperties(KRN::ComponentProperties<FlashPulser>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage) override { Pulser::update(stage); }
    float getPulseValue(float phase) override;

    float targetAlpha() const { return m_targetAlpha; }

private:
    float m_targetAlpha = 1.0f;
};

} // namespace KorrinGames
