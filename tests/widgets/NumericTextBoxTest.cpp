// Number fields: the value clamped and shown with the precision's decimals,
// typing read at once, Return and the arrow keys, and the slider box whose
// slider, text and value follow each other.
#include "WidgetsTestSupport.h"

#include "widgets/Controls/NumericTextBox.h"
#include "widgets/Controls/Slider.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Widgets;
using Controls::NumericSliderBox;
using Controls::NumericTextBox;

namespace {

// Writes down what the box reports, and the value it had then.
struct NumberEars : Event::Handler {
    // Registered on number boxes alone, through Listen(), which is what makes the cast valid. Only
    // this handler adds to values, so values has one entry for each "changed" and does not line up
    // with heard by index.
    void Changed(Controls::Base* c)
    {
        heard.push_back("changed");
        values.push_back(static_cast<NumericTextBox*>(c)->GetValue());
    }
    void Escaped(Controls::Base*) { heard.push_back("escape"); }
    void LostFocus(Controls::Base*) { heard.push_back("lost focus"); }
    // The three events share one log, so their order relative to each other can be checked.
    void Listen(NumericTextBox* box)
    {
        box->onValueChanged.Add(this, &NumberEars::Changed);
        box->onEscape.Add(this, &NumberEars::Escaped);
        box->onLostKeyboardFocus.Add(this, &NumberEars::LostFocus);
    }
    void Clear()
    {
        heard.clear();
        values.clear();
    }
    std::vector<std::string> heard;
    std::vector<float> values;
};

// Counts the slider's own reports, separately from those of the box, to show how often the two set
// each other.
struct SliderEar : Event::Handler {
    void Moved(Controls::Base*) { ++moves; }
    int moves = 0;
};

class NumericTextBoxTest : public WidgetsTest::CanvasFixture {
protected:
    NumericTextBoxTest()
    {
        box = new NumericTextBox(canvas);
        box->SetPos(10, 10);
        ears.Listen(box);
    }
    // Characters go to the canvas, which passes them to the focused control, so the box must have
    // the focus first.
    void Type(const std::string& text)
    {
        for (char c : text)
            canvas->InputCharacter(wchar_t(c));
    }
    // A press followed by its release. The name does not get in the way of Key::Return, because a
    // name before :: is looked up without regard to functions.
    void Key(int key)
    {
        canvas->InputKey(key, true);
        canvas->InputKey(key, false);
    }
    // Focused, the whole text replaced by what is typed.
    void TypeOver(const std::string& text)
    {
        box->Focus();
        // The first character typed then replaces the selection, and the rest follow it.
        box->OnSelectAll(box);
        Type(text);
    }

    NumericTextBox* box;
    NumberEars ears;
};

} // namespace

TEST_F(NumericTextBoxTest, ANewBoxHoldsZeroShownWithThreeDecimalsInTheDefaultRange)
{
    EXPECT_EQ(box->GetValue(), 0.0f);
    EXPECT_EQ(box->GetText(), "0.000");
    EXPECT_EQ(box->GetMin(), -1e8f);
    EXPECT_EQ(box->GetMax(), 1e8f);
    EXPECT_FLOAT_EQ(box->GetStep(), 0.1f);
    EXPECT_EQ(box->GetPrecision(), 3u);
    EXPECT_EQ(box->Width(), 100);
    EXPECT_EQ(box->Height(), 20);
}

// The value makes a round trip through the text. With precision 0, 2.6 is written as "3" and read
// back as 3. With precision 1, -0.25 lies exactly halfway and goes to the even digit, giving
// "-0.2". 5e8 is clamped to 1e8 before it is written.
TEST_F(NumericTextBoxTest, SetValueClampsStoresAndWritesTheTextWithThePrecision)
{
    // Not focused, the new text is read back: the value keeps what it shows.
    struct Case {
        unsigned precision;
        float value;
        float stored;
        std::string text;
    };
    const Case cases[] = {
        {3, 5e8f, 1e8f, "100000000.000"}, {3, -5e8f, -1e8f, "-100000000.000"}, {0, 2.6f, 3.0f, "3"},
        {1, -0.25f, -0.2f, "-0.2"},       {12, 0.5f, 0.5f, "0.500000000000"},
        {40, 1.0f, 1.0f, "1." + std::string(40, '0')},
    };
    for (const Case& c : cases) {
        // An unchanged value is ignored, so the box first gets one that differs from every case.
        // Its reports are cleared before the call under test.
        box->SetValue(123.0f);
        box->SetPrecision(c.precision);
        ears.Clear();
        box->SetValue(c.value);
        EXPECT_FLOAT_EQ(box->GetValue(), c.stored) << c.value;
        EXPECT_EQ(box->GetText(), c.text) << c.value;
        ASSERT_FALSE(ears.values.empty()) << "the new text is read back and reported";
        // The last report must carry the value as read back, not the one passed in.
        EXPECT_EQ(ears.values.back(), box->GetValue());
    }
    ears.Clear();
    box->SetValue(box->GetValue());
    EXPECT_TRUE(ears.heard.empty()) << "an unchanged value does nothing";
}

