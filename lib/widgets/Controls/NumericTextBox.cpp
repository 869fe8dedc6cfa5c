#include "widgets/Controls/NumericTextBox.h"

#include "widgets/Controls/Slider.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace Widgets::Controls {

NumericTextBox::NumericTextBox(Base* parent) : TextBoxNumeric(parent)
{
    SetSize(100, 20);
    // The text already reads "0", so setting it again would do nothing: the
    // text is written from the value instead.
    SyncFromNumber();
}

NumericTextBox::~NumericTextBox() = default;

void NumericTextBox::SetValue(float value)
{
    value = std::clamp(value, m_min, m_max);
    if (value == m_value)
        return;
    m_value = value;
    if (!HasFocus())
        SyncFromNumber();
}

void NumericTextBox::OnChange() { onValueChanged.Call(this); }

void NumericTextBox::SyncFromNumber()
{
    // The format is built for whatever precision is set; the text is as long
    // as it needs to be.
    const std::string format = "%." + std::to_string(m_precision) + "f";
    const double value = m_value;
    const int length = std::snprintf(nullptr, 0, format.c_str(), value);
    if (length < 0)
        return;
    std::string text(size_t(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), value);
    text.resize(size_t(length));
    SetText(text, true);
}

void NumericTextBox::SyncFromText()
{
    SetValue(GetFloatFromText());
    OnChange();
}

void NumericTextBox::OnIncrease()
{
    SyncFromText();
    SetValue(m_value + m_step);
    SyncFromNumber();
    OnSelectAll(this);
    OnChange();
}

void NumericTextBox::OnDecrease()
{
    SyncFromText();
    SetValue(m_value - m_step);
    SyncFromNumber();
    OnSelectAll(this);
    OnChange();
}

bool NumericTextBox::Step(bool down, bool handledByText, bool increase)
{
    // Shift with the arrows selects in the text; the step is not taken.
    if (handledByText)
        return false;
    if (down) {
        if (increase)
            OnIncrease();
        else
            OnDecrease();
    }
    OnTextChanged();
    return true;
}

bool NumericTextBox::OnKeyUp(bool down) { return Step(down, TextBoxNumeric::OnKeyUp(down), true); }

bool NumericTextBox::OnKeyDown(bool down) { return Step(down, TextBoxNumeric::OnKeyDown(down), false); }

bool NumericTextBox::OnKeyEscape(bool down)
{
    if (down)
        onEscape.Call(this);
    return TextBoxNumeric::OnKeyEscape(down);
}

void NumericTextBox::OnTextChanged()
{
    TextBoxNumeric::OnTextChanged();
    SyncFromText();
}

void NumericTextBox::OnEnter()
{
    TextBoxNumeric::OnEnter();
    SyncFromText();
    SyncFromNumber();
}

NumericSliderBox::NumericSliderBox(Base* parent) : NumericTextBox(parent)
{
    m_slider = new HorizontalSlider(this);
    m_slider->SetSize(150, 16);
    m_slider->SetNotchCount(4);
    m_slider->SetClampToNotches(false);
    m_slider->Dock(Pos::Right | Pos::KeepWidth | Pos::KeepHeight);
    m_slider->onValueChanged.Add(this, &NumericSliderBox::OnSliderChanged);
    SetSize(100, 20);
}

NumericSliderBox::~NumericSliderBox() = default;

void NumericSliderBox::SetMin(float min)
{
    NumericTextBox::SetMin(min);
    m_slider->SetMin(min);
}

void NumericSliderBox::SetMax(float max)
{
    NumericTextBox::SetMax(max);
    m_slider->SetMax(max);
}

void NumericSliderBox::OnSliderChanged(Base*)
{
    // Coming back from the box's own setting it would rewrite the text
    // being typed (so a selection typed over is not replaced) and report
    // the value once more.
    if (!m_sliderFollowing)
        SyncFromSlider();
}

void NumericSliderBox::SyncFromSlider()
{
    // The text rewritten from the slider is read back through the text's
    // change too; the move is reported once, by the last read.
    const bool reading = m_readingSliderMove;
    m_readingSliderMove = true;
    SetValue(m_slider->GetValue());
    SyncFromNumber();
    m_readingSliderMove = reading;
    SyncFromText();
}

void NumericSliderBox::SyncFromNumber()
{
    NumericTextBox::SyncFromNumber();
    SliderFollows();
}

void NumericSliderBox::SyncFromText()
{
    SetValue(GetFloatFromText());
    if (!m_readingSliderMove)
        OnChange();
    SliderFollows();
}

void NumericSliderBox::SliderFollows()
{
    const bool following = m_sliderFollowing;
    m_sliderFollowing = true;
    m_slider->SetValue(GetValue(), true);
    m_sliderFollowing = following;
}

} // namespace Widgets::Controls
