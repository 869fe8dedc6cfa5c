// Colour conversions, the saturation/value box, the hue and alpha strips,
// the swatch and the HSVA picker built from them.
#include "SheetTestSupport.h"

#include "widgets/ColorConversion.h"
#include "widgets/Controls/ColorControls.h"
#include "widgets/Controls/HSVAColorPicker.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/TextBox.h"
#include "widgets/Renderers/Korrin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Widgets;

namespace {

// Turns a colour into decimal text, so that a failed comparison prints four readable numbers, as
// in "255,127,0,255".
std::string ColorText(Color c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

// Filled, lined and shaved-corner rectangles with the colour each was drawn in.
struct ColorRenderer : WidgetsTest::TextureRenderer {
    // One drawing call. The rectangle is in canvas coordinates, with the render offset already
    // added.
    struct Shape {
        std::string op;
        Rect rect; // translated
        Color color;
    };
    // The parent class records the translated rectangle, so the last entry of rects is the one
    // just drawn. Fills made while a composite shape is being drawn are left out of shapes, or the
    // parts of an outline would pass for fills of their own.
    void DrawFilledRect(Rect rect) override
    {
        WidgetsTest::TextureRenderer::DrawFilledRect(rect);
        if (!inComposite)
            shapes.push_back({"filled", rects.back(), color});
    }
    // The qualified call to Renderer::Base runs the stock drawing; an unqualified one would come
    // back here without end.
    void DrawLinedRect(Rect rect) override { Composite("lined", rect, [&] { Renderer::Base::DrawLinedRect(rect); }); }
    void DrawShavedCornerRect(Rect rect, bool slight) override
    {
        Composite(slight ? "slight" : "shaved", rect, [&] { Renderer::Base::DrawShavedCornerRect(rect, slight); });
    }
    // Records the shape once, then lets the stock code draw it with the flag up. Translate changes
    // this function's own copy of the rectangle, while the lambda holds the caller's untranslated
    // one, so the stock code can apply the offset itself without adding it twice.
    template <class F> void Composite(const char* op, Rect rect, F draw)
    {
        Translate(rect);
        shapes.push_back({op, rect, color});
        inComposite = true;
        draw();
        inComposite = false;
    }
    // Copies out the shapes of one kind in the order they were drawn, which the tests rely on when
    // they index the result.
    std::vector<Shape> Of(const std::string& op) const
    {
        std::vector<Shape> out;
        for (const Shape& s : shapes)
            if (s.op == op)
                out.push_back(s);
        return out;
    }
    bool inComposite = false;
    std::vector<Shape> shapes;
};

// Writes down the overlay and the swatches the colour controls ask for.
struct ColorSkin : WidgetsTest::SheetSkin {
    void DrawColorPickerOverlay(Controls::Base* c) override { calls.push_back({"ColorPickerOverlay", c}); }
    // Keeps the colour beside the call record, so swatches[i] belongs to the i-th "ColorDisplay"
    // call of a frame.
    void DrawColorDisplay(Controls::Base* c, Color color) override
    {
        calls.push_back({"ColorDisplay", c});
        swatches.push_back(color);
    }
    std::vector<Color> swatches;
};

class ColorPickerTest : public SheetTest::SheetFixture {
protected:
    // The skin needs its renderer before the canvas is switched over to it, since from then on the
    // canvas draws through this pair.
    ColorPickerTest()
    {
        colorSkin.SetRender(&colorRenderer);
        canvas->SetSkin(&colorSkin, true);
    }
    // The tree drawn once over the colour doubles.
    void DrawColors()
    {
        // All three records are emptied first, so the checks afterwards see one frame and not the
        // sum of several.
        colorSkin.calls.clear();
        colorSkin.swatches.clear();
        colorRenderer.shapes.clear();
        canvas->RenderCanvas();
    }
    // The press lands at the starting point, so a colour control changes twice in a drag: once for
    // the press and once for the move. The release adds nothing.
    void Drag(Point from, Point to)
    {
        MoveTo(from.x, from.y);
        Press(true);
        MoveTo(to.x, to.y);
        Press(false);
    }
    // Finds one of the picker's two text fields, "HexColor" or "Alpha". The result is null when
    // the name is missing or belongs to another kind of control.
    Controls::TextBoxHex* Field(Controls::HSVAColorPicker* picker, const char* name)
    {
        return dynamic_cast<Controls::TextBoxHex*>(picker->FindChildByName(name));
    }

    ColorRenderer colorRenderer;
    ColorSkin colorSkin;
    HandlesTest::EventLog log;
};

} // namespace

TEST(ColorConversionTest, RGBtoHSVGivesWholeDegreesAndSaturationInStepsOf255ths)
{
    struct Case {
        int r, g, b;
        float h, s, v;
    };
    // Hue and saturation are cut, not rounded. For 255,128,0 the hue is 60 * 128 / 255 = 30.1,
    // giving 30. For 255,0,1 it is -0.24, which becomes 359.76 and then 359, so the wrap comes
    // before the cut. For 200,100,50 the saturation is 150 / 200 = 0.75, or 191.25 steps of 255,
    // giving 191.
    const Case cases[] = {
        {255, 128, 0, 30, 1, 1},
        {128, 128, 128, 0, 0, 128.0f / 255.0f},
        {0, 0, 255, 240, 1, 1},
        {0, 0, 0, 0, 0, 0},                               // no division by a zero maximum
        {255, 0, 1, 359, 1, 1},                           // a negative sector wraps round
        {0, 255, 0, 120, 1, 1},
        {200, 100, 50, 20, 191.0f / 255.0f, 200.0f / 255.0f}, // 0.75 times 255 truncated
        {255, 255, 0, 60, 1, 1},
    };
    for (const Case& c : cases) {
        const HSV hsv = RGBtoHSV(c.r, c.g, c.b);
        const std::string what = std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
        EXPECT_FLOAT_EQ(hsv.h, c.h) << what;
        EXPECT_FLOAT_EQ(hsv.s, c.s) << what;
        EXPECT_FLOAT_EQ(hsv.v, c.v) << what;
        // The odd alpha of 17 shows that ColorToHSV leaves alpha out and otherwise agrees with the
        // version taking three numbers.
        const HSV fromColor = ColorToHSV(Color(c.r, c.g, c.b, 17));
        EXPECT_EQ(fromColor.h, hsv.h) << what;
        EXPECT_EQ(fromColor.s, hsv.s) << what;
        EXPECT_EQ(fromColor.v, hsv.v) << what;
    }
}

TEST(ColorConversionTest, HSVToColorTruncatesEachSectorAndWrapsTheHueOnce)
{
    struct Case {
        float h, s, v;
        Color expected;
    };
    // Every channel is cut to a whole number. Hue 30 is half way through its sector, so green is
    // 127.5, giving 127. With saturation and value at 0.5, the channels are 0.5, 0.375 and 0.25 of
    // 255, giving 127, 95 and 63. Alpha comes out as 255 throughout.
    const Case cases[] = {
        {0, 0, 1, Color(255, 255, 255, 255)},
        {120, 1, 1, Color(0, 255, 0, 255)},
        {-60, 1, 1, Color(255, 0, 255, 255)}, // as 300
        {300, 1, 1, Color(255, 0, 255, 255)},
        {30, 1, 1, Color(255, 127, 0, 255)},
        {180, 1, 1, Color(0, 255, 255, 255)},
        {360, 1, 1, Color(255, 0, 0, 255)},
        {30, 0.5f, 0.5f, Color(127, 95, 63, 255)},
        {90, 1, 1, Color(127, 255, 0, 255)},
        {270, 1, 1, Color(127, 0, 255, 255)},
        {330, 1, 1, Color(255, 0, 127, 255)},
        {420, 1, 1, Color(255, 255, 0, 255)}, // as 60
        {0, 1, 0, Color(0, 0, 0, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorText(HSVToColor(c.h, c.s, c.v)), ColorText(c.expected)) << c.h << " " << c.s << " " << c.v;
}

TEST_F(ColorPickerTest, TheBoxStartsOnHue30AtItsCornerAndPlacesItsCursorBySaturationAndValue)
{
    auto* box = new Controls::ColorLerpBox(canvas);
    EXPECT_EQ(box->GetBounds(), Rect(0, 0, 128, 128));
    EXPECT_EQ(box->GetHue(), 30);
    EXPECT_EQ(box->GetCursor(), Point(0, 0));
    EXPECT_TRUE(box->GetMouseInputEnabled());
    EXPECT_FALSE(box->IsDepressed());
    log.Listen(box->onSelectionChanged, "box");

    struct Case {
        Color color;
        bool onlyHue;
        int hue;
        Point cursor;
    };
    // The cursor's x is the saturation times 128, and its y is 128 less the value's share. Grey
    // 128 has a value of 0.502, so y is 63.75, cut to 63. The cases run in order on one box: the
    // blue one changes the hue alone and expects the cursor left by the case before it.
    const Case cases[] = {
        {Color(255, 128, 0, 255), false, 30, Point(128, 0)},
        {Color(0, 0, 255, 255), true, 240, Point(128, 0)}, // hue only: the cursor stays
        {Color(128, 128, 128, 255), false, 0, Point(0, 63)},
        {Color(0, 64, 32, 255), false, 150, Point(128, 95)},
        {Color(0, 0, 0, 255), false, 0, Point(0, 128)},
    };
    for (const Case& c : cases) {
        log.entries.clear();
        box->SetColor(c.color, c.onlyHue);
        EXPECT_EQ(box->GetHue(), c.hue) << ColorText(c.color);
        EXPECT_EQ(box->GetCursor(), c.cursor) << ColorText(c.color);
        EXPECT_EQ(log.entries.size(), 1u) << "fired in every case";
    }
    box->SetColor(Color(255, 128, 0, 255), false);
    // The colour is worked out again from hue 30, whose green is 127.5, so the 128 put in comes
    // back as 127. At (64, 64) saturation and value are both one half.
    EXPECT_EQ(ColorText(box->GetSelectedColor()), "255,127,0,255") << "from the hue in whole degrees";
    EXPECT_EQ(ColorText(box->GetColorAtPos(64, 64)), "127,95,63,255");
}

TEST_F(ColorPickerTest, APressOnTheBoxHoldsTheMouseAndItsCursorStaysInsideEdgesIncluded)
{
    auto* box = new Controls::ColorLerpBox(canvas);
    box->SetPos(100, 100);
    log.Listen(box->onSelectionChanged, "box");
    // Moving over the canvas without a press must leave the box alone, which makes the later
    // changes the work of the held button.
    MoveTo(500, 500);
    EXPECT_TRUE(log.entries.empty()) << "no press, no change";

    MoveTo(140, 150);
    Press(true);
    EXPECT_EQ(MouseFocus, box);
    EXPECT_TRUE(box->IsDepressed());
    EXPECT_EQ(box->GetCursor(), Point(40, 50));
    // The box has taken the mouse, so it hears moves far outside itself. Each axis is clamped by
    // itself to 0 and 128, both included; 128 is one past the last pixel of the box and stands for
    // full saturation or zero value.
    MoveTo(400, 400);
    EXPECT_EQ(box->GetCursor(), Point(128, 128)) << "past the corner, on the far edge";
    MoveTo(20, 30);
    EXPECT_EQ(box->GetCursor(), Point(0, 0));
    MoveTo(228, 228);
    Press(false);
    EXPECT_EQ(MouseFocus, nullptr);
    EXPECT_FALSE(box->IsDepressed());
    EXPECT_EQ(box->GetCursor(), Point(128, 128));
    // The count is taken after the release, so that the check below concerns the move alone and
    // not the events of the drag.
    const size_t heard = log.entries.size();
    MoveTo(150, 150);
    EXPECT_EQ(box->GetCursor(), Point(128, 128)) << "released: the pointer no longer moves it";
    EXPECT_EQ(log.entries.size(), heard);
}

TEST_F(ColorPickerTest, TheBoxDrawsItsHueTheOverlayAnOutlineAndAMarkThatStandsOutFromTheColour)
{
    auto* box = new Controls::ColorLerpBox(canvas);
    box->SetPos(10, 20);
    struct Case {
        Color color;
        Color mark;
    };
    // The numbers are the sum of red, green and blue under the cursor, and the mark turns black
    // once the sum is high enough: 505 still gives white, 510 gives black. The last case reaches
    // 505 because hue 59 brings green back as 250 instead of 254.
    const Case cases[] = {
        {Color(255, 128, 0, 255), Colors::White},   // 383: not bright
        {Color(255, 255, 255, 255), Colors::Black}, // 765
        {Color(255, 255, 0, 255), Colors::Black},   // 510: just past the limit
        {Color(255, 254, 0, 255), Colors::White},   // hue 59 at the corner: 505
    };
    for (const Case& c : cases) {
        box->SetColor(c.color, false);
        DrawColors();
        const auto filled = colorRenderer.Of("filled");
        ASSERT_FALSE(filled.empty());
        EXPECT_EQ(filled.front().rect, Rect(10, 20, 128, 128));
        // The first fill is the pure hue at full saturation and value. The skin's overlay goes on
        // top of it, which is why the box needs no fill for each of its colours.
        EXPECT_EQ(ColorText(filled.front().color), ColorText(HSVToColor(float(box->GetHue()), 1, 1)));
        ASSERT_EQ(colorSkin.Of("ColorPickerOverlay").size(), 1u);
        EXPECT_EQ(colorSkin.Of("ColorPickerOverlay")[0].control, box);
        const auto lined = colorRenderer.Of("lined");
        ASSERT_EQ(lined.size(), 1u);
        EXPECT_EQ(lined[0].rect, Rect(10, 20, 128, 128));
        EXPECT_EQ(lined[0].color, Colors::Black);
        const auto mark = colorRenderer.Of("shaved");
        ASSERT_EQ(mark.size(), 1u) << ColorText(c.color);
        const Point cursor = box->GetCursor();
        // The mark is 6 by 6 with the cursor in its middle, hence the 3 taken off each side. At
        // the box's edges it reaches past the outline.
        EXPECT_EQ(mark[0].rect, Rect(10 + cursor.x - 3, 20 + cursor.y - 3, 6, 6));
        EXPECT_EQ(ColorText(mark[0].color), ColorText(c.mark)) << ColorText(c.color);
    }
}

TEST_F(ColorPickerTest, TheHueStripMapsRowsToHuesAndItsMarkerStartsAtTheTop)
{
    auto* strip = new Controls::ColorSlider(canvas);
    EXPECT_EQ(strip->GetBounds(), Rect(0, 0, 10, 128));
    EXPECT_TRUE(strip->GetMouseInputEnabled());
    EXPECT_EQ(strip->GetSelectedY(), 0);
    EXPECT_EQ(ColorText(strip->GetSelectedColor()), "255,0,0,255");
    struct Case {
        int y;
        Color color;
    };
    // The 128 rows spread over 360 degrees, so row 64 is hue 180 and row 32 is hue 90. Row 128 is
    // the bottom edge and gives 360, which is drawn as red like row 0.
    const Case rows[] = {
        {0, Color(255, 0, 0, 255)},
        {64, Color(0, 255, 255, 255)},
        {128, Color(255, 0, 0, 255)}, // 360 is red again
        {32, Color(127, 255, 0, 255)},
    };
    for (const Case& c : rows)
        EXPECT_EQ(ColorText(strip->GetColorAtHeight(c.y)), ColorText(c.color)) << c.y;

    log.Listen(strip->onSelectionChanged, "hue");
    // The way back is cut to a whole row: 30 * 128 / 360 = 10.67 gives 10, and 240 gives 85.33, so
    // 85. A colour set here can therefore read back as a slightly different hue.
    strip->SetColor(Color(255, 128, 0, 255));
    EXPECT_EQ(strip->GetSelectedY(), 10) << "hue 30 on 128 rows";
    strip->SetColor(Color(0, 0, 255, 255));
    EXPECT_EQ(strip->GetSelectedY(), 85);
    EXPECT_EQ(log.entries.size(), 2u);
}

TEST_F(ColorPickerTest, TheAlphaStripReadsOnAScaleOf260)
{
    auto* strip = new Controls::AlphaSlider(canvas);
    EXPECT_EQ(strip->GetBounds(), Rect(0, 0, 10, 128));
    EXPECT_FALSE(strip->ShouldDrawBackground());
    EXPECT_EQ(strip->GetSelectedY(), 0);
    struct Case {
        int y;
        int alpha;
    };
    // The alpha is 260 - y * 260 / 128, capped at 255. Row 1 gives 257.97 and row 2 gives 255.94,
    // both held to 255; row 3 gives 253.9, cut to 253, and row 64 gives 130.
    const Case rows[] = {{0, 255}, {1, 255}, {2, 255}, {3, 253}, {64, 130}, {127, 2}, {128, 0}};
    for (const Case& c : rows)
        EXPECT_EQ(int(strip->GetAlphaAtHeight(c.y)), c.alpha) << c.y;

    struct Set {
        int alpha;
        int y;
        int readBack;
    };
    // Setting places the marker on a scale of 255, while reading uses the one of 260, so most
    // values come back higher. Alpha 128 goes to row 63.75, cut to 63, and reads 260 - 127.97 =
    // 132. The two ends, 0 and 255, come back unchanged.
    const Set sets[] = {{128, 63, 132}, {255, 0, 255}, {0, 128, 0}, {200, 27, 205}};
    log.Listen(strip->onSelectionChanged, "alpha");
    for (const Set& s : sets) {
        strip->SetAlpha(static_cast<unsigned char>(s.alpha));
        EXPECT_EQ(strip->GetSelectedY(), s.y) << s.alpha;
        EXPECT_EQ(int(strip->GetSelectedAlpha()), s.readBack) << s.alpha;
    }
    EXPECT_EQ(log.entries.size(), 4u);
}

TEST_F(ColorPickerTest, StripsFollowThePressedPointerOnTheirHeightOnly)
{
    auto* hue = new Controls::ColorSlider(canvas);
    hue->SetPos(100, 100);
    auto* alpha = new Controls::AlphaSlider(canvas);
    alpha->SetPos(200, 100);
    log.Listen(hue->onSelectionChanged, "hue");
    log.Listen(alpha->onSelectionChanged, "alpha");

    MoveTo(105, 164);
    Press(true);
    EXPECT_EQ(MouseFocus, hue);
    EXPECT_EQ(hue->GetSelectedY(), 64);
    // Only the height counts: the pointer is far off to the side, yet the marker follows its y.
    // Holding the mouse focus is what lets the strip hear these moves.
    MoveTo(400, 20);
    EXPECT_EQ(hue->GetSelectedY(), 0) << "above: clamped to the top, wherever x is";
    MoveTo(0, 500);
    EXPECT_EQ(hue->GetSelectedY(), 128) << "below: the bottom edge itself";
    EXPECT_EQ(ColorText(hue->GetSelectedColor()), "255,0,0,255");
    Press(false);
    EXPECT_EQ(MouseFocus, nullptr);
    MoveTo(105, 110);
    EXPECT_EQ(hue->GetSelectedY(), 128);

    Drag(Point(205, 100), Point(205, 164));
    EXPECT_EQ(alpha->GetSelectedY(), 64);
    EXPECT_EQ(int(alpha->GetSelectedAlpha()), 130);
    // Three for the hue strip: the press and two moves. The alpha strip has two, from the drag's
    // press and move. Neither the releases nor the move after letting go add one.
    EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), "hue"), 3);
    EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), "alpha"), 2);
}