// Changing a bound leaves value and text alone, so the value can lie outside the range for a
// while: 10 above a maximum of 5, and later 5 below a minimum of 6. Only SetValue() clamps, here 7
// to 5.
TEST_F(NumericTextBoxTest, NewBoundsDoNotClampTheValueUntilTheNextSetValue)
{
    box->SetValue(10.0f);
    box->SetMax(5.0f);
    EXPECT_EQ(box->GetValue(), 10.0f);
    EXPECT_EQ(box->GetText(), "10.000");
    box->SetValue(7.0f);
    EXPECT_EQ(box->GetValue(), 5.0f);
    box->SetMin(6.0f);
    EXPECT_EQ(box->GetValue(), 5.0f);
}

// While the box has the focus the text belongs to the user. Edits change the value, but neither an
// edit nor SetValue() rewrites the text. Return ends this by writing the value with three
// decimals, reading it back and dropping the focus.
TEST_F(NumericTextBoxTest, TypingSetsTheValueAtOnceLeavesTheTextAndReturnNormalisesIt)
{
    TypeOver("12.3456");
    EXPECT_FLOAT_EQ(box->GetValue(), 12.3456f);
    EXPECT_EQ(box->GetText(), "12.3456") << "as typed";
    ASSERT_FALSE(ears.values.empty());
    EXPECT_FLOAT_EQ(ears.values.back(), 12.3456f) << "each edit is reported";

    box->SetValue(7.0f);
    EXPECT_EQ(box->GetValue(), 7.0f);
    EXPECT_EQ(box->GetText(), "12.3456") << "focused: the text does not follow";

    // Puts the value back to what the text says, so that Return has 12.3456 to round to 12.346.
    box->SetValue(12.3456f);
    Key(Key::Return);
    EXPECT_EQ(box->GetText(), "12.346");
    EXPECT_FLOAT_EQ(box->GetValue(), 12.346f) << "read back from the text";
    EXPECT_FALSE(box->HasFocus());

    struct Typed {
        const char* text;
        float value;
    };
    for (const Typed& t : {Typed{"-", 0.0f}, Typed{"-3.5", -3.5f}, Typed{".5", 0.5f}, Typed{"999999999", 1e8f}}) {
        // Starting from 42 shows that a result of 0 for "-" comes from the typing. "999999999" is
        // clamped to 1e8 in the value while the text keeps what was typed.
        box->SetValue(42.0f);
        TypeOver(t.text);
        EXPECT_EQ(box->GetText(), t.text);
        EXPECT_FLOAT_EQ(box->GetValue(), t.value) << t.text;
    }
}

TEST_F(NumericTextBoxTest, TheArrowKeysStepSelectAllAndReportLast)
{
    struct Case {
        int key;
        const char* text;
        float value;
    };
    for (const Case& c : {Case{Key::Up, "1.100", 1.1f}, Case{Key::Down, "0.900", 0.9f}}) {
        box->SetValue(1.0f);
        ASSERT_EQ(box->GetText(), "1.000");
        box->Focus();
        // Cleared after the focus is taken, so what is heard comes from the arrow key alone.
        ears.Clear();
        canvas->InputKey(c.key, true);
        // One step is the default 0.1, so 1.0 becomes 1.1 or 0.9. Here the text does follow
        // although the box is focused, unlike with a plain SetValue().
        EXPECT_FLOAT_EQ(box->GetValue(), c.value);
        EXPECT_EQ(box->GetText(), c.text);
        EXPECT_EQ(box->GetSelection(), c.text) << "all selected";
        ASSERT_FALSE(ears.values.empty());
        EXPECT_FLOAT_EQ(ears.values.back(), c.value);
        canvas->InputKey(c.key, false);
        // The next case needs its SetValue(1.0f) to reach the text, which happens only without the
        // focus.
        box->Blur();
    }
    box->SetValue(1e8f);
    box->Focus();
    canvas->InputKey(Key::Up, true);
    EXPECT_EQ(box->GetValue(), 1e8f) << "clamped";
}

