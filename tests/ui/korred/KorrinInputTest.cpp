// The GUI input adapter: the engine's input signals as the toolkit's canvas
// receives them.
#include "ui/korred/toolkit/KorrinInput.h"

#include "input/EventSource.h"
#include "platform/window/InputEvents.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/InputHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using KRN::InputEvents;
namespace Mouse = KRN::Mouse;
using Widgets::Input::KorrinInput;

namespace {

// Writes down what reaches it, then handles it as a canvas does.
class RecordingCanvas : public Widgets::Controls::Canvas {
public:
    // The height matters to the expected values: the adapter flips y against it, so an engine y of
    // 1000 arrives as 1080 - 1000 = 80.
    RecordingCanvas() : Canvas(nullptr) { SetSize(1920, 1080); }

    // The overrides log first and forward afterwards, so an entry is written whatever the canvas
    // then does with the input, and the canvas's own return value goes back to the caller.
    bool InputMouseMoved(int x, int y, int dx, int dy) override
    {
        log("move " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(dx) + " " +
            std::to_string(dy));
        return Canvas::InputMouseMoved(x, y, dx, dy);
    }
    bool InputMouseButton(int button, bool down) override
    {
        log("button " + std::to_string(button) + (down ? " down" : " up"));
        return Canvas::InputMouseButton(button, down);
    }
    bool InputKey(int key, bool down) override
    {
        log("key " + std::to_string(key) + (down ? " down" : " up"));
        return Canvas::InputKey(key, down);
    }
    bool InputCharacter(wchar_t chr) override
    {
        // Logged as a number so that control characters stay readable: 'a' shows as 97 and Ctrl+A
        // as 1.
        log("char " + std::to_string(int(chr)));
        return Canvas::InputCharacter(chr);
    }
    bool InputMouseWheel(int delta) override
    {
        log("wheel " + std::to_string(delta));
        return Canvas::InputMouseWheel(delta);
    }
    bool InputMouseLeft() override
    {
        log("left");
        return Canvas::InputMouseLeft();
    }

    std::vector<std::string> seen;

private:
    void log(std::string entry) { seen.push_back(std::move(entry)); }
};

// The fixture's adapter is switched on before each test body, so tests can emit engine signals
// straight away and read what arrived with take(). The signals are shared by the whole process,
// which is why the adapter has to be unbound again at the end.
class KorrinInputTest : public ::testing::Test {
protected:
    KorrinInputTest() { input.SetActive(true); }
    // This runs after TearDown has released the canvas, so switching off may only drop the
    // bindings and must not send the canvas anything. Without the key reset, a key pressed in one
    // test would still count as held in the next.
    ~KorrinInputTest() override
    {
        input.SetActive(false);
        // The toolkit's key state is process-wide.
        Widgets::Input::KeyData = Widgets::Input::KeyState();
    }
    void TearDown() override { canvas->Release(); }

    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        // The swap empties the canvas's list as it hands it over, so each expectation sees just
        // the entries since the previous take().
        out.swap(canvas->seen);
        return out;
    }

    // Released by the fixture: the canvas deletes itself.
    RecordingCanvas* canvas = new RecordingCanvas;
    // Declared after the canvas because it is built from that pointer; members are initialised in
    // the order of their declaration.
    KorrinInput input{canvas};
};

using Seen = std::vector<std::string>;

