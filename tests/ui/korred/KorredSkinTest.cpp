// The editor's dark skin: its colours and regions, and the operations it
// draws differently from the textured skin.
#include "../../widgets/SkinTestSupport.h"

#include "ui/korred/toolkit/KorredSkin.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Widgets;
using namespace WidgetsTest;

namespace {

// Each test gets its own recorder and skin. The skin draws into the recorder, and the test then
// reads back the list of draws, or the colour the recorder was left with. The list only grows
// until a test clears it, so a test that makes several calls clears between them or counts on the
// running total.
class KorredSkinTest : public ::testing::Test {
protected:
    // The renderer is set before Init because Init loads the skin's texture through it; the first
    // test finds that load in the recorder.
    KorredSkinTest()
    {
        skin.SetRender(&renderer);
        skin.Init("defaultSkin");
    }

    // Declared before the skin, so it is built first and destroyed last; the skin keeps a pointer
    // to it.
    SkinRecorder renderer;
    Skin::KorredSkin skin;
};

} // namespace

TEST_F(KorredSkinTest, InitGivesTheDarkColoursTheAccentAndTheEditorFont)
{
    const Skin::TexturedBase::Colors& c = skin.GetColors();
    EXPECT_EQ(c.border, Color(128, 128, 128, 128));
    EXPECT_EQ(c.backgroundDark, Color(33, 33, 33, 255));
    EXPECT_EQ(c.controlBorderHighlight, Color(255, 255, 255, 255)) << "kept";
    EXPECT_EQ(c.highlightBackground, Color(215, 121, 0, 128));
    EXPECT_EQ(c.tooltipBackground, Color(100, 100, 100, 255));
    EXPECT_EQ(skin.accent, Color(255, 137, 32, 255));
    EXPECT_EQ(skin.grey, Color(128, 128, 128, 255));
    EXPECT_EQ(skin.GetDefaultFont()->facename, "editorFont") << "replaces the textured skin's Arial";
    EXPECT_EQ(skin.GetDefaultFont()->size, 12.0f);
    // Comparing the whole vector also pins the number of loads: a second load of the same texture
    // would fail here.
    EXPECT_EQ(renderer.loaded, (std::vector<String>{"defaultSkin"}));
    EXPECT_EQ(Skin::KorredPink, Color(188, 55, 177, 255));
}

TEST_F(KorredSkinTest, IconSheetsFollowTheirLayout)
{
    const Skin::KorredSkin::EditorRegions& r = skin.GetEditorRegions();
    struct Case {
        const char* what;
        // A reference into the skin's own regions, not a copy, so the table is valid only while
        // the fixture's skin lives.
        const Skin::Texturing::Single& icon;
        Skin::Texturing::TexCoords coords;
    };
    // The indices sit where a layout formula could slip. Button icons run down in steps of 13:
    // icon 3 is at 3 * 13 = 39 in the column at 72, icon 6 starts the column at 85, and icon 15 is
    // at (15 - 6) * 13 = 117. Menu icons step by 32: 15 * 32 = 480, then 17 is back at 16 + 32 =
    // 48 on the same row.
    const Case cases[] = {
        {"button icon 3", r.buttonIcons[3], Pixels(72, 39, 13, 13)},
        {"button icon 6", r.buttonIcons[6], Pixels(85, 0, 13, 13)},
        {"button icon 15", r.buttonIcons[15], Pixels(85, 117, 13, 13)},
        {"menu icon 15", r.menuIcons[15], Pixels(480, 232, 16, 16)},
        {"menu icon 17", r.menuIcons[17], Pixels(48, 232, 16, 16)},
        {"check icon 2", r.checkIcons[2], Pixels(112, 200, 8, 8)},
        {"checked icon 2", r.checkedIcons[2], Pixels(120, 200, 8, 8)},
        {"nav arrow", r.navArrow, Pixels(72, 0, 11, 11)},
        {"overlay", r.colorPickerOverlay, Pixels(128, 162, 64, 64)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.icon.coords, c.coords) << c.what;
    EXPECT_EQ(r.pill.margin, Margin(6, 6, 6, 5));
}

TEST_F(KorredSkinTest, ScrollThumbAndTrackFade)
{
    struct Case {
        bool thumb;
        float fade;
        unsigned char alpha;
    };
    // The alpha is cut off, not rounded: 0.5 * 255 = 127.5 gives 127. The track starts from 128
    // rather than 255, so half fade gives 64.
    const Case cases[] = {{true, 0.0f, 0}, {true, 0.5f, 127}, {true, 1.0f, 255}, {false, 1.0f, 128},
                          {false, 0.5f, 64}};
    Sized bar(10, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fade);
        renderer.draws.clear();
        if (c.thumb)
            skin.DrawScrollBarBar(&bar, false, false, false, c.fade);
        else
            skin.DrawScrollBar(&bar, false, false, c.fade);
        // Even a thumb faded to 0 must still issue a draw. The assertion also stops the test
        // before it indexes an empty vector.
        ASSERT_FALSE(renderer.draws.empty());
        // The thumb is a texture tinted white, the track a flat fill in the dark background
        // colour; only the alpha follows the fade.
        EXPECT_EQ(renderer.draws[0].color, (c.thumb ? Color(255, 255, 255, c.alpha) : Color(33, 33, 33, c.alpha)));
        EXPECT_EQ(renderer.draws[0].textured, c.thumb);
    }
}

