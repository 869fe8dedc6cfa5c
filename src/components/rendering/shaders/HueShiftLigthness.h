#pragma once

#include "components/rendering/shaders/ColorAndLightShader.h"

namespace KRN {

// Saturation and lightness of the picture behind the gate "applyHSL" (1 while
// on, 0 while off). Its setters write also while it is off.
class HueShiftLigthness : public ColorAndLightShader {
    KRN_COMPONENT(HueShiftLigthness, ColorAndLightShader, 0)
public:
    struct Def : ColorAndLightShader::Def {
        float ligthness = 1.0f;
        float saturation = 1.0f;
    };
    static void declareProperties(ComponentProperties<HueShiftLigthness>& p);

    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;

    float saturation() const { return m_saturation; }
    float ligthness() const { return m_ligthness; }
    void setSaturation(float value);
    void setLigthness(float value);

private:
    float m_ligthness = 1.0f;
    float m_saturation = 1.0f;
};

} // namespace KRN
