/*
 * Holds the editors that show and change one property value as text, and the table that picks one
 * for a type. EditorTypeOf may turn a property's type into the texture picker's id, CreateEditor
 * maps an id to an editor class, and ApplyHints then gives the finished editor its limits and tool
 * tip. The editors build on Typed, which turns the events of its inner text box into its own;
 * those with another control route that control's events to the same handlers. Editors with a
 * pop-up open it on focus and must let go of it before they die, because it does not belong to
 * their own subtree.
 */
#include "ui/korred/inspector/editors/PropertyEditors.h"

#include "audio/SoundChannel.h"
#include "core/Enum.h"
#include "core/Property.h"
#include "core/PropertyTypes.h"
#include "ui/korred/browsers/AssetBrowsers.h"
#include "ui/korred/inspector/editors/ColorSelectors.h"
#include "ui/korred/widget-extensions/Controls/StatemachineTextBox.h"
#include "widgets/Controls/Button.h"
#include "widgets/Controls/CachedTable.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/CheckBox.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/NumericTextBox.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/TextBox.h"

#include <cstring>

namespace Widgets::Controls::Property {

namespace {

constexpr int editorKeep = Pos::KeepWidth | Pos::KeepHeight;
constexpr int editorPlayIcon = 6;

// The picker's pop-up sits right of the text box.
constexpr int editorPickerDirection = Pos::Left;

} // namespace

// Typed

Typed::Typed(Controls::Base* parent) : Base(parent)
{
    m_textBox = new TextBox(this);
    m_textBox->Dock(Pos::Fill);
    m_textBox->SetShouldDrawBackground(false);
    m_textBox->onTextChanged.Add(this, &Typed::OnPropertyValueChanged);
    m_textBox->onHoverEnter.Add(this, &Typed::OnHoverEnter);
    m_textBox->onHoverLeave.Add(this, &Typed::OnHoverLeave);
    m_textBox->onReturnPressed.Add(this, &Typed::OnTextEntered);
    m_textBox->onLostKeyboardFocus.Add(this, &Typed::OnBlurred);
}

// Creates no text box. The derived class must hand one over with SetTextBox, or override the
// methods that use it, before they are called.
Typed::Typed(Controls::Base* parent, NoBox) : Base(parent) {}

String Typed::GetPropertyValue() { return m_textBox->GetText(); }

void Typed::SetPropertyValue(const String& text, bool fireEvents)
{
    m_textBox->SetText(text, fireEvents);
    // Only the box's size: its place inside would put the editor over the
    // row's name until the row is laid out again.
    const Rect& box = m_textBox->GetBounds();
    if (box.w != Width() || box.h != Height())
        SetSize(box.w, box.h);
}

bool Typed::IsEditing() { return m_textBox->HasFocus(); }

// Raised again with the editor as the sender, so listeners get the editor and not its inner box.
void Typed::OnBlurred(Controls::Base*) { onBlurred.Call(this); }

bool Typed::HasFocus() { return m_textBox->HasFocus(); }

bool Typed::IsHovered() { return m_textBox->IsHovered(); }

void Typed::Focus() { m_textBox->Focus(); }

// Bool

Bool::Bool(Controls::Base* parent) : Typed(parent)
{
    // The box of Typed stays, hidden, so that inherited methods which use it still have one.
    GetTextBox()->SetHidden(true);
    m_checkBox = new CheckBox(this);
    m_checkBox->Dock(Pos::Left | editorKeep);
    m_checkBox->SetShouldDrawBackground(false);
    m_checkBox->onHoverEnter.Add(this, &Bool::OnHoverEnter);
    // A toggle counts as a finished entry, as Return does in a text box; there is no separate
    // confirmation.
    m_checkBox->onToggle.Add(this, &Bool::OnTextEntered);
}

String Bool::GetPropertyValue() { return m_checkBox->IsChecked() ? "true" : "false"; }

// Only the exact text "true" checks the box; "True" or "1" leaves it unchecked.
void Bool::SetPropertyValue(const String& text, bool) { m_checkBox->SetChecked(text == "true"); }

// Numeric

Numeric::Numeric(Controls::Base* parent) : Typed(parent, NoBox{})
{
    // The numeric box takes the place of the plain one. SetTextBox makes the inherited value and
    // focus methods work on it, and its events are connected here because the NoBox constructor
    // connects none.
    m_box = new NumericTextBox(this);
    SetTextBox(m_box);
    m_box->Dock(Pos::Fill);
    m_box->SetShouldDrawBackground(false);
    m_box->onTextChanged.Add(this, &Numeric::OnPropertyValueChanged);
    m_box->onHoverEnter.Add(this, &Numeric::OnHoverEnter);
    m_box->onReturnPressed.Add(this, &Numeric::OnTextEntered);
    m_box->onLostKeyboardFocus.Add(this, &Numeric::OnBlurred);
}

// EnumProperty

EnumProperty::EnumProperty(Controls::Base* parent) : Typed(parent)
{
    GetTextBox()->onKeyboardFocus.Add(this, &EnumProperty::OnShowPicker);
    GetTextBox()->onReturnPressed.Add(this, &EnumProperty::OnHidePicker);
    GetTextBox()->onLostKeyboardFocus.Add(this, &EnumProperty::OnHidePicker);
}

// Covers a deletion that did not pass through DelayedDelete. The pop-up is a child of the canvas,
// so it would otherwise stay there with a handler pointing at this editor. After DelayedDelete
// this does nothing, as m_picker is already null.
EnumProperty::~EnumProperty() { OnHidePicker(nullptr); }

void EnumProperty::DelayedDelete()
{
    OnHidePicker(nullptr);
    Typed::DelayedDelete();
}

String EnumProperty::GetPropertyValue() { return GetTextBox()->GetText(); }

void EnumProperty::SetPropertyValue(const String& text, bool fireEvents) { Typed::SetPropertyValue(text, fireEvents); }

bool EnumProperty::IsEditing() { return GetTextBox()->HasFocus(); }

void EnumProperty::OnShowPicker(Controls::Base*)
{
    // A type without a registered enum edits as plain text.
    if (m_picker || !m_enum || !GetCanvas())
        return;
    m_picker = new PopUpWindow(GetCanvas());
    m_picker->SetTitle(m_enum->name().c_str());
    m_picker->SetTarget(GetTextBox(), editorPickerDirection);
    m_picker->onHidden.Add(this, &EnumProperty::OnHidePicker);
    m_picker->SetDeleteOnClose(true);
    m_picker->SetClosable(true);
    m_picker->SetSize(128, 200);

    auto* list = new CachedListBox(m_picker);
    list->SetName("picker");
    list->Dock(Pos::Fill);
    for (const auto& [label, value] : m_enum->labels()) {
        (void)value;
        // The label serves as the row's text and as its name; ValueSelected reads the name back as
        // the new value.
        list->AddItem(label.c_str(), label.c_str());
    }
    list->SelectRow(list->GetTable()->FindRow(GetTextBox()->GetText()));
    list->ScrollToSelection();
    // Connected after the current value was selected, so that opening the list does not commit
    // anything.
    list->onRowSelected.Add(this, &EnumProperty::ValueSelected);
}

void EnumProperty::ValueSelected(Controls::Base* control)
{
    auto* list = dynamic_cast<ListBox*>(control);
    if (!list)
        return;
    if (Layout::TableRow* row = list->GetSelectedRow())
        GetTextBox()->SetText(row->GetName(), true);
    // The value is reported and committed before the pop-up goes. Without a selected row the text
    // already in the box is committed.
    DoChanged();
    onTextEntered.Call(this);
    OnHidePicker(nullptr);
}

void EnumProperty::OnHidePicker(Controls::Base*)
{
    PopUpWindow* picker = m_picker;
    // Cleared before anything else, so a nested call, such as one from the pop-up's own hidden
    // event, finds null and returns.
    m_picker = nullptr;
    // The pop-up deletes itself on closing, so it may already be queued for deletion when this
    // runs.
    if (!picker || picker->IsDeleted())
        return;
    picker->onHidden.RemoveHandler(this);
    // Deletion is delayed because this can run inside an event of the pop-up or of its list.
    picker->DelayedDelete();
}

// State

namespace {

// Asks its editor before each use whether the machine's component still lives.
class GuardedStatemachineTextBox : public StatemachineTextBox {
public:
    GuardedStatemachineTextBox(Controls::Base* parent, State* owner) : StatemachineTextBox(parent), m_owner(owner) {}

