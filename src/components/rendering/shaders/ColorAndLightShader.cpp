/*
 * Ties a component to one shared material: init clears the binding at Allocated and resolves it at
 * SceneLoaded, and both write overloads reach the material through boundMaterial(). Derived init
 * methods call this one first, because the values they write at SceneLoaded need the binding.
 */
#include "components/rendering/shaders/ColorAndLightShader.h"

#include "graphics/Material.h"
#include "graphics/MaterialManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(ColorAndLightShader)

void ColorAndLightShader::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_material = FixedSymbol();
        m_namesReady = false;
    } else if (stage == InitStage::SceneLoaded) {
        const Material* material = Singleton<MaterialManager>::instance()->get(FixedSymbolize(MaterialName));
        // Keeps the name of the material that get returned, which may differ from MaterialName.
        m_material = material ? material->name() : FixedSymbol();
    }
}

Material* ColorAndLightShader::boundMaterial() const
{
    return m_material.empty() ? nullptr : Singleton<MaterialManager>::instance()->getIfLoaded(m_material);
}

void ColorAndLightShader::write(const char* parameter, float value) const
{
    if (const Material* material = boundMaterial())
        material->setParameterValue(parameter, value);
}

void ColorAndLightShader::write(const char* parameter, const V3f& value) const
{
    if (const Material* material = boundMaterial())
        material->setParameterValue(parameter, value);
}

} // namespace KRN
