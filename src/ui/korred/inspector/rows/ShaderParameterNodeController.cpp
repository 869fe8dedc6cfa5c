/*
 * Shows a shader parameter as text and writes typed text back once it has been checked against the
 * parameter's type. Unreadable text is reported and changes nothing.
 */
#include "ui/korred/inspector/rows/ShaderParameterNodeController.h"

#include "core/NodeUtils.h"
#include "core/PropertyText.h"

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
    const std::string why = KRN::StringUtils::unreadable(m_Parameter->typeId(), text.c_str());
    if (!why.empty())
        KRN::NodeUtils::tellRefusal(m_Name.c_str(), text.c_str(), why, nullptr);
    // Called on success too, with an empty reason.
    ShowOutcome(why);
    if (!why.empty())
        return;
    m_Parameter->setString(text.c_str());
    // Adds the entry if the definition has none for this name; without a definition only the live
    // parameter changes.
    if (m_Def)
        m_Def->parameters[m_Name] = text;
}

} // namespace Widgets::Controllers
