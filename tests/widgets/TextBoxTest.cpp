// Text boxes: typing and deleting, the keys, the caret and the selection,
// scrolling a long text, the clipboard accelerators, mouse selection, and
// the numeric and hexadecimal boxes.
#include "WidgetsTestSupport.h"

#include "platform/os/System.h"
#include "widgets/Controls/TextBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Widgets;

namespace {

// Counts a text box's events.
struct BoxEvents : Event::Handler {
    // Subscribes to the four events without keeping the box. Only what happens after this is
    // counted, so a test that makes the handler before its first Focus() counts that focus too.
    explicit BoxEvents(Controls::TextBox* box)
    {
        box->onTextChanged.Add(this, &BoxEvents::Changed);
        box->onReturnPressed.Add(this, &BoxEvents::Returned);
        box->onKeyboardFocus.Add(this, &BoxEvents::Focused);
        box->onLostKeyboardFocus.Add(this, &BoxEvents::Lost);
    }
    void Changed(Controls::Base*) { ++changed; }
    void Returned(Controls::Base*) { ++returned; }
    void Focused(Controls::Base*) { ++focused; }
    void Lost(Controls::Base*) { ++lost; }

    int changed = 0;
    int returned = 0;
    int focused = 0;
    int lost = 0;
};

// Each test gets one box at (100, 100) on the canvas. Key, Ctrl and Type send input through the
// canvas, so it goes where the canvas routes it and typing needs a focused box, while Place and
// the setters act on a box directly.
class TextBoxTest : public WidgetsTest::CanvasFixture {
protected:
    TextBoxTest()
    {
        // A fresh, empty clipboard of this process alone.
        KRN::System::useProcessClipboard(false);
        KRN::System::useProcessClipboard(true);
        box = new Controls::TextBox(canvas);
        box->SetPos(100, 100);
    }
    // Switched off again, so that tests outside this fixture do not run on the private clipboard.
    ~TextBoxTest() override { KRN::System::useProcessClipboard(false); }

    // The text's place and width come from layout, so tests that measure pixels or aim the mouse
    // at a character settle after setting the text.
    void Settle()
    {
        canvas->DoThink();
        canvas->DoThink();
    }
    // A press and a release, as the window gives them.
    bool Key(int key, bool down) { return canvas->InputKey(key, down); }
    // Both halves are needed: the arrows and Delete act on the press, Return and Escape on the
    // release.
    void Tap(int key)
    {
        Key(key, true);
        Key(key, false);
    }
    // Shift goes down before the key and up after it, so that the box finds it held when the key
    // arrives.
    void WithShift(int key)
    {
        Key(Widgets::Key::Shift, true);
        Tap(key);
        Key(Widgets::Key::Shift, false);
    }
    // Control with a letter arrives as the characters 1 to 26.
    void Ctrl(char letter)
    {
        // Control is held while the character arrives; 'v' for one is sent as 22 - 1 + 1 = 22.
        Key(Widgets::Key::Control, true);
        canvas->InputCharacter(wchar_t(letter - 'a' + 1));
        Key(Widgets::Key::Control, false);
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            canvas->InputCharacter(wchar_t(c));
    }
    // The text goes in first, so that both positions refer to the new one. The cursor is the caret
    // and the end is the fixed side of the selection; they may come in either order, and equal
    // values select nothing. "hello" with 5 and 0 is selected whole, with the caret at its end.
    void Place(Controls::TextBox* on, const std::string& text, size_t cursor, size_t end)
    {
        on->SetText(text);
        on->SetCursorPos(cursor);
        on->SetCursorEnd(end);
    }