TEST_F(ColorPickerTest, StripsDrawOneRowPerPixelAndABlackAndWhiteMarker)
{
    auto* hue = new Controls::ColorSlider(canvas);
    hue->SetPos(100, 100);
    auto* alpha = new Controls::AlphaSlider(canvas);
    alpha->SetPos(200, 100);
    hue->SetColor(Color(0, 255, 255, 255));
    alpha->SetAlpha(0);
    DrawColors();
    struct Expected {
        Controls::Base* strip;
        Color row0, row64;
        int marker;
    };
    // Hue 180 puts the marker at 64, and alpha 0 puts it on the bottom edge at 128. Row 64 of the
    // alpha strip is drawn with 127, half of 255, although the strip reads 130 at that height; the
    // drawing does not use the 260 scale.
    const Expected strips[] = {
        {hue, Color(255, 0, 0, 255), Color(0, 255, 255, 255), 64},
        {alpha, Color(255, 255, 255, 255), Color(255, 255, 255, 127), 128},
    };
    for (const Expected& e : strips) {
        const int x = e.strip->X();
        // Both strips draw into one record, so the fills are sorted out by their left edge. This
        // works because the strips are 100 apart and 10 wide. What remains keeps the drawing
        // order: rows 0 to 127, then the black bar, then the white one lying inside it.
        std::vector<ColorRenderer::Shape> mine;
        for (const auto& s : colorRenderer.Of("filled"))
            if (s.rect.x >= x && s.rect.x < x + 10)
                mine.push_back(s);
        ASSERT_EQ(mine.size(), 130u) << "128 rows and the two bars of the marker";
        EXPECT_EQ(mine[0].rect, Rect(x + 2, 100, 6, 1));
        EXPECT_EQ(ColorText(mine[0].color), ColorText(e.row0));
        EXPECT_EQ(mine[64].rect, Rect(x + 2, 164, 6, 1));
        EXPECT_EQ(ColorText(mine[64].color), ColorText(e.row64));
        EXPECT_EQ(mine[128].rect, Rect(x, 100 + e.marker - 3, 10, 4));
        EXPECT_EQ(mine[128].color, Colors::Black);
        EXPECT_EQ(mine[129].rect, Rect(x + 1, 100 + e.marker - 2, 8, 2));
        EXPECT_EQ(mine[129].color, Colors::White);
    }
}

