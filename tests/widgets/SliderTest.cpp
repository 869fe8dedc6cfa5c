// Sliders keep a fraction of their range, snap it to notches, step by one
// unit of the value on the arrow keys, and follow their thumb.
#include "HandlesTestSupport.h"

#include "widgets/Controls/Slider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Widgets;

namespace {

// Drives sliders by calls, arrow keys and canvas mouse input, and checks the fraction, the value,
// the thumb's place and the number of change events. MakeSlider sets the range and notches before
// it listens for changes, and draws once so that the thumb is laid out before a test reads or
// presses it. Tests that set a start value call ForgetChanges afterwards, so that only the action
// under test is counted. Two scales meet here: the thumb is placed at the slider's whole width
// times the fraction, but read over the width less its own, 110 against 100 pixels for most
// sliders here.
class SliderTest : public HandlesTest::HandlesFixture {
protected:
    // A horizontal slider at (100, 100) on the canvas, laid out.
    Controls::HorizontalSlider* MakeSlider(int width, float min = 0.0f, float max = 1.0f, int notches = 0)
    {
        auto* slider = new Controls::HorizontalSlider(canvas);
        slider->SetBounds(100, 100, width, 16);
        slider->SetRange(min, max);
        // Without notches asked for, the count stays at its default of 5, which the fraction
        // ignores while clamping is off.
        slider->SetClampToNotches(notches > 0);
        if (notches > 0)
            slider->SetNotchCount(notches);
        log.Listen(slider->onValueChanged, "changed");
        Draw();
        return slider;
    }
    int Changes() const { return int(log.entries.size()); }
    void ForgetChanges() { log.entries.clear(); }

    HandlesTest::EventLog log;
};

} // namespace

TEST_F(SliderTest, StartsTabableAt32By128WithFiveNotchesUnclampedAtTheStartOfZeroToOne)
{
    auto* slider = new Controls::Slider(canvas);
    EXPECT_EQ(slider->GetBounds(), Rect(0, 0, 32, 128));
    EXPECT_TRUE(slider->IsTabable());
    EXPECT_EQ(slider->GetNotchCount(), 5);
    EXPECT_FALSE(slider->GetClampToNotches());
    EXPECT_EQ(slider->GetFraction(), 0.0f);
    EXPECT_EQ(slider->GetMin(), 0.0f);
    EXPECT_EQ(slider->GetMax(), 1.0f);
    EXPECT_EQ(slider->GetBar()->GetTarget(), slider->GetBar()) << "the thumb drags itself";
    EXPECT_TRUE(slider->GetBar()->ShouldRestrictToParent());
}

TEST_F(SliderTest, ValuesAreStoredAsFractionsOfTheRangeAndOnlyAChangedFractionFiresAnEvent)
{
    enum Action { Set, Right, Left, Up, Down };
    struct Case {
        const char* what;
        float min, max;
        int notches;
        float start; // set first, its event not counted
        Action action;
        float arg;
        float fraction, value;
        int events;
    };
    // Arrow keys step by 1 in the value's own units: 2.5 + 1 is 0.35 of 0..10, while 0.2 + 1 on
    // 0..1 is cut to 1. Setting a value rounds to the nearest notch: 0.3 * 5 = 1.5 goes up to 2,
    // so 0.4, and 0.29 * 5 = 1.45 goes down to 1, so 0.2. Since 0.35 snaps to the 0.4 already
    // stored, no event follows.
    const Case cases[] = {
        {"in range", 0, 10, 0, 0, Set, 2.5f, 0.25f, 2.5f, 1},
        {"above the range", 0, 10, 0, 0, Set, 12, 1, 10, 1},
        {"below the range", 0, 10, 0, 5, Set, -3, 0, 0, 1},
        {"right: one unit of the value", 0, 10, 0, 2.5f, Right, 0, 0.35f, 3.5f, 1},
        {"up as right", 0, 10, 0, 2.5f, Up, 0, 0.35f, 3.5f, 1},
        {"left", 0, 10, 0, 2.5f, Left, 0, 0.15f, 1.5f, 1},
        {"down as left", 0, 10, 0, 2.5f, Down, 0, 0.15f, 1.5f, 1},
        {"a step on 0..1 jumps to the end", 0, 1, 0, 0.2f, Right, 0, 1, 1, 1},
        {"and back to the start", 0, 1, 0, 0.7f, Left, 0, 0, 0, 1},
        {"snapped up", 0, 1, 5, 0, Set, 0.3f, 0.4f, 0.4f, 1},
        {"snapped down", 0, 1, 5, 0, Set, 0.29f, 0.2f, 0.2f, 1},
        {"a half-way value goes up", 0, 1, 4, 0, Set, 0.125f, 0.25f, 0.25f, 1},
        {"snapped onto the stored notch", 0, 1, 5, 0.4f, Set, 0.35f, 0.4f, 0.4f, 0},
        {"an empty range", 3, 3, 0, 0, Set, 3, 0, 3, 0},
        {"an empty range stepped", 3, 3, 0, 0, Right, 0, 0, 3, 0},
        {"the value it has", 0, 10, 0, 4, Set, 4, 0.4f, 4, 0},
    };
    for (const Case& c : cases) {
        auto* slider = MakeSlider(110, c.min, c.max, c.notches);
        slider->SetValue(c.start);
        ForgetChanges();
        switch (c.action) {
        case Set: slider->SetValue(c.arg, true); break;
        case Right: EXPECT_TRUE(slider->OnKeyPress(Key::Right, true)) << c.what; break;
        case Left: EXPECT_TRUE(slider->OnKeyPress(Key::Left, true)) << c.what; break;
        case Up: EXPECT_TRUE(slider->OnKeyPress(Key::Up, true)) << c.what; break;
        case Down: EXPECT_TRUE(slider->OnKeyPress(Key::Down, true)) << c.what; break;
        }
        EXPECT_FLOAT_EQ(slider->GetFraction(), c.fraction) << c.what;
        EXPECT_FLOAT_EQ(slider->GetValue(), c.value) << c.what;
        EXPECT_EQ(Changes(), c.events) << c.what;
        // The range 3..3 has a length of 0, and dividing by it would give NaN; the fraction has to
        // be 0 there.
        EXPECT_FALSE(std::isnan(slider->GetFraction())) << c.what;
        // Placed at 110 times the fraction, inside the slider.
        EXPECT_EQ(slider->GetBar()->X(), std::min(int(110.0f * slider->GetFraction()), 100)) << c.what;
        // Every case puts its slider at the same place on the canvas, so the old one goes before
        // the next is made.
        delete slider;
    }
}