    Controls::TextBox* box;
};

TEST_F(TextBoxTest, ABoxStartsEmptyTabableWithAnIBeamAndItsOwnClipboardKeys)
{
    EXPECT_EQ(box->GetBounds(), Rect(100, 100, 200, 20));
    EXPECT_TRUE(box->GetMouseInputEnabled());
    EXPECT_TRUE(box->GetKeyboardInputEnabled());
    EXPECT_TRUE(box->IsTabable());
    EXPECT_TRUE(box->NeedsInputChars());
    EXPECT_EQ(box->GetAlignment(), Pos::Left | Pos::CenterV);
    EXPECT_EQ(box->GetTextPadding(), Margin(2, 2, 4, 4));
    EXPECT_EQ(box->GetCursor(), CursorType::Beam);
    EXPECT_EQ(box->GetTextControl()->TextColor(), Color(50, 50, 50, 255));
    EXPECT_FALSE(box->GetSelectAllOnFocus());
    EXPECT_EQ(box->GetText(), "");
    // The keys are compared in the order the box yields them, so the list fixes their order as
    // well as their spelling.
    std::vector<String> keys;
    for (const auto& [key, caller] : box->Accelerators())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<String>{"Ctrl + a", "Ctrl + c", "Ctrl + v", "Ctrl + x"}));

    auto* numeric = new Controls::TextBoxNumeric(canvas);
    auto* hex = new Controls::TextBoxHex(canvas);
    EXPECT_EQ(numeric->GetText(), "0");
    EXPECT_EQ(hex->GetText(), "00000000");
}

TEST_F(TextBoxTest, KeysMoveSelectDeleteAndReturnOrEscapeEndEditingOnRelease)
{
    BoxEvents events(box);
    box->Focus();
    Place(box, "hello", 5, 5);

    // Without Shift both ends of the selection move together, so two steps from 5 leave the caret
    // at 3 and nothing selected.
    Tap(Key::Left);
    Tap(Key::Left);
    EXPECT_EQ(box->GetCursorPos(), 3u);
    EXPECT_FALSE(box->HasSelection());

    // With Shift only the caret moves, to 0, and the other end stays at 3. Delete then removes
    // those three letters, not the one after the caret.
    WithShift(Key::Home);
    EXPECT_EQ(box->GetSelection(), "hel");

    Tap(Key::Delete);
    EXPECT_EQ(box->GetText(), "lo");
    EXPECT_EQ(box->GetCursorPos(), 0u);
    EXPECT_FALSE(box->HasSelection());

    // Up and Down without Shift are left to the parent; releases are taken.
    EXPECT_FALSE(Key(Key::Up, true));
    EXPECT_TRUE(Key(Key::Up, false));
    EXPECT_FALSE(Key(Key::Down, true));
    EXPECT_TRUE(Key(Key::Down, false));
    EXPECT_EQ(box->GetCursorPos(), 0u);

    // With Shift held, Down runs to the end of the text and selects from 0 to 2, so the X typed
    // next replaces everything.
    WithShift(Key::Down);
    EXPECT_EQ(box->GetSelection(), "lo");

    Type("X");
    EXPECT_EQ(box->GetText(), "X");
    EXPECT_EQ(box->GetCursorPos(), 1u);

    // Noted after the last typing, so that the comparison at the end shows that neither Return,
    // Escape nor the changes of focus announce a changed text.
    const int changes = events.changed;
    EXPECT_TRUE(Key(Key::Return, true));
    EXPECT_EQ(events.returned, 0);
    EXPECT_TRUE(box->HasFocus());
    EXPECT_TRUE(Key(Key::Return, false));
    EXPECT_EQ(events.returned, 1);
    EXPECT_FALSE(box->HasFocus());
    EXPECT_EQ(events.lost, 1);

    box->Focus();
    // The second focus: the handler was already listening at the first one, at the top of the
    // test.
    EXPECT_EQ(events.focused, 2);
    Key(Key::Escape, true);
    EXPECT_TRUE(box->HasFocus());
    Key(Key::Escape, false);
    EXPECT_FALSE(box->HasFocus());
    EXPECT_EQ(box->GetText(), "X");
    EXPECT_EQ(events.changed, changes);
}

