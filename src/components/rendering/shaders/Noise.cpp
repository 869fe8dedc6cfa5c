/*
 * Keeps the two noise values and writes them to the bound material at SceneLoaded and on each
 * change while active. Switching is done through the factor, which setActive() multiplies by 1 or
 * 0.
 */
#include "components/rendering/shaders/Noise.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Noise)

void Noise::declareProperties(ComponentProperties<Noise>& p)
{
    p.accessor("noiseStrength", &Noise::noiseStrength, &Noise::setNoiseStrength, &Def::noiseStrength,
               "step=0.01 min=0 max=1");
    p.accessor("noiseFactor", &Noise::noiseFactor, &Noise::setNoiseFactor, &Def::noiseFactor, "step=0.01 min=0 max=1");
}

void Noise::init(void* data, InitStage::Enum stage)
{
    ColorAndLightShader::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_noiseStrength = defaults.noiseStrength;
        m_noiseFactor = defaults.noiseFactor;
    } else if (stage == InitStage::SceneLoaded) {
        setNamesReady();
        setNoiseFactor(m_noiseFactor);
        setNoiseStrength(m_noiseStrength);
    }
}

void Noise::setActive(bool active)
{
    // The stored factor is not touched: 0.3 is written as 0 when switching off and as 0.3 when
    // switching on. Before SceneLoaded nothing is written.
    if (bound() && namesReady())
        write("noiseFactor", m_noiseFactor * (active ? 1.0f : 0.0f));
    Component::setActive(active);
}

void Noise::setNoiseFactor(float value)
{
    m_noiseFactor = value;
    if (bound() && active())
        write("noiseFactor", value);
}

void Noise::setNoiseStrength(float value)
{
    m_noiseStrength = value;
    if (bound() && active())
        write("noiseStrength", value);
}

} // namespace KRN
