#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {

class Material;

// The base of the components that write level-designed values into the
// shared post-processing material "pp_colorandlight". At SceneLoaded it
// binds that material (the material manager's default when it is not
// loaded, nothing when that is missing too); writes go into the bound
// material's parameters by name and a parameter the material lacks is
// skipped. The binding is kept by name and looked up at each write, so a
// material unloaded meanwhile takes no write.
class ColorAndLightShader : public Component {
    KRN_ABSTRACT_COMPONENT(ColorAndLightShader, Component)
public:
    struct Def : Component::Def {};

    static void declareProperties(ComponentProperties<ColorAndLightShader>&) {}

    void init(void* data, InitStage::Enum stage) override;

    // The material writes go to, while it is loaded.
    Material* boundMaterial() const;
    bool bound() const { return !m_material.empty(); }
    // The derived class's parameter names are ready (from SceneLoaded on).
    bool namesReady() const { return m_namesReady; }

    // The material post-processing components write.
    static constexpr const char* MaterialName = "pp_colorandlight";

protected:
    void write(const char* parameter, float value) const;
    void write(const char* parameter, const V3f& value) const;
    void setNamesReady() { m_namesReady = true; }

private:
    FixedSymbol m_material;
    bool m_namesReady = false;
};

} // namespace KRN
