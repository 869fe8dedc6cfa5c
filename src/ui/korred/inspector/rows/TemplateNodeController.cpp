/*
 * Edits a template's saved value and passes it on to the linked objects that follow the template.
 * SetFromString first has judge() ask the template and those objects whether they accept the text,
 * and writes only if none refuses. The same takes() test picks the objects in both passes, so an
 * overriding object neither blocks a change nor receives it.
 */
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
    // A symbol named "texture" is edited as type 51 instead of its own type id; other properties
    // keep theirs.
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
    // A read-only value is not shown when the row is built.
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

// Finds the live property by the saved one's name, in "Node" or in the row's component class. The
// result can be null; callers then deal with the template alone.
KRN::PropertyBase* TemplateNodeController::liveProperty() const
{
    return m_Template->kind == KRN::TemplateBase::NodeTemplateKind
               ? ::Singleton<KRN::PropertyManager>::instance()->get("Node", m_Saved->name().c_str())
               : KRN::ComponentManager::getComponentProperty(m_ClassName, m_Saved->name().c_str());
}

bool TemplateNodeController::takes(const void* object) const
{
    // An object without link info takes nothing.
    const KRN::TemplateLinkInfo* link = ::Singleton<KRN::TemplateManager>::instance()->getLinkInfo(object);
    return link && !link->isOverridden(m_Saved);
}

std::string TemplateNodeController::judge(const String& text, bool tell)
{
    if (!m_Definition || !m_Template)
        return {};
    // Both functions give the reason as text; the choice only decides whether the user is told.
    const auto refusal = tell ? &KRN::NodeUtils::refuseEdit : &KRN::NodeUtils::editRefusal;
    // Refused when the template or an object that would take the value
    // cannot hold it.
    std::string why = refusal(m_Saved, nullptr, text.c_str());
    KRN::PropertyBase* live = liveProperty();
    // The first refusal ends the questions, so the reason returned is the template's or that of
    // the first refusing object.
    if (live && !m_Saved->readOnly())
        for (const void* object : m_Template->linkedObjects)
            if (why.empty() && takes(object))
                why = refusal(live, const_cast<void*>(object), text.c_str());
    return why;
}

std::string TemplateNodeController::Refusal(const String& text) { return judge(text, false); }

void TemplateNodeController::SetFromString(const String& text)
{
    if (!m_Definition || !m_Template)
        return;
    const bool nodeTemplate = m_Template->kind == KRN::TemplateBase::NodeTemplateKind;
    KRN::PropertyBase* live = liveProperty();
    // Judged in full before the first write, so a refusal leaves template and objects as they
    // were.
    const std::string why = judge(text, true);
    ShowOutcome(why);
    if (!why.empty())
        return;
    m_Saved->setString(m_Definition, text.c_str());
    if (!live || m_Saved->readOnly())
        return;
    // Setting a live value may link or unlink objects: walk a copy.
    const std::vector<const void*> linked = m_Template->linkedObjects;
    for (const void* object : linked) {
        // Asked again at each step, because an earlier write may have unlinked this object or
        // marked its value.
        if (!takes(object))
            continue;
        void* target = const_cast<void*>(object);
        // The template's kind decides what the untyped object is; the wrong cast would read a
        // foreign layout.
        void* def = nodeTemplate ? static_cast<void*>(static_cast<KRN::Node*>(target)->savedDef())
                                 : static_cast<void*>(static_cast<KRN::Component*>(target)->def());
        // An object without a saved definition still gets the live value below.
        if (def)
            m_Saved->setString(def, text.c_str());
        live->setString(target, text.c_str());
    }
}

} // namespace Widgets::Controllers
