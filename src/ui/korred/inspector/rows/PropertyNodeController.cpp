/*
 * Edits one property of a node, component or material as text in an inspector row. LiveRowObject
 * keeps a handle or a name instead of a pointer, and the object is resolved again for each read or
 * write, so one that is gone reads as empty text and takes no edit. Node and component edits go
 * through NodeUtils::setProperty, while material edits become an undo command that can also write
 * the saved definition. Reference rows are simpler: they keep the plain object pointer and write
 * straight to it.
 */
#include "ui/korred/inspector/rows/PropertyNodeController.h"

#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "core/NodeUtils.h"
#include "core/Property.h"
#include "base/Singleton.h"
#include "core/TemplateManager.h"
#include "actions/EditActions.h"
#include "actions/UndoManager.h"
#include "graphics/Material.h"
#include "graphics/MaterialManager.h"
#include "ui/korred/inspector/editors/PropertyEditors.h"
#include "ui/korred/root/WidgetManager.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/Properties.h"

#include <cstring>
#include <optional>

namespace Widgets::Controllers {

namespace {

constexpr int rowPunchIcon = 5;
constexpr int rowStackIcon = 4;
constexpr int rowOverrideIcon = 3;

// A material's property from text, live and in its saved definition. Held by
// name: a material reloaded between the edit and its undo is found again, and
// one unloaded meanwhile is not written. Reversed, the texts swap; the live
// and the saved value each get back their own, as they may have differed.
class SetMaterialProperty : public KRN::Actions::Oneshot {
public:
    // The text is copied into m_value before it is moved into m_savedValue only because m_value is
    // declared first; swapping the two declarations would leave m_value with a moved-from string.
    SetMaterialProperty(KRN::PropertyBase* property, KRN::PropertyBase* twin, KRN::FixedSymbol material,
                        std::string value)
        : m_property(property), m_twin(twin), m_material(material), m_value(value), m_savedValue(std::move(value))
    {
    }
    // Reads each old text before writing the new one, so that reverse() has something to swap in.
    // With live "1", saved "2" and an edit to "3", m_previous becomes "1" and m_savedPrevious "2";
    // after reverse() the next trigger writes "1" live and "2" saved, and records "3" for both.
    void trigger() override
    {
        KRN::Material* material = ::Singleton<KRN::MaterialManager>::instance()->getIfLoaded(m_material);
        if (!material) {
            KRN::Notices::notify(KRN::WarnLevel::Warning, "A property edit's material is gone: nothing is written");
            return;
        }
        m_previous.clear();
        m_property->getString(material, m_previous);
        m_property->setString(material, m_value.c_str());
        m_savedPrevious.reset();
        if (m_twin && material->def()) {
            std::string previous;
            m_twin->getString(material->def(), previous);
            // Empty after reversing a run that found no saved definition: the old saved text was
            // not read then, so there is none to put back.
            if (m_savedValue)
                m_twin->setString(material->def(), m_savedValue->c_str());
            m_savedPrevious = std::move(previous);
        }
    }
    void reverse() override
    {
        ActionBase::reverse();
        std::swap(m_value, m_previous);
        std::swap(m_savedValue, m_savedPrevious);
    }

private:
    KRN::PropertyBase* m_property;
    KRN::PropertyBase* m_twin;
    KRN::FixedSymbol m_material;
    std::string m_value;
    std::string m_previous;
    // None when there was no saved definition to read it from.
    std::optional<std::string> m_savedValue;
    std::optional<std::string> m_savedPrevious;
};

} // namespace

// LiveRowObject

LiveRowObject::LiveRowObject(const KRN::PropertyBase* property, void* object)
{
    if (!property || !object)
        return;
    // The property's class name decides what the untyped pointer is cast to, and any name but
    // "Node" and "Material" means a component. The casts are unchecked, so the object must be of
    // the class that owns the property.
    const char* owner = property->className().c_str();
    if (std::strcmp(owner, "Node") == 0) {
        m_kind = NodeObject;
        m_handle = static_cast<KRN::Node*>(object)->handle;
    } else if (std::strcmp(owner, "Material") == 0) {
        m_kind = MaterialObject;
        m_name = static_cast<KRN::Material*>(object)->name();
    } else {
        m_kind = ComponentObject;
        m_handle = static_cast<KRN::Component*>(object)->handle;
    }
}

// Null when the object is gone or, for a material, not loaded now. Callers should use the pointer
// at once and not keep it, since the object may go between two calls.
void* LiveRowObject::get() const
{
    switch (m_kind) {
    case NodeObject: return KRN::NodeManager::getNode(m_handle);
    case ComponentObject: return KRN::resolveComponent<KRN::Component>(m_handle);
    case MaterialObject: return ::Singleton<KRN::MaterialManager>::instance()->getIfLoaded(m_name);
    case None: break;
    }
    return nullptr;
}

// PropertyNodeController

int PropertyNodeController::editorType(const KRN::PropertyBase* property)
{
    // The live flag makes a FixedSymbol named "texture" get the texture editor as well, not only a
    // Symbol.
    return Controls::Property::EditorTypeOf(property, true);
}

PropertyNodeController::PropertyNodeController(Controls::Base* parent, KRN::PropertyBase* property, void* object,
                                               KRN::ItemReference* reference)
    : PropertyNodeBaseController(parent, editorType(property)), m_Property(property),
      m_Object(property, object), m_Reference(reference)
{
    // Fixed: a transcending object's row outlives the level's names.
    if (m_Reference)
        m_Reference->second = KRN::FixedSymbol(m_Reference->second);
    m_PunchBox = AddCheckBox();
    m_PunchBox->SetIcon(rowPunchIcon);
    m_PunchBox->onPress.Add(this, &PropertyNodeController::OnPunchBoxClicked);
    if (m_Reference) {
        m_StackBox = AddCheckBox();
        m_StackBox->SetIcon(rowStackIcon);
        // Points into m_Reference, which this controller holds; the destructor has to clear it
        // again.
        m_StackBox->UserData = m_Reference.get();
        m_StackBox->onPress.Add(this, &PropertyNodeController::onStackClicked);
    }
    m_OverrideBox = AddCheckBox();
    m_OverrideBox->SetIcon(rowOverrideIcon);
    m_OverrideBox->SetIsToggle(true);
    m_OverrideBox->onToggle.Add(this, &PropertyNodeController::OnOverrideBoxClicked);
    Controls::Property::ApplyHints(m_PropertyField, property, type());
    // Comes last: it reads the value through m_Object, which the base constructor could not do.
    Update();
}

// Both pointers are tested because m_PropertyField turns null when the editor is deleted, and its
// child button goes with it; m_StackBox is then stale and must not be touched.
PropertyNodeController::~PropertyNodeController()
{
    // The button may outlive this controller with the row.
    if (m_StackBox && m_PropertyField)
        m_StackBox->UserData = nullptr;
}

Controls::ImageButton* PropertyNodeController::AddCheckBox()
{
    auto* box = new Controls::ImageButton(m_PropertyField);
    box->Dock(Pos::Right | Pos::KeepWidth | Pos::KeepHeight);
    box->SetShouldDrawBackground(false);
    return box;
}

String PropertyNodeController::GetPropertyValue()
{
    std::string text;
    if (void* live = object())
        m_Property->getString(live, text);
    return text;
}

// Returns whether the row is a material's, not whether the edit was made: a refused text, a
// missing material and a read-only property all give true, so that the caller does not go on to
// setProperty. The twin is the matching property of the saved definition; with null only the live
// material is written.
bool PropertyNodeController::CommitMaterial(KRN::PropertyBase* twin, const String& text)
{
    if (!m_Object.isMaterial())
        return false;
    if (!object() || m_Property->readOnly() || m_Property->writeOnly())
        return true;
    if (m_Property->isCallback()) {
        // A callback changes no text, so it runs directly and leaves no undo step here.
        m_Property->call(object());
        return true;
    }
    // Checked before the command is built, so a refused text never reaches the undo history.
    const std::string why = KRN::NodeUtils::refuseEdit(m_Property, object(), text.c_str());
    ShowOutcome(why);
    if (!why.empty())
        return true;
    auto* command = new KRN::Actions::Command(
        "Set Property", new SetMaterialProperty(m_Property, twin, m_Object.materialName(), text));
    // Triggered before the push, so the command already holds the old texts once undo can reach
    // it.
    command->trigger();
    KRN::UndoManager* undo = ::Singleton<KRN::UndoManager>::instance();
    undo->push(command);
    // Closes the undo step. While a number is typed the base class reopens it for the next key:
    // typing "12" runs one command for "1" and one for "12", both within a single step.
    undo->mark();
    return true;
}

void PropertyNodeController::SetFromString(const String& text)
{
    if (CommitMaterial(nullptr, text))
        return;
    void* live = object();
    if (!live)
        return;
    // setProperty both makes the edit and returns why it was refused, so there is no separate
    // check as for materials; an empty answer clears an earlier refusal.
    ShowOutcome(KRN::NodeUtils::setProperty(m_Property, live, text.c_str()));
}

std::string PropertyNodeController::Refusal(const String& text)
{
    return KRN::NodeUtils::editRefusal(m_Property, object(), text.c_str());
}

void PropertyNodeController::onStackClicked(Controls::Base* button)
{
    // Null once the controller that held the reference has been destroyed while its button stayed.
    if (!button || !button->UserData)
        return;
    ::Singleton<KRN::WidgetManager>::instance()->stackItem(*static_cast<KRN::ItemReference*>(button->UserData));
}

// PropertyReferenceNodeController

PropertyReferenceNodeController::PropertyReferenceNodeController(Controls::Base* parent,
                                                                 KRN::PropertyBase* property, void* object)
    : PropertyNodeBaseController(parent, property->typeId()),
      m_Reference(std::make_unique<Reference>(Reference{property, object, property->name()}))
{
    // Needs m_Reference set, as GetPropertyValue reads through it.
    ShowValue(GetPropertyValue());
}

String PropertyReferenceNodeController::GetPropertyValue()
{
    // The object is not looked up again here, unlike in PropertyNodeController, so it must outlive
    // every read and write of this row.
    std::string text;
    m_Reference->property->getString(m_Reference->object, text);
    return text;
}

std::string PropertyReferenceNodeController::Refusal(const String& text)
{
    return KRN::NodeUtils::editRefusal(m_Reference->property, m_Reference->object, text.c_str());
}

void PropertyReferenceNodeController::SetFromString(const String& text)
{
    const std::string why = KRN::NodeUtils::refuseEdit(m_Reference->property, m_Reference->object, text.c_str());
    ShowOutcome(why);
    // Written directly with no undo command made here, and only after the check above has accepted
    // the text.
    if (why.empty())
        m_Reference->property->setString(m_Reference->object, text.c_str());
}

} // namespace Widgets::Controllers
