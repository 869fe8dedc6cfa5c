#pragma once

#include "widgets/Controls/Base.h"
#include "widgets/Events.h"

namespace Widgets::Controls {

class Label;
class SplitterBar;
class TextBox;

namespace Property {

// A value editor of a property row: the value as text, whether the user is
// editing it, and events for each change and for a value confirmed with
// Return.
class Base : public Controls::Base {
public:
    explicit Base(Controls::Base* parent);

    virtual String GetPropertyValue() = 0;
    virtual void SetPropertyValue(const String& value, bool fireChangeEvents = false) = 0;
    virtual bool IsEditing() = 0;
    virtual void DoChanged();
    // Hovering the inner editor counts as hovering the property.
    virtual void OnHoverEnter(Controls::Base* control);
    virtual void OnHoverLeave(Controls::Base* control);
    virtual void OnTextEntered(Controls::Base* control);
    virtual void OnPropertyValueChanged(Controls::Base* control);

    Event::Caller onChange;
    Event::Caller onTextEntered;
};

// The plain text editor: a borderless text box filling the property.
class Text : public Base {
public:
    explicit Text(Controls::Base* parent);

    bool IsHovered() override;
    bool HasFocus() override;
    String GetPropertyValue() override;
    void SetPropertyValue(const String& value, bool fireChangeEvents = false) override;
    bool IsEditing() override;

    TextBox* GetTextBox() const { return m_textBox; }

private:
    TextBox* m_textBox;
};

} // namespace Property

class Properties;

// A name on the left, an editor filling the rest. The row reports a value
// only when it is confirmed with Return, not on every keystroke.
class PropertyRow : public Base {
public:
    explicit PropertyRow(Base* parent);

    void Render(Skin::Base* skin) override;
    void OnMouseClickLeft(int, int, bool) override {}
    void Layout(Skin::Base* skin) override;

    virtual Label* GetLabel() { return m_label; }
    virtual void SetProperty(Property::Base* property);
    virtual Property::Base* GetProperty() { return m_property; }

    void OnPropertyValueChanged(Base* control);

    Event::Caller onChange;

private:
    Label* m_label;
    Property::Base* m_property = nullptr;
};

// Rows of named editors under a vertical splitter that sets the width of
// the name column for all of them. The sheet is as high as its rows.
class Properties : public Base {
public:
    explicit Properties(Base* parent);

    void DelayedDelete() override;
    void PostLayout(Skin::Base* skin) override;

    virtual int GetSplitWidth();
    // Queues every row for deletion; the splitter stays.
    virtual void Clear();
    virtual void OnSplitterMoved(Base* control);

    // A text editor holding value, in a new row.
    PropertyRow* Add(const String& name, const String& value = "");
    // The split goes to the new row's label width, 100 for a fresh label,
    // whatever the user dragged it to before.
    PropertyRow* Add(const String& name, Property::Base* property);

    SplitterBar* GetSplitter() const { return m_splitter; }

private:
    SplitterBar* m_splitter;
};

} // namespace Widgets::Controls
