#pragma once

#include "ui/korred/inspector/editors/PropertyEditors.h"

namespace Widgets::ControlsInternal {
class ColorDisplay;
}

namespace Widgets::Controls {
class HSVAColorPicker;
}

namespace Widgets::Controls::Property {

// A colour channel in 0..1 as a byte: truncated, and clamped so that a
// colour outside the range does not wrap round.
int ColorChannelByte(float channel);
// Four floats of text ("r g b a", 0..1) as bytes; missing numbers are 0.
Color ColorFromText(const String& text);

// A colour as four floats of text. Focusing the text shows the editor's one
// shared colour picker to its right; a picked colour commits at once.
class HSVAColorSelector : public Typed {
public:
    explicit HSVAColorSelector(Controls::Base* parent);
    ~HSVAColorSelector() override;

    virtual void OnShowPicker(Controls::Base* control);
    virtual void ColorChanged(Controls::Base* picker);
    void OnHidePicker(Controls::Base* control);
    void SetupGlobalPicker();

    String GetPropertyValue() override;
    void SetPropertyValue(const String& text, bool fireEvents = false) override;
    bool IsEditing() override;
    void DelayedDelete() override;

    // The shared pop-up, or null before the first use and after the canvas
    // that held it went.
    static PopUpWindow* GlobalPickerWindow() { return _globalPickerWindow; }
    // The picker inside the shared pop-up, found anew when the pop-up was
    // rebuilt since this editor last used it.
    HSVAColorPicker* GetPicker();

protected:
    struct NoText {};
    HSVAColorSelector(Controls::Base* parent, NoText);
    void ConnectPickerClosed();
    bool PickerAttachedHere() const;
    // The open picker attached here shows the text's colour: a value set
    // from elsewhere (an undo, a typed row) is the colour in force.
    void ShowInPicker(const String& text);

    static PopUpWindow* _globalPickerWindow;
    static unsigned s_pickerGeneration;

private:
    static void ForgetGlobalPicker();
    friend struct ColorPickerWatch;

    HSVAColorPicker* m_picker = nullptr;
    unsigned m_pickerGeneration = 0;
    // The value comes from the picker: it already shows it.
    bool m_fromPicker = false;
};

// A 50 by 16 swatch that edits like the selector: a click on its colour
// opens the shared picker below it, a second click closes it.
class HSVAColorPanel : public HSVAColorSelector {
public:
    explicit HSVAColorPanel(Controls::Base* parent);

    String GetPropertyValue() override { return m_text; }
    // Stores the text and shows its colour; no events.
    void SetPropertyValue(const String& text, bool fireEvents = false) override;
    bool IsEditing() override { return false; }
    void SetDisabled(bool disabled) override;
    void OnShowPicker(Controls::Base* control) override;
    void ColorChanged(Controls::Base* picker) override;
    void SetColor(Color color);

    bool HasFocus() override { return Controls::Base::HasFocus(); }
    bool IsHovered() override { return Controls::Base::IsHovered(); }
    void Focus() override { Controls::Base::Focus(); }

    ControlsInternal::ColorDisplay* GetDisplay() const { return m_display; }

private:
    String m_text;
    ControlsInternal::ColorDisplay* m_display;
};

} // namespace Widgets::Controls::Property
