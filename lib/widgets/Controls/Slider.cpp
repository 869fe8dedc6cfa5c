/*
 * Keeps a slider's number and its thumb in step, in both directions. A drag or click arrives in
 * OnMoved, which reads a fraction off the thumb with CalculateValue, while SetValue works the
 * fraction out from a number. Both store it through SetValueInternal and then place the thumb with
 * UpdateBarFromValue. The base class knows no axis, so a subclass supplies CalculateValue and
 * UpdateBarFromValue.
 */
#include "widgets/Controls/Slider.h"

#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Widgets {

namespace ControlsInternal {

SliderBar::SliderBar(Controls::Base* parent) : Dragger(parent)
{
    SetTarget(this);
    RestrictToParent(true);
}

SliderBar::~SliderBar() = default;

void SliderBar::Render(Skin::Base* skin)
{
    if (skin)
        skin->DrawSliderButton(this, m_depressed, IsHovered());
}

} // namespace ControlsInternal

namespace Controls {

Slider::Slider(Base* parent) : Base(parent)
{
    SetBounds(Rect(0, 0, 32, 128));
    m_sliderBar = new ControlsInternal::SliderBar(this);
    m_sliderBar->onDragged.Add<Slider>(this, &Slider::OnMoved);
    SetTabable(true);
}

Slider::~Slider() = default;

void Slider::SetRange(float min, float max)
{
    m_min = min;
    m_max = max;
}

float Slider::GetValue() { return m_min + m_value * (m_max - m_min); }

void Slider::SetValue(float value, bool)
{
    // std::clamp needs the lower bound first, so the ends are put in order and a range may run
    // downwards. From 10 to 0, the value 3 gives (3 - 10) / (0 - 10) = 0.7, which GetValue turns
    // back into 3.
    value = std::clamp(value, std::min(m_min, m_max), std::max(m_min, m_max));
    // An empty range has no fraction to speak of: it stays at its start.
    const float range = m_max - m_min;
    SetValueInternal(range != 0.0f ? (value - m_min) / range : 0.0f);
    UpdateBarFromValue();
    Redraw();
}

void Slider::SetValueInternal(float fraction)
{
    // Adding a half before the floor rounds to the nearest notch: 0.33 with 5 notches is 1.65,
    // then 2.15, so 2 / 5 = 0.4.
    if (m_clampToNotches && m_numNotches > 0)
        fraction = std::floor(fraction * float(m_numNotches) + 0.5f) / float(m_numNotches);
    // An unchanged fraction raises no event, so a drag that stays on one notch calls the handlers
    // once.
    if (fraction == m_value)
        return;
    m_value = fraction;
    onValueChanged.Call(this);
}

void Slider::OnMoved(Base*)
{
    SetValueInternal(CalculateValue());
    // Done even if the fraction did not change, so a thumb dragged between two notches goes back
    // to its notch.
    UpdateBarFromValue();
}

bool Slider::OnKeyRight(bool down)
{
    if (down)
        SetValue(GetValue() + 1.0f, true);
    return true;
}

bool Slider::OnKeyUp(bool down)
{
    if (down)
        SetValue(GetValue() + 1.0f, true);
    return true;
}

bool Slider::OnKeyLeft(bool down)
{
    if (down)
        SetValue(GetValue() - 1.0f, true);
    return true;
}

bool Slider::OnKeyDown(bool down)
{
    if (down)
        SetValue(GetValue() - 1.0f, true);
    return true;
}

void Slider::RenderFocus(Skin::Base* skin)
{
    if (KeyboardFocus != this || !IsTabable() || !skin)
        return;
    skin->DrawKeyboardHighlight(this, GetRenderBounds(), 0);
}

HorizontalSlider::HorizontalSlider(Base* parent) : Slider(parent) {}

void HorizontalSlider::Layout(Skin::Base* skin)
{
    Slider::Layout(skin);
    m_sliderBar->SetSize(BarWidth, Height());
}

void HorizontalSlider::Render(Skin::Base* skin)
{
    if (skin)
        skin->DrawSlider(this, true, m_numNotches, m_sliderBar->Width());
}

float HorizontalSlider::CalculateValue()
{
    // A track no longer than the thumb has nowhere to slide.
    const int track = Width() - m_sliderBar->Width();
    if (track <= 0)
        return 0.0f;
    if (m_clampToNotches && m_numNotches > 0)
        return float((m_sliderBar->X() * m_numNotches) / track) / float(m_numNotches);
    return float(m_sliderBar->X()) / float(track);
}

void HorizontalSlider::UpdateBarFromValue() { m_sliderBar->MoveTo(int(float(Width()) * m_value), m_sliderBar->Y()); }

void HorizontalSlider::OnMouseClickLeft(int x, int y, bool down)
{
    // The thumb moves under the mouse before it gets the click, so the drag starts from the new
    // place. OnMoved then takes the value at once, without waiting for a drag.
    m_sliderBar->MoveTo(CanvasPosToLocal(Point(x, y)).x, m_sliderBar->Y());
    m_sliderBar->OnMouseClickLeft(x, y, down);
    OnMoved(m_sliderBar);
}

void HorizontalSliderLabeled::Render(Skin::Base* skin)
{
    HorizontalSlider::Render(skin);
    Renderer::Base* render = skin ? skin->GetRender() : nullptr;
    if (!render)
        return;
    char text[64];
    std::snprintf(text, sizeof(text), "%.1f", double(GetValue()));
    render->RenderText(nullptr, Point(int(float(Width()) * m_value), m_sliderBar->Y() + m_sliderBar->Height() / 3),
                       text);
}

} // namespace Controls

} // namespace Widgets