TEST_F(NumericTextBoxTest, ShiftWithAnArrowSelectsInTheTextAndLeavesTheValue)
{
    box->SetValue(1.0f);
    box->Focus();
    // Puts the caret at the end before Shift is down, so that Shift with Up then selects back over
    // the whole "1.000".
    box->OnKeyEnd(true);
    // The key handlers are called directly and not through the canvas, so the Shift state has to
    // be set by hand.
    Input::KeyData.KeyState[Key::Shift] = true;
    ears.Clear();
    EXPECT_FALSE(box->OnKeyUp(true)) << "not handled by the number box";
    EXPECT_EQ(box->GetSelection(), "1.000");
    EXPECT_FALSE(box->OnKeyDown(true));
    EXPECT_EQ(box->GetValue(), 1.0f);
    EXPECT_TRUE(ears.heard.empty());
    // KeyData is shared beyond this test, so Shift must not stay down for the next one. The EXPECT
    // checks above do not leave the function when they fail, so this line is still reached.
    Input::KeyData.KeyState[Key::Shift] = false;
}

// The text box reports every arrow release as its own, so the number box's
// release step (the text read again) never runs and the release is passed on.
TEST_F(NumericTextBoxTest, ArrowReleasesAreTheTextBoxesAndChangeNothing)
{
    box->SetValue(2.0f);
    box->Focus();
    // The press does the step from 2.0 to 2.1 and selects the text. The log is cleared after it,
    // so only the releases are observed.
    box->OnKeyUp(true);
    ears.Clear();
    EXPECT_FALSE(box->OnKeyUp(false));
    EXPECT_FALSE(box->OnKeyDown(false));
    EXPECT_TRUE(ears.heard.empty());
    EXPECT_FLOAT_EQ(box->GetValue(), 2.1f);
    EXPECT_EQ(box->GetSelection(), "2.100") << "still all selected";
}

TEST_F(NumericTextBoxTest, EscapeIsReportedBeforeTheFocusDrops)
{
    box->Focus();
    ears.Clear();
    Key(Key::Escape);
    // A handler of onEscape therefore runs while the box still has the focus.
    EXPECT_EQ(ears.heard, (std::vector<std::string>{"escape", "lost focus"}));
}

// The slider box

namespace {

class NumericSliderBoxTest : public WidgetsTest::CanvasFixture {
protected:
    NumericSliderBoxTest()
    {
        box = new NumericSliderBox(canvas);
        box->SetPos(300, 100);
        box->SetMin(0.0f);
        box->SetMax(10.0f);
        // Added after the bounds are set, so slider moves caused by SetMin() and SetMax() are not
        // counted.
        box->GetSlider()->onValueChanged.Add(&sliderEar, &SliderEar::Moved);
        // The docked slider gets its place from the layout, and the tests press on it by position.
        canvas->DoThink();
    }
    // Assumes the range 0 to 10 set in the constructor, so it does not hold after a test changes
    // the bounds.
    float Fraction() const
    {
        Controls::HorizontalSlider* slider = box->GetSlider();
        return (slider->GetValue() - 0.0f) / 10.0f;
    }

    NumericSliderBox* box;
    SliderEar sliderEar;
};

} // namespace

TEST_F(NumericSliderBoxTest, TheSliderKeepsItsSizeDockedRightEvenWhenWiderThanTheBox)
{
    Controls::HorizontalSlider* slider = box->GetSlider();
    EXPECT_EQ(box->Width(), 100);
    EXPECT_EQ(box->Height(), 20);
    // The right edges meet: -50 + 150 = 100. The slider sticks out on the left instead of
    // shrinking to fit.
    EXPECT_EQ(slider->GetBounds(), Rect(100 - 150, 0, 150, 16)) << "placed by its docking alone";
    EXPECT_EQ(slider->GetNotchCount(), 4);
}

