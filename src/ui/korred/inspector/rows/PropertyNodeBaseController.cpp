#include "ui/korred/inspector/rows/PropertyNodeBaseController.h"

#include "ui/korred/inspector/editors/PropertyEditors.h"
#include "widgets/Controls/Properties.h"

namespace Widgets::Controllers {

PropertyNodeBaseController::PropertyNodeBaseController(Controls::Base* parent, int type) : m_Type(type)
{
    m_PropertyField = CreatePropertyEditor(parent, type);
    m_PropertyField->UserData = this;
    m_PropertyField->onTextEntered.Add(this, &PropertyNodeBaseController::OnPropertyValueChanged);
    // Number rows apply every change of the text.
    if (dynamic_cast<Controls::Property::Numeric*>(m_PropertyField))
        m_PropertyField->onChange.Add(this, &PropertyNodeBaseController::OnPropertyValueChanged);
    // The rows belong to the GUI and may go first (a level change, the
    // canvas released at shut-down).
    m_PropertyField->onDeleted.Add(this, &PropertyNodeBaseController::OnFieldDeleted);
}

PropertyNodeBaseController::~PropertyNodeBaseController()
{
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
    if (m_PropertyField && !m_PropertyField->HasFocus())
        ShowValue(GetPropertyValue());
}

void PropertyNodeBaseController::OnPropertyValueChanged(Controls::Base*)
{
    if (!m_PropertyField)
        return;
    const String text = m_PropertyField->GetPropertyValue();
    // Typing over a selected number first erases it: no number to apply yet.
    if (text.empty() && dynamic_cast<Controls::Property::Numeric*>(m_PropertyField))
        return;
    SetFromString(text);
}

} // namespace Widgets::Controllers
