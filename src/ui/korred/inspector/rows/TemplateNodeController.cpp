#include "ui/korred/inspector/rows/TemplateNodeController.h"

#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/PropertyManager.h"
#include "core/TemplateManager.h"

#include <cstring>

namespace Widgets::Controllers {

namespace {

int templateEditorType(const KRN::PropertyBase* saved)
{
    if (saved->typeId() == KRN::PropertyType::Symbol && std::strcmp(saved->name().c_str(), "texture") == 0)
        return 51;
    return saved->typeId();
}

} // namespace

TemplateNodeController::TemplateNodeController(Controls::Base* parent, KRN::PropertyBase* saved, void* definition,
                                               KRN::TemplateBase* templ, KRN::FixedSymbol className)
    : PropertyNodeBaseController(parent, templateEditorType(saved)), m_Saved(saved), m_Template(templ),
      m_ClassName(className), m_Definition(definition)
{
    if (!saved->readOnly())
        ShowValue(GetPropertyValue());
}

String TemplateNodeController::GetPropertyValue()
{
    std::string text;
    if (m_Definition)
        m_Saved->getString(m_Definition, text);
    return text;
}

void TemplateNodeController::SetFromString(const String& text)
{
    if (!m_Definition || !m_Template)
        return;
    const bool nodeTemplate = m_Template->kind == KRN::TemplateBase::NodeTemplateKind;
    KRN::PropertyBase* live =
        nodeTemplate ? ::Singleton<KRN::PropertyManager>::instance()->get("Node", m_Saved->name().c_str())
                     : KRN::ComponentManager::getComponentProperty(m_ClassName, m_Saved->name().c_str());
    KRN::TemplateManager* templates = ::Singleton<KRN::TemplateManager>::instance();
    auto takes = [&](const void* object) {
        const KRN::TemplateLinkInfo* link = templates->getLinkInfo(object);
        return link && !link->isOverridden(m_Saved);
    };
    // Refused when the template or an object that would take the value
    // cannot hold it.
    std::string why = KRN::NodeUtils::refuseEdit(m_Saved, nullptr, text.c_str());
    if (live && !m_Saved->readOnly())
        for (const void* object : m_Template->linkedObjects)
            if (why.empty() && takes(object))
                why = KRN::NodeUtils::refuseEdit(live, const_cast<void*>(object), text.c_str());
    ShowOutcome(why);
    if (!why.empty())
        return;
    m_Saved->setString(m_Definition, text.c_str());
    if (!live || m_Saved->readOnly())
        return;
    // Setting a live value may link or unlink objects: walk a copy.
    const std::vector<const void*> linked = m_Template->linkedObjects;
    for (const void* object : linked) {
        if (!takes(object))
            continue;
        void* target = const_cast<void*>(object);
        void* def = nodeTemplate ? static_cast<void*>(static_cast<KRN::Node*>(target)->savedDef())
                                 : static_cast<void*>(static_cast<KRN::Component*>(target)->def());
        if (def)
            m_Saved->setString(def, text.c_str());
        live->setString(target, text.c_str());
    }
}

} // namespace Widgets::Controllers
