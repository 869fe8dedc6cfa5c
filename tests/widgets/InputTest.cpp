// Input through the canvas: clicks and double clicks on the toolkit clock,
// keys without repeats, characters with accelerators and the clipboard keys,
// hover, the focus search on a press, the think clean-up and Tab.
#include "WidgetsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Widgets;
using WidgetsTest::Probe;

namespace {

// Probes made by a test share the log below, and the canvas and the clock come from the base
// fixture. Tests clear the log after their set-up moves and presses, so that the comparison at the
// end covers just the calls under test.
class InputTest : public WidgetsTest::CanvasFixture {
protected:
    // Entries read as the control's name followed by the event, for example "box down 10,10". One
    // vector for several probes also keeps the order of events between controls, which the hover
    // test depends on.
    std::vector<std::string> log;
};

// One left press: the pointer is moved to x, y with the clock set to time, then expected is the
// entry the press must add.
struct TimedPress {
    int x;
    int y;
    double time;
    const char* expected;
};

} // namespace

TEST_F(InputTest, TwoPressesAtOnePixelWithinHalfASecondMakeADoubleClickThatKeepsTheFirstTime)
{
    // A repeat at the same pixel is a double click at 0.3 and still at 0.45 seconds. One pixel to
    // the side makes it a plain press again, and so does a gap of exactly 0.5 seconds, so the
    // limit itself is already too late.
    const std::vector<std::vector<TimedPress>> cases = {
        {{10, 10, 0.0, "box down 10,10"}, {10, 10, 0.3, "box double"}, {10, 10, 0.45, "box double"}},
        {{10, 10, 0.0, "box down 10,10"}, {11, 10, 0.3, "box down 11,10"}},
        {{10, 10, 0.0, "box down 10,10"}, {10, 10, 0.5, "box down 10,10"}},
    };
    auto* box = new Probe(canvas, "box", log);
    box->SetBounds(0, 0, 100, 100);

    for (const auto& presses : cases) {
        // Each case starts again at time 0.0 on the same pixel, so a press remembered from the
        // case before could otherwise count towards a double click.
        WidgetsTest::ResetInput();
        std::vector<std::string> expected;
        log.clear();
        for (const TimedPress& press : presses) {
            clock.Set(press.time);
            // The press carries no position of its own, so the pointer has to be moved to the
            // pixel first.
            canvas->InputMouseMoved(press.x, press.y, 0, 0);
            EXPECT_TRUE(canvas->InputMouseButton(0, true));
            expected.push_back(press.expected);
        }
        // Whether a move logs an entry depends on what was hovered before it. Those entries are
        // dropped here because the cases are about presses.
        std::erase(log, "enter box");
        EXPECT_EQ(log, expected) << presses.size() << " presses, last at " << presses.back().time;
    }
}

TEST_F(InputTest, TheRightButtonHasItsOwnClickTimeAndButtonsTwoToFourAreLeftToTheCaller)
{
    auto* box = new Probe(canvas, "box", log);
    box->SetBounds(0, 0, 100, 100);
    canvas->InputMouseMoved(10, 10, 0, 0);
    // The move above has already logged that the box was entered.
    log.clear();

    EXPECT_TRUE(canvas->InputMouseButton(1, true));
    EXPECT_TRUE(Input::IsRightMouseDown());
    EXPECT_TRUE(canvas->InputMouseButton(1, false));
    // The clock has not moved since the first right press, so this one is a double click. The left
    // press that follows at the same pixel and time is still a plain one, because the right
    // presses do not count for it.
    EXPECT_TRUE(canvas->InputMouseButton(1, true));
    EXPECT_TRUE(canvas->InputMouseButton(0, true));
    // The box is hovered and has just taken buttons 0 and 1, yet these codes return false and add
    // nothing to the log compared below.
    for (int button : {2, 3, 4, 5})
        EXPECT_FALSE(canvas->InputMouseButton(button, true)) << button;

    EXPECT_EQ(log, (std::vector<std::string>{"box right down", "box right up", "box right double", "box down 10,10"}));
}

