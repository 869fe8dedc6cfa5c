#include "ui/korred/inspector/rows/ShaderParameterNodeController.h"

namespace Widgets::Controllers {

ShaderParameterNodeController::ShaderParameterNodeController(Controls::Base* parent, KRN::FixedSymbol name,
                                                             KRN::Shader::ParameterBase* parameter,
                                                             KRN::Material::Def* def)
    : PropertyNodeBaseController(parent, parameter->typeId()), m_Name(name), m_Parameter(parameter), m_Def(def)
{
    ShowValue(GetPropertyValue());
}

String ShaderParameterNodeController::GetPropertyValue() { return m_Parameter->text(); }

void ShaderParameterNodeController::SetFromString(const String& text)
{
    m_Parameter->setString(text.c_str());
    if (m_Def)
        m_Def->parameters[m_Name] = text;
}

} // namespace Widgets::Controllers
