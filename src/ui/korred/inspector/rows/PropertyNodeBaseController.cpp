#include "ui/korred/inspector/rows/PropertyNodeBaseController.h"

#include "actions/UndoManager.h"
#include "base/Singleton.h"
#include "core/NodeUtils.h"
#include "core/PropertyText.h"
#include "ui/korred/inspector/editors/PropertyEditors.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/Properties.h"
#include "widgets/ToolTip.h"

#include <algorithm>
#include <cctype>

namespace Widgets::Controllers {

PropertyNodeBaseController::PropertyNodeBaseController(Controls::Base* parent, int type) : m_Type(type)
{
    m_PropertyField = CreatePropertyEditor(parent, type);
    m_PropertyField->UserData = this;
    m_PropertyField->onTextEntered.Add(this, &PropertyNodeBaseController::OnPropertyValueChanged);
    // Number rows apply every change of the text they take.
    if (auto* numeric = dynamic_cast<Controls::Property::Numeric*>(m_PropertyField)) {
        numeric->onChange.Add(this, &PropertyNodeBaseController::OnPropertyValueTyped);
        numeric->onBlurred.Add(this, &PropertyNodeBaseController::OnPropertyFieldBlurred);
    }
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
    if (control != m_PropertyField)
        return;
    m_PropertyField = nullptr;
    m_FormerToolTip = nullptr;
    m_RefusalToolTip = nullptr;
}

void PropertyNodeBaseController::ShowValue(const String& text)
{
    // The value in force replaces a text held back: focus can go with no
    // blur (the row hidden), and a later blur must not commit what is shown.
    m_Held = false;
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
    m_Held = false;
    // The number field clamps only what is typed into it: a text set or
    // pasted past the range is refused here, as any other edit is.
    if (const KRN::PropertyBase* property = RowProperty()) {
        if (std::string why = KRN::NodeUtils::rangeRefusal(property, text.c_str()); !why.empty()) {
            KRN::NodeUtils::tellEditRefusal(property, RowObject(), text.c_str(), why);
            ShowOutcome(why);
            return;
        }
    }
    // The keys of one typed value and its commit are one undo step: the step
    // the last key took is opened again while nothing else came after it.
    KRN::UndoManager* undo = ::Singleton<KRN::UndoManager>::instance();
    const bool joins = m_TypedStep && undo->changes() == m_TypedStepAt;
    if (joins)
        undo->reopen();
    SetFromString(text);
    if (joins)
        undo->mark();
    m_TypedStep = m_Typing;
    m_TypedStepAt = undo->changes();
}

std::string PropertyNodeBaseController::Refusal(const String& text)
{
    return KRN::StringUtils::unreadable(m_Type, text.c_str());
}

void PropertyNodeBaseController::OnPropertyValueTyped(Controls::Base* control)
{
    if (!m_PropertyField)
        return;
    // The first keys of a number ("-", ".") make none yet: nothing to apply.
    const String text = m_PropertyField->GetPropertyValue();
    if (std::none_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        m_Held = false;
        return;
    }
    // A text on its way to a number ("1e" before "1e5") is not applied, nor
    // told: only a commit says why a text is refused.
    if (!Refusal(text).empty() || !KRN::NodeUtils::rangeRefusal(RowProperty(), text.c_str()).empty()) {
        m_Held = true;
        return;
    }
    m_Typing = true;
    OnPropertyValueChanged(control);
    m_Typing = false;
}

void PropertyNodeBaseController::OnPropertyFieldBlurred(Controls::Base* control)
{
    if (m_Held)
        OnPropertyValueChanged(control);
    // Leaving the field ends the typed value: the next one is a step of its own.
    m_TypedStep = false;
}

void PropertyNodeBaseController::ShowOutcome(const std::string& why)
{
    if (!m_PropertyField)
        return;
    if (why.empty()) {
        if (!m_Refusal.empty())
            m_PropertyField->SetToolTip(m_FormerToolTip);
        m_Refusal.clear();
        return;
    }
    if (m_Refusal.empty())
        m_FormerToolTip = m_PropertyField->GetToolTip();
    m_Refusal = why;
    if (!m_RefusalToolTip)
        m_RefusalToolTip = new Controls::Label(m_PropertyField);
    m_RefusalToolTip->SetText("refused: " + why);
    m_RefusalToolTip->SizeToContents();
    m_PropertyField->SetToolTip(m_RefusalToolTip);
    // A pointer already over the row shows it now, not only once it comes back.
    if (m_PropertyField->IsHovered())
        ToolTip::Enable(m_PropertyField);
    if (!m_Typing)
        ShowValue(GetPropertyValue());
}

} // namespace Widgets::Controllers