TEST_F(InputTest, APressOnTheBareCanvasIsNotUsedAndClosesNoMenuOfItsOwn)
{
    // A probe that writes down a call to CloseMenus, so that an empty log at the end also proves
    // that the press asked no menu to close.
    struct Menu : Probe {
        using Probe::Probe;
        void CloseMenus() override { log.push_back("closed"); }
    };
    new Menu(canvas, "menu", log);

    canvas->InputMouseMoved(300, 300, 0, 0);
    // With no child under the pointer the canvas itself is the hovered control. Move, press and
    // wheel then all return false, which tells the caller that the toolkit did not use them.
    EXPECT_EQ(HoveredControl, canvas);
    EXPECT_FALSE(canvas->InputMouseMoved(301, 300, 1, 0));
    EXPECT_FALSE(canvas->InputMouseButton(0, true));
    EXPECT_FALSE(canvas->InputMouseWheel(120));
    EXPECT_TRUE(log.empty());
}

TEST_F(InputTest, AHeldKeyGivesOnePressAndCodesOutsideOneToSixteenAreNotTaken)
{
    auto* field = new Probe(canvas, "field", log);
    field->SetKeyboardInputEnabled(true);
    field->Focus();

    // Only a change of state counts. The second press without a release between them returns false
    // and logs nothing, and so does the second release; after the release a press is new again.
    EXPECT_TRUE(canvas->InputKey(Key::Return, true));
    EXPECT_FALSE(canvas->InputKey(Key::Return, true));
    EXPECT_TRUE(canvas->InputKey(Key::Return, false));
    EXPECT_FALSE(canvas->InputKey(Key::Return, false));
    EXPECT_TRUE(canvas->InputKey(Key::Return, true));
    // Key::Invalid and Key::Count are refused themselves, as are a negative and a large number.
    // The focused field would log a key that got through.
    for (int key : {int(Key::Invalid), int(Key::Count), -1, 300})
        EXPECT_FALSE(canvas->InputKey(key, true)) << key;

    EXPECT_EQ(log, (std::vector<std::string>{"field return down", "field return up", "field return down"}));
}

TEST_F(InputTest, AHiddenCanvasTakesNoInputAtAll)
{
    // The field lies under the pointer and has the keyboard focus before the canvas is hidden, so
    // nothing but the hiding can explain that the calls below return false.
    auto* field = new Probe(canvas, "field", log);
    field->SetBounds(0, 0, 100, 100);
    field->SetKeyboardInputEnabled(true);
    field->Focus();
    canvas->Hide();

    EXPECT_FALSE(canvas->InputMouseMoved(10, 10, 0, 0));
    EXPECT_FALSE(canvas->InputMouseButton(0, true));
    EXPECT_FALSE(canvas->InputKey(Key::Return, true));
    EXPECT_FALSE(canvas->InputCharacter(L'a'));
    EXPECT_FALSE(canvas->InputMouseWheel(1));
    EXPECT_FALSE(canvas->InputMouseLeft());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(HoveredControl, nullptr);
}

