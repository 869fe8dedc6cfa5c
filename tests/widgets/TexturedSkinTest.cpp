// The textured skin: regions from the loaded texture size, nine-slice
// drawing, and the flat-colour operations.
#include "SkinTestSupport.h"

#include "widgets/DragAndDrop.h"
#include "widgets/Skins/TexturedBase.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Widgets;
using namespace WidgetsTest;
using Skin::Texturing::TexCoords;

namespace {

// Gives each test a skin that has already loaded its texture through a recording renderer. The
// tests compare the recorder's list of draws, so order and number count as much as the rectangles.
// The list grows until it is cleared.
class TexturedSkinTest : public ::testing::Test {
protected:
    TexturedSkinTest()
    {
        // Some tests point the globals KeyboardFocus and HoveredControl at controls on their own
        // stack, so the input state is reset on both sides of a test.
        ResetInput();
        // The renderer has to be set before Init, which loads the texture through it and works out
        // the regions from the size it gets back.
        skin.SetRender(&renderer);
        skin.Init("defaultSkin");
    }
    ~TexturedSkinTest() override { ResetInput(); }

    // The rectangles of a nine-slice with margins of 8, row by row as drawn: index 0 is the top
    // left corner, 4 the centre and 8 the bottom right. For 100 x 30 the centre is (8, 8, 84, 14).
    // Both sizes must exceed 16, because the skin leaves out parts of no positive size and this
    // list would still hold them.
    std::vector<Rect> NineParts(int w, int h)
    {
        const int mw = w - 16;
        const int mh = h - 16;
        return {{0, 0, 8, 8},       {8, 0, mw, 8},       {8 + mw, 0, 8, 8},
                {0, 8, 8, mh},      {8, 8, mw, mh},      {8 + mw, 8, 8, mh},
                {0, 8 + mh, 8, 8},  {8, 8 + mh, mw, 8},  {8 + mw, 8 + mh, 8, 8}};
    }

    // Declared before the skin so that it is destroyed after it; the skin draws through a pointer
    // to it.
    SkinRecorder renderer;
    Skin::TexturedBase skin;
};

} // namespace

TEST_F(TexturedSkinTest, InitLoadsTheTextureThroughTheRendererAndSetsItsColoursAndFont)
{
    EXPECT_EQ(renderer.loaded, (std::vector<String>{"defaultSkin"}));
    const Skin::TexturedBase::Colors& c = skin.GetColors();
    EXPECT_EQ(c.border, Color(80, 80, 80, 255));
    EXPECT_EQ(c.backgroundDark, Color(235, 235, 235, 255));
    EXPECT_EQ(c.controlBorderHighlight, Color(255, 255, 255, 255));
    EXPECT_EQ(c.highlightBackground, Color(255, 137, 32, 128));
    EXPECT_EQ(c.tooltipBackground, Color(255, 255, 225, 255));
    EXPECT_EQ(c.modal, Color(25, 25, 25, 150));
    EXPECT_EQ(skin.GetDefaultFont()->facename, "Arial");
    EXPECT_EQ(skin.GetDefaultFont()->size, 15.0f);
}

TEST_F(TexturedSkinTest, TextureCoordinatesComeFromTheLoadedSize)
{
    const Skin::TexturedBase::Regions& r = skin.GetRegions();
    // The button region starts at (194, 0) and is 24 x 24. With margins of 8 its centre, index 4,
    // begins at (202, 8) and its last part at (210, 16).
    EXPECT_EQ(r.button.parts[4], Pixels(202, 8, 8, 8));
    EXPECT_EQ(r.button.parts[0], Pixels(194, 0, 8, 8));
    EXPECT_EQ(r.button.parts[8], Pixels(210, 16, 8, 8));
    EXPECT_EQ(r.menuIconColumn.parts[1], Pixels(218, 97, 30, 8));
    EXPECT_EQ(r.checkBoxOn.coords, Pixels(92, 100, 10, 10));
    EXPECT_EQ(r.checkBoxOn.width, 10.0f);
    EXPECT_EQ(r.window.margin, Margin(20, 8, 8, 8));

    // A texture loaded at twice the size halves every coordinate.
    SkinRecorder big;
    big.textureWidth = 1024;
    big.textureHeight = 512;
    Skin::TexturedBase bigSkin;
    bigSkin.SetRender(&big);
    bigSkin.Init("defaultSkin");
    // 202 of 1024 is the same fraction as 101 of 512, and 8 of 512 the same as 4 of 256.
    EXPECT_EQ(bigSkin.GetRegions().button.parts[4], Pixels(101, 4, 4, 4));
}