// Every engine signal, once.
void emitEverything()
{
    // Entering comes first and leaving last, with presses, touches and keys let go after they
    // begin. The tests use this where nothing may arrive, so one forgotten binding is enough to
    // leave an entry.
    InputEvents::OnMouseEntered.emit();
    InputEvents::OnMouseMoved.emit(10, 20);
    InputEvents::OnMouseDown.emit(10, 20, Mouse::Left);
    InputEvents::OnMouseDoubleDown.emit(10, 20, Mouse::Left);
    InputEvents::OnMouseUp.emit(10, 20, Mouse::Left);
    InputEvents::OnMouseWheel.emit(KRN::Internal::EventSource::wheelDelta(1.0f));
    InputEvents::OnTouchBegan.emit(10, 20, 1);
    InputEvents::OnTouchMoved.emit(11, 21, 1);
    InputEvents::OnTouchEnded.emit(11, 21, 1);
    InputEvents::OnKeyPressed.emit(KRN::Key::RETURN, false, false, false);
    InputEvents::OnKeyReleased.emit(KRN::Key::RETURN, false, false, false);
    InputEvents::OnTextInput.emit(unsigned('a'));
    InputEvents::OnResize.emit(800, 600);
    InputEvents::OnLostFocus.emit();
    InputEvents::OnMouseLeft.emit();
}

} // namespace

TEST_F(KorrinInputTest, PositionsAreFlippedAndMovesCarryTheDeltaFromTheLastPosition)
{
    // The first move counts from (0, 0), so its delta equals its position. The second flips 990 to
    // 90 and gives 130 - 100 = 30 and 90 - 80 = 10.
    InputEvents::OnMouseMoved.emit(100, 1000);
    InputEvents::OnMouseMoved.emit(130, 990);
    // A press first sends a move to its own position, then the button. The release at (0, 0) sends
    // the button alone, which is why the last position below stays at (140, 100).
    InputEvents::OnMouseDown.emit(140, 980, Mouse::Right);
    InputEvents::OnMouseUp.emit(0, 0, Mouse::Right);
    EXPECT_EQ(take(), (Seen{"move 100 80 100 80", "move 130 90 30 10", "move 140 100 10 10", "button 1 down",
                           "button 1 up"}));
    EXPECT_EQ(input.LastX(), 140);
    EXPECT_EQ(input.LastY(), 100);
}

TEST_F(KorrinInputTest, ADoublePressGivesTheButtonOnlyAndATouchIdIsTheButton)
{
    // Puts the last position at (5, 5), since 1080 - 1075 = 5, and drops the entry; the deltas
    // below count from there.
    InputEvents::OnMouseMoved.emit(5, 1075);
    take();
    // Its position differs from the last one on purpose: had it been taken over, LastX would be
    // 300 and the touch delta below would be wrong.
    InputEvents::OnMouseDoubleDown.emit(300, 300, Mouse::Left);
    EXPECT_EQ(take(), Seen{"button 0 down"}) << "no move";
    EXPECT_EQ(input.LastX(), 5);

    // The touch starts with a move, as a press does: 1080 - 1060 = 20, so the delta from (5, 5) is
    // (5, 15). Its end sends only the button.
    InputEvents::OnTouchBegan.emit(10, 1060, 1);
    InputEvents::OnTouchMoved.emit(12, 1058, 1);
    InputEvents::OnTouchEnded.emit(12, 1058, 1);
    EXPECT_EQ(take(), (Seen{"move 10 20 5 15", "button 1 down", "move 12 22 2 2", "button 1 up"}));
}

TEST_F(KorrinInputTest, WheelTextLeavingAndSizePassUnchanged)
{
    // A large negative amount shows that the wheel value is neither scaled nor clamped nor
    // stripped of its sign.
    InputEvents::OnMouseWheel.emit(-2000000);
    // The window sends Ctrl+A as 1; the canvas maps it back itself.
    InputEvents::OnTextInput.emit(1u);
    // Entering leaves no entry: in the list below "left" follows the character directly.
    InputEvents::OnMouseEntered.emit();
    InputEvents::OnMouseLeft.emit();
    EXPECT_EQ(take(), (Seen{"wheel -2000000", "char 1", "left"}));
    // Resizing is not logged by the recording canvas, so its effect is read from the canvas
    // itself.
    InputEvents::OnResize.emit(800, 600);
    EXPECT_EQ(canvas->Width(), 800);
    EXPECT_EQ(canvas->Height(), 600);
    // No move came earlier in this test, so the last position is still (0, 0) and the delta equals
    // the flipped position, 600 - 0.
    InputEvents::OnMouseMoved.emit(0, 0);
    EXPECT_EQ(take(), Seen{"move 0 600 0 600"}) << "flipped with the new height";
}

