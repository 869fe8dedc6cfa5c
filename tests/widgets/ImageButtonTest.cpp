// Image panels draw one texture; image buttons are small icon buttons with
// press, toggle and two drawing flags.
#include "HandlesTestSupport.h"

#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/ImagePanel.h"

#include <gtest/gtest.h>

using namespace Widgets;
using HandlesTest::EventLog;
using Strings = std::vector<std::string>;

namespace {

// Drives an image button through mouse, keyboard and direct calls, and checks the events it fires
// and the two flags and icon number it hands to the skin; a last test does the same for an image
// panel's texture. The fixture binds one log to the button's events, so the order of entries shows
// the order of firing. Drawing is checked through recording doubles, which keep what the skin and
// the renderer were asked to draw. The button starts at (100, 50), so clicks at (105, 55) land on
// it.
class ImageButtonTest : public HandlesTest::HandlesFixture {
protected:
    ImageButtonTest()
    {
        button = new Controls::ImageButton(canvas);
        button->SetPos(100, 50);
        // Spelling out the first pair fixes the element type, so the others can be plain braces.
        // The strings are the names that the tests expect in the log.
        for (auto [caller, name] : {std::pair{&button->onPress, "press"}, {&button->onDown, "down"},
                                    {&button->onUp, "up"}, {&button->onDoubleClick, "double"},
                                    {&button->onToggle, "toggle"}, {&button->onToggleOn, "on"},
                                    {&button->onToggleOff, "off"}})
            log.Listen(*caller, name);
    }

    // Destroyed before the base fixture releases the canvas, so its receivers unlink themselves
    // while the button still exists.
    EventLog log;
    Controls::ImageButton* button;
};

} // namespace

TEST_F(ImageButtonTest, StartsAsA13PixelSquareOfIconTwoWithoutMarginOrPaddingThatTakesTheMouse)
{
    EXPECT_EQ(button->GetBounds(), Rect(100, 50, 13, 13));
    EXPECT_EQ(button->GetIcon(), 2);
    EXPECT_EQ(button->GetMargin(), Margin());
    EXPECT_EQ(button->GetPadding(), Padding());
    EXPECT_TRUE(button->GetMouseInputEnabled());
    EXPECT_FALSE(button->IsDepressed());
    EXPECT_FALSE(button->IsToggle());
    EXPECT_FALSE(button->GetToggleState());
    EXPECT_TRUE(button->GetImageName().Get().empty()) << "it loads no texture";
    EXPECT_TRUE(renderer.loadedTextures.empty());
}

TEST_F(ImageButtonTest, AReleaseOverItPressesItAndOneOutsideOnlyEndsThePress)
{
    Click(105, 55);
    // The press is fired between the two button events, before the up.
    EXPECT_EQ(log.entries, (Strings{"down", "press", "up"}));
    EXPECT_EQ(MouseFocus, nullptr);

    log.entries.clear();
    clock.Set(10.0); // no double click
    MoveTo(105, 55);
    Press(true);
    EXPECT_TRUE(button->IsDepressed());
    EXPECT_EQ(MouseFocus, button) << "the release reaches it wherever it happens";
    MoveTo(300, 300);
    // Held by the button, the mouse still delivers the up from (300, 300), but without a press.
    Press(false);
    EXPECT_EQ(log.entries, (Strings{"down", "up"}));
    EXPECT_FALSE(button->IsDepressed());
    EXPECT_EQ(MouseFocus, nullptr);
}

TEST_F(ImageButtonTest, AToggleFlipsOnEveryPressAndAnUnchangedStateFiresNothing)
{
    button->SetIsToggle(true);
    // Three ways to press, each flipping the state once: off to on, to off, to on. The toggle
    // events come before the press.
    button->OnPress();
    button->AcceleratePressed();
    button->ReceiveEventPress(nullptr);
    EXPECT_EQ(log.entries, (Strings{"toggle", "on", "press", "toggle", "off", "press", "toggle", "on", "press"}));
    log.entries.clear();
    // The three flips left the state on, so setting it to on changes nothing.
    button->SetToggleState(true);
    EXPECT_TRUE(log.entries.empty());
    // Flipping directly fires the toggle events without a press.
    button->Toggle();
    EXPECT_EQ(log.entries, (Strings{"toggle", "off"}));
}