TEST_F(TextBoxTest, EachEditingKeyOnItsOwn)
{
    // Deleting a selection ignores which side the caret is on and leaves both ends at the lower
    // position: 4 and 1 remove "ell" and give 1 and 1. A plain arrow steps from the caret and
    // drops the selection, so Right with 1 and 3 gives 2 and 2, not the selection's edge. With
    // Shift the end stays: 1 and 1 become 2 and 1.
    const struct Case {
        const char* text;
        size_t cursor, end;
        bool shift;
        int key;
        const char* expectedText;
        size_t expectedCursor, expectedEnd;
    } cases[] = {
        {"hello", 0, 0, false, Key::Backspace, "hello", 0, 0},
        {"hello", 2, 2, false, Key::Backspace, "hllo", 1, 1},
        {"hello", 1, 4, false, Key::Backspace, "ho", 1, 1},
        {"hello", 5, 5, false, Key::Delete, "hello", 5, 5},
        {"hello", 4, 1, false, Key::Delete, "ho", 1, 1},
        // The caret beyond the shortened text still lands at the start.
        {"hello", 4, 2, false, Key::Backspace, "heo", 2, 2},
        {"hello", 5, 1, false, Key::Delete, "h", 1, 1},
        {"hello", 0, 0, false, Key::Left, "hello", 0, 0},
        {"hello", 5, 5, false, Key::Right, "hello", 5, 5},
        {"hello", 1, 3, false, Key::Right, "hello", 2, 2},
        {"hello", 1, 1, true, Key::Right, "hello", 2, 1},
        {"hello", 2, 2, false, Key::End, "hello", 5, 5},
        {"hello", 2, 2, true, Key::End, "hello", 5, 2},
        {"hello", 2, 4, false, Key::Home, "hello", 0, 0},
        {"hello", 2, 2, true, Key::Up, "hello", 0, 2},
        {"hello", 2, 2, false, Key::Down, "hello", 2, 2},
    };
    // The keys go through the canvas and reach the box only as the focused control. Focus is taken
    // once, as none of these keys gives it up.
    box->Focus();
    for (const Case& c : cases) {
        Place(box, c.text, c.cursor, c.end);
        if (c.shift)
            WithShift(c.key);
        else
            Tap(c.key);
        EXPECT_EQ(box->GetText(), c.expectedText) << c.text << " key " << c.key << " at " << c.cursor;
        EXPECT_EQ(box->GetCursorPos(), c.expectedCursor) << c.text << " key " << c.key << " at " << c.cursor;
        EXPECT_EQ(box->GetCursorEnd(), c.expectedEnd) << c.text << " key " << c.key << " at " << c.cursor;
    }
}

TEST_F(TextBoxTest, TabIsNeitherTypedNorTaken)
{
    Place(box, "ab", 1, 1);
    // OnChar is called directly, so the answer is the box's own: false means it did not use the
    // character, and the text has to stay as it was.
    EXPECT_FALSE(box->OnChar(L'\t'));
    EXPECT_EQ(box->GetText(), "ab");
    EXPECT_TRUE(box->OnChar(L'c'));
    EXPECT_EQ(box->GetText(), "acb");
    // Without a narrow form a character is typed as a blank.
    EXPECT_TRUE(box->OnChar(L'\x4e2d'));
    // The c moved the caret on to 2, so the blank goes between the c and the b.
    EXPECT_EQ(box->GetText(), "ac b");
}

TEST_F(TextBoxTest, TheCaretIsOnePixelWideAndASelectionSpansItsCharacters)
{
    box->SetSize(100, 20);
    box->SetText("abcd");
    Settle();
    // The text sits at (4, 4): text padding left, centred in 20 by 12.
    box->SetCursorEnd(1);
    box->SetCursorPos(3);
    // Characters are 7 wide and the rectangle begins one pixel before the first of them: positions
    // 1 to 3 give x 4 + 7 - 1 = 10 and width 2 * 7 + 1 = 15. It also stands one pixel over the 12
    // high text above and below, hence 3 and 14.
    EXPECT_EQ(box->GetCaretBounds(), Rect(10, 3, 15, 14));
    // With both ends at 2 the same rule gives x 4 + 14 - 1 = 17 and leaves just the one pixel of
    // width.
    box->SetCursorPos(2);
    box->SetCursorEnd(2);
    EXPECT_EQ(box->GetCaretBounds(), Rect(17, 3, 1, 14));
    // Position 0 sits a pixel right of the text's edge.
    box->SetCursorPos(0);
    box->SetCursorEnd(0);
    EXPECT_EQ(box->GetCaretBounds(), Rect(4, 3, 1, 14));
}

