/*
 * Feeds the parameters of a tone-mapping curve to the bound material. The seven curve setters
 * share curve(), which stores and writes whatever the active state, because the curve has no
 * effect while the apply factor is 0. Only that factor, written as "tonemap", follows the active
 * state, in setActive() and setApplyFactor().
 */
#include "components/rendering/shaders/TonemapFilmic.h"

namespace KRN {

KRN_REGISTER_COMPONENT(TonemapFilmic)

void TonemapFilmic::declareProperties(ComponentProperties<TonemapFilmic>& p)
{
    using T = TonemapFilmic;
    p.accessor("shoulderStrength", &T::shoulderStrength, &T::setShoulderStrength, &Def::shoulderStrength,
               "step=0.05 min=0 max=1");
    p.accessor("linearStrength", &T::linearStrength, &T::setLinearStrength, &Def::linearStrength,
               "step=0.05 min=0 max=1");
    p.accessor("linearWhitePoint", &T::linearWhitePoint, &T::setLinearWhitePoint, &Def::linearWhitePoint,
               "step=0.1 min=0 max=15");
    p.accessor("toeDenimonator", &T::toeDenimonator, &T::setToeDenimonator, &Def::toeDenimonator,
               "step=0.05 min=0 max=1");
    p.accessor("toeNumerator", &T::toeNumerator, &T::setToeNumerator, &Def::toeNumerator, "step=0.01 min=0 max=1");
    p.accessor("toeStrength", &T::toeStrength, &T::setToeStrength, &Def::toeStrength, "step=0.05 min=0 max=1");
    p.accessor("linearAngle", &T::linearAngle, &T::setLinearAngle, &Def::linearAngle, "step=0.05 min=0 max=1");
    p.accessor("applyFactor", &T::applyFactor, &T::setApplyFactor, &Def::applyFactor, "step=0.1 min=0 max=1");
}

void TonemapFilmic::init(void* data, InitStage::Enum stage)
{
    ColorAndLightShader::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def d;
        m_shoulderStrength = d.shoulderStrength;
        m_linearStrength = d.linearStrength;
        m_linearWhitePoint = d.linearWhitePoint;
        m_toeDenimonator = d.toeDenimonator;
        m_toeNumerator = d.toeNumerator;
        m_toeStrength = d.toeStrength;
        m_linearAngle = d.linearAngle;
        m_applyFactor = d.applyFactor;
    } else if (stage == InitStage::SceneLoaded) {
        // Set before the setters run, after the base init has bound the material; from here on
        // setActive() may write too.
        setNamesReady();
        setShoulderStrength(m_shoulderStrength);
        setLinearStrength(m_linearStrength);
        setLinearAngle(m_linearAngle);
        setToeStrength(m_toeStrength);
        setToeNumerator(m_toeNumerator);
        setToeDenimonator(m_toeDenimonator);
        setLinearWhitePoint(m_linearWhitePoint);
        setApplyFactor(m_applyFactor);
    }
}

void TonemapFilmic::setActive(bool active)
{
    // Only the written value drops to 0. A factor of 0.5 stays in the member and is written again
    // on switching on.
    if (bound() && namesReady())
        write("tonemap", m_applyFactor * (active ? 1.0f : 0.0f));
    Component::setActive(active);
}

// Takes the member by reference so that one body serves all seven setters; before the material is
// bound the value is just stored, and init sends it at SceneLoaded.
void TonemapFilmic::curve(float& member, float value, const char* parameter)
{
    member = value;
    if (bound())
        write(parameter, value);
}

void TonemapFilmic::setApplyFactor(float value)
{
    m_applyFactor = value;
    if (bound() && active())
        write("tonemap", value);
}

} // namespace KRN
