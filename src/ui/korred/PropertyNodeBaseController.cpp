/*
 * Ties one text field to a property value in both directions: Update() pulls the value into the
 * field, and entered text goes out through SetFromString(). The field can be deleted before the
 * controller, so OnFieldDeleted() nulls the pointer and each later use tests it.
 */
#include "ui/korred/PropertyNodeBaseController.h"

#include "widgets/Controls/Properties.h"

namespace Widgets::Controllers {

PropertyNodeBaseController::PropertyNodeBaseController(Controls::Base* parent, int type) : m_Type(type)
{
    m_PropertyField = CreatePropertyEditor(parent, type);
    m_PropertyField->UserData = this;
    m_PropertyField->onTextEntered.Add(this, &PropertyNodeBaseController::OnPropertyValueChanged);
    // The rows belong to the GUI and may go first (a level change, the
    // canvas released at shut-down).
    m_PropertyField->onDeleted.Add(this, &PropertyNodeBaseController::OnFieldDeleted);
}

PropertyNodeBaseController::~PropertyNodeBaseController()
{
    // UserData is cleared only while it still points here, so another owner's pointer survives.
    if (m_PropertyField && m_PropertyField->UserData == this)
        m_PropertyField->UserData = nullptr;
}

void PropertyNodeBaseController::OnFieldDeleted(Controls::Base* control)
{
    if (control == m_PropertyField)
        m_PropertyField = nullptr;
}

void PropertyNodeBaseController::ShowValue(const String& text)
{
    if (m_PropertyField)
        m_PropertyField->SetPropertyValue(text, false);
}

void PropertyNodeBaseController::Update()
{
    // A focused field is left alone, otherwise the refresh would overwrite what the user is
    // typing.
    if (m_PropertyField && !m_PropertyField->HasFocus())
        ShowValue(GetPropertyValue());
}

void PropertyNodeBaseController::OnPropertyValueChanged(Controls::Base*)
{
    if (m_PropertyField)
        SetFromString(m_PropertyField->GetPropertyValue());
}

} // namespace Widgets::Controllers