TEST_F(SliderTest, AKeyReleaseIsTakenButMovesNothing)
{
    auto* slider = MakeSlider(110, 0, 10);
    slider->SetValue(5);
    ForgetChanges();
    // The release reports true like the press, but the step belongs to the press alone; otherwise
    // one tap would move the value twice.
    for (int key : {Key::Right, Key::Left, Key::Up, Key::Down})
        EXPECT_TRUE(slider->OnKeyRelease(key));
    EXPECT_EQ(Changes(), 0);
    EXPECT_FLOAT_EQ(slider->GetValue(), 5);
}

TEST_F(SliderTest, NewBoundsKeepTheFractionAndTheThumb)
{
    auto* slider = MakeSlider(110, 0, 10);
    slider->SetValue(8);
    ForgetChanges();
    // The fraction is what is stored, and the value is worked out from it: 0.8 reads as 4 on 0..5,
    // and as 2 + 0.8 * 10 = 10 on 2..12. So neither the thumb nor the event count changes.
    slider->SetRange(0, 5);
    EXPECT_FLOAT_EQ(slider->GetFraction(), 0.8f);
    EXPECT_FLOAT_EQ(slider->GetValue(), 4.0f) << "not clamped to the new maximum as a value either";
    EXPECT_EQ(slider->GetBar()->X(), 88);
    slider->SetMin(2);
    slider->SetMax(12);
    EXPECT_FLOAT_EQ(slider->GetValue(), 10.0f);
    EXPECT_EQ(Changes(), 0);
}

TEST_F(SliderTest, AClickOnTheTrackPutsTheThumbThereAndDragsIt)
{
    auto* slider = MakeSlider(110);
    auto* thumb = slider->GetBar();
    EXPECT_EQ(thumb->GetBounds(), Rect(0, 0, 10, 16)) << "10 wide, the slider's height";
    // Canvas x 145 is local 45. It is read as 45 / 100 and the thumb is then placed at int(110 *
    // 0.45) = 49, a little right of the cursor.
    MoveTo(145, 105);
    Press(true);
    EXPECT_FLOAT_EQ(slider->GetFraction(), 0.45f) << "45 over the 100 pixels the thumb can travel";
    EXPECT_EQ(thumb->X(), 49) << "placed at 110 times the fraction";
    EXPECT_TRUE(thumb->IsDepressed());
    EXPECT_EQ(MouseFocus, thumb);
    EXPECT_EQ(Changes(), 1);

    // Dragged to local 75: read as 0.75, placed at 82.
    MoveTo(175, 105);
    EXPECT_FLOAT_EQ(slider->GetFraction(), 0.75f);
    EXPECT_EQ(thumb->X(), 82);
    // Far beyond the right end the thumb is held at 110 - 10 = 100, which reads as 100 / 100 = 1.
    MoveTo(400, 105);
    EXPECT_FLOAT_EQ(slider->GetFraction(), 1.0f) << "the thumb stays inside";
    EXPECT_EQ(thumb->X(), 100);
    Press(false);
    EXPECT_FALSE(thumb->IsDepressed());
    EXPECT_EQ(MouseFocus, nullptr);
    // One event for the press and one for each of the two moves; the release adds none.
    EXPECT_EQ(Changes(), 3);
}