TEST_F(InputTest, CharactersGoToAcceleratorsTheClipboardKeysOrTheFocusedControl)
{
    // One row: what has the focus, which modifier is held, the character sent, and the answer and
    // log entries it must give.
    struct Case {
        bool focusControl;
        int modifier; // Key::Invalid for none
        wchar_t chr;
        // Put on a hidden control on purpose: a match must fire although that control is neither
        // shown nor focused.
        const char* accelerator; // on a hidden control, or null
        // The answer expected from InputCharacter: true when an accelerator, a clipboard action or
        // the focused control took the character.
        bool used;
        std::vector<std::string> log;
    };
    // With Control held a letter may arrive as itself or as a control character numbered from A: 1
    // is A, 3 is C and 19 is S. So 3 with Control copies and 19 matches "Ctrl + s", while 3
    // without a modifier is dropped although the field has the focus. Control with q has neither a
    // clipboard action nor an accelerator here and is not typed either.
    const std::vector<Case> cases = {
        {false, Key::Invalid, L'a', nullptr, false, {}},
        {false, Key::Shift, L'a', "Shift + a", true, {"hidden accelerated"}},
        {true, Key::Control, L'c', nullptr, true, {"field copy"}},
        // The window's Control+C.
        {true, Key::Control, 3, nullptr, true, {"field copy"}},
        {true, Key::Command, L'V', nullptr, true, {"field paste"}},
        {true, Key::Control, L'x', nullptr, true, {"field cut"}},
        {true, Key::Control, 1, nullptr, true, {"field select all"}},
        {true, Key::Control, 19, "Ctrl + s", true, {"hidden accelerated"}},
        {true, Key::Invalid, 937, nullptr, false, {}},
        {true, Key::Invalid, -5, nullptr, false, {}},
        {true, Key::Invalid, 3, nullptr, false, {}},
        {true, Key::Control, L'q', nullptr, false, {}},
        {true, Key::Invalid, L'q', nullptr, true, {"field char 113"}},
        {true, Key::Shift, L'Q', nullptr, true, {"field char 81"}},
    };

    for (const Case& c : cases) {
        // Both probes are made anew for each row and deleted at its end, so no accelerator or
        // focus is carried into the next one.
        auto* field = new Probe(canvas, "field", log);
        field->SetKeyboardInputEnabled(true);
        auto* hidden = new Probe(canvas, "hidden", log);
        hidden->Hide();
        if (c.accelerator)
            hidden->AddAccelerator(c.accelerator, &Probe::DefaultAccel, hidden);
        if (c.focusControl)
            field->Focus();
        else
            canvas->Focus();
        // The modifier goes down after the focus is set and before the log is cleared, so that
        // whatever the focused control logs for the key itself stays out of the comparison.
        if (c.modifier != Key::Invalid)
            canvas->InputKey(c.modifier, true);
        log.clear();

        EXPECT_EQ(canvas->InputCharacter(c.chr), c.used) << int(c.chr);
        EXPECT_EQ(log, c.log) << int(c.chr);

        // The held state outlives the row. Left down, the modifier would turn the plain characters
        // of later rows into shortcuts.
        if (c.modifier != Key::Invalid)
            canvas->InputKey(c.modifier, false);
        delete field;
        delete hidden;
    }
}

TEST_F(InputTest, TheEnteredControlHearsOfItBeforeTheOneLeft)
{
    auto* a = new Probe(canvas, "a", log);
    // The two controls touch: a covers x from 0 to 49 and b from 50 to 99, so the move from 10 to
    // 60 goes straight from one to the other.
    a->SetBounds(0, 0, 50, 50);
    auto* b = new Probe(canvas, "b", log);
    b->SetBounds(50, 0, 50, 50);

    EXPECT_TRUE(canvas->InputMouseMoved(10, 10, 0, 0));
    EXPECT_TRUE(canvas->InputMouseMoved(60, 10, 50, 0));

    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "enter b", "leave a"}));
    EXPECT_EQ(HoveredControl, b);
    EXPECT_TRUE(b->IsHovered());
}

TEST_F(InputTest, AControlHoldingTheMouseStaysHoveredUntilItsThinkFindsItHidden)
{
    auto* a = new Probe(canvas, "a", log);
    a->SetBounds(0, 0, 50, 50);
    auto* b = new Probe(canvas, "b", log);
    b->SetBounds(50, 0, 50, 50);
    canvas->InputMouseMoved(10, 10, 0, 0);
    // Set by hand, in place of a control that takes hold of the mouse, as during a drag.
    MouseFocus = a;

    canvas->InputMouseMoved(60, 10, 50, 0);
    // The pointer is over b now, but neither an enter for b nor a leave for a has been logged.
    EXPECT_EQ(HoveredControl, a);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a"}));

    // A think leaves the hold alone while the control is shown. This first one proves that the
    // loss after the next comes from hiding it.
    canvas->DoThink();
    EXPECT_EQ(MouseFocus, a);
    a->Hide();
    canvas->DoThink();
    EXPECT_EQ(MouseFocus, nullptr);
}

