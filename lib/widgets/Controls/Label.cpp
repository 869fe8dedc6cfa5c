/*
 * Measures, places and draws one string. A Label owns a Text child that holds the string and the
 * font: the Text sizes itself to the measured string, and the Label's layout moves it by
 * alignment, padding and text padding. Changes mostly just invalidate, and the next layout
 * measures again. Measuring needs a font and a renderer reached through the skin.
 */
#include "widgets/Controls/Label.h"

#include "widgets/Debug.h"
#include "widgets/Font.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

#include <algorithm>
#include <cstdlib>

namespace Widgets {

namespace ControlsInternal {

Text::Text(Controls::Base* parent) : Controls::Base(parent)
{
    SetShouldDrawBackground(false);
    SetMouseInputEnabled(false);
}

// The measured size may differ at another scale, so a new layout is asked for.
void Text::OnScaleChanged() { Invalidate(); }

Renderer::Base* Text::Measurer()
{
    Skin::Base* skin = GetSkin();
    return skin ? skin->GetRender() : nullptr;
}

void Text::SetString(const String& text)
{
    m_string = text;
    Invalidate();
}

void Text::Layout(Skin::Base* skin)
{
    Controls::Base::Layout(skin);
    RefreshSize();
}

void Text::Render(Skin::Base* skin)
{
    if (m_string.empty() || !m_font)
        return;
    Renderer::Base* render = skin ? skin->GetRender() : nullptr;
    if (!render)
        return;
    render->SetDrawColor(m_textColor);
    render->RenderText(m_font, Point(0, 0), m_string);
}

void Text::RefreshSize()
{
    if (!m_font) {
        Debug::AssertCheck(false, "Text::RefreshSize() - No Font!!\n");
        return;
    }
    // An empty string is not measured: it gets width 1 and the font size cut to whole pixels, so
    // 14.5 gives a height of 14.
    Point size(1, int(m_font->size));
    if (!m_string.empty()) {
        Renderer::Base* render = Measurer();
        if (!render)
            return;
        size = render->MeasureText(m_font, m_string);
    }
    // This early return lets layout settle. RefreshSize runs inside Layout and invalidates both
    // parent and text below, so without it each layout would ask for another.
    if (size.x == Width() && size.y == Height())
        return;
    SetSize(size.x, size.y);
    if (Controls::Base* parent = GetParent())
        parent->Invalidate();
    Invalidate();
}

Point Text::GetCharacterPosition(size_t i)
{
    Renderer::Base* render = Measurer();
    if (m_string.empty() || i == 0 || !m_font || !render)
        return Point(1, 0);
    // An index past the end is clamped, so it gives the end of the text.
    const String prefix = m_string.substr(0, std::min(i, m_string.size()));
    const Point measured = render->MeasureText(m_font, prefix);
    // The y is the top of the last line of the prefix: a measured height of 30 with font size 14
    // gives 16. A height below the font size is kept as it is.
    int y = measured.y;
    if (float(measured.y) >= m_font->size)
        y = int(float(measured.y) - m_font->size);
    return Point(measured.x, y);
}

// Tries each position, including the one after the last character, and keeps the smallest sum of
// horizontal and vertical distance. The point is in this control's coordinates. Each try measures
// a prefix, so the cost grows with the length of the text. If no position lies within 4096, the
// result is 0.
size_t Text::GetClosestCharacter(Point p)
{
    int best = 4096;
    size_t closest = 0;
    for (size_t i = 0; i <= m_string.size(); ++i) {
        const Point at = GetCharacterPosition(i);
        const int distance = std::abs(at.x - p.x) + std::abs(at.y - p.y);
        if (distance <= best) {
            closest = i;
            best = distance;
        }
    }
    return closest;
}

} // namespace ControlsInternal

namespace Controls {

Label::Label(Base* parent) : Base(parent)
{
    m_text = new ControlsInternal::Text(this);
    if (Skin::Base* skin = GetSkin())
        m_text->m_font = skin->GetDefaultFont();
    SetMouseInputEnabled(false);
    SetKeyboardInputEnabled(false);
    SetBounds(0, 0, 100, 10);
    SetAlignment(Pos::Left | Pos::Top);
}

void Label::SetText(const String& text, bool doEvents)
{
    if (m_text->GetString() == text)
        return;
    // SetString invalidates the text, whose layout then takes the new size; until then TextWidth
    // and its kin give the old one.
    m_text->SetString(text);
    Redraw();
    if (doEvents)
        OnTextChanged();
}

const String& Label::GetText() const { return m_text->GetString(); }

int Label::TextLength() { return int(m_text->GetString().size()); }
int Label::TextWidth() { return m_text->Width(); }
int Label::TextHeight() { return m_text->Height(); }
int Label::TextX() { return m_text->X(); }
int Label::TextY() { return m_text->Y(); }
int Label::TextRight() { return m_text->Right(); }

void Label::SetFont(Font* font) { m_text->m_font = font; }

Font* Label::GetFont() { return m_text->GetFont(); }

void Label::SetTextColor(const Color& color) { m_text->SetTextColor(color); }

void Label::SetTextPadding(const Margin& padding)
{
    m_textPadding = padding;
    Invalidate();
    if (Base* parent = GetParent())
        parent->Invalidate();
}

// Measures at once instead of waiting for a layout, so the size is right on return. A text 50 wide
// with 2 of padding on each side and a left text padding of 4 makes the label 58 wide.
void Label::SizeToContents()
{
    const Padding& padding = GetPadding();
    m_text->SetPos(padding.left + m_textPadding.left, padding.top + m_textPadding.top);
    m_text->RefreshSize();
    SetSize(m_text->Width() + padding.left + padding.right + m_textPadding.left + m_textPadding.right,
            m_text->Height() + padding.top + padding.bottom + m_textPadding.top + m_textPadding.bottom);
}

void Label::Layout(Skin::Base* skin)
{
    Base::Layout(skin);
    // Built where no skin could be reached, the label takes the skin's font
    // the first time it is laid out under one.
    if (!m_text->m_font && skin)
        m_text->m_font = skin->GetDefaultFont();

    // The tests below run in order and a later one overwrites an earlier one, which decides
    // between conflicting flags. Left and Top need no test, being the starting values.
    const Padding& padding = GetPadding();
    const Margin& textPadding = m_textPadding;
    const int left = padding.left + textPadding.left;
    const int top = padding.top + textPadding.top;
    int x = left;
    int y = top;
    if (m_alignment & Pos::Right)
        x = Width() - m_text->Width() - textPadding.right - padding.right;
    // Left padding is added and right padding taken off in full. With width 100, text 40, left
    // padding 10 and the rest zero, x is 10 + 30 = 40.
    if (m_alignment & Pos::CenterH)
        x = int(float(left) + float(Width() - m_text->Width()) * 0.5f - float(textPadding.right) -
                float(padding.right));
    if (m_alignment & Pos::CenterV)
        y = int(float(top) + float(Height() - m_text->Height()) * 0.5f - float(textPadding.bottom) -
                float(padding.bottom));
    if (m_alignment & Pos::Bottom)
        y = Height() - m_text->Height() - textPadding.bottom - padding.bottom;
    m_text->SetPos(x, y);
}

void Label::Render(Skin::Base* skin)
{
    // Just the background is drawn here; the string is drawn by the Text child.
    if (!ShouldDrawBackground())
        return;
    Renderer::Base* render = skin ? skin->GetRender() : nullptr;
    if (!render)
        return;
    render->SetDrawColor(m_backgroundColor);
    render->DrawFilledRect(GetRenderBounds());
}

// A negative index counts as 0. The text's own offset is added to turn its coordinates into the
// label's.
Point Label::GetCharacterPosition(int i)
{
    const Point p = m_text->GetCharacterPosition(size_t(std::max(i, 0)));
    return Point(p.x + TextX(), p.y + TextY());
}

} // namespace Controls

} // namespace Widgets
