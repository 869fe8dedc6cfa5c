#pragma once

#include "graphics/Material.h"
#include "ui/korred/inspector/rows/PropertyNodeBaseController.h"

namespace Widgets::Controllers {

// One shader parameter of a material. A change sets the parameter and the
// material definition's text for it, so that it is saved; not undoable.
class ShaderParameterNodeController : public PropertyNodeBaseController {
public:
    ShaderParameterNodeController(Controls::Base* parent, KRN::FixedSymbol name, KRN::Shader::ParameterBase* parameter,
                                  KRN::Material::Def* def);

    void SetFromString(const String& text) override;
    String GetPropertyValue() override;

private:
    KRN::FixedSymbol m_Name;
    KRN::Shader::ParameterBase* m_Parameter;
    KRN::Material::Def* m_Def;
};

} // namespace Widgets::Controllers
