/*
 * Supplies the pulse curve for the base pulser, fixes its scaling once the saved values are
 * applied, and makes the node blendable.
 */
#include "Tarnvale/environment/FlashPulser.h"

#include "core/Node.h"

#include <cmath>

namespace KorrinGames {

void FlashPulser::declareProperties(KRN::ComponentProperties<FlashPulser>& p)
{
    p.field("targetAlpha", &FlashPulser::m_targetAlpha, &Def::targetAlpha, "max=1.0 min=0.0 ");
}

void FlashPulser::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::DefApplied) {
        // (v + 1) * 0.5 * 2 - 1 = v: the pulse is the alpha.
        m_amplitude = 2.0f;
        m_offset = -1.0f;
    } else if (stage == KRN::InitStage::Created) {
        if (KRN::Node* node = owner())
            node->setBlendable(true);
    }
}

float FlashPulser::getPulseValue(float phase)
{
    const float s = 5.0f * std::sin(phase) + 2.0f * std::sin(23.0f * phase) + std::sin(53.0f * phase);
    // The weights 5, 2 and 1 add up to 8, so a targetAlpha of 0.7 bounds the result at 0.8.
    return s < 0.0f ? 0.0f : s / 7.0f * m_targetAlpha;
}

KRN_REGISTER_COMPONENT(FlashPulser)

} // namespace KorrinGames