TEST_F(TexturedSkinTest, AButtonIsNineWhitePartsAndHoveringDrawsNineMoreOnTop)
{
    Sized button(100, 30);
    skin.DrawButton(&button, false, false);
    EXPECT_EQ(renderer.Rects(), NineParts(100, 30));
    for (const SkinDraw& d : renderer.draws) {
        EXPECT_TRUE(d.textured);
        EXPECT_EQ(d.color, Color(255, 255, 255, 255));
    }
    EXPECT_EQ(renderer.draws[4].coords, Pixels(202, 8, 8, 8));
    EXPECT_EQ(renderer.textures[0], &skin.GetTexture());

    renderer.draws.clear();
    skin.DrawButton(&button, false, true);
    ASSERT_EQ(renderer.draws.size(), 18u);
    // The hover slice follows the nine parts of the plain button, so its centre is at 9 + 4 = 13.
    EXPECT_EQ(renderer.draws[13].rect, Rect(8, 8, 84, 14));
    EXPECT_EQ(renderer.draws[13].coords, Pixels(202, 33, 8, 8)) << "the hover region";

    renderer.draws.clear();
    skin.DrawButton(&button, true, false);
    // Pressing swaps the region instead of adding a second slice, so the centre is back at index
    // 4.
    ASSERT_EQ(renderer.draws.size(), 9u);
    EXPECT_EQ(renderer.draws[4].coords, Pixels(202, 58, 8, 8)) << "the pressed region";
}

TEST_F(TexturedSkinTest, OnlyRegionsNearTheOriginTakeTheOneQuadShortcut)
{
    // The window at the origin: limits 32 and 40.
    Sized small(30, 30);
    // 30 is below both limits, so one quad covers the control, with the coordinates of the full 32
    // x 40 region and not of a corner.
    skin.DrawWindow(&small, 0, true);
    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_EQ(renderer.draws[0].rect, Rect(0, 0, 30, 30));
    EXPECT_EQ(renderer.draws[0].coords, Pixels(0, 0, 32, 40));

    // The inactive window at x 32 has a limit of 0: always nine parts.
    renderer.draws.clear();
    skin.DrawWindow(&small, 0, false);
    EXPECT_EQ(renderer.draws.size(), 9u);
    EXPECT_EQ(renderer.draws[0].coords, Pixels(32, 0, 8, 20));
}

TEST_F(TexturedSkinTest, PartsOfNoPositiveSizeAreNotDrawn)
{
    // Icon column 24 and right margin 8 leave a 10 wide menu no middle column.
    Sized menu(10, 40);
    // The middle column would be 10 - 24 - 8 = -22 wide, so its three parts are skipped and six
    // remain. The right column still starts at 10 - 8 = 2 and overlaps the icon column.
    skin.DrawMenu(&menu, false);
    EXPECT_EQ(renderer.Rects(), (std::vector<Rect>{{0, 0, 24, 8},
                                                   {2, 0, 8, 8},
                                                   {0, 8, 24, 24},
                                                   {2, 8, 8, 24},
                                                   {0, 32, 24, 8},
                                                   {2, 32, 8, 8}}));

    // Too short for the margins: no middle row.
    renderer.draws.clear();
    Sized flat(40, 12);
    // The middle row would be 12 - 16 = -4 high, which leaves the three columns of the top and
    // bottom rows.
    skin.DrawMenu(&flat, true);
    EXPECT_EQ(renderer.draws.size(), 6u);
    for (const SkinDraw& d : renderer.draws)
        EXPECT_TRUE(d.rect.w > 0 && d.rect.h > 0);
}