TEST_F(TextBoxTest, TheCaretAndSelectionDrawUnderTheTextOnlyWhileFocused)
{
    box->SetSize(100, 20);
    box->SetText("abcd");
    const struct {
        bool focus;
        size_t cursor, end;
        std::vector<Rect> rects;
        Color color;
    } cases[] = {
        {false, 2, 2, {}, Color()},
        {true, 2, 2, {Rect(117, 103, 1, 14)}, Color(255, 255, 255, 255)},
        {true, 3, 1, {Rect(110, 103, 15, 14)}, Color(255, 137, 32, 200)},
    };
    // The unfocused case has to come first, since the loop takes the focus and never gives it
    // back. The recorders are emptied in each round, so that a case sees its own frame only.
    for (const auto& c : cases) {
        if (c.focus)
            box->Focus();
        box->SetCursorPos(c.cursor);
        box->SetCursorEnd(c.end);
        renderer.rects.clear();
        renderer.colors.clear();
        renderer.texts.clear();
        skin.textBoxes.clear();
        canvas->RenderCanvas();
        EXPECT_EQ(skin.textBoxes, std::vector<Controls::Base*>{box});
        // Recorded rectangles are in canvas coordinates: the caret at (17, 3) in the box becomes
        // (117, 103) with the box at (100, 100).
        EXPECT_EQ(renderer.rects, c.rects) << "focus " << c.focus << " at " << c.cursor;
        if (!c.rects.empty()) {
            // The rectangle lies under the text and so is drawn before it, which makes its colour
            // the first one recorded.
            ASSERT_GE(renderer.colors.size(), 2u);
            EXPECT_EQ(renderer.colors[0], c.color);
        }
        ASSERT_EQ(renderer.texts.size(), 1u);
        EXPECT_EQ(renderer.texts[0].pos, Point(104, 104));
        // The box's grey is passed on; drawing the text white is the renderer's.
        EXPECT_EQ(renderer.texts[0].color, Color(50, 50, 50, 255));
    }
}

TEST_F(TextBoxTest, ALongTextScrollsToKeepTheCaretInsideWithoutGapsAtEitherEnd)
{
    box->SetSize(100, 20);
    box->Focus();
    box->SetText(std::string(30, 'w'));
    Settle();
    ControlsInternal::Text* text = box->GetTextControl();
    ASSERT_EQ(text->Width(), 210);
    EXPECT_EQ(text->X(), 4);

    // The caret goes to 30 * 7 = 210. Centring it would put the text at -160 and leave a gap on
    // the right, so the text stops where its end is 4 pixels from the box's edge: 100 - 4 - 210 =
    // -114.
    Tap(Key::End);
    // Middle would be 50 - 210; the end of the text stays at the padding.
    EXPECT_EQ(text->X(), -114);
    // Another layout must not pull the text back to its aligned place at 4.
    Settle();
    EXPECT_EQ(text->X(), -114);

    // The caret at x 55 + 4 of 100 is inside: nothing moves.
    Place(box, std::string(30, 'w'), 25, 25);
    EXPECT_EQ(text->X(), -114);
    // Position 15 is 105 pixels into the text, and at the present scroll that is 105 - 114 = -9,
    // outside the box on the left.
    box->SetCursorPos(15);
    // 105 - 114 is left of 10: the caret goes to the middle.
    EXPECT_EQ(text->X(), 50 - 105);

    // Centring position 0 would put the text at 50 and open a gap on the left, so its start is
    // held at the padding.
    Tap(Key::Home);
    EXPECT_EQ(text->X(), 4);
}

