/*
 * Declares a component with two noise values, settable as properties, and a switch that works
 * through the factor.
 */
#pragma once

#include "components/rendering/shaders/ColorAndLightShader.h"

namespace KRN {

// Strength and factor of a picture noise; switched off the factor is 0.
class Noise : public ColorAndLightShader {
    KRN_COMPONENT(Noise, ColorAndLightShader, 0)
public:
    struct Def : ColorAndLightShader::Def {
        // init copies these over the members at Allocated, so a new default has to be set here,
        // not just in the member initialisers.
        float noiseStrength = 0.4f;
        float noiseFactor = 0.0f;
    };
    static void declareProperties(ComponentProperties<Noise>& p);

    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;

    float noiseFactor() const { return m_noiseFactor; }
    float noiseStrength() const { return m_noiseStrength; }
    void setNoiseFactor(float value);
    void setNoiseStrength(float value);

private:
    float m_noiseStrength = 0.4f;
    float m_noiseFactor = 0.0f;
};

} // namespace KRN
