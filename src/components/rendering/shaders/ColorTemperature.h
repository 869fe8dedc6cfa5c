#pragma once

#include "components/rendering/shaders/ColorAndLightShader.h"

#include <array>

namespace KRN {

// Tints the post-processed picture with the colour of a black body of
// "kelvin" (1000 K to 40000 K), written into "shiftColor". While off it
// ignores colours; switching off writes the neutral white.
class ColorTemperature : public ColorAndLightShader {
    KRN_COMPONENT(ColorTemperature, ColorAndLightShader, 0)
public:
    static constexpr int Entries = 391; // 1000 K to 40000 K in steps of 100 K
    // Linear RGB, the largest channel 1, four decimals.
    static const std::array<V3f, Entries> TABLE;

    struct Def : ColorAndLightShader::Def {
        float kelvin = 5000.0f;
    };
    static void declareProperties(ComponentProperties<ColorTemperature>& p);

    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;

    float kelvin() const { return m_kelvin; }
    // Stores the temperature unclamped and sets the colour of the clamped one
    // (not a number counts as 1000 K).
    void setKelvin(float kelvin);
    V3f color() const { return m_color; }
    // Only while active: stores and writes the colour.
    void setColor(const V3f& colour);
    // The table blended at t from 0 (1000 K) to 1 (40000 K).
    static V3f getColor(float t);

private:
    float m_kelvin = 5000.0f;
    V3f m_color{1.0f, 1.0f, 1.0f};
};

} // namespace KRN