TEST_F(TexturedSkinTest, SingleImagesAreStretchedOverTheBoundsInWhite)
{
    struct Case {
        const char* what;
        void (*draw)(Skin::TexturedBase&, Controls::Base*);
        TexCoords coords;
    };
    // The two check box cases set the last flag opposite to the checked one, so an image chosen by
    // the wrong flag would show up.
    const Case cases[] = {
        {"check off", [](Skin::TexturedBase& s, Controls::Base* c) { s.DrawCheckBox(c, false, true); },
         Pixels(80, 100, 10, 10)},
        {"check on", [](Skin::TexturedBase& s, Controls::Base* c) { s.DrawCheckBox(c, true, false); },
         Pixels(92, 100, 10, 10)},
        {"radio off", [](Skin::TexturedBase& s, Controls::Base* c) { s.DrawRadioButton(c, false, false); },
         Pixels(110, 97, 16, 16)},
        {"radio on", [](Skin::TexturedBase& s, Controls::Base* c) { s.DrawRadioButton(c, true, true); },
         Pixels(127, 97, 16, 16)},
    };
    Sized box(15, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renderer.draws.clear();
        c.draw(skin, &box);
        EXPECT_EQ(renderer.draws, (std::vector<SkinDraw>{{{0, 0, 15, 20}, {255, 255, 255, 255}, true, c.coords}}));
    }
}

TEST_F(TexturedSkinTest, StateDependentRegionsFollowTheControl)
{
    Sized box(40, 20);
    skin.DrawTextBox(&box);
    EXPECT_EQ(renderer.draws.size(), 9u);
    KeyboardFocus = &box;
    renderer.draws.clear();
    skin.DrawComboBox(&box);
    ASSERT_EQ(renderer.draws.size(), 18u);
    EXPECT_EQ(renderer.draws[13].coords, Pixels(33, 130, 8, 8)) << "focus region on top";

    renderer.draws.clear();
    box.SetShouldDrawBackground(false);
    skin.DrawMenuStrip(&box);
    skin.DrawModalControl(&box);
    EXPECT_TRUE(renderer.draws.empty()) << "background flag off";
    box.SetShouldDrawBackground(true);
    skin.DrawMenuStrip(&box);
    skin.DrawModalControl(&box);
    // Nine parts of the menu strip, then the modal control's single flat rectangle at index 9.
    ASSERT_EQ(renderer.draws.size(), 10u);
    EXPECT_EQ(renderer.draws[9], (SkinDraw{{0, 0, 40, 20}, {25, 25, 25, 150}, false, {}}));
}

TEST_F(TexturedSkinTest, ListBoxLinesFillSelectedOrHovered)
{
    Sized line(50, 10);
    skin.DrawListBoxLine(&line, false);
    EXPECT_TRUE(renderer.draws.empty());
    // The hover stays set for both calls below. In the second the line is hovered and selected,
    // and selection wins: one fill at alpha 255 instead of 128.
    HoveredControl = &line;
    skin.DrawListBoxLine(&line, false);
    skin.DrawListBoxLine(&line, true);
    EXPECT_EQ(renderer.draws, (std::vector<SkinDraw>{{{0, 0, 50, 10}, {255, 137, 32, 128}, false, {}},
                                                     {{0, 0, 50, 10}, {255, 137, 32, 255}, false, {}}}));
}