// Each modifier released while the focus is hidden: the release goes to no
// control but the key is up, so the next letter is typed, not accelerated.
TEST_F(InputTest, AKeyReleasedWhileTheFocusIsHiddenIsNoLongerHeld)
{
    for (const int key : {int(Key::Control), int(Key::Command), int(Key::Shift)}) {
        auto* panel = new Probe(canvas, "panel", log);
        auto* field = new Probe(panel, "field", log);
        field->SetKeyboardInputEnabled(true);
        // Both accelerators are there as a trap: a Control or Shift wrongly kept as held would
        // turn the q below into "panel accelerated" instead of a typed character.
        panel->AddAccelerator("Ctrl + q", &Probe::DefaultAccel, panel);
        panel->AddAccelerator("Shift + q", &Probe::DefaultAccel, panel);
        field->Focus();
        canvas->InputKey(key, true);
        ASSERT_TRUE(Input::IsKeyDown(key)) << key;

        // Hiding the parent is enough, although the field itself was not hidden. The release then
        // returns false, but the key state must still be updated.
        panel->Hide();
        EXPECT_FALSE(canvas->InputKey(key, false)) << "nobody hears it: " << key;
        EXPECT_FALSE(Input::IsKeyDown(key)) << key;
        EXPECT_FALSE(Input::IsControlDown()) << key;
        EXPECT_FALSE(Input::IsShiftDown()) << key;

        panel->Show();
        log.clear();
        EXPECT_TRUE(canvas->InputCharacter(L'q')) << key;
        EXPECT_EQ(log, (std::vector<std::string>{"field char 113"})) << key;
        // Pressed again, the key is held again.
        canvas->InputKey(key, true);
        EXPECT_TRUE(Input::IsKeyDown(key)) << key;
        // Released before the next turn of the loop, which must start with no modifier down.
        canvas->InputKey(key, false);
        delete panel;
    }
}

TEST_F(InputTest, AHiddenOrDisabledKeyboardFocusIsDroppedAtTheNextThink)
{
    auto* field = new Probe(canvas, "field", log);
    field->SetKeyboardInputEnabled(true);
    field->Focus();
    // A think keeps the focus on a control that still accepts keys, so the loss below is due to
    // switching the input off.
    canvas->DoThink();
    EXPECT_EQ(KeyboardFocus, field);

    field->SetKeyboardInputEnabled(false);
    canvas->DoThink();
    EXPECT_EQ(KeyboardFocus, nullptr);
}

TEST_F(InputTest, APressFocusesTheNearestKeyboardControlUnlessItsChildHasTheFocus)
{
    auto* panel = new Probe(canvas, "panel", log);
    // The panel holds a field that takes keys and a label that does not. A press on the label
    // therefore has to look upwards for a control to focus.
    panel->SetBounds(0, 0, 200, 200);
    panel->SetKeyboardInputEnabled(true);
    auto* field = new Probe(panel, "field", log);
    field->SetBounds(0, 0, 50, 20);
    field->SetKeyboardInputEnabled(true);
    auto* label = new Probe(panel, "label", log);
    label->SetBounds(0, 100, 50, 20);

    Click(10, 10);
    EXPECT_EQ(KeyboardFocus, field);
    // The label's nearest keyboard control is the panel, but the panel's child already has the
    // focus and keeps it.
    Click(10, 110);
    EXPECT_EQ(KeyboardFocus, field);

    // With the focus given up, the same press on the label now ends at the panel.
    field->Blur();
    Click(10, 110);
    EXPECT_EQ(KeyboardFocus, panel);
    // The canvas keeps a focused child of its own, but not a grandchild.
    Click(500, 500);
    EXPECT_EQ(KeyboardFocus, panel);
    field->Focus();
    Click(500, 500);
    EXPECT_EQ(KeyboardFocus, canvas);
}