TEST_F(KorredSkinTest, PopUpWindowsPointLeftOrUpOnly)
{
    struct Case {
        unsigned direction;
        std::vector<Rect> pointer;
    };
    // Each direction is a single bit. The pointer is centred on its edge: for 2 at y (80 - 24) / 2
    // = 28, for 8 at x (100 - 24) / 2 = 38. Directions 4 and 16 expect no pointer at all.
    const Case cases[] = {{2, {{0, 28, 13, 24}}}, {8, {{38, 0, 24, 13}}}, {4, {}}, {16, {}}};
    Sized popUp(100, 80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        renderer.draws.clear();
        // The second argument differs in each case (14, 56, 28, 112) while no expectation uses it,
        // so a pointer that moved with it would fail.
        skin.DrawPopUpWindow(&popUp, int(c.direction) * 7, c.direction, true);
        // The pointer comes before the nine body parts, so the pointer count is also the index of
        // the first body part below.
        ASSERT_EQ(renderer.draws.size(), c.pointer.size() + 9);
        if (!c.pointer.empty()) {
            EXPECT_EQ(renderer.draws[0].rect, c.pointer[0]);
        }
        // The body: nine parts of the window over (13, 13, 74, 54).
        const SkinDraw& first = renderer.draws[c.pointer.size()];
        const SkinDraw& last = renderer.draws.back();
        // The body is inset by 13 on each side, 74 by 54 in a 100 by 80 control. The last corner
        // therefore starts at 13 + 74 - 8 = 79 and 13 + 54 - 8 = 59.
        EXPECT_EQ(first.rect, Rect(13, 13, 8, 20));
        EXPECT_EQ(last.rect, Rect(79, 59, 8, 8));
        EXPECT_EQ(first.coords, Pixels(0, 0, 8, 20));
    }
    renderer.draws.clear();
    // Direction 4 has no pointer, so the first draw is already the body; without focus its source
    // lies 32 pixels further right.
    skin.DrawPopUpWindow(&popUp, 0, 4, false);
    EXPECT_EQ(renderer.draws[0].coords, Pixels(32, 0, 8, 20)) << "out of focus";
}

