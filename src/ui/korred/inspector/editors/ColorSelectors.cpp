/*
 * Edits a colour as four floats of text through one picker pop-up that the editors share.
 * OnShowPicker builds the pop-up on first use, targets it at the editor and connects its events; a
 * picked colour passes through ColorChanged into the text and is committed. The pop-up's target
 * tells which editor holds it, and a generation counter tells an editor that its cached picker
 * pointer is out of date. HSVAColorPanel follows the same path with a swatch and a stored string
 * in place of the text box.
 */
#include "ui/korred/inspector/editors/ColorSelectors.h"

#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/ColorControls.h"
#include "widgets/Controls/HSVAColorPicker.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/TextBox.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace Widgets::Controls::Property {

namespace {

// The pop-up sits right of a selector and below a swatch.
constexpr int colourPickerRight = Pos::Left;
constexpr int colourPickerBelow = Pos::Top;

// Searches depth first, the control itself before its children; null when the subtree holds no
// picker.
HSVAColorPicker* findColourPicker(Controls::Base* control)
{
    if (auto* picker = dynamic_cast<HSVAColorPicker*>(control))
        return picker;
    for (Controls::Base* child : control->GetChildren())
        if (HSVAColorPicker* picker = findColourPicker(child))
            return picker;
    return nullptr;
}

} // namespace

// The canvas deletes the shared pop-up when the GUI goes, not always with
// events; the next use must build a new one instead of touching the freed one.
struct ColorPickerWatch : PopUpWindow {
    using PopUpWindow::PopUpWindow;
    ~ColorPickerWatch() override
    {
        // A pop-up that is no longer the shared one must not clear the pointer to its successor.
        if (HSVAColorSelector::_globalPickerWindow == this)
            HSVAColorSelector::ForgetGlobalPicker();
    }
};

PopUpWindow* HSVAColorSelector::_globalPickerWindow = nullptr;
unsigned HSVAColorSelector::s_pickerGeneration = 0;

int ColorChannelByte(float channel)
{
    const float scaled = channel * 255.0f;
    // Written as a negation so that NaN, for which each comparison is false, also gives 0. Both
    // limits are tested before the cast, because converting a float that does not fit an int is
    // undefined.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return int(scaled);
}

// Reading stops at the first number that fails: "1 0.5" gives the bytes 255, 127, 0, 0, as 0.5 *
// 255 = 127.5 is truncated.
Color ColorFromText(const String& text)
{
    float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::istringstream in(text);
    for (float& channel : c)
        if (!(in >> channel)) {
            // A number too large for a float fails but leaves the largest float behind, so the
            // channel is reset here.
            channel = 0.0f;
            break;
        }
    return Color(ColorChannelByte(c[0]), ColorChannelByte(c[1]), ColorChannelByte(c[2]), ColorChannelByte(c[3]));
}

// HSVAColorSelector

HSVAColorSelector::HSVAColorSelector(Controls::Base* parent) : Typed(parent)
{
    GetTextBox()->onKeyboardFocus.Add(this, &HSVAColorSelector::OnShowPicker);
    GetTextBox()->onReturnPressed.Add(this, &HSVAColorSelector::OnHidePicker);
    GetTextBox()->onDeleted.Add(this, &HSVAColorSelector::OnHidePicker);
}

// Connects nothing, as there is no text box. A class built this way must override the methods that
// use GetTextBox(), as HSVAColorPanel does.
HSVAColorSelector::HSVAColorSelector(Controls::Base* parent, NoText) : Typed(parent, NoBox{}) {}

HSVAColorSelector::~HSVAColorSelector()
{
    // Only the editor that holds the pop-up releases it; otherwise deleting one row would close
    // the picker of another.
    if (PickerAttachedHere())
        OnHidePicker(nullptr);
}

void HSVAColorSelector::ForgetGlobalPicker()
{
    _globalPickerWindow = nullptr;
    ++s_pickerGeneration;
}

// Leaves the shared pointer null when the editor is on no canvas, so callers test it again
// afterwards.
void HSVAColorSelector::SetupGlobalPicker()
{
    Canvas* canvas = GetCanvas();
    if (!canvas)
        return;
    auto* window = new ColorPickerWatch(canvas);
    window->SetTitle("Color");
    // Closing only hides the pop-up, since the next editor uses it again.
    window->SetDeleteOnClose(false);
    window->SetClosable(true);
    window->SetHidden(true);
    auto* picker = new HSVAColorPicker(window);
    window->SetSize(picker->Width(), picker->Height());
    _globalPickerWindow = window;
    ++s_pickerGeneration;
    m_picker = picker;
    m_pickerGeneration = s_pickerGeneration;
}

HSVAColorPicker* HSVAColorSelector::GetPicker()
{
    if (!_globalPickerWindow)
        return nullptr;
    // A pointer cached at generation 1 is stale once the pop-up was freed (2) and rebuilt (3); the
    // mismatch forces a new search before the old pointer is touched.
    if (!m_picker || m_pickerGeneration != s_pickerGeneration) {
        m_picker = findColourPicker(_globalPickerWindow);
        m_pickerGeneration = s_pickerGeneration;
    }
    return m_picker;
}

bool HSVAColorSelector::PickerAttachedHere() const
{
    return _globalPickerWindow && _globalPickerWindow->GetTarget() == this;
}

void HSVAColorSelector::ConnectPickerClosed()
{
    _globalPickerWindow->onClosed.RemoveHandlers();
    _globalPickerWindow->onClosed.Add(this, &HSVAColorSelector::OnHidePicker);
}

