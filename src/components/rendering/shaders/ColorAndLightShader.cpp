#include "components/rendering/shaders/ColorAndLightShader.h"

#include "graphics/Material.h"
#include "graphics/MaterialManager.h"
#include "graphics/Shader.h"

namespace KRN {

KRN_REGISTER_COMPONENT(ColorAndLightShader)

namespace {

template <class T>
void writeParameter(Material* material, const char* name, const T& value)
{
    Shader::ParameterBase* p = material ? material->parameter(FindFixedSymbol(name)) : nullptr;
    if (T* stored = p ? p->valueAs<T>() : nullptr)
        *stored = value;
}

} // namespace

void ColorAndLightShader::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_material = FixedSymbol();
        m_namesReady = false;
    } else if (stage == InitStage::SceneLoaded) {
        const Material* material = Singleton<MaterialManager>::instance()->get(FixedSymbolize(MaterialName));
        m_material = material ? material->name() : FixedSymbol();
    }
}

Material* ColorAndLightShader::boundMaterial() const
{
    return m_material.empty() ? nullptr : Singleton<MaterialManager>::instance()->getIfLoaded(m_material);
}

void ColorAndLightShader::write(const char* parameter, float value) const
{
    writeParameter(boundMaterial(), parameter, value);
}

void ColorAndLightShader::write(const char* parameter, const V3f& value) const
{
    writeParameter(boundMaterial(), parameter, value);
}

} // namespace KRN
