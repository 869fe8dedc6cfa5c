#pragma once

#include "componentsystem/ComponentRef.h"
#include "widgets/Controls/Properties.h"

#include <memory>

namespace KRN {
class Enum;
class PropertyBase;
class SoundChannel;
class StateMachine;
} // namespace KRN

namespace Widgets::Controls {

class Button;
class CachedListBox;
class CheckBox;
class ImageButton;
class NumericTextBox;
class PopUpWindow;
class StatemachineTextBox;
class TextBox;

} // namespace Widgets::Controls

namespace Widgets::Controllers {
class MaterialBrowserController;
class SoundBrowserController;
class TextureBrowserController;
} // namespace Widgets::Controllers

namespace Widgets::Controls::Property {

// The value editor of the inspector's rows: a borderless text box over the
// whole control. Values go in and out as the property system's text.
class Typed : public Base {
public:
    explicit Typed(Controls::Base* parent);

    String GetPropertyValue() override;
    // The editor takes the text box's size at once, without a layout.
    void SetPropertyValue(const String& text, bool fireEvents = false) override;
    bool IsEditing() override;
    virtual void OnBlurred(Controls::Base* control);

    bool HasFocus() override;
    bool IsHovered() override;
    void Focus() override;

    TextBox* GetTextBox() const { return m_textBox; }

    // The text box lost the keyboard focus.
    Event::Caller onBlurred;

protected:
    // For editors that bring a box of their own (SetTextBox).
    struct NoBox {};
    Typed(Controls::Base* parent, NoBox);
    void SetTextBox(TextBox* box) { m_textBox = box; }

private:
    TextBox* m_textBox = nullptr;
};

// A check box; every click commits "true" or "false".
class Bool : public Typed {
public:
    explicit Bool(Controls::Base* parent);

    String GetPropertyValue() override;
    // Checked exactly for "true".
    void SetPropertyValue(const String& text, bool fireEvents = false) override;

    CheckBox* GetCheckBox() const { return m_checkBox; }

private:
    CheckBox* m_checkBox;
};

// A number field; its row commits every change.
class Numeric : public Typed {
public:
    explicit Numeric(Controls::Base* parent);

    NumericTextBox* GetNumericBox() const { return m_box; }

private:
    NumericTextBox* m_box;
};

// Text with a pick list of the enum's labels beside it while the text box has
// the focus. Without an enum it is plain text.
class EnumProperty : public Typed {
public:
    explicit EnumProperty(Controls::Base* parent);
    ~EnumProperty() override;

    void DelayedDelete() override;
    String GetPropertyValue() override;
    void SetPropertyValue(const String& text, bool fireEvents = false) override;
    bool IsEditing() override;

    void SetEnum(KRN::Enum* e) { m_enum = e; }
    KRN::Enum* GetEnum() const { return m_enum; }

    void OnShowPicker(Controls::Base* control);
    void OnHidePicker(Controls::Base* control);
    void ValueSelected(Controls::Base* control);

    // The open pick list's pop-up, or null.
    PopUpWindow* GetPicker() const { return m_picker; }

private:
    KRN::Enum* m_enum = nullptr;
    PopUpWindow* m_picker = nullptr;
};

// The current state of a component's state machine, stepped with Up and
// Down. The component is held by handle: once it is gone the box has no
// machine.
class State : public Typed {
public:
    explicit State(Controls::Base* parent);

    // The machine belongs to the component; null detaches.
    void SetStateMachine(KRN::Component* owner, KRN::StateMachine* machine);
    // The machine while its component lives; the box forgets it otherwise.
    KRN::StateMachine* GetStateMachine();

    StatemachineTextBox* GetStateBox() const { return m_box; }

private:
    StatemachineTextBox* m_box;
    KRN::ComponentRef<KRN::Component> m_owner;
};

// A button that runs the callback: releasing the mouse after a press on it
// commits the empty text, wherever the release happens.
class Callback : public Typed {
public:
    explicit Callback(Controls::Base* parent);

    String GetPropertyValue() override { return String(); }
    void SetPropertyValue(const String&, bool = false) override {}
    virtual void SetText(const String& caption);

    Button* GetButton() const { return m_button; }

private:
    Button* m_button;
};

// The pick-list editors of sounds, materials and textures: a browser opens
// beside the text box when it gains the focus, narrows as the user types,
// commits a pick at once and closes on blur.
template <class Browser>
class PickerProperty : public Typed {
public:
    explicit PickerProperty(Controls::Base* parent, const char* browserName);
    ~PickerProperty() override;

    void DelayedDelete() override;

    void OnShowPicker(Controls::Base* control);
    void OnHidePicker(Controls::Base* control);
    void OnTextChanged(Controls::Base* control);
    void OnChanged(Controls::Base* list);

    // The open browser, or null.
    Browser* GetBrowser() const { return m_browser; }

protected:
    // Whether a blur may close the browser now.
    virtual bool MayCloseOnBlur() { return true; }
    void CloseBrowser();

private:
    void OnBrowserGone(Controls::Base* control);

    const char* m_browserName;
    Browser* m_browser = nullptr;
};

class SoundProperty : public PickerProperty<Controllers::SoundBrowserController> {
public:
    explicit SoundProperty(Controls::Base* parent);
    ~SoundProperty() override;

    void DelayedDelete() override;
    // Starts the named sound on the editor's own channel; a second press on
    // the same sound stops it.
    void OnPlay(Controls::Base* control);

    ImageButton* GetPlayButton() const { return m_play; }
    KRN::SoundChannel* GetChannel() const { return m_channel.get(); }

private:
    ImageButton* m_play;
    std::unique_ptr<KRN::SoundChannel> m_channel;
};

class MaterialProperty : public PickerProperty<Controllers::MaterialBrowserController> {
public:
    explicit MaterialProperty(Controls::Base* parent);
};

class TextureProperty : public PickerProperty<Controllers::TextureBrowserController> {
public:
    explicit TextureProperty(Controls::Base* parent);

protected:
    // A click into the list moves the focus there; that blur keeps it open.
    bool MayCloseOnBlur() override;
};

// Value-type ids the property system has no type for: the editor kinds of a
// state machine and of a texture name.
constexpr int StateMachineType = 50;
constexpr int TextureType = 51;

// The editor for a value-type id.
Base* CreateEditor(Controls::Base* parent, int typeId);

// The type id a property's editor is chosen by: a Symbol named "texture" (on
// live rows also a FixedSymbol) is a texture.
int EditorTypeOf(const KRN::PropertyBase* property, bool liveRow = true);

// What a live object's row takes from the hints: the numeric range, step and
// precision for whole and real numbers (not angles), and the tooltip.
void ApplyHints(Base* editor, const KRN::PropertyBase* property, int typeId);

} // namespace Widgets::Controls::Property
