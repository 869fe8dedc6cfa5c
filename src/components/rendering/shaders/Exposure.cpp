/*
 * Keeps three numbers and mirrors them into the bound material. The setters always store but write
 * only while active, so a value changed while off reaches the material when setActive(true) writes
 * all three.
 */
#include "components/rendering/shaders/Exposure.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Exposure)

void Exposure::declareProperties(ComponentProperties<Exposure>& p)
{
    p.accessor("offset", &Exposure::offset, &Exposure::setOffset, &Def::offset, "step=0.01 min=-0.5 max=0.5");
    p.accessor("gamma", &Exposure::gamma, &Exposure::setGamma, &Def::gamma, "step=0.05 min=0 max=10");
    p.accessor("exposure", &Exposure::exposure, &Exposure::setExposure, &Def::exposure, "step=0.05 min=0 max=20000");
}

void Exposure::init(void* data, InitStage::Enum stage)
{
    ColorAndLightShader::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_offset = defaults.offset;
        m_gamma = defaults.gamma;
        m_exposure = defaults.exposure;
    } else if (stage == InitStage::SceneLoaded) {
        // The base init has bound the material by now, so the setters below can write the values
        // held since the Def was applied.
        setNamesReady();
        setExposure(m_exposure);
        setOffset(m_offset);
        setGamma(m_gamma);
    }
}

void Exposure::setActive(bool active)
{
    if (bound() && namesReady()) {
        // Written directly and not through the setters, which would replace the stored values with
        // the neutral ones and test the state from before the switch.
        write("exposure", active ? m_exposure : 1.0f);
        write("offset", active ? m_offset : 0.0f);
        write("gamma", active ? m_gamma : 1.0f);
    }
    Component::setActive(active);
}

void Exposure::setExposure(float value)
{
    m_exposure = value;
    if (writes())
        write("exposure", value);
}

void Exposure::setOffset(float value)
{
    m_offset = value;
    if (writes())
        write("offset", value);
}

void Exposure::setGamma(float value)
{
    m_gamma = value;
    if (writes())
        write("gamma", value);
}

} // namespace KRN