    bool OnKeyUp(bool down) override
    {
        // Called for its side effect: it takes the machine away from the box when the component is
        // gone, so the key handling that follows does not meet a dangling pointer.
        m_owner->GetStateMachine();
        return StatemachineTextBox::OnKeyUp(down);
    }
    bool OnKeyDown(bool down) override
    {
        m_owner->GetStateMachine();
        return StatemachineTextBox::OnKeyDown(down);
    }

private:
    State* m_owner;
};

} // namespace

State::State(Controls::Base* parent) : Typed(parent, NoBox{})
{
    // The box gets this editor as its owner, so that it can ask for the liveness check on each
    // key.
    m_box = new GuardedStatemachineTextBox(this, this);
    SetTextBox(m_box);
    m_box->Dock(Pos::Fill);
    m_box->SetShouldDrawBackground(false);
    m_box->SetSelectAllOnFocus(true);
    m_box->onTextChanged.Add(this, &State::OnPropertyValueChanged);
    m_box->onHoverEnter.Add(this, &State::OnHoverEnter);
    m_box->onReturnPressed.Add(this, &State::OnTextEntered);
}

// The machine is watched through its component. Without an owner its end could not be noticed, so
// the machine is dropped and the box gets null.
void State::SetStateMachine(KRN::Component* owner, KRN::StateMachine* machine)
{
    m_owner = KRN::ComponentRef<KRN::Component>(owner);
    m_box->SetStateMachine(owner ? machine : nullptr);
}

KRN::StateMachine* State::GetStateMachine()
{
    // The box holds a plain pointer, which says nothing about the machine's lifetime; the
    // component reference decides. Once that yields null, reference and pointer are both reset,
    // and callers get null from then on.
    if (m_box->GetStateMachine() && !m_owner.get()) {
        m_owner = KRN::ComponentRef<KRN::Component>();
        m_box->SetStateMachine(nullptr);
    }
    return m_box->GetStateMachine();
}

// Callback

Callback::Callback(Controls::Base* parent) : Typed(parent)
{
    // A callback has no text to edit: the box is hidden, and releasing the button is passed on as
    // an entered value.
    GetTextBox()->SetHidden(true);
    m_button = new Button(this);
    m_button->Dock(Pos::Fill);
    m_button->onUp.Add(this, &Callback::OnTextEntered);
}

void Callback::SetText(const String& caption) { m_button->SetText(caption, true); }

// Picker editors

template <class Browser>
PickerProperty<Browser>::PickerProperty(Controls::Base* parent, const char* browserName)
    : Typed(parent), m_browserName(browserName)
{
    // Focus opens the browser, losing it may close the browser, and typing in between narrows the
    // list through OnTextChanged.
    GetTextBox()->onKeyboardFocus.Add(this, &PickerProperty::OnShowPicker);
    GetTextBox()->onLostKeyboardFocus.Add(this, &PickerProperty::OnHidePicker);
    GetTextBox()->onTextChanged.Add(this, &PickerProperty::OnTextChanged);
}

template <class Browser>
PickerProperty<Browser>::~PickerProperty()
{
    // Goes straight to CloseBrowser: MayCloseOnBlur may refuse, and a dying editor cannot wait for
    // the focus to move.
    CloseBrowser();
}

template <class Browser>
void PickerProperty<Browser>::DelayedDelete()
{
    // Whatever holds the focus: a browser must not outlive its editor.
    CloseBrowser();
    Typed::DelayedDelete();
}

template <class Browser>
void PickerProperty<Browser>::OnShowPicker(Controls::Base*)
{
    // One browser at a time: a further focus event while it is open changes nothing. Without a
    // canvas none is opened.
    if (m_browser || !GetCanvas())
        return;
    m_browser = new Browser(GetTextBox());
    m_browser->SetName(m_browserName);
    m_browser->SetTarget(GetTextBox(), editorPickerDirection);
    m_browser->onClosed.Add(this, &PickerProperty::OnHidePicker);
    m_browser->onChanged.Add(this, &PickerProperty::OnChanged);
    // The browser frees itself with its pop-up; this only forgets it then.
    m_browser->GetPopUp()->onDeleted.Add(this, &PickerProperty::OnBrowserGone);
    m_browser->Refresh();
    m_browser->SetSelection(GetTextBox()->GetText());
    m_browser->SetHidden(false);
    m_browser->Filter(GetTextBox()->GetText());
}

template <class Browser>
void PickerProperty<Browser>::OnHidePicker(Controls::Base*)
{
    // A derived editor can keep the browser open here, as TextureProperty does while the focus is
    // in the browser's list.
    if (MayCloseOnBlur())
        CloseBrowser();
}

template <class Browser>
void PickerProperty<Browser>::CloseBrowser()
{
    Browser* browser = m_browser;
    // Forgotten first, so that a second call, from the destructor after DelayedDelete for
    // instance, returns early.
    m_browser = nullptr;
    if (!browser)
        return;
    // The pop-up lives until the delayed deletion is carried out, perhaps longer than this editor,
    // so it must not report its end here any more.
    browser->GetPopUp()->onDeleted.RemoveHandler(this);
    browser->DelayedDelete();
}

template <class Browser>
void PickerProperty<Browser>::OnBrowserGone(Controls::Base*)
{
    // Nothing is deleted here: the browser is already going with its pop-up, and a later
    // CloseBrowser must find null.
    m_browser = nullptr;
}

template <class Browser>
void PickerProperty<Browser>::OnTextChanged(Controls::Base*)
{
    if (m_browser)
        m_browser->Filter(GetTextBox()->GetText());
}

template <class Browser>
void PickerProperty<Browser>::OnChanged(Controls::Base* list)
{
    auto* box = dynamic_cast<ListBox*>(list);
    Layout::TableRow* row = box ? box->GetSelectedRow() : nullptr;
    if (!row)
        return;
    // Set without events, so that OnTextChanged does not filter the list down to the name just
    // picked. The change is therefore reported by hand below; the browser stays open for another
    // choice.
    GetTextBox()->SetText(row->GetName(), false);
    DoChanged();
    onTextEntered.Call(this);
}

// The member definitions are in this source file, so each browser type used elsewhere has to be
// instantiated here, or linking fails.
template class PickerProperty<Controllers::SoundBrowserController>;
template class PickerProperty<Controllers::MaterialBrowserController>;
template class PickerProperty<Controllers::TextureBrowserController>;

// SoundProperty

SoundProperty::SoundProperty(Controls::Base* parent)
    : PickerProperty(parent, "Sounds"), m_channel(std::make_unique<KRN::SoundChannel>())
{
    m_play = new ImageButton(GetTextBox());
    m_play->SetIcon(editorPlayIcon);
    m_play->Dock(Pos::Right | editorKeep);
    m_play->SizeToContents();
    m_play->onPress.Add(this, &SoundProperty::OnPlay);
}

SoundProperty::~SoundProperty() { m_channel->stop(); }

void SoundProperty::DelayedDelete()
{
    // Stops the sound at once; the destructor, which stops it too, runs only when the queued
    // deletion is carried out.
    m_channel->stop();
    PickerProperty::DelayedDelete();
}

void SoundProperty::OnPlay(Controls::Base*) { Controllers::ToggleSoundPreview(*m_channel, GetTextBox()->GetText()); }

// MaterialProperty, TextureProperty

MaterialProperty::MaterialProperty(Controls::Base* parent) : PickerProperty(parent, "Textures") {}

TextureProperty::TextureProperty(Controls::Base* parent) : PickerProperty(parent, "Textures") {}

// Clicking into the browser's list takes the focus from the text box. Closing then would remove
// the list before a texture could be chosen.
bool TextureProperty::MayCloseOnBlur()
{
    Controllers::TextureBrowserController* browser = GetBrowser();
    return !browser || KeyboardFocus != browser->GetList();
}

// The type table

Base* CreateEditor(Controls::Base* parent, int typeId)
{
    namespace T = KRN::PropertyType;
    // The type ids are grouped by editor: plain numbers share Numeric, and types without a special
    // editor are edited as text. A type that needs its own editor must be listed here, or it ends
    // up in the default branch.
    switch (typeId) {
    case T::Bool: return new Property::Bool(parent);
    case T::I8:
    case T::U8:
    case T::I16:
    case T::U16:
    case T::I32:
    case T::U32:
    case T::F32:
    case T::F64:
    case T::I64:
    case T::U64:
    case T::Angle: return new Numeric(parent);
    case T::Callback: return new Property::Callback(parent);
    case StateMachineType: return new State(parent);
    case TextureType: return new TextureProperty(parent);
    case T::Material: return new MaterialProperty(parent);
    case T::Sound: return new SoundProperty(parent);
    // A Vec3f is edited with the colour selector as well.
    case T::Vec3f:
    case T::Color4f: return new HSVAColorSelector(parent);
    case T::None:
    case T::String:
    case T::V3f:
    case T::V2f:
    case T::V4f:
    case T::V2u:
    case T::V2i:
    case T::V3u:
    case T::V3i:
    case T::V2bool:
    case T::V3bool:
    case T::V4bool:
    case T::Symbol:
    case T::FixedSymbol:
    case T::SymbolArray:
    case T::FixedSymbolArray:
    case T::U8Array:
    case T::I32Array:
    case T::V2fArray:
    case T::Name:
    case T::Path: return new Typed(parent);
    default: {
        // An id not listed above is looked up as an enum; when none is registered the editor
        // behaves as a plain text field.
        auto* editor = new EnumProperty(parent);
        editor->SetEnum(KRN::Enum::get(typeId));
        return editor;
    }
    }
}

// A property named exactly "texture" gets the texture picker if it is a Symbol, and if it is a
// FixedSymbol only in a live row. With liveRow false, a FixedSymbol "texture" keeps its type and
// CreateEditor makes a text field. No property gives None, which is a text field too.
int EditorTypeOf(const KRN::PropertyBase* property, bool liveRow)
{
    if (!property)
        return KRN::PropertyType::None;
    const int type = property->typeId();
    const bool named = std::strcmp(property->name().c_str(), "texture") == 0;
    if (named && (type == KRN::PropertyType::Symbol || (liveRow && type == KRN::PropertyType::FixedSymbol)))
        return TextureType;
    return type;
}

void ApplyHints(Base* editor, const KRN::PropertyBase* property, int typeId)
{
    if (!editor || !property)
        return;
    using namespace KRN::PropertyType;
    // Relies on the order of the ids: the number types from I8 to F64 must stay contiguous, while
    // I64 and U64 are tested by themselves. The class of the editor is not enough, as Angle also
    // gets a Numeric.
    const bool number = (typeId >= I8 && typeId <= F64) || typeId == I64 || typeId == U64;
    if (auto* numeric = dynamic_cast<Numeric*>(editor); numeric && number) {
        NumericTextBox* box = numeric->GetNumericBox();
        box->SetMax(property->getMax());
        box->SetMin(property->getMin());
        box->SetStep(property->getStep());
        box->SetPrecision(unsigned(property->getPrecision()));
    }
    // The description only decides whether there is a tool tip; its text comes from hint(), and an
    // empty one sets nothing.
    if (!property->description().empty()) {
        const std::string hint = property->hint();
        if (!hint.empty())
            editor->SetToolTip(hint);
    }
}

} // namespace Widgets::Controls::Property
