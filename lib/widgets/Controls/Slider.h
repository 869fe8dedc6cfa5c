#pragma once

#include "widgets/Controls/Dragger.h"

namespace Widgets::ControlsInternal {

// A slider's thumb: it drags itself inside the slider.
class SliderBar : public Dragger {
public:
    explicit SliderBar(Controls::Base* parent);
    ~SliderBar() override;

    void Render(Skin::Base* skin) override;

    bool IsDepressed() const { return m_depressed; }
};

} // namespace Widgets::ControlsInternal

namespace Widgets::Controls {

// A value between a minimum and a maximum, stored as the fraction 0..1 of
// that range. With clamping to notches every stored fraction snaps to the
// nearest multiple of 1 / notch count.
class Slider : public Base {
public:
    explicit Slider(Base* parent);
    ~Slider() override;

    virtual void SetClampToNotches(bool clamp) { m_clampToNotches = clamp; }
    virtual void SetNotchCount(int count) { m_numNotches = count; }
    virtual int GetNotchCount() { return m_numNotches; }
    // The thumb stays where it is, and so does the stored fraction.
    virtual void SetRange(float min, float max);
    virtual float GetValue();
    virtual void SetValue(float value, bool force = false);
    virtual float CalculateValue() { return 0.0f; }
    virtual void OnMoved(Base* control);
    virtual void SetMin(float min) { m_min = min; }
    virtual void SetMax(float max) { m_max = max; }
    virtual void SetValueInternal(float fraction);
    virtual void UpdateBarFromValue() {}

    void Render(Skin::Base*) override {}
    void RenderFocus(Skin::Base* skin) override;
    void OnMouseClickLeft(int, int, bool) override {}
    // A step of one unit of the value, whatever the range.
    bool OnKeyRight(bool down) override;
    bool OnKeyLeft(bool down) override;
    bool OnKeyUp(bool down) override;
    bool OnKeyDown(bool down) override;
    void Layout(Skin::Base* skin) override { Base::Layout(skin); }

    float GetFraction() const { return m_value; }
    float GetMin() const { return m_min; }
    float GetMax() const { return m_max; }
    bool GetClampToNotches() const { return m_clampToNotches; }
    ControlsInternal::SliderBar* GetBar() const { return m_sliderBar; }

    // The stored fraction changed.
    Event::Caller onValueChanged;

protected:
    ControlsInternal::SliderBar* m_sliderBar;
    bool m_clampToNotches = false;
    int m_numNotches = 5;
    float m_value = 0.0f;
    float m_min = 0.0f;
    float m_max = 1.0f;
};

// A slider along x with a thumb 10 pixels wide. The thumb is placed at the
// slider's width times the fraction, but the fraction is read over the width
// less the thumb's, so a dragged thumb is put back a little to the right.
class HorizontalSlider : public Slider {
public:
    static constexpr int BarWidth = 10;

    explicit HorizontalSlider(Base* parent);

    void Render(Skin::Base* skin) override;
    // The thumb jumps to the click and is dragged from there.
    void OnMouseClickLeft(int x, int y, bool down) override;
    void Layout(Skin::Base* skin) override;
    float CalculateValue() override;
    void UpdateBarFromValue() override;
};

// A horizontal slider that writes its value ("%.1f") beside the thumb.
class HorizontalSliderLabeled : public HorizontalSlider {
public:
    explicit HorizontalSliderLabeled(Base* parent) : HorizontalSlider(parent) {}

    void Render(Skin::Base* skin) override;
};

} // namespace Widgets::Controls