TEST_F(KorredSkinTest, SliderNotchesGrowEveryFifthAndTenth)
{
    Sized slider(100, 16);
    // Five notches over 100 pixels are 20 apart, counted from 4: 24, 44, 64, 84. Notch 0 counts as
    // a tenth, so it is 3 wide and starts one pixel earlier, at 3, to stay centred on 4.
    skin.DrawSlider(&slider, true, 5, 10);
    const Color grey(128, 128, 128, 255);
    EXPECT_EQ(renderer.draws, (std::vector<SkinDraw>{{{3, 5, 3, 8}, grey, false, {}},
                                                     {{24, 5, 1, 4}, grey, false, {}},
                                                     {{44, 5, 1, 4}, grey, false, {}},
                                                     {{64, 5, 1, 4}, grey, false, {}},
                                                     {{84, 5, 1, 4}, grey, false, {}}}));

    renderer.draws.clear();
    Sized vertical(16, 100);
    // The spacing is a whole number: 100 / 6 gives 16, so notch 1 is at 4 + 16 = 20 and notch 5 at
    // 4 + 80 = 84. Fractional spacing would put notch 5 at 87.
    skin.DrawSlider(&vertical, false, 6, 10);
    ASSERT_EQ(renderer.draws.size(), 6u);
    EXPECT_EQ(renderer.draws[0].rect, Rect(0, 3, 8, 3));
    EXPECT_EQ(renderer.draws[5].rect, Rect(0, 84, 8, 1)) << "every fifth is half as wide";
    EXPECT_EQ(renderer.draws[1].rect, Rect(0, 20, 4, 1));

    renderer.draws.clear();
    // With no notches there is no spacing to work out, and nothing may be drawn.
    skin.DrawSlider(&slider, true, 0, 10);
    EXPECT_TRUE(renderer.draws.empty());
}

