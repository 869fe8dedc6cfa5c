/*
 * Keeps three brightness values and passes them on to the material bound for the current level.
 * The setters always store the value first and write it to the material only if one is bound and
 * loaded. Values set between levels are therefore not lost: onLevelLoaded writes all three again.
 */
#include "graphics/UserBrightness.h"

#include "core/ConfigurationManager.h"
#include "core/PropertyRegistrar.h"
#include "graphics/Material.h"
#include "graphics/MaterialManager.h"

namespace KRN {

void UserBrightnessConfig::init()
{
    m_material = FixedSymbol();
    PropertyRegistrar<UserBrightnessConfig> p("UserBrightnessConfig");
    p.rw("offset", &UserBrightnessConfig::offset, &UserBrightnessConfig::setOffset, 0.0f,
         "step=0.01 min=-0.5 max=0.5");
    p.rw("gamma", &UserBrightnessConfig::gamma, &UserBrightnessConfig::setGamma, 1.0f, "step=0.05 min=0 max=10");
    p.rw("exposure", &UserBrightnessConfig::exposure, &UserBrightnessConfig::setExposure, 1.0f,
         "step=0.05 min=0 max=20000");
    // These repeat the defaults registered above and have to be changed with them. They are set
    // before the configuration is bound, so they cannot overwrite a value that comes from there.
    m_exposure = 1.0f;
    m_gamma = 1.0f;
    m_offset = 0.0f;
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    config->addConfigurationProperty("gamma", "UserBrightnessConfig.gamma", this, "brightness", true, true);
    config->addConfigurationProperty("exposure", "UserBrightnessConfig.exposure", this, "brightness", true, true);
    config->addConfigurationProperty("offset", "UserBrightnessConfig.offset", this, "brightness", true, true);
}

Material* UserBrightnessConfig::boundMaterial() const
{
    // The material is kept by name and looked up for each write, so one unloaded in the meantime
    // gives null, not a stale pointer.
    return m_material.empty() ? nullptr : Singleton<MaterialManager>::instance()->getIfLoaded(m_material);
}

void UserBrightnessConfig::write(const char* parameter, float value) const
{
    if (const Material* material = boundMaterial())
        material->setParameterValue(parameter, value);
}

void UserBrightnessConfig::setExposure(float value)
{
    m_exposure = value;
    write("userExposure", value);
}

void UserBrightnessConfig::setOffset(float value)
{
    m_offset = value;
    write("userOffset", value);
}

void UserBrightnessConfig::setGamma(float value)
{
    m_gamma = value;
    write("userGamma", value);
}

void UserBrightnessConfig::onLevelEnded(void*) { m_material = FixedSymbol(); }

void UserBrightnessConfig::onLevelLoaded(void*)
{
    const Material* material = Singleton<MaterialManager>::instance()->get(FixedSymbolize("pp_colorandlight"));
    // The manager may return its default material, so the name is taken from the result and not
    // from the request.
    m_material = material ? material->name() : FixedSymbol();
    setExposure(m_exposure);
    setOffset(m_offset);
    setGamma(m_gamma);
}

} // namespace KRN