TEST_F(ColorPickerTest, TheSwatchKeepsTheLowBytesFiresOnAPressAndLeavesCheckersToTheSkin)
{
    auto* swatch = new ControlsInternal::ColorDisplay(canvas);
    swatch->SetPos(50, 50);
    EXPECT_EQ(swatch->GetBounds(), Rect(50, 50, 32, 32));
    EXPECT_EQ(ColorText(swatch->GetColor()), "255,0,0,255");
    EXPECT_TRUE(swatch->GetDrawCheckers());

    // Each setter keeps the lowest eight bits of its number: 0x1ff gives 255, -1 gives 255, 300
    // gives 300 - 256 = 44 and 0x180 gives 128. Nothing is clamped, so 300 does not become 255.
    swatch->SetRed(0x1ff);
    swatch->SetGreen(-1);
    swatch->SetBlue(300);
    swatch->SetAlpha(0x180);
    EXPECT_EQ(ColorText(swatch->GetColor()), "255,255,44,128");

    log.Listen(swatch->onClicked, "clicked");
    MoveTo(60, 60);
    Press(true);
    EXPECT_EQ(log.entries.size(), 1u) << "on the press";
    Press(false);
    EXPECT_EQ(log.entries.size(), 1u) << "not again on the release";

    // The flag is kept, but the drawing is the same either way.
    DrawColors();
    const auto withCheckers = colorSkin.swatches;
    swatch->SetDrawCheckers(false);
    EXPECT_FALSE(swatch->GetDrawCheckers());
    DrawColors();
    ASSERT_EQ(colorSkin.Of("ColorDisplay").size(), 1u);
    EXPECT_EQ(colorSkin.Of("ColorDisplay")[0].control, swatch);
    EXPECT_EQ(colorSkin.swatches, withCheckers);
    EXPECT_EQ(ColorText(colorSkin.swatches.at(0)), "255,255,44,128");
}