TEST_F(TexturedSkinTest, ScrollButtonsAreAnUnhoveredButtonWithADarkArrow)
{
    struct Case {
        int direction;
        Rect first;
    };
    // 20 x 20: the arrow sits in (8, 8, 5, 5).
    const Case cases[] = {{16, {8, 9, 1, 1}}, {8, {8, 11, 1, 1}}, {2, {11, 8, 1, 1}}, {4, {9, 8, 1, 1}}};
    Sized button(20, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        renderer.draws.clear();
        skin.DrawScrollButton(&button, c.direction, true);
        // The arrow is five more rectangles after the button's nine. A hover slice would bring the
        // count to 23.
        ASSERT_EQ(renderer.draws.size(), 14u);
        EXPECT_EQ(renderer.draws[4].coords, Pixels(202, 58, 8, 8));
        // The first rectangle tells the directions apart: 16 and 8 begin in the left column of the
        // arrow's box, 2 and 4 in its top row.
        EXPECT_EQ(renderer.draws[9].rect, c.first);
        EXPECT_EQ(renderer.draws[9].color, Color(0, 0, 0, 240));
    }
}

TEST_F(TexturedSkinTest, ColourDisplayShowsACheckerBehindTranslucentColours)
{
    // Odd sizes show the rounding: half of 21 x 11 is 10 x 5, so the grey squares at (0, 0) and
    // (10, 5) leave the last column and row white. The colour has to come after the checker to
    // blend with it, and the four outline strips come last.
    Sized display(21, 11);
    skin.DrawColorDisplay(&display, Color(10, 20, 30, 200));
    const Color grey(128, 128, 128, 128);
    const Color black(0, 0, 0, 255);
    EXPECT_EQ(renderer.draws, (std::vector<SkinDraw>{{{0, 0, 21, 11}, {255, 255, 255, 255}, false, {}},
                                                     {{0, 0, 10, 5}, grey, false, {}},
                                                     {{10, 5, 10, 5}, grey, false, {}},
                                                     {{0, 0, 21, 11}, {10, 20, 30, 200}, false, {}},
                                                     {{0, 0, 21, 1}, black, false, {}},
                                                     {{0, 10, 21, 1}, black, false, {}},
                                                     {{0, 0, 1, 11}, black, false, {}},
                                                     {{20, 0, 1, 11}, black, false, {}}}));

    renderer.draws.clear();
    skin.DrawColorDisplay(&display, Color(10, 20, 30, 255));
    EXPECT_EQ(renderer.draws.size(), 5u) << "opaque: the colour and its outline";
}

TEST_F(TexturedSkinTest, FlatOperationsUseTheSkinColours)
{
    Sized tip(30, 10);
    skin.DrawToolTip(&tip);
    ASSERT_EQ(renderer.draws.size(), 5u);
    // The tip is drawn 3 pixels beyond its bounds on each side, 30 + 6 = 36 wide and 10 + 6 = 16
    // high. The right outline strip is then at x = -3 + 36 - 1 = 32.
    EXPECT_EQ(renderer.draws[0], (SkinDraw{{-3, -3, 36, 16}, {255, 255, 225, 255}, false, {}}));
    EXPECT_EQ(renderer.draws[4], (SkinDraw{{32, -3, 1, 16}, {0, 0, 0, 255}, false, {}}));

    renderer.draws.clear();
    skin.DrawStatusBar(&tip);
    ASSERT_EQ(renderer.draws.size(), 5u);
    EXPECT_EQ(renderer.draws[0].color, Color(235, 235, 235, 255));
    EXPECT_EQ(renderer.draws[1].color, Color(180, 180, 180, 255));

    renderer.draws.clear();
    skin.DrawShadow(&tip);
    ASSERT_EQ(renderer.draws.size(), 9u);
    // The shadow reaches 8 pixels past the control: its first part ends at the top left corner,
    // its last begins at the bottom right one, (30, 10).
    EXPECT_EQ(renderer.draws[0].rect, Rect(-8, -8, 8, 8));
    EXPECT_EQ(renderer.draws[8].rect, Rect(30, 10, 8, 8));
}