TEST_F(SliderTest, ASnappedThumbJumpsBackOntoItsNotch)
{
    auto* slider = MakeSlider(110, 0, 1, 4);
    auto* thumb = slider->GetBar();
    MoveTo(145, 105);
    Press(true);
    // Reading the thumb drops the part of a notch, where SetValue rounds: 45 * 4 / 100 is 1.8 and
    // counts as 1, so 0.25. The move to local 60 gives 2.4, so 2 notches and 0.5.
    EXPECT_FLOAT_EQ(slider->GetFraction(), 0.25f) << "(45 * 4) / 100 notches";
    EXPECT_EQ(thumb->X(), 27);
    MoveTo(160, 105);
    EXPECT_FLOAT_EQ(slider->GetFraction(), 0.5f);
    EXPECT_EQ(thumb->X(), 55);
    Press(false);
}

TEST_F(SliderTest, ASliderNoWiderThanItsThumbReadsTheStart)
{
    // Slider and thumb are both 10 wide, so the thumb has 10 - 10 = 0 pixels to travel. Both ways
    // of reading it, with and without notches, must give 0 instead of dividing by that. Leaving
    // the start value is the one change counted.
    for (int notches : {0, 4}) {
        auto* slider = MakeSlider(10, 0, 10, notches);
        slider->SetValue(6);
        ForgetChanges();
        // The thumb covers the slider: it is dragged.
        MoveTo(105, 105);
        Press(true);
        MoveTo(109, 105);
        Press(false);
        EXPECT_EQ(slider->GetFraction(), 0.0f) << notches;
        EXPECT_EQ(slider->GetBar()->X(), 0) << notches;
        EXPECT_EQ(Changes(), 1) << notches;
        delete slider;
    }
}

TEST_F(SliderTest, ItDrawsTrackThumbAndFocusAndTheLabelledOneItsValueAtTheThumb)
{
    auto* slider = new Controls::HorizontalSliderLabeled(canvas);
    slider->SetBounds(100, 100, 110, 16);
    slider->SetRange(0, 10);
    slider->SetNotchCount(10);
    slider->SetValue(5);
    Draw();
    const auto track = skin.Of("Slider");
    ASSERT_EQ(track.size(), 1u);
    EXPECT_TRUE(track[0].a) << "horizontal";
    EXPECT_EQ(track[0].n, 10);
    EXPECT_EQ(track[0].m, 10) << "the thumb's width";
    const auto thumb = skin.Of("SliderButton");
    ASSERT_EQ(thumb.size(), 1u);
    EXPECT_EQ(thumb[0].control, slider->GetBar());
    EXPECT_FALSE(thumb[0].a);
    ASSERT_EQ(renderer.texts.size(), 1u);
    EXPECT_EQ(renderer.texts[0].text, "5.0");
    EXPECT_EQ(renderer.texts[0].font, nullptr) << "the renderer's own font";
    // The label starts at the thumb's x, int(110 * 0.5) = 55, and a third of the height down, 16 /
    // 3 = 5 in whole numbers.
    EXPECT_EQ(renderer.texts[0].pos, Point(100 + 55, 100 + 16 / 3));
    EXPECT_TRUE(skin.Of("KeyboardHighlight").empty());

    renderer.texts.clear();
    // The thumb is now at int(110 * 0.225) = 24 and 10 wide, so the press at local 27 lands on it
    // and not on the track, and the value stays.
    slider->SetValue(2.25f);
    // Taking the keyboard, a press on its thumb focuses it.
    slider->SetKeyboardInputEnabled(true);
    MoveTo(105 + 22, 105);
    Press(true);
    EXPECT_EQ(KeyboardFocus, slider);
    Draw();
    EXPECT_EQ(renderer.texts.at(0).text, "2.2");
    EXPECT_TRUE(skin.Of("SliderButton").at(0).a) << "held";
    const auto focus = skin.Of("KeyboardHighlight");
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].control, slider);
    EXPECT_EQ(focus[0].m, 0) << "offset";
    Press(false);
}

TEST_F(SliderTest, ClampingToNoNotchesLeavesTheFractionAsItIs)
{
    auto* slider = MakeSlider(110);
    // The notch count is still the default 5 here and becomes 0 before any value is set. Both
    // SetValue and reading the thumb must then skip the snapping, which would divide by the count.
    slider->SetClampToNotches(true);
    slider->SetNotchCount(0);
    slider->SetValue(0.3f);
    EXPECT_FLOAT_EQ(slider->GetFraction(), 0.3f);
    MoveTo(145, 105);
    Press(true);
    Press(false);
    EXPECT_FLOAT_EQ(slider->GetFraction(), 0.45f) << "read from the thumb without notches";
}