TEST_F(ColorPickerTest, ThePickerBuildsItsEightChildrenInOrderAtTheirPlaces)
{
    auto* picker = new Controls::HSVAColorPicker(canvas);
    EXPECT_EQ(picker->GetBounds(), Rect(0, 0, 200, 220));
    EXPECT_TRUE(picker->GetMouseInputEnabled());
    EXPECT_TRUE(picker->ShouldCacheToTexture());

    const auto& children = picker->GetChildren();
    ASSERT_EQ(children.size(), 8u);
    // Copied into a vector so that the children can be picked by index. The order checked here is
    // also the order in which they are drawn.
    std::vector<Controls::Base*> kids(children.begin(), children.end());
    EXPECT_EQ(kids[0], picker->GetColorBox());
    EXPECT_EQ(kids[1], picker->GetHueSlider());
    EXPECT_EQ(kids[2], picker->GetAlphaSlider());
    EXPECT_EQ(kids[3], picker->GetCurrentSwatch());
    EXPECT_EQ(kids[4], picker->GetInitialSwatch());
    auto* label = dynamic_cast<Controls::Label*>(kids[5]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "#");
    auto* hex = Field(picker, "HexColor");
    auto* alpha = Field(picker, "Alpha");
    EXPECT_EQ(kids[6], hex);
    EXPECT_EQ(kids[7], alpha);

    const int labelWidth = label->Width();
    EXPECT_GT(labelWidth, 0);
    EXPECT_EQ(label->GetBounds(), Rect(20, 156, labelWidth, label->Height()));
    EXPECT_EQ(kids[0]->GetBounds(), Rect(20, 25, 128, 128));
    EXPECT_EQ(kids[1]->GetBounds(), Rect(153, 25, 10, 128));
    EXPECT_EQ(kids[2]->GetBounds(), Rect(168, 25, 10, 128));
    EXPECT_EQ(kids[3]->GetBounds(), Rect(20, 5, 81, 17));
    EXPECT_EQ(kids[4]->GetBounds(), Rect(101, 5, 81, 17));
    // The label's width cancels out. The hex field ends at 20 + labelWidth + 3 + 85 - labelWidth =
    // 108 whatever the font, so the alpha field starts at 111 and ends at 153, level with the left
    // edge of the hue strip.
    EXPECT_EQ(hex->GetBounds(), Rect(20 + labelWidth + 3, 155, 85 - labelWidth, 16));
    EXPECT_EQ(alpha->GetBounds(), Rect(hex->X() + hex->Width() + 3, 155, 42, 16));
    EXPECT_TRUE(hex->GetSelectAllOnFocus());
    EXPECT_TRUE(alpha->GetSelectAllOnFocus());
}