// One engine key event and what the canvas should log for it. The flags are those carried by the
// event, and an empty list means that nothing may arrive.
struct AdapterKeyCase {
    KRN::Key::Code code;
    bool alt, ctrl, shift;
    Seen pressed;
    Seen released;
};

// Adds the parameter to the existing fixture, so each table row runs with its own canvas and
// adapter.
class KorrinInputKeys : public KorrinInputTest, public ::testing::WithParamInterface<AdapterKeyCase> {};

// An ordinary key sends its one translated code and ignores the flags. A modifier key sends an
// entry for each flag that is set, not for its own code: left shift without the shift flag sends
// nothing, and right alt with all three flags sends 15, 11 and 6.
TEST_P(KorrinInputKeys, KeysAreTranslatedAndModifiersComeOnlyFromTheirOwnFlaggedEvents)
{
    const AdapterKeyCase& c = GetParam();
    InputEvents::OnKeyPressed.emit(c.code, c.alt, c.ctrl, c.shift);
    EXPECT_EQ(take(), c.pressed);
    // The release carries the same flags as the press, so the modifiers let go are the ones that
    // were pressed.
    InputEvents::OnKeyReleased.emit(c.code, c.alt, c.ctrl, c.shift);
    EXPECT_EQ(take(), c.released);
}

// The toolkit's codes: Return 1, Backspace 2, Delete 3, Left 4, Right 5,
// Shift 6, Tab 7, Space 8, Home 9, End 10, Control 11, Up 12, Down 13,
// Escape 14, Alt 15.
INSTANTIATE_TEST_SUITE_P(
    Table, KorrinInputKeys,
    ::testing::Values(AdapterKeyCase{KRN::Key::BACKSPACE, false, false, false, {"key 2 down"}, {"key 2 up"}},
                      AdapterKeyCase{KRN::Key::TAB, false, false, false, {"key 7 down"}, {"key 7 up"}},
                      AdapterKeyCase{KRN::Key::RETURN, false, false, false, {"key 1 down"}, {"key 1 up"}},
                      AdapterKeyCase{KRN::Key::ESCAPE, false, false, false, {"key 14 down"}, {"key 14 up"}},
                      AdapterKeyCase{KRN::Key::SPACE, false, false, false, {"key 8 down"}, {"key 8 up"}},
                      AdapterKeyCase{KRN::Key::DEL, false, false, false, {"key 3 down"}, {"key 3 up"}},
                      AdapterKeyCase{KRN::Key::UP, false, false, false, {"key 12 down"}, {"key 12 up"}},
                      AdapterKeyCase{KRN::Key::DOWN, false, false, false, {"key 13 down"}, {"key 13 up"}},
                      AdapterKeyCase{KRN::Key::RIGHT, false, false, false, {"key 5 down"}, {"key 5 up"}},
                      AdapterKeyCase{KRN::Key::LEFT, false, false, false, {"key 4 down"}, {"key 4 up"}},
                      AdapterKeyCase{KRN::Key::HOME, false, false, false, {"key 9 down"}, {"key 9 up"}},
                      AdapterKeyCase{KRN::Key::END, false, false, false, {"key 10 down"}, {"key 10 up"}},
                      // Letters, "INS" and the function keys are no toolkit keys.
                      AdapterKeyCase{KRN::Key::A, false, false, false, {"key 0 down"}, {"key 0 up"}},
                      AdapterKeyCase{KRN::Key::INS, false, false, false, {"key 0 down"}, {"key 0 up"}},
                      AdapterKeyCase{KRN::Key::F1, false, false, false, {"key 0 down"}, {"key 0 up"}},
                      // A key held with a modifier sends the key only.
                      AdapterKeyCase{KRN::Key::LEFT, true, true, true, {"key 4 down"}, {"key 4 up"}},
                      AdapterKeyCase{KRN::Key::LSHFT, false, false, true, {"key 6 down"}, {"key 6 up"}},
                      AdapterKeyCase{KRN::Key::LSHFT, false, false, false, {}, {}},
                      AdapterKeyCase{KRN::Key::RCTRL, false, true, false, {"key 11 down"}, {"key 11 up"}},
                      AdapterKeyCase{KRN::Key::LALT, true, false, false, {"key 15 down"}, {"key 15 up"}},
                      // Every flag a modifier event carries, in the order alt, ctrl, shift.
                      AdapterKeyCase{KRN::Key::RALT, true, true, true, {"key 15 down", "key 11 down", "key 6 down"},
                              {"key 15 up", "key 11 up", "key 6 up"}},
                      AdapterKeyCase{KRN::Key::Code(0), false, true, false, {"key 11 down"}, {"key 11 up"}}));

