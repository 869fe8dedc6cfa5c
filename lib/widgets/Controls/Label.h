#pragma once

#include "widgets/Colors.h"
#include "widgets/Controls/Base.h"

#include <cstddef>

namespace Widgets {

struct Font;

namespace Renderer {
class Base;
}

namespace Controls {
class Label;
}

namespace ControlsInternal {

// One string, measured and drawn with the renderer. Its size follows the
// text; its owner places it.
class Text : public Controls::Base {
public:
    explicit Text(Controls::Base* parent);

    void OnScaleChanged() override;
    void Render(Skin::Base* skin) override;
    void Layout(Skin::Base* skin) override;

    virtual void SetTextColor(const Color& color) { m_textColor = color; }
    virtual void SetBackgroundColor(const Color& color) { m_backgroundColor = color; }

    Font* GetFont() const { return m_font; }
    void SetString(const String& text);
    const String& GetString() const { return m_string; }
    // Takes the measured size of the text; an empty text is one pixel wide
    // and one font size high.
    void RefreshSize();
    // Where character position i begins, in this control's coordinates.
    // Position 0 sits one pixel right of the left edge.
    Point GetCharacterPosition(size_t i);
    // The character position nearest to a point; a tie goes to the later one.
    size_t GetClosestCharacter(Point p);

    const Color& TextColor() const { return m_textColor; }
    const Color& BackgroundColor() const { return m_backgroundColor; }

private:
    friend class Controls::Label;

    Renderer::Base* Measurer();

    String m_string;
    Font* m_font = nullptr;
    Color m_textColor = Colors::White;
    // Kept for those who ask; never drawn.
    Color m_backgroundColor = Colors::Black;
};

} // namespace ControlsInternal

namespace Controls {

// A text placed inside the control by an alignment and a text padding. Every
// text-bearing control derives from it.
class Label : public Base {
public:
    explicit Label(Base* parent);

    // The same text again changes nothing and fires nothing.
    virtual void SetText(const String& text, bool doEvents = true);
    virtual const String& GetText() const;
    virtual void SizeToContents();
    // Flags of Pos; Right yields to CenterH, CenterV to Bottom.
    virtual void SetAlignment(int alignment) { m_alignment = alignment; }
    virtual void SetFont(Font* font);
    virtual Font* GetFont();
    virtual void SetTextColor(const Color& color);
    virtual int TextWidth();
    virtual int TextRight();
    virtual int TextHeight();
    virtual int TextX();
    virtual int TextY();
    virtual int TextLength();
    virtual void SetTextPadding(const Margin& padding);
    virtual const Margin& GetTextPadding() { return m_textPadding; }
    virtual void OnTextChanged() {}

    void Render(Skin::Base* skin) override;
    void Layout(Skin::Base* skin) override;

    // In this control's coordinates.
    Point GetCharacterPosition(int i);

    int GetAlignment() const { return m_alignment; }
    ControlsInternal::Text* GetTextControl() const { return m_text; }

    // Filled over the render bounds when the background is drawn; written
    // by the controls that colour their labels.
    Color m_backgroundColor = Colors::Transparent;

protected:
    ControlsInternal::Text* m_text;
    Margin m_textPadding;
    int m_alignment = Pos::Left | Pos::Top;
};

} // namespace Controls

} // namespace Widgets