TEST_F(ColorPickerTest, SetColorFiresThreeChangesAndReportsTheNeighbourOfTheColourFromWholeDegrees)
{
    auto* picker = new Controls::HSVAColorPicker(canvas);
    log.Listen(picker->onColorChanged, "changed");
    // The picker passes the colour to its three parts, and each fires its own change, which the
    // picker reports on. A listener is therefore called three times for one SetColor, the first
    // times while some parts still hold the old colour. The swatch keeps the 128 it was given,
    // whereas GetColor asks the box and gets 127, as does the hex text ff7f00.
    picker->SetColor(Color(255, 128, 0, 255), false, true);
    EXPECT_EQ(log.entries.size(), 3u) << "the hue strip, the alpha strip and the box";
    EXPECT_EQ(ColorText(picker->GetCurrentSwatch()->GetColor()), "255,128,0,255");
    EXPECT_EQ(ColorText(picker->GetInitialSwatch()->GetColor()), "255,128,0,255");
    EXPECT_EQ(ColorText(picker->GetColor()), "255,127,0,255");
    EXPECT_EQ(Field(picker, "HexColor")->GetText(), "ff7f00");
    EXPECT_EQ(Field(picker, "Alpha")->GetText(), "ff");
    EXPECT_EQ(picker->GetColorBox()->GetCursor(), Point(128, 0));
    EXPECT_EQ(picker->GetHueSlider()->GetSelectedY(), 10);

    // Without reset the initial swatch keeps its colour.
    log.entries.clear();
    picker->SetColor(Color(0, 0, 255, 64), false, false);
    EXPECT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(ColorText(picker->GetInitialSwatch()->GetColor()), "255,128,0,255");
    // Alpha 64 goes to row 95.87, cut to 95, and reads 260 - 192.97 = 67, which is the 43 in hex
    // in the field.
    EXPECT_EQ(ColorText(picker->GetColor()), "0,0,255,67") << "64 on the 260 scale";
    EXPECT_EQ(Field(picker, "Alpha")->GetText(), "43");
}