TEST_F(ImageButtonTest, SpaceActsAsTheLeftButtonAndADoubleClickPressesDownAgain)
{
    // The pointer has to be over the button for the release of the key to count as a press.
    MoveTo(105, 55);
    EXPECT_TRUE(button->OnKeySpace(true));
    EXPECT_TRUE(button->OnKeySpace(false));
    EXPECT_EQ(log.entries, (Strings{"down", "press", "up"}));
    log.entries.clear();
    // Called without a release after it, so the button stays down and no press is fired.
    button->OnMouseDoubleClickLeft(3, 3);
    EXPECT_EQ(log.entries, (Strings{"down", "double"}));
    EXPECT_TRUE(button->IsDepressed());
}

TEST_F(ImageButtonTest, ItsFirstFlagShowsAToggleStateOrElseTheHoverAndItsSecondThePress)
{
    struct Case {
        bool toggle;
        bool state;
        bool hovered;
        bool depressed;
        bool first;
        bool second;
    };
    // The first flag is the state for a toggle and the hover otherwise. The second is set when the
    // button is held down, and for a toggle also when it is hovered: the sixth row is neither on
    // nor held, yet its hover gives false and true.
    const Case cases[] = {
        {false, false, false, false, false, false}, {false, false, true, false, true, false},
        {false, false, true, true, true, true},      {false, false, false, true, false, true},
        {true, true, false, false, true, false},     {true, false, true, false, false, true},
        {true, true, true, false, true, true},       {true, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        // One button serves all rows, so both settings are written each time to replace those of
        // the row before.
        button->SetIsToggle(c.toggle);
        button->SetToggleState(c.state);
        if (c.depressed)
            button->OnMouseClickLeft(0, 0, true);
        // Held or not, the hover is the test's to choose.
        HoveredControl = c.hovered ? button : nullptr;
        Draw();
        const auto draws = skin.Of("ImageButton");
        // Exactly one draw is required before the first element is read.
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].a, c.first) << c.toggle << c.state << c.hovered << c.depressed;
        EXPECT_EQ(draws[0].b, c.second) << c.toggle << c.state << c.hovered << c.depressed;
        EXPECT_EQ(draws[0].n, 2);
        // Ends the press so that the next row starts with the button up.
        if (c.depressed)
            button->OnMouseClickLeft(0, 0, false);
        HoveredControl = nullptr;
    }
    button->SetIcon(5);
    Draw();
    EXPECT_EQ(skin.Of("ImageButton").at(0).n, 5);
}

TEST_F(ImageButtonTest, APanelDrawsItsTextureThroughTheSkinsRendererWithItsColourAndCoordinates)
{
    auto* panel = new Controls::ImagePanel(canvas);
    EXPECT_FALSE(panel->GetMouseInputEnabled());
    // Before an image is set the texture already reports a width, here 4.
    EXPECT_EQ(panel->GetTexture().width, 4);
    panel->SetPos(10, 20);
    panel->SetImage("gallery/page");
    ASSERT_EQ(renderer.loadedTextures.size(), 1u);
    EXPECT_EQ(panel->GetImageName().Get(), "gallery/page");
    // Takes its size from the loaded texture, which the recording renderer reports as 24 x 12; the
    // position is kept.
    panel->SizeToContents();
    EXPECT_EQ(panel->GetBounds(), Rect(10, 20, 24, 12)) << "the loaded texture's size";

    Draw();
    ASSERT_EQ(renderer.textured.size(), 1u);
    EXPECT_EQ(renderer.textured[0].rect, Rect(10, 20, 24, 12));
    EXPECT_EQ(renderer.textured[0].color, Colors::White);
    // Copied into vectors because arrays would be compared by address. The outer parentheses keep
    // the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<float>(renderer.textured[0].uv, renderer.textured[0].uv + 4)),
              (std::vector<float>{0, 0, 1, 1}));

    // Drawing clears only the skin's calls, so the renderer's list has to be emptied by hand to
    // hold a single entry again.
    renderer.textured.clear();
    panel->SetUV(0.25f, 0.5f, 0.75f, 1.0f);
    panel->SetDrawColor(Color(10, 20, 30, 40));
    Draw();
    ASSERT_EQ(renderer.textured.size(), 1u);
    EXPECT_EQ(renderer.textured[0].color, Color(10, 20, 30, 40));
    EXPECT_EQ((std::vector<float>(renderer.textured[0].uv, renderer.textured[0].uv + 4)),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));

    delete panel;
    EXPECT_EQ(renderer.freed, (Strings{"gallery/page"})) << "the renderer lets the texture go";
}