TEST_F(KorredSkinTest, ImageCheckBoxesAboveIndexFourLookTheSameChecked)
{
    Sized box(8, 8);
    struct Case {
        int index;
        bool checked;
        Skin::Texturing::TexCoords coords;
    };
    // Unchecked boxes start at 80 + 16 * index, and the checked picture is 8 further right: index
    // 4 checked is at 80 + 64 + 8 = 152. Index 7 gives 80 + 112 = 192 in both states.
    const Case cases[] = {{2, false, Pixels(112, 200, 8, 8)}, {2, true, Pixels(120, 200, 8, 8)},
                          {4, true, Pixels(152, 200, 8, 8)},  {7, false, Pixels(192, 200, 8, 8)},
                          {7, true, Pixels(192, 200, 8, 8)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        renderer.draws.clear();
        skin.DrawImageCheckBox(&box, c.checked, false, c.index);
        EXPECT_EQ(renderer.draws, (std::vector<SkinDraw>{{{0, 0, 8, 8}, {255, 255, 255, 255}, true, c.coords}}));
    }
    renderer.draws.clear();
    // The list is not cleared between these three calls, so the one check after them requires each
    // call to draw nothing.
    skin.DrawImageCheckBox(&box, true, false, 16);
    skin.DrawImageButton(&box, true, false, -1);
    skin.DrawImageMenuItem(&box, true, false, 32);
    EXPECT_TRUE(renderer.draws.empty()) << "indices off the sheets";
}

TEST_F(KorredSkinTest, IconColoursFollowTheirState)
{
    struct Case {
        const char* what;
        // A plain function pointer, which a lambda converts to only when it captures nothing; that
        // is why the skin and control are passed in.
        void (*draw)(Skin::KorredSkin&, Controls::Base*);
        Color color;
    };
    const Color white(255, 255, 255, 255), accent(255, 137, 32, 255), grey(128, 128, 128, 255);
    // "button first" sets both flags and expects white, so the first flag wins over the second.
    // "pill hovered" passes red and still expects white, so hovering overrides the caller's
    // colour.
    const Case cases[] = {
        {"button first", [](Skin::KorredSkin& s, Controls::Base* c) { s.DrawImageButton(c, true, true, 3); }, white},
        {"button second", [](Skin::KorredSkin& s, Controls::Base* c) { s.DrawImageButton(c, false, true, 3); },
         accent},
        {"button neither", [](Skin::KorredSkin& s, Controls::Base* c) { s.DrawImageButton(c, false, false, 3); },
         grey},
        {"menu checked", [](Skin::KorredSkin& s, Controls::Base* c) { s.DrawImageMenuItem(c, true, false, 1); },
         accent},
        {"menu", [](Skin::KorredSkin& s, Controls::Base* c) { s.DrawImageMenuItem(c, false, true, 1); }, white},
        {"marker hovered", [](Skin::KorredSkin& s, Controls::Base* c) { s.DrawMarker(c, false, true); }, accent},
        {"marker", [](Skin::KorredSkin& s, Controls::Base* c) { s.DrawMarker(c, false, false); }, grey},
        {"slider active", [](Skin::KorredSkin& s, Controls::Base* c) { s.DrawSliderButton(c, true, false); }, accent},
        {"nav highlighted", [](Skin::KorredSkin& s, Controls::Base* c) { s.DrawNavArrow(c, true); }, accent},
        {"nav", [](Skin::KorredSkin& s, Controls::Base* c) { s.DrawNavArrow(c, false); }, white},
        {"pill", [](Skin::KorredSkin& s, Controls::Base* c) { s.DrawPill(c, true, false, Skin::KorredRed); },
         Skin::KorredRed},
        {"pill hovered", [](Skin::KorredSkin& s, Controls::Base* c) { s.DrawPill(c, true, true, Skin::KorredRed); },
         white},
    };
    Sized control(30, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renderer.draws.clear();
        c.draw(skin, &control);
        ASSERT_FALSE(renderer.draws.empty());
        EXPECT_EQ(renderer.draws[0].color, c.color);
    }
    renderer.draws.clear();
    // The control is 30 by 20, so a button stretched to its control would fail this.
    skin.DrawSliderButton(&control, false, true);
    EXPECT_EQ(renderer.draws[0].rect, Rect(0, 0, 9, 8)) << "at its own size";
}

TEST_F(KorredSkinTest, SmallOperationsKeepTheirQuirks)
{
    Sized row(200, 20);
    skin.DrawPropertyRow(&row, 80, true);
    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_EQ(renderer.draws[0], (SkinDraw{{0, 0, 80, 20}, {215, 121, 0, 128}, false, {}}));
    EXPECT_EQ(renderer.color, Color(210, 210, 210, 128)) << "left at control outline lighter";
    // Resetting the recorder's colour makes the check below prove that the second call sets it
    // again, rather than finding what the first one left.
    renderer.color = Color();
    skin.DrawPropertyRow(&row, 80, false);
    // Still one draw, the one from the first call: a row without its highlight draws nothing yet
    // changes the colour.
    EXPECT_EQ(renderer.draws.size(), 1u);
    EXPECT_EQ(renderer.color, Color(210, 210, 210, 128));

    renderer.draws.clear();
    skin.DrawKeyboardHighlight(&row, Rect(2, 3, 10, 10), 5);
    ASSERT_EQ(renderer.draws.size(), 4u);
    EXPECT_EQ(renderer.draws[0], (SkinDraw{{2, 3, 10, 1}, {255, 137, 32, 128}, false, {}})) << "offset unused";

    renderer.draws.clear();
    Sized button(20, 16);
    // The two pictures have different insets, 2 and 1. The size loses twice the inset (20 - 4 =
    // 16, 20 - 2 = 18), while x is three times it, 6 and 3.
    skin.DrawTreeButton(&button, true, true);
    skin.DrawTreeButton(&button, false, false);
    ASSERT_EQ(renderer.draws.size(), 2u);
    EXPECT_EQ(renderer.draws[0].rect, Rect(6, 2, 16, 12));
    EXPECT_EQ(renderer.draws[0].coords, Pixels(159, 90, 9, 9));
    EXPECT_EQ(renderer.draws[1].rect, Rect(3, 1, 18, 14));
    EXPECT_EQ(renderer.draws[1].coords, Pixels(169, 99, 11, 11));

    renderer.draws.clear();
    Sized item(30, 30);
    skin.DrawMenuItem(&item, false, false);
    skin.DrawMenuItem(&item, false, true);
    // Nine parts for each call, so index 9 is the first part of the second item.
    ASSERT_EQ(renderer.draws.size(), 18u);
    EXPECT_EQ(renderer.draws[0].coords, Pixels(194, 0, 8, 8));
    EXPECT_EQ(renderer.draws[9].coords, Pixels(219, 50, 8, 8));

    renderer.draws.clear();
    // These operations are expected to draw nothing, even with their flags set; one check covers
    // all four.
    skin.DrawListBox(&row);
    skin.DrawTreeControl(&row);
    skin.DrawTreeNode(&row, true, true, 10, 10, 5, 5, true);
    skin.DrawPropertyTreeNode(&row, 4, 4);
    EXPECT_TRUE(renderer.draws.empty());
}