TEST_F(ColorPickerTest, TheStripsFeedTheBoxWhichKeepsItsCursor)
{
    auto* picker = new Controls::HSVAColorPicker(canvas);
    picker->SetPos(100, 100);
    picker->SetColor(Color(255, 128, 0, 255), false, true);
    log.Listen(picker->onColorChanged, "changed");
    // The hue strip starts at (253, 125) on the canvas, so the drag runs from row 0 to row 64, hue
    // 180. The box takes the new hue and leaves its cursor at full saturation and value, which
    // makes the colour pure cyan.
    Drag(Point(255, 125), Point(255, 189)); // the hue strip, half way down
    EXPECT_EQ(picker->GetColorBox()->GetHue(), 180);
    EXPECT_EQ(picker->GetColorBox()->GetCursor(), Point(128, 0));
    EXPECT_EQ(ColorText(picker->GetColor()), "0,255,255,255");
    EXPECT_EQ(ColorText(picker->GetCurrentSwatch()->GetColor()), "0,255,255,255");
    EXPECT_EQ(Field(picker, "HexColor")->GetText(), "00ffff");
    EXPECT_EQ(log.entries.size(), 2u) << "one change for the press, one for the move";

    Drag(Point(270, 125), Point(270, 189)); // the alpha strip
    EXPECT_EQ(int(picker->GetColor().a), 130);
    EXPECT_EQ(Field(picker, "Alpha")->GetText(), "82");

    // The cursor goes to (64, 64), half saturation and half value at hue 180, giving 63, 127 and
    // 127. The alpha of 130 still comes from its strip, and the initial swatch takes no part in
    // this.
    Click(120 + 64, 125 + 64); // the box's middle
    EXPECT_EQ(ColorText(picker->GetColor()), "63,127,127,130");
    EXPECT_EQ(ColorText(picker->GetInitialSwatch()->GetColor()), "255,128,0,255");
}