TEST_F(TextBoxTest, CopyAndCutNeedTheFocusAndPasteReplacesTheSelection)
{
    auto* other = new Controls::TextBox(canvas);
    other->SetPos(100, 200);
    // The whole word is selected and the clipboard filled beforehand, so that a copy or cut that
    // goes through without the focus would show in one or the other.
    Place(box, "hello", 5, 0);
    KRN::System::setClipboardText("before");

    // The accelerators reach the unfocused box; neither copies nor erases.
    Ctrl('c');
    EXPECT_EQ(KRN::System::getClipboardText(), "before");
    Ctrl('x');
    EXPECT_EQ(KRN::System::getClipboardText(), "before");
    EXPECT_EQ(box->GetText(), "hello");
    // Now another box has the focus, and it is empty: the cut must neither touch the first box nor
    // overwrite the clipboard with an empty selection.
    other->Focus();
    Ctrl('x');
    EXPECT_EQ(box->GetText(), "hello");
    EXPECT_EQ(KRN::System::getClipboardText(), "before");

    box->Focus();
    Ctrl('x');
    EXPECT_EQ(KRN::System::getClipboardText(), "hello");
    EXPECT_EQ(box->GetText(), "");

    // The "-" between 1 and 2 is selected and gives way to the five pasted letters, which leaves
    // the caret at 1 + 5 = 6.
    Place(other, "a-b", 1, 2);
    other->Focus();
    Ctrl('v');
    EXPECT_EQ(other->GetText(), "ahellob");
    EXPECT_EQ(other->GetCursorPos(), 6u);
    Ctrl('a');
    EXPECT_EQ(other->GetSelection(), "ahellob");
    Ctrl('c');
    EXPECT_EQ(KRN::System::getClipboardText(), "ahellob");
}

TEST_F(TextBoxTest, PastingAnEmptyClipboardStillAnnouncesAChange)
{
    BoxEvents events(box);
    box->Focus();
    const struct {
        size_t cursor, end;
        int changes;
        const char* text;
    } cases[] = {
        // The erased selection, then the paste itself.
        {1, 3, 2, "hlo"},
        {2, 2, 1, "hello"},
    };
    for (const auto& c : cases) {
        Place(box, "hello", c.cursor, c.end);
        // Zeroed after Place, so that only the events of the paste are counted.
        events.changed = 0;
        // The clipboard is still empty from the constructor. With "el" selected, erasing it is one
        // change and inserting nothing is a second; with no selection only the insertion is
        // announced, though the text stays the same.
        Ctrl('v');
        EXPECT_EQ(events.changed, c.changes) << c.cursor << "-" << c.end;
        EXPECT_EQ(box->GetText(), c.text);
    }
    // Without the focus nothing is pasted and nothing announced.
    KRN::System::setClipboardText("x");
    box->Blur();
    events.changed = 0;
    // Called directly, past the canvas and its accelerators, so it is the handler itself that has
    // to check for the focus.
    box->OnPaste(box);
    EXPECT_EQ(events.changed, 0);
    EXPECT_EQ(box->GetText(), "hello");
}

TEST_F(TextBoxTest, NumericBoxesTakeDigitsOnePointAndALeadingMinus)
{
    auto* numeric = new Controls::TextBoxNumeric(canvas);
    // A minus is taken only at the very start of a text that has none, and a point only if the
    // text has none yet. One refused byte refuses the whole insertion: in "5-" the minus would
    // land at 1, so the 5 is dropped as well.
    const struct {
        const char* text;
        size_t position;
        const char* insertion;
        const char* result;
    } cases[] = {
        {"12", 0, "-", "-12"},
        {"12", 1, "-", "12"},
        {"-12", 0, "-", "-12"},
        {"1.5", 3, ".", "1.5"},
        {"15", 1, ".", "1.5"},
        {"", 0, "a", ""},
        {"", 0, "-5", "-5"},
        {"", 0, "5-", ""},
        {"3", 1, "12", "312"},
        // Each byte is checked against the text before the insertion.
        {"", 0, "1.2.3", "1.2.3"},
    };
    for (const auto& c : cases) {
        Place(numeric, c.text, c.position, c.position);
        numeric->InsertText(c.insertion);
        EXPECT_EQ(numeric->GetText(), c.result) << c.text << " + " << c.insertion << " at " << c.position;
    }

    // SetText does not filter, so letters can get in this way. The number is read from the front
    // as far as it goes: "12abc" gives 12, "1.2.3" gives 1.2, and a text with no number in front
    // gives 0.
    const struct {
        const char* text;
        float value;
    } values[] = {{"12abc", 12.0f}, {"abc", 0.0f}, {"1.2.3", 1.2f}, {"-0.5", -0.5f}};
    for (const auto& v : values) {
        numeric->SetText(v.text);
        EXPECT_FLOAT_EQ(numeric->GetFloatFromText(), v.value) << v.text;
    }
}