TEST_F(NumericSliderBoxTest, DraggingTheSliderSetsTheValueAndTextAndTheExchangeEnds)
{
    Controls::HorizontalSlider* slider = box->GetSlider();
    // A press on the track puts the thumb's left edge there.
    const Point track = slider->LocalPosToCanvas(Point((slider->Width() - 10) / 2, 8));
    // The slider is 150 wide and 10 of that is taken off for the thumb, leaving 140 to travel. A
    // press at 70 is half of it, so the value is 5 in the range 0 to 10.
    Click(track.x, track.y);
    EXPECT_FLOAT_EQ(box->GetValue(), 5.0f);
    EXPECT_EQ(box->GetText(), "5.000");
    EXPECT_FLOAT_EQ(Fraction(), 0.5f);
    // The box takes the value without setting the slider a second time.
    EXPECT_EQ(sliderEar.moves, 1);
    canvas->DoThink();
    box->SetValue(5.0f);
    EXPECT_EQ(sliderEar.moves, 1) << "nothing further";

    // The press focused the box, and a focused box's text and slider stay.
    box->Blur();
    box->SetValue(2.5f);
    EXPECT_FLOAT_EQ(Fraction(), 0.25f);
    EXPECT_EQ(box->GetText(), "2.500");
}

TEST_F(NumericSliderBoxTest, TheSlidersValueIsReadBackFromTheTextAtThePrecision)
{
    box->SetPrecision(1);
    box->GetSlider()->SetValue(10.0f / 3.0f, true);
    EXPECT_EQ(box->GetText(), "3.3");
    EXPECT_FLOAT_EQ(box->GetValue(), 3.3f);
    EXPECT_FLOAT_EQ(box->GetSlider()->GetValue(), 3.3f) << "the slider follows the rounded value";
    // The first move is to 3.333, as set here. The second is the box putting the slider on 3.3
    // after reading its text back.
    EXPECT_EQ(sliderEar.moves, 2);
}

// The values 5 and 7.5 survive the round trip through three decimals unchanged, so no correcting
// second report is due, unlike with 10/3 at precision 1.
TEST_F(NumericSliderBoxTest, ASliderMoveIsReportedOnceFocusedOrNot)
{
    NumberEars ears;
    ears.Listen(box);
    Controls::HorizontalSlider* slider = box->GetSlider();
    struct Case {
        const char* how;
        std::function<void()> move;
        float value;
    };
    const Case cases[] = {
        {"a press on the track, which focuses the box",
         [&] {
             const Point track = slider->LocalPosToCanvas(Point((slider->Width() - 10) / 2, 8));
             Click(track.x, track.y);
         },
         5.0f},
        {"the slider set with the box not focused", [&] { slider->SetValue(7.5f, true); }, 7.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Taking the focus away is itself logged as "lost focus", so it has to come before the log
        // is cleared. It also undoes the focus left by the press in the first case.
        box->Blur();
        ears.Clear();
        c.move();
        EXPECT_EQ(ears.heard, std::vector<std::string>{"changed"});
        EXPECT_FLOAT_EQ(box->GetValue(), c.value);
        EXPECT_FLOAT_EQ(slider->GetValue(), c.value);
    }
}

TEST_F(NumericSliderBoxTest, TextTypedOverTheSelectionReplacesItWhileTheSliderCatchesUp)
{
    // A lower bound given after the value leaves the slider behind the box:
    // the first edit brings it along.
    box->SetMin(-1.0f);
    ASSERT_FLOAT_EQ(box->GetValue(), 0.0f);
    ASSERT_FLOAT_EQ(box->GetSlider()->GetValue(), -1.0f);
    box->Focus();
    // Ctrl+A as the window types it.
    canvas->InputKey(Key::Control, true);
    canvas->InputCharacter(wchar_t(1));
    canvas->InputKey(Key::Control, false);
    ASSERT_EQ(box->GetSelection(), "0.000");

    // The first "0" replaces the selection and moves the slider from -1 to 0. If that move wrote
    // the text anew as "0.000", the characters after it would land in the wrong text and "0.25"
    // would not come out.
    for (char c : std::string("0.25"))
        canvas->InputCharacter(wchar_t(c));
    EXPECT_EQ(box->GetText(), "0.25");
    EXPECT_FLOAT_EQ(box->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(box->GetSlider()->GetValue(), 0.25f);
    EXPECT_TRUE(box->HasFocus());
}