TEST_F(ColorPickerTest, TypedHexIsReadFromItsLeadingDigitsAndTheFieldBeingTypedInKeepsItsText)
{
    auto* picker = new Controls::HSVAColorPicker(canvas);
    picker->SetPos(100, 100);
    picker->SetColor(Color(0, 0, 255, 255), false, true);
    auto* hex = Field(picker, "HexColor");
    auto* alpha = Field(picker, "Alpha");

    // Set from outside, not focused: both fields rewritten as the picker reads
    // them. Each colour keeps the alpha read back, which climbs on the 260 scale.
    struct Case {
        const char* field;
        const char* text;
        const char* color;
        const char* hexText;
        const char* alphaText;
    };
    // The order of the cases matters, as each starts from the colour the last one left. Every hex
    // text sets the whole colour with the alpha just read, and the strip reads that back higher:
    // 132 goes to row 61 and gives 136, then 140, then 144.
    const Case cases[] = {
        {"Alpha", "80", "0,0,255,132", "0000ff", "84"}, // read back on the 260 scale
        {"HexColor", "ff8000", "255,127,0,136", "ff7f00", "88"},
        {"HexColor", "FF8000zz", "255,127,0,140", "ff7f00", "8c"}, // upper case, trailing junk
        {"HexColor", "zz", "0,0,0,144", "000000", "90"},          // nothing readable is 0
        {"Alpha", "1ff", "0,0,0,255", "000000", "ff"},             // the low byte
        {"HexColor", "", "0,0,0,255", "", "ff"},                   // empty: ignored
    };
    for (const Case& c : cases) {
        Field(picker, c.field)->SetText(c.text);
        EXPECT_EQ(ColorText(picker->GetColor()), c.color) << c.field << " " << c.text;
        EXPECT_EQ(hex->GetText(), c.hexText) << c.field << " " << c.text;
        EXPECT_EQ(alpha->GetText(), c.alphaText) << c.field << " " << c.text;
    }

    // Typed key by key into the focused field: each key sets a colour, but
    // the text stays as typed.
    picker->SetColor(Color(0, 0, 255, 255), false, true);
    // The click gives the field the focus, which selects its whole text, so the first key replaces
    // the old digits instead of adding to them.
    Click(Middle(hex).x, Middle(hex).y);
    ASSERT_EQ(KeyboardFocus, hex);
    Type("ff8000");
    EXPECT_EQ(hex->GetText(), "ff8000");
    EXPECT_EQ(hex->GetCursorPos(), 6u);
    // The swatch shows the colour exactly as typed, while the picker's own colour comes back from
    // the box with green at 127.
    EXPECT_EQ(ColorText(picker->GetCurrentSwatch()->GetColor()), "255,128,0,255");
    EXPECT_EQ(ColorText(picker->GetColor()), "255,127,0,255");
    EXPECT_EQ(alpha->GetText(), "ff") << "the other field is still written";

    Click(Middle(alpha).x, Middle(alpha).y);
    ASSERT_EQ(KeyboardFocus, alpha);
    // Two keys mean two colours set. Green 127 gives hue 29.88, cut to 29, and that gives green
    // 123. Green 123 gives 28.94, cut to 28, and that gives green 119, which is 77 in hex.
    Type("80");
    EXPECT_EQ(alpha->GetText(), "80");
    EXPECT_EQ(int(picker->GetColor().a), 132);
    // No longer focused: rewritten. Each alpha key set the box's own colour
    // again, whose hue truncates a degree lower: 29, then 28.
    EXPECT_EQ(hex->GetText(), "ff7700");
}

