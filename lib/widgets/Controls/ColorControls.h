#pragma once

#include "widgets/Controls/Base.h"
#include "widgets/Events.h"

namespace Widgets::Controls {

// A surface of the colour picker that the pointer picks on: a press holds
// the mouse until the release, and while it is down each pointer position,
// kept inside the control (its far edges included), is picked and
// onSelectionChanged fires.
class ColorPickArea : public Base {
public:
    explicit ColorPickArea(Base* parent);
    ~ColorPickArea() override;

    void OnMouseMoved(int x, int y, int dx, int dy) override;
    void OnMouseClickLeft(int x, int y, bool down) override;

    bool IsDepressed() const { return m_depressed; }

    Event::Caller onSelectionChanged;

protected:
    // Takes the picked point, in local coordinates.
    virtual void Pick(Point local) = 0;

    bool m_depressed = false;
};

// Saturation along x and value up y for one hue: the square of the colour
// picker. The cursor may sit on the far edges (0..width, 0..height).
class ColorLerpBox : public ColorPickArea {
public:
    explicit ColorLerpBox(Base* parent);
    ~ColorLerpBox() override;

    void Render(Skin::Base* skin) override;

    // With onlyHue the cursor stays where it is. Fires onSelectionChanged
    // in every case.
    void SetColor(Color color, bool onlyHue);
    Color GetSelectedColor();
    Color GetColorAtPos(int x, int y);

    Point GetCursor() const { return m_cursor; }
    int GetHue() const { return m_hue; }

protected:
    void Pick(Point local) override { m_cursor = local; }

    Point m_cursor;
    int m_hue = 0;
};

// A vertical strip of colours, one a row, with a marker at the selected
// row: the hue and the opacity strips. The pointer's row, the bottom edge
// included, is picked.
class ColorStrip : public ColorPickArea {
public:
    explicit ColorStrip(Base* parent);
    ~ColorStrip() override;

    void Render(Skin::Base* skin) override;

    int GetSelectedY() const { return m_selectedDist; }

protected:
    // The colour row y is drawn in.
    virtual Color RowColor(int y) = 0;
    void Pick(Point local) override { m_selectedDist = local.y; }

    int m_selectedDist = 0;
};

// A vertical strip of every hue, red at the top and again at the bottom.
class ColorSlider : public ColorStrip {
public:
    explicit ColorSlider(Base* parent);
    ~ColorSlider() override;

    void SetColor(Color color);
    Color GetSelectedColor();
    Color GetColorAtHeight(int y);

protected:
    Color RowColor(int y) override { return GetColorAtHeight(y); }
};

// A vertical strip of opacity, opaque at the top. Heights are read on a
// scale of 260, so the top rows all give 255 and a stored alpha reads back
// a little higher than it was set.
class AlphaSlider : public ColorStrip {
public:
    explicit AlphaSlider(Base* parent);
    ~AlphaSlider() override;

    void SetAlpha(unsigned char alpha);
    unsigned char GetSelectedAlpha();
    unsigned char GetAlphaAtHeight(int y);

protected:
    // White, its opacity on the scale of 255.
    Color RowColor(int y) override;
};

} // namespace Widgets::Controls

namespace Widgets::ControlsInternal {

// One colour as a swatch; a press on it fires onClicked.
class ColorDisplay : public Controls::Base {
public:
    explicit ColorDisplay(Controls::Base* parent);
    ~ColorDisplay() override;

    void Render(Skin::Base* skin) override;
    void OnMouseClickLeft(int x, int y, bool down) override;

    virtual void SetColor(Color color) { m_color = color; }
    virtual Color GetColor() { return m_color; }
    // Each keeps the low byte of its argument.
    virtual void SetRed(int red) { m_color.r = static_cast<unsigned char>(red); }
    virtual void SetGreen(int green) { m_color.g = static_cast<unsigned char>(green); }
    virtual void SetBlue(int blue) { m_color.b = static_cast<unsigned char>(blue); }
    virtual void SetAlpha(int alpha) { m_color.a = static_cast<unsigned char>(alpha); }
    // Kept for those who ask; the skin decides about checkers by the alpha.
    virtual void SetDrawCheckers(bool draw) { m_drawCheckers = draw; }

    bool GetDrawCheckers() const { return m_drawCheckers; }

    Event::Caller onClicked;

protected:
    Color m_color = Color(255, 0, 0, 255);
    bool m_drawCheckers = true;
};

} // namespace Widgets::ControlsInternal