TEST_F(KorrinInputTest, ALetterReachesTheCanvasAsInvalidKeyAndAsItsCharacter)
{
    // The engine reports a letter twice, as a key and as text. The key has no toolkit code and
    // arrives as 0, so the letter itself comes only from the text signal, 'a' as 97.
    InputEvents::OnKeyPressed.emit(KRN::Key::A, false, false, false);
    InputEvents::OnTextInput.emit(unsigned('a'));
    EXPECT_EQ(take(), (Seen{"key 0 down", "char 97"}));
}

TEST_F(KorrinInputTest, LosingFocusLetsGoOfAltControlAndShiftInThatOrder)
{
    InputEvents::OnKeyPressed.emit(KRN::Key::LCTRL, false, true, false);
    take();
    // Confirms that the press really set the toolkit's key state; otherwise the last check of this
    // test would pass without proving anything.
    ASSERT_TRUE(Widgets::Input::IsKeyDown(Widgets::Key::Control));
    InputEvents::OnLostFocus.emit();
    // Three releases arrive though only Control was held: the adapter does not look at which
    // modifiers are down.
    EXPECT_EQ(take(), (Seen{"key 15 up", "key 11 up", "key 6 up"}));
    EXPECT_FALSE(Widgets::Input::IsKeyDown(Widgets::Key::Control));
}

TEST_F(KorrinInputTest, SwitchedOffNothingReachesTheCanvasDoublePressesIncluded)
{
    input.SetActive(false);
    EXPECT_FALSE(input.IsActive());
    emitEverything();
    EXPECT_TRUE(take().empty());
    // A new size leaves no log entry, so the empty list above cannot rule it out; emitEverything()
    // sends 800 by 600.
    EXPECT_EQ(canvas->Width(), 1920) << "nor a new size";

    // On again, and again: one binding per signal.
    input.SetActive(true);
    // Switching on twice must not bind twice, or the single wheel signal below would be logged two
    // times.
    input.SetActive(true);
    InputEvents::OnMouseWheel.emit(1);
    EXPECT_EQ(take(), Seen{"wheel 1"});
}

TEST_F(KorrinInputTest, AnAdapterDestroyedWhileConnectedLeavesNoBinding)
{
    // A second adapter on the same canvas, allocated by hand so that the test chooses the moment
    // of its destruction.
    auto* other = new KorrinInput(canvas);
    other->SetActive(true);
    // Without this the checks after the delete would also hold for an adapter that had never been
    // bound.
    ASSERT_TRUE(InputEvents::OnMouseMoved.isConnected(other));
    delete other;
    EXPECT_FALSE(InputEvents::OnMouseMoved.isConnected(other));
    EXPECT_FALSE(InputEvents::OnLostFocus.isConnected(other));
    // Switching off the fixture's own adapter leaves the deleted one as the only possible source
    // of an entry.
    input.SetActive(false);
    // Nothing bound to the freed adapter runs (ASan would see it).
    emitEverything();
    EXPECT_TRUE(take().empty());
}
