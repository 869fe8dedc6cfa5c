#include "widgets/Controls/Properties.h"

#include "widgets/Controls/Label.h"
#include "widgets/Controls/Splitter.h"
#include "widgets/Controls/TextBox.h"
#include "widgets/Platform.h"
#include "widgets/Skin.h"

#include <vector>

namespace Widgets::Controls {

// Property::Base

namespace Property {

Base::Base(Controls::Base* parent) : Controls::Base(parent) {}

void Base::DoChanged() { onChange.Call(this); }

void Base::OnHoverEnter(Controls::Base*) { onHoverEnter.Call(this); }

void Base::OnHoverLeave(Controls::Base*) { onHoverLeave.Call(this); }

void Base::OnTextEntered(Controls::Base*) { onTextEntered.Call(this); }

void Base::OnPropertyValueChanged(Controls::Base*) { DoChanged(); }

// Property::Text

Text::Text(Controls::Base* parent) : Base(parent)
{
    m_textBox = new TextBox(this);
    m_textBox->Dock(Pos::Fill);
    m_textBox->SetShouldDrawBackground(false);
    m_textBox->onTextChanged.Add(this, &Text::OnPropertyValueChanged);
    // The leave is not forwarded: only entering the box counts.
    m_textBox->onHoverEnter.Add(this, &Text::OnHoverEnter);
    m_textBox->onReturnPressed.Add(this, &Text::OnTextEntered);
}

bool Text::IsHovered() { return m_textBox->IsHovered(); }

bool Text::HasFocus() { return m_textBox->HasFocus(); }

String Text::GetPropertyValue() { return m_textBox->GetText(); }

void Text::SetPropertyValue(const String& value, bool fireChangeEvents)
{
    m_textBox->SetText(value, fireChangeEvents);
    // The box fills the property, so only its size is taken: taking its
    // place as well would put the editor over the row's name until the row
    // is laid out again.
    const Rect& box = m_textBox->GetBounds();
    if (box.w != Width() || box.h != Height())
        SetSize(box.w, box.h);
}

bool Text::IsEditing() { return m_textBox->HasFocus(); }

} // namespace Property

// PropertyRow

PropertyRow::PropertyRow(Base* parent) : Base(parent)
{
    m_label = new Label(this);
    m_label->Dock(Pos::Left);
    m_label->SetAlignment(Pos::Left | Pos::CenterV);
    m_label->SetMargin(Margin(0, 0, 7, 0));
    SetHeight(14);
}

void PropertyRow::Render(Skin::Base* skin)
{
    if (skin)
        skin->DrawPropertyRow(this, m_label->Right(), m_property && m_property->IsEditing());
}

void PropertyRow::Layout(Skin::Base* skin)
{
    // Before the children dock, so the editor takes what the name leaves.
    if (auto* sheet = dynamic_cast<Properties*>(GetParent()))
        m_label->SetWidth(sheet->GetSplitWidth());
    Base::Layout(skin);
}

void PropertyRow::SetProperty(Property::Base* property)
{
    m_property = property;
    if (!property)
        return;
    property->SetParent(this);
    property->Dock(Pos::Fill);
    property->onTextEntered.Add(this, &PropertyRow::OnPropertyValueChanged);
}

void PropertyRow::OnPropertyValueChanged(Base*) { onChange.Call(this); }

// Properties

Properties::Properties(Base* parent) : Base(parent)
{
    m_splitter = new SplitterBar(this);
    m_splitter->SetPos(80, 0);
    m_splitter->SetCursor(CursorType::SizeLeftRight);
    m_splitter->onDragged.Add(this, &Properties::OnSplitterMoved);
    m_splitter->SetShouldDrawBackground(false);
}

int Properties::GetSplitWidth() { return m_splitter->X(); }

void Properties::OnSplitterMoved(Base*) { InvalidateChildren(); }

PropertyRow* Properties::Add(const String& name, const String& value)
{
    auto* property = new Property::Text(this);
    property->SetPropertyValue(value, false);
    return Add(name, property);
}

PropertyRow* Properties::Add(const String& name, Property::Base* property)
{
    auto* row = new PropertyRow(this);
    row->Dock(Pos::Top);
    row->GetLabel()->SetText(name, true);
    row->SetProperty(property);
    m_splitter->SetPos(row->GetLabel()->Width(), m_splitter->Y());
    m_splitter->BringToFront();
    return row;
}

void Properties::Clear()
{
    // A copy: queuing a row may touch the children list.
    const std::vector<Base*> children(GetChildren().begin(), GetChildren().end());
    for (Base* child : children)
        if (dynamic_cast<PropertyRow*>(child))
            child->DelayedDelete();
}

void Properties::DelayedDelete()
{
    Clear();
    Base::DelayedDelete();
}

void Properties::PostLayout(Skin::Base*)
{
    // Out of the measure, which it would otherwise stretch each time.
    m_splitter->SetHeight(0);
    if (SizeToChildren(false, true))
        if (Base* parent = GetParent())
            parent->Invalidate();
    m_splitter->SetSize(3, Height());
}

} // namespace Widgets::Controls
