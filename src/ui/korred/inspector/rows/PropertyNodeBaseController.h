#pragma once

#include "base/Symbol.h"
#include "core/NameDatabase.h"
#include "widgets/Controls/Base.h"
#include "widgets/Events.h"

#include <string>
#include <utility>

namespace Widgets::Controls {
class Label;
namespace Property {
class Base;
}
} // namespace Widgets::Controls

namespace KRN {
class PropertyBase;
// One editable thing by kind and name: a material or template name, a
// node's full name, a component path or a property path.
using ItemReference = std::pair<ItemType, Symbol>;
} // namespace KRN

namespace Widgets::Controllers {

// The editor control of one value type for an inspector row; the value
// travels as text. Every row controller makes its editor through it.
Controls::Property::Base* CreatePropertyEditor(Controls::Base* parent, int type);

// Binds one row's editor to one value: shows the value as text, refreshes
// it on Update() unless the user is in the editor, and hands the text back
// through SetFromString when the user confirms it with Return (a number
// field on every change as well, while the text is one the value takes;
// one it refuses waits for Return or the focus leaving, and is told then).
// A text the value refuses gives way to the value still in force, and the
// editor's tooltip says why until a later text is taken.
class PropertyNodeBaseController : public Event::Handler {
public:
    // The editor for the type, a child of parent; its user data points back
    // here.
    PropertyNodeBaseController(Controls::Base* parent, int type);
    ~PropertyNodeBaseController() override;
    PropertyNodeBaseController(const PropertyNodeBaseController&) = delete;
    PropertyNodeBaseController& operator=(const PropertyNodeBaseController&) = delete;

    // Null once the row went with its editor.
    virtual Controls::Property::Base* propertyField() { return m_PropertyField; }
    virtual void SetFromString(const String&) {}
    // Why SetFromString would refuse the text, asked without telling
    // anyone: by default a text that is no value of the row's type.
    virtual std::string Refusal(const String& text);
    virtual String GetPropertyValue() { return String(); }
    // The property a row edits and the object it is told about (a node, a
    // component or a definition), or null: a row of one keeps its numbers in
    // the property's range.
    virtual const KRN::PropertyBase* RowProperty() { return nullptr; }
    virtual void* RowObject() { return nullptr; }
    virtual void Update();
    // The editor's text goes to SetFromString.
    virtual void OnPropertyValueChanged(Controls::Base* control);

    int type() const { return m_Type; }
    // Why the last text was refused; empty once one was taken.
    const std::string& refusal() const { return m_Refusal; }

protected:
    // The editor shows text without firing its events.
    void ShowValue(const String& text);
    // After SetFromString: why the text was refused, or empty when it was
    // taken. A refused text gives way to the value in force (not while a
    // number is being typed, which the field keeps) and the tooltip says why
    // until a text is taken.
    void ShowOutcome(const std::string& why);

    Controls::Property::Base* m_PropertyField = nullptr;
    int m_Type = 0;

private:
    void OnFieldDeleted(Controls::Base* control);
    // A number field's change: applied unless it holds no number yet or one
    // the value refuses.
    void OnPropertyValueTyped(Controls::Base* control);
    // The focus left a number field: a typed text held back is committed.
    void OnPropertyFieldBlurred(Controls::Base* control);

    std::string m_Refusal;
    bool m_Typing = false;
    // A typed text was held back and not committed yet.
    bool m_Held = false;
    // The value being typed took an undo step, the latest while the
    // history's change count is still the one it left.
    bool m_TypedStep = false;
    unsigned long long m_TypedStepAt = 0;
    // The tooltip the editor had before a refusal, and the one saying why.
    Controls::Base* m_FormerToolTip = nullptr;
    Controls::Label* m_RefusalToolTip = nullptr;
};

} // namespace Widgets::Controllers
