/*
 * Drives buttons with simulated mouse, key and character input on a canvas, then checks the events
 * they fire and the states the skin is asked to draw. MakeButton ties each event to a named ear,
 * an action adds names to the log in order, and Take returns and empties it. Drawing is checked by
 * running a frame and picking out one control's records. Mouse focus, hovering and key state are
 * global, so table cases reset them before the next button is made.
 */
#include "ButtonsTestSupport.h"

#include "widgets/Controls/Button.h"
#include "widgets/Controls/LabelClickable.h"

#include <functional>

namespace WidgetsTest {
namespace {

class ButtonTest : public ButtonsFixture {
public:
    // The button covers 100 to 160 across and 100 to 120 down, so (110, 110) is inside it and
    // (300, 300) outside. An ear hears every event the button offers here, so an unexpected one
    // shows up as an extra name.
    Controls::Button* MakeButton(bool toggle = false)
    {
        auto* button = new Controls::Button(canvas);
        button->SetBounds(100, 100, 60, 20);
        button->SetIsToggle(toggle);
        ears.Listen(button->onDown, "down");
        ears.Listen(button->onUp, "up");
        ears.Listen(button->onPress, "press");
        ears.Listen(button->onDoubleClick, "double");
        ears.Listen(button->onToggle, "toggle");
        ears.Listen(button->onToggleOn, "on");
        ears.Listen(button->onToggleOff, "off");
        return button;
    }
};

TEST_F(ButtonTest, MouseActionsFireTheirEventsInOrder)
{
    // A press event needs both the press and the release inside: releasing outside gives only
    // "down" and "up", and a release that began outside gives only "up". For a toggle, the state
    // events come before "press".
    struct Case {
        const char* name;
        bool toggle;
        std::function<void(ButtonTest&, Controls::Button*)> act;
        std::vector<std::string> expected; // "|" parts the action's steps
    };
    const std::vector<Case> cases = {
        {"click inside", false, [](ButtonTest& t, Controls::Button*) { t.Click(110, 110); },
         {"down", "press", "up"}},
        {"press inside, release outside", false,
         [](ButtonTest& t, Controls::Button*) {
             t.Press(110, 110);
             t.Release(300, 300);
         },
         {"down", "up"}},
        {"press outside, release inside", false,
         [](ButtonTest& t, Controls::Button*) {
             t.Press(300, 300);
             t.Release(110, 110);
         },
         {"up"}},
        {"toggle clicked twice", true,
         [](ButtonTest& t, Controls::Button*) {
             t.Click(110, 110);
             t.ears.heard.push_back("|");
             // Two seconds later the second click counts as a new single click, not as a double
             // one.
             t.clock.Set(2.0);
             t.Click(110, 110);
         },
         {"down", "toggle", "on", "press", "up", "|", "down", "toggle", "off", "press", "up"}},
        {"toggle state set to what it is", true,
         [](ButtonTest&, Controls::Button* b) {
             // The new button is already off, so this fires nothing. Only the first change to true
             // is heard, and repeating it is silent.
             b->SetToggleState(false);
             b->SetToggleState(true);
             b->SetToggleState(true);
         },
         {"toggle", "on"}},
        {"double click", false,
         [](ButtonTest& t, Controls::Button*) {
             t.Click(110, 110);
             t.ears.heard.push_back("|");
             // 0.2 seconds after the first click, the next press counts as a double click.
             // "double" comes with the press, and the release still fires "press" and "up".
             t.clock.Set(0.2);
             t.Press(110, 110);
             t.ears.heard.push_back("|");
             t.Release(110, 110);
         },
         {"down", "press", "up", "|", "down", "double", "|", "press", "up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.Set(0.0);
        ResetInput();
        Controls::Button* button = MakeButton(c.toggle);
        // Drops whatever was heard during setup, so that only the action's events are compared.
        ears.Take();
        c.act(*this, button);
        EXPECT_EQ(ears.Take(), c.expected);
        EXPECT_FALSE(button->IsDepressed());
        EXPECT_EQ(MouseFocus, nullptr) << "the mouse is let go on release";
        // The next case puts its button in the same place, so this one must be gone or the two
        // would overlap under the pointer.
        delete button;
    }
}

TEST_F(ButtonTest, ThePressedButtonHoldsTheMouseUntilTheRelease)
{
    Controls::Button* button = MakeButton();
    auto* other = new Controls::Button(canvas);
    other->SetBounds(300, 300, 60, 20);
    // The release below happens over this second button. Its ear is there to show that it hears
    // nothing while the first one holds the mouse.
    ears.Listen(other->onUp, "other up");

    Press(110, 110);
    EXPECT_TRUE(button->IsDepressed());
    EXPECT_EQ(MouseFocus, button);
    Move(310, 310);
    EXPECT_EQ(HoveredControl, button) << "the pointer stays with the pressed button";
    Release(310, 310);
    EXPECT_EQ(ears.Take(), (std::vector<std::string>{"down", "up"}));
}

TEST_F(ButtonTest, DrawnDepressedWhilePressedAndHoveredOrToggledOn)
{
    struct Case {
        const char* name;
        bool toggle;
        std::function<void(ButtonTest&, Controls::Button*)> act;
        bool depressed;
        bool hovered;
    };
    const std::vector<Case> cases = {
        {"left alone", false, [](ButtonTest&, Controls::Button*) {}, false, false},
        {"hovered", false, [](ButtonTest& t, Controls::Button*) { t.Move(110, 110); }, false, true},
        {"pressed", false, [](ButtonTest& t, Controls::Button*) { t.Press(110, 110); }, true, true},
        {"pressed, the pointer gone off it", false,
         [](ButtonTest& t, Controls::Button*) {
             t.Press(110, 110);
             t.Move(300, 300);
         },
         true, true},
        {"toggled on, the pointer elsewhere", true, [](ButtonTest&, Controls::Button* b) { b->SetToggleState(true); },
         true, false},
        {"hovered while another holds the mouse", false,
         [](ButtonTest& t, Controls::Button* b) {
             t.Move(110, 110);
             // The canvas takes the mouse focus here, so the button under the pointer must not be
             // drawn as hovered.
             MouseFocus = b->GetParent();
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetInput();
        Controls::Button* button = MakeButton(c.toggle);
        c.act(*this, button);
        Controls::Base* focus = MouseFocus;
        Frame();
        MouseFocus = focus;
        // The canvas draws other things too, so only this button's records are taken. For a
        // button, the first flag is depressed and the second hovered.
        const auto draws = skin.Of(button);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].what, "button");
        EXPECT_EQ(draws[0].first, c.depressed);
        EXPECT_EQ(draws[0].second, c.hovered);
        // The pressed cases never release, so the focus still points at the button about to be
        // deleted.
        MouseFocus = nullptr;
        delete button;
    }
}

TEST_F(ButtonTest, WithoutItsBackgroundAButtonDrawsNoFace)
{
    Controls::Button* button = MakeButton();
    button->SetShouldDrawBackground(false);
    auto* label = new Controls::LabelClickable(canvas);
    label->SetBounds(0, 0, 60, 20);
    Frame();
    EXPECT_TRUE(skin.Of(button).empty());
    EXPECT_TRUE(skin.Of(label).empty());
}

TEST_F(ButtonTest, SpacePressesAndReleasesAtTheButtonsCentre)
{
    Controls::Button* button = MakeButton();
    button->SetKeyboardInputEnabled(true);
    button->Focus();
    // Elsewhere the pointer plays no part.
    Move(500, 500);
    // Key down only presses the button, and "press" waits for key up, as with the mouse. It fires
    // even though the pointer is far outside, since the press is placed at the button's centre.
    EXPECT_TRUE(canvas->InputKey(Key::Space, true));
    EXPECT_TRUE(button->IsDepressed());
    EXPECT_EQ(ears.Take(), (std::vector<std::string>{"down"}));
    EXPECT_TRUE(canvas->InputKey(Key::Space, false));
    EXPECT_EQ(ears.Take(), (std::vector<std::string>{"press", "up"}));
}

TEST_F(ButtonTest, AcceleratorsAndOtherEventsPressAButton)
{
    Controls::Button* button = MakeButton(true);
    button->AddAccelerator("Ctrl + t");
    auto* trigger = new Controls::Button(canvas);
    trigger->SetBounds(300, 300, 60, 20);
    // Connects one button's press to another's handler, so clicking the trigger presses the toggle
    // without the mouse touching it. No ear listens to the trigger, so the names heard below
    // belong to the toggle alone.
    trigger->onPress.Add(button, &Controls::Button::ReceiveEventPress);

    // The character input carries no modifiers, so Control is set by hand in the global key state.
    // It is cleared right after, or the later click would run with Control held.
    Input::KeyData.KeyState[Key::Control] = true;
    EXPECT_TRUE(canvas->InputCharacter(L't'));
    Input::KeyData.KeyState[Key::Control] = false;
    EXPECT_EQ(ears.Take(), (std::vector<std::string>{"toggle", "on", "press"}));
    Click(310, 310);
    EXPECT_EQ(ears.Take(), (std::vector<std::string>{"toggle", "off", "press"}));
    EXPECT_FALSE(button->GetToggleState());
}

TEST_F(ButtonTest, AClickableLabelIsAFacelessButtonWithItsTextAtTheLeft)
{
    auto* label = new Controls::LabelClickable(canvas);
    label->SetBounds(100, 100, 100, 20);
    label->SetText("caption", true);
    ears.Listen(label->onPress, "press");
    Frame();
    EXPECT_TRUE(skin.Of(label).empty()) << "no face";
    Click(105, 110);
    EXPECT_EQ(ears.Take(), (std::vector<std::string>{"press"}));
    Click(105, 110);
    EXPECT_EQ(ears.Take(), (std::vector<std::string>{"press"})) << "not a toggle";
    EXPECT_FALSE(label->IsToggle());
}

TEST_F(ButtonTest, AnImageSitsLeftOfTheTextCentredUpAndDownOrAcrossWhenAsked)
{
    Controls::Button* button = MakeButton();
    button->SetBounds(100, 100, 60, 30);
    button->SetPadding(Padding(0, 0, 2, 2));
    button->SetImage("icon");
    Controls::ImagePanel* image = button->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetImageName().Get(), "icon");
    EXPECT_EQ(image->GetBounds(), Rect(2, 2, 16, 16));
    // The image ends at 2 + 16 = 18, then the left padding of 2 and a gap of 4 follow, which makes
    // 24.
    EXPECT_EQ(button->GetTextPadding().left, 18 + 2 + 4) << "the text moves right of the image";
    // SetImage puts the image at the padding with a fixed top of 2. The layout run by this think
    // moves it to (30 - 16) / 2 = 7.
    canvas->DoThink();
    EXPECT_EQ(image->GetBounds(), Rect(2, 7, 16, 16));

    button->SetImage("icon", true);
    button->Invalidate();
    canvas->DoThink();
    EXPECT_EQ(button->GetImage(), image) << "one image child";
    // Across, the room is 60 less 2 of padding on each side, so the image starts at 2 + (56 - 16)
    // / 2 = 22.
    EXPECT_EQ(image->GetBounds(), Rect(2 + (60 - 4 - 16) / 2, 7, 16, 16));

    button->SizeToContents();
    EXPECT_EQ(button->Height(), 20) << "the image's height and 4";

    button->SetImage("");
    EXPECT_EQ(button->GetImage(), nullptr);
    // 40 is more than the 24 the image needs, so setting the image must not shrink it.
    button->SetTextPadding(Margin(0, 0, 40, 3));
    button->SetImage("icon");
    EXPECT_EQ(button->GetTextPadding().left, 40) << "a wider padding is kept";
}

} // namespace
} // namespace WidgetsTest
