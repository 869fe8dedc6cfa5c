/*
 * Keeps saturation and lightness and writes them together with a gate parameter that turns their
 * effect on or off. setActive() is the one place that writes the gate, so init calls it at
 * SceneLoaded instead of the two setters.
 */
#include "components/rendering/shaders/HueShiftLigthness.h"

namespace KRN {

KRN_REGISTER_COMPONENT(HueShiftLigthness)

void HueShiftLigthness::declareProperties(ComponentProperties<HueShiftLigthness>& p)
{
    p.accessor("ligthness", &HueShiftLigthness::ligthness, &HueShiftLigthness::setLigthness, &Def::ligthness,
               "step=0.1 min=0 max=100");
    p.accessor("saturation", &HueShiftLigthness::saturation, &HueShiftLigthness::setSaturation, &Def::saturation,
               "step=0.1 min=0 max=100");
}

void HueShiftLigthness::init(void* data, InitStage::Enum stage)
{
    ColorAndLightShader::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_ligthness = defaults.ligthness;
        m_saturation = defaults.saturation;
    } else if (stage == InitStage::SceneLoaded) {
        setNamesReady();
        // Passing the current state changes nothing in the component but brings all three
        // parameters in line with it, also when it is off.
        setActive(active());
    }
}

void HueShiftLigthness::setActive(bool active)
{
    if (bound() && namesReady()) {
        // With a saturation of 1.5, switching off writes 0 for both the gate and the saturation;
        // the member keeps 1.5 for switching on again.
        const float gate = active ? 1.0f : 0.0f;
        write("applyHSL", gate);
        write("saturation", m_saturation * gate);
        write("ligthness", m_ligthness * gate);
    }
    Component::setActive(active);
}

void HueShiftLigthness::setSaturation(float value)
{
    m_saturation = value;
    if (bound())
        write("saturation", value);
}

void HueShiftLigthness::setLigthness(float value)
{
    m_ligthness = value;
    if (bound())
        write("ligthness", value);
}

} // namespace KRN