void HSVAColorSelector::OnShowPicker(Controls::Base*)
{
    if (IsDisabled())
        return;
    if (!_globalPickerWindow)
        SetupGlobalPicker();
    if (!_globalPickerWindow)
        return;
    // The editor that held the pop-up before is disconnected first, so that it hears nothing of
    // the move.
    _globalPickerWindow->onClosed.RemoveHandlers();
    _globalPickerWindow->SetTarget(this, colourPickerRight);
    _globalPickerWindow->SetHidden(false);
    ConnectPickerClosed();
    HSVAColorPicker* picker = GetPicker();
    if (!picker)
        return;
    picker->onColorChanged.RemoveHandlers();
    // Showing the value is no edit: the picker's own change events would
    // write it back rounded to bytes.
    picker->SetColor(ColorFromText(GetPropertyValue()), false, true);
    // The call through the member pointer is virtual, so a panel's own ColorChanged runs.
    picker->onColorChanged.Add(this, &HSVAColorSelector::ColorChanged);
}

void HSVAColorSelector::ColorChanged(Controls::Base* control)
{
    auto* picker = dynamic_cast<HSVAColorPicker*>(control);
    if (!picker)
        picker = GetPicker();
    if (!picker)
        return;
    const Color c = picker->GetColor();
    char text[128];
    std::snprintf(text, sizeof(text), "%f %f %f %f", c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    // Six decimals and truncation may lose a step: 127 / 255 is written as 0.498039, which reads
    // back as 126. The flag keeps ShowInPicker from pushing that colour into the picker the user
    // is working with.
    m_fromPicker = true;
    SetPropertyValue(text, true);
    m_fromPicker = false;
    DoChanged();
    onTextEntered.Call(this);
}

void HSVAColorSelector::OnHidePicker(Controls::Base*)
{
    if (!_globalPickerWindow)
        return;
    // Without a target PickerAttachedHere() is false for each editor. The close handlers go before
    // the hiding, so it cannot call back into this method.
    _globalPickerWindow->SetTarget(nullptr, colourPickerRight);
    _globalPickerWindow->onClosed.RemoveHandlers();
    _globalPickerWindow->SetHidden(true);
}

String HSVAColorSelector::GetPropertyValue() { return GetTextBox()->GetText(); }

void HSVAColorSelector::SetPropertyValue(const String& text, bool fireEvents)
{
    GetTextBox()->SetText(text, fireEvents);
    ShowInPicker(text);
}

void HSVAColorSelector::ShowInPicker(const String& text)
{
    if (m_fromPicker || !PickerAttachedHere() || _globalPickerWindow->Hidden())
        return;
    HSVAColorPicker* picker = GetPicker();
    const Color colour = ColorFromText(text);
    if (!picker || picker->GetColor() == colour)
        return;
    // Disconnected while the colour is set, so that a value shown from elsewhere is not committed
    // again as a pick.
    picker->onColorChanged.RemoveHandlers();
    picker->SetColor(colour, false, true);
    picker->onColorChanged.Add(this, &HSVAColorSelector::ColorChanged);
}

bool HSVAColorSelector::IsEditing() { return GetTextBox()->HasFocus(); }

void HSVAColorSelector::DelayedDelete()
{
    if (_globalPickerWindow)
        _globalPickerWindow->onClosed.RemoveHandlers();
    OnHidePicker(nullptr);
    Typed::DelayedDelete();
}

// HSVAColorPanel

HSVAColorPanel::HSVAColorPanel(Controls::Base* parent) : HSVAColorSelector(parent, NoText{})
{
    SetSize(50, 16);
    m_display = new ControlsInternal::ColorDisplay(this);
    m_display->SetSize(16, 16);
    m_display->onClicked.Add(this, &HSVAColorPanel::OnShowPicker);
}

void HSVAColorPanel::SetPropertyValue(const String& text, bool)
{
    m_text = text;
    m_display->SetColor(ColorFromText(text));
    ShowInPicker(text);
}

void HSVAColorPanel::SetDisabled(bool disabled)
{
    HSVAColorSelector::SetDisabled(disabled);
    m_display->SetDisabled(disabled);
    if (disabled && PickerAttachedHere())
        _globalPickerWindow->SetHidden(true);
}

void HSVAColorPanel::OnShowPicker(Controls::Base* control)
{
    if (IsDisabled())
        return;
    // GetPicker() is null while there is no pop-up, so it has to be tested before Hidden(). The
    // target stays set after this hiding; the next click fails the Hidden() test and opens the
    // picker again.
    if (GetPicker() && !_globalPickerWindow->Hidden() && PickerAttachedHere()) {
        _globalPickerWindow->SetHidden(true);
        return;
    }
    HSVAColorSelector::OnShowPicker(control);
    // The base method placed the pop-up to the right, so the direction is changed after it.
    if (_globalPickerWindow)
        _globalPickerWindow->SetTargetDirection(colourPickerBelow);
}

void HSVAColorPanel::ColorChanged(Controls::Base* control)
{
    HSVAColorSelector::ColorChanged(control);
    // The base call has already coloured the swatch from the rounded text; this puts the picker's
    // exact bytes in.
    if (HSVAColorPicker* picker = GetPicker())
        m_display->SetColor(picker->GetColor());
}

void HSVAColorPanel::SetColor(Color color)
{
    if (!_globalPickerWindow)
        SetupGlobalPicker();
    // The swatch is coloured even when no pop-up could be built for lack of a canvas.
    m_display->SetColor(color);
    if (!_globalPickerWindow)
        return;
    ConnectPickerClosed();
    _globalPickerWindow->SetTarget(this, colourPickerBelow);
    if (PickerAttachedHere())
        if (HSVAColorPicker* picker = GetPicker()) {
            picker->onColorChanged.RemoveHandlers();
            picker->SetColor(color, false, true);
            picker->onColorChanged.Add(this, &HSVAColorSelector::ColorChanged);
        }
}

} // namespace Widgets::Controls::Property