TEST_F(ColorPickerTest, TheInitialSwatchBringsItsColourBackAndStaysAsItIs)
{
    auto* picker = new Controls::HSVAColorPicker(canvas);
    picker->SetPos(100, 100);
    picker->SetColor(Color(255, 128, 0, 255), false, true);
    picker->SetColor(Color(0, 0, 255, 100), false, false);
    log.Listen(picker->onColorChanged, "changed");
    // The middle of the initial swatch, which sits at (101, 5) inside the picker and is 81 by 17.
    // The click sets the colour as SetColor does without a reset, hence three changes, and the
    // alpha goes from 100 back to 255.
    Click(100 + 101 + 40, 100 + 5 + 8);
    EXPECT_EQ(ColorText(picker->GetColor()), "255,127,0,255");
    EXPECT_EQ(ColorText(picker->GetCurrentSwatch()->GetColor()), "255,128,0,255");
    EXPECT_EQ(ColorText(picker->GetInitialSwatch()->GetColor()), "255,128,0,255");
    EXPECT_EQ(log.entries.size(), 3u);

    // Handlers ignore controls that are not theirs.
    picker->OnColorBoxClicked(picker->GetCurrentSwatch());
    // The handlers are called by hand with a control of the wrong type and with null. They must
    // check what they are given before using it; the unchanged count shows that no colour was set.
    picker->NumericTyped(picker->GetColorBox());
    picker->AlphaTyped(nullptr);
    EXPECT_EQ(log.entries.size(), 3u);
}

TEST_F(ColorPickerTest, TheCacheFlagChangesNothingWhereTheRendererCachesNothing)
{
    Renderer::Korrin engine;
    // A null GetCTT means that the renderer offers no caching to a texture. Both the toolkit's own
    // renderer and the test double say so, which makes the drawing below stand for the real case.
    EXPECT_EQ(engine.GetCTT(), nullptr);
    EXPECT_EQ(colorRenderer.GetCTT(), nullptr);

    auto* picker = new Controls::HSVAColorPicker(canvas);
    picker->SetPos(100, 100);
    picker->SetColor(Color(255, 128, 0, 128), false, true);
    ASSERT_TRUE(picker->ShouldCacheToTexture());
    DrawColors();
    EXPECT_EQ(colorSkin.Of("ColorPickerOverlay").size(), 1u) << "the children drawn straight";
    ASSERT_EQ(colorSkin.Of("ColorDisplay").size(), 2u);
    // Both swatches show alpha 128 just as it was passed in, since neither takes its colour from
    // the alpha strip, where 128 would read as 132.
    EXPECT_EQ(ColorText(colorSkin.swatches[0]), "255,128,0,128");
    EXPECT_EQ(ColorText(colorSkin.swatches[1]), "255,128,0,128");
    EXPECT_EQ(colorRenderer.Of("lined").at(0).rect, Rect(120, 125, 128, 128));
}
