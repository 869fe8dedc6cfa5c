#pragma once

#include "components/rendering/shaders/ColorAndLightShader.h"

namespace KRN {

// Exposure, offset and gamma of the post-processed picture. Writes while
// active; switched off it leaves the neutral 1, 0, 1.
class Exposure : public ColorAndLightShader {
    KRN_COMPONENT(Exposure, ColorAndLightShader, 0)
public:
    struct Def : ColorAndLightShader::Def {
        float offset = 0.0f;
        float gamma = 1.0f;
        float exposure = 1.0f;
    };
    static void declareProperties(ComponentProperties<Exposure>& p);

    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;

    float exposure() const { return m_exposure; }
    float offset() const { return m_offset; }
    float gamma() const { return m_gamma; }
    void setExposure(float value);
    void setOffset(float value);
    void setGamma(float value);

private:
    bool writes() const { return bound() && active(); }

    float m_offset = 0.0f;
    float m_gamma = 1.0f;
    float m_exposure = 1.0f;
};

} // namespace KRN