TEST_F(InputTest, TabAndShiftTabWalkTheTabableControlsInLayoutOrderAndWrap)
{
    // The first stop lies in a filling panel, which is laid out twice a think.
    auto* fill = new Controls::Base(canvas);
    fill->Dock(Pos::Fill);
    auto* inner = new Controls::Base(fill);
    auto* top = new Controls::Base(canvas);
    top->Dock(Pos::Top);
    auto* free = new Controls::Base(canvas);
    // The expected order follows the tree as it was built: inner, inside the first child, comes
    // before top, although top is docked to the upper edge.
    std::vector<Controls::Base*> stops = {inner, top, free};
    for (Controls::Base* stop : stops) {
        stop->SetKeyboardInputEnabled(true);
        stop->SetTabable(true);
    }
    // The think comes first because it works out the next and previous stops from the current
    // focus. The release matters too, as a second press without it would be ignored as a repeat.
    auto press = [&](int key) {
        canvas->DoThink();
        canvas->InputKey(key, true);
        canvas->InputKey(key, false);
    };

    inner->Focus();
    std::vector<Controls::Base*> visited;
    // Four presses over three stops also cover the wrap: from inner to top, free, back to inner,
    // and top again.
    for (int i = 0; i < 4; ++i) {
        press(Key::Tab);
        visited.push_back(KeyboardFocus);
    }
    EXPECT_EQ(visited, (std::vector<Controls::Base*>{top, free, inner, top}));

    // Held down, Shift walks back however often Tab is pressed.
    visited.clear();
    canvas->InputKey(Key::Shift, true);
    // The walk starts at top, where the loop above ended, so going back gives inner, then wraps to
    // free, then top and inner.
    for (int i = 0; i < 4; ++i) {
        press(Key::Tab);
        visited.push_back(KeyboardFocus);
    }
    canvas->InputKey(Key::Shift, false);
    EXPECT_EQ(visited, (std::vector<Controls::Base*>{inner, free, top, inner}));

    // From the canvas itself Tab goes to the first, Shift+Tab to the last.
    canvas->Focus();
    press(Key::Tab);
    EXPECT_EQ(KeyboardFocus, inner);
    canvas->Focus();
    canvas->InputKey(Key::Shift, true);
    press(Key::Tab);
    EXPECT_EQ(KeyboardFocus, free);
}

TEST_F(InputTest, TheWheelGoesToTheHoveredControlAndBubblesUpToOneThatTakesIt)
{
    struct Scroller : Controls::Base {
        using Controls::Base::Base;
        bool OnMouseWheeled(int delta) override
        {
            wheeled += delta;
            // Returning true ends the bubbling here. The plain row below does not take the wheel,
            // so the event comes up to this control.
            return true;
        }
        int wheeled = 0;
    };
    auto* scroller = new Scroller(canvas);
    scroller->SetBounds(0, 0, 100, 100);
    auto* row = new Controls::Base(scroller);
    row->SetBounds(0, 0, 100, 20);

    canvas->InputMouseMoved(10, 10, 0, 0);
    // The pointer is on the row, which covers y from 0 to 19. A sum of exactly -3 also shows that
    // the turn was delivered once.
    EXPECT_TRUE(canvas->InputMouseWheel(-3));
    EXPECT_EQ(scroller->wheeled, -3);
}

TEST_F(InputTest, ATabTargetDestroyedBeforeTheKeyIsForgotten)
{
    auto* first = new Controls::Base(canvas);
    auto* second = new Controls::Base(canvas);
    for (Controls::Base* stop : {first, second}) {
        stop->SetKeyboardInputEnabled(true);
        stop->SetTabable(true);
    }
    first->Focus();
    // This think stores second as the next stop. Deleting it must clear that stored pointer, or
    // the Tab below would move the focus to a destroyed control.
    canvas->DoThink();
    ASSERT_EQ(canvas->ForwardTabTarget(), second);

    delete second;
    // Tab still counts as used when there is no target, and the focus stays where it was.
    EXPECT_TRUE(canvas->InputKey(Key::Tab, true));

    EXPECT_EQ(canvas->ForwardTabTarget(), nullptr);
    EXPECT_EQ(KeyboardFocus, first);
}