TEST_F(TextBoxTest, ARefusedInsertionHasAlreadyErasedTheSelection)
{
    auto* numeric = new Controls::TextBoxNumeric(canvas);
    Place(numeric, "123", 3, 0);
    // The selection goes before the new text is checked, so refusing the "a" leaves an empty box
    // and not "123".
    numeric->InsertText("a");
    EXPECT_EQ(numeric->GetText(), "");
    EXPECT_EQ(numeric->GetCursorPos(), 0u);

    auto* hex = new Controls::TextBoxHex(canvas);
    Place(hex, "00000000", 8, 0);
    hex->InsertText("zZ-.!");
    EXPECT_EQ(hex->GetText(), "zZ-.!");
}

TEST_F(TextBoxTest, TheMouseSelectsByPressDragAndReleaseHoldingTheMouseMeanwhile)
{
    box->SetText("hello world");
    Settle();
    // Character position i begins at canvas x 104 + 7 i, y 106.
    canvas->InputMouseMoved(104 + 14, 106, 0, 0);
    canvas->InputMouseButton(0, true);
    EXPECT_TRUE(box->HasFocus());
    EXPECT_EQ(MouseFocus, box);
    // 14 pixels at 7 a character is position 2. The press puts both ends there, which makes it the
    // anchor of the drag that follows.
    EXPECT_EQ(box->GetCursorPos(), 2u);
    EXPECT_FALSE(box->HasSelection());

    canvas->InputMouseMoved(104 + 35, 106, 0, 0);
    // 35 / 7 = 5, so the caret is at 5 and the anchor still at 2.
    EXPECT_EQ(box->GetSelection(), "llo");
    // Outside the box the drag goes on.
    canvas->InputMouseMoved(400, 300, 0, 0);
    // The box holds the mouse, so it still gets the move; a point right of the text counts as its
    // end, position 11.
    EXPECT_EQ(box->GetCursorPos(), 11u);
    canvas->InputMouseMoved(104 + 28, 106, 0, 0);
    canvas->InputMouseButton(0, false);
    EXPECT_EQ(MouseFocus, nullptr);
    EXPECT_EQ(box->GetSelection(), "ll");

    // Moves without the button change nothing.
    canvas->InputMouseMoved(104 + 70, 106, 0, 0);
    EXPECT_EQ(box->GetSelection(), "ll");

    // Shift keeps the anchor.
    clock.Set(1.0);
    // The mouse still stands where the last move left it, at 70 / 7 = 10, so the press takes the
    // caret there and selects from the anchor at 2 to 10.
    Key(Key::Shift, true);
    canvas->InputMouseButton(0, true);
    canvas->InputMouseButton(0, false);
    Key(Key::Shift, false);
    EXPECT_EQ(box->GetSelection(), "llo worl");

    // A second press at once on the same pixel is a double click.
    canvas->InputMouseButton(0, true);
    canvas->InputMouseButton(0, false);
    // The clock has stood still since it was set and the mouse has not moved, so the two presses
    // count as one double click, which selects the whole text.
    EXPECT_EQ(box->GetSelection(), "hello world");
}

TEST_F(TextBoxTest, SelectAllOnFocusSelectsAtOnceAndOnEveryPress)
{
    box->SetText("hello");
    Settle();
    box->SetSelectAllOnFocus(true);
    EXPECT_EQ(box->GetSelection(), "hello");

    box->SetCursorEnd(5);
    // A plain press here would put the caret at position 2 and select nothing; with the setting
    // on, the whole text is selected and stays so after the release.
    Click(104 + 14, 106);
    EXPECT_EQ(box->GetSelection(), "hello");
    EXPECT_EQ(MouseFocus, nullptr);

    box->Blur();
    box->SetCursorEnd(5);
    // Called directly on a box without the focus: it has to take the focus itself, and the setting
    // then selects the text as a press would.
    box->AcceleratePressed();
    EXPECT_TRUE(box->HasFocus());
    EXPECT_EQ(box->GetSelection(), "hello");
}

} // namespace
