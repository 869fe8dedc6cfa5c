/*
 * Edits a live property and its saved twin as one row. Typed text enters through SetFromString,
 * which tries the material commit first and otherwise hands both values to
 * NodeUtils::setPropertyDef. The override box and the punch box work against the template found
 * through the object's link info: one copies from the template's definition, the other into it.
 * The live object is looked up anew at each use, and nothing is written once it is gone.
 */
#include "ui/korred/inspector/rows/PropertyNodeDefController.h"

#include "core/ComponentTemplate.h"
#include "core/Node.h"
#include "core/NodeTemplate.h"
#include "core/NodeUtils.h"
#include "core/PropertyManager.h"
#include "core/PropertyText.h"
#include "core/TemplateManager.h"
#include "utils/StringUtils.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/Properties.h"

#include <cstring>

namespace Widgets::Controllers {

namespace {

// The saved definition a template keeps for its objects.
void* templateDefinition(KRN::TemplateBase* templ)
{
    // Null in, null out, so callers need only one check for a missing link, template or
    // definition.
    if (!templ)
        return nullptr;
    // A node template holds its definition by value, so its address is taken; a component template
    // holds a pointer, which can be null.
    if (templ->kind == KRN::TemplateBase::NodeTemplateKind)
        return &static_cast<KRN::NodeTemplate*>(templ)->def;
    return static_cast<KRN::ComponentTemplate*>(templ)->def;
}

KRN::V2f rowVector(const std::string& text)
{
    // Zeroed first, so the result is defined even when the text sets nothing.
    KRN::V2f value{};
    KRN::StringUtils::toType(&value, KRN::PropertyType::V2f, text.c_str());
    return value;
}

} // namespace

PropertyNodeDefController::PropertyNodeDefController(Controls::Base* parent, KRN::PropertyBase* property,
                                                     void* object, void* def, KRN::ItemReference* reference)
    : PropertyNodeController(parent, property, object, reference), m_Def(def)
{
    // Can be null when the property has no saved twin; the box handlers and GetPropertyDefValue
    // check for that.
    m_DefProperty = ::Singleton<KRN::PropertyManager>::instance()->getDef(property);
    if (m_PropertyField)
        m_PropertyField->onHoverEnter.Add(this, &PropertyNodeDefController::OnHoverEnter);
    KRN::TemplateManager* templates = ::Singleton<KRN::TemplateManager>::instance();
    // Both boxes act against a template, so they are hidden for an object without a link as well
    // as for a property that cannot be marked.
    const bool linked = object && templates->getLinkInfo(object);
    if (!linked || !Markable()) {
        m_OverrideBox->SetHidden(true);
        m_PunchBox->SetHidden(true);
    }
    // Inside the constructor this runs the Update of this class, even when a derived row overrides
    // it.
    Update();
}

PropertyNodeDefController::~PropertyNodeDefController() = default;

bool PropertyNodeDefController::Markable() const
{
    return !m_Property->readOnly() && !m_Property->writeOnly() && !m_Property->isCallback();
}

String PropertyNodeDefController::GetPropertyDefValue()
{
    std::string text;
    // def() is null once the object is gone, so the saved pointer is not followed after its owner.
    if (void* saved = def(); saved && m_DefProperty)
        m_DefProperty->getString(saved, text);
    return text;
}

void PropertyNodeDefController::SetFromString(const String& text)
{
    // True means the object is a material and the commit was handled there; the node and component
    // path below must not run as well.
    if (CommitMaterial(m_DefProperty, text))
        return;
    void* live = object();
    if (!live)
        return;
    ShowOutcome(KRN::NodeUtils::setPropertyDef(m_Property, live, m_DefProperty, m_Def, text.c_str()));
}

void PropertyNodeDefController::Update()
{
    // A refresh must not replace text being typed, nor the saved value that hovering has put into
    // the field.
    if (!m_PropertyField || m_PropertyField->HasFocus() || m_PropertyField->IsHovered())
        return;
    ShowValue(GetPropertyValue());
    updateOverrideBox();
}

void PropertyNodeDefController::OnHoverEnter(Controls::Base*)
{
    // A field in edit keeps the user's text.
    if (m_PropertyField && !m_PropertyField->IsEditing())
        m_PropertyField->SetPropertyValue(GetPropertyDefValue(), false);
}

void PropertyNodeDefController::updateOverrideBox()
{
    void* live = object();
    if (!live || !m_DefProperty || (m_Property->readOnly() && !m_Property->writeOnly()))
        return;
    // Only shown: a mark changed elsewhere (an undo, a punch) must not run
    // the revert the box's click runs.
    m_ShowingMark = true;
    m_OverrideBox->SetToggleState(::Singleton<KRN::TemplateManager>::instance()->checkOverridden(live, m_DefProperty));
    m_ShowingMark = false;
}

void PropertyNodeDefController::OnOverrideBoxClicked(Controls::Base*)
{
    void* live = object();
    if (m_ShowingMark || !live || !m_DefProperty || m_Property->readOnly() || m_Property->writeOnly())
        return;
    KRN::TemplateManager* templates = ::Singleton<KRN::TemplateManager>::instance();
    // Box on: the object's present value is marked as its own and no value changes. Box off: go on
    // and take the template's value.
    if (m_OverrideBox->GetToggleState()) {
        templates->setOverridden(live, m_DefProperty, true);
        return;
    }
    KRN::TemplateLinkInfo* link = templates->getLinkInfo(live);
    void* templateDef = link ? templateDefinition(link->templ) : nullptr;
    if (!templateDef)
        return;
    std::string text;
    m_DefProperty->getString(templateDef, text);
    const char* twin = m_DefProperty->fullName().c_str();
    // Used only in the four branches on a Node::Def twin; for other objects the cast pointer is
    // left alone.
    auto* node = static_cast<KRN::Node*>(live);
    // Position, rotation, scale and shear go through their own node setters; other properties are
    // written as text, first saved, then live.
    if (std::strcmp(twin, "Node::Def.position") == 0) {
        KRN::NodeUtils::setNodePosition(node, rowVector(text), true, false);
    } else if (std::strcmp(twin, "Node::Def.rotation") == 0) {
        float radians = 0.0f;
        if (!text.empty())
            KRN::StringUtils::toType(&radians, KRN::PropertyType::F32, text.c_str());
        KRN::NodeUtils::setNodeRotation(node, radians, true, false);
    } else if (std::strcmp(twin, "Node::Def.scale") == 0) {
        KRN::NodeUtils::setNodeScale(node, rowVector(text), true, false);
    } else if (std::strcmp(twin, "Node::Def.shear") == 0) {
        KRN::NodeUtils::setNodeShear(node, rowVector(text), true, false);
    } else {
        // Without a saved definition only the live value is reverted.
        if (m_Def)
            m_DefProperty->setString(m_Def, text.c_str());
        KRN::NodeUtils::setProperty(m_Property, live, text.c_str());
    }
    // Cleared after the writes, so the object ends up following its template even if a setter
    // marked the property.
    templates->setOverridden(live, m_DefProperty, false);
}

void PropertyNodeDefController::OnPunchBoxClicked(Controls::Base*) { Punch(); }

void PropertyNodeDefController::Punch()
{
    void* live = object();
    if (!live || !m_Def || !m_DefProperty || m_Property->readOnly() || m_Property->writeOnly())
        return;
    KRN::TemplateManager* templates = ::Singleton<KRN::TemplateManager>::instance();
    KRN::TemplateLinkInfo* link = templates->getLinkInfo(live);
    void* templateDef = link ? templateDefinition(link->templ) : nullptr;
    if (!templateDef)
        return;
    // The template may itself be linked to a template; the punched value then counts as its own
    // there.
    if (KRN::TemplateLinkInfo* own = templates->getLinkInfo(link->templ))
        own->overridden.insert(m_DefProperty);
    // The source is the saved value, not the live one.
    m_DefProperty->transferValue(m_Def, templateDef);
    // Object and template now hold the same saved value, so the object no longer overrides it.
    templates->setOverridden(live, m_DefProperty, false);
}

} // namespace Widgets::Controllers
