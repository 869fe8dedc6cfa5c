#pragma once

#include "widgets/Controls/TextBox.h"

namespace Widgets::Controls {

class HorizontalSlider;

// The editor's number field: a value clamped to a range, shown with a fixed
// number of decimals, stepped by the up and down keys. Every edit of the
// text sets the value at once and reports it; the text itself is rewritten
// from the value only while the box is not being typed in, and on Return.
class NumericTextBox : public TextBoxNumeric {
public:
    explicit NumericTextBox(Base* parent);
    ~NumericTextBox() override;

    virtual void SetMin(float min) { m_min = min; }
    virtual float GetMin() { return m_min; }
    virtual void SetMax(float max) { m_max = max; }
    virtual float GetMax() { return m_max; }
    virtual void SetStep(float step) { m_step = step; }
    virtual float GetStep() { return m_step; }
    virtual void SetPrecision(unsigned int precision) { m_precision = precision; }
    virtual unsigned int GetPrecision() { return m_precision; }
    // Clamped to the range; the text follows unless the box has the focus.
    virtual void SetValue(float value);
    virtual float GetValue() { return m_value; }
    virtual void OnChange();
    // The text from the value, with the precision's decimals.
    virtual void SyncFromNumber();
    // The value from the text, then reported.
    virtual void SyncFromText();
    virtual void OnIncrease();
    virtual void OnDecrease();

    bool OnKeyUp(bool down) override;
    bool OnKeyDown(bool down) override;
    bool OnKeyEscape(bool down) override;
    void OnTextChanged() override;
    void OnEnter() override;

    Event::Caller onValueChanged;
    Event::Caller onEscape;

private:
    bool Step(bool down, bool handledByText, bool increase);

    float m_value = 0.0f;
    float m_max = 100000000.0f;
    float m_min = -100000000.0f;
    float m_step = 0.1f;
    unsigned int m_precision = 3;
};

// A number field with a small slider at its right that moves the value
// within the range. Value, text and slider follow each other; the slider
// stops the exchange by firing nothing for a value it already shows.
class NumericSliderBox : public NumericTextBox {
public:
    explicit NumericSliderBox(Base* parent);
    ~NumericSliderBox() override;

    void SetMin(float min) override;
    void SetMax(float max) override;
    void SyncFromNumber() override;
    void SyncFromText() override;

    virtual void SyncFromSlider();

    void OnSliderChanged(Base* control);
    HorizontalSlider* GetSlider() const { return m_slider; }

private:
    // The slider set to the box's value: its change is no move of the user's.
    void SliderFollows();

    HorizontalSlider* m_slider = nullptr;
    bool m_sliderFollowing = false;
    bool m_readingSliderMove = false;
};

} // namespace Widgets::Controls
