// What every editing mode gets from its base: the pointer, pausing while the
// left button or Space is held, the zoom keys, the grid toggle and the grid
// scaled with the zoom.
#include "ui/korred/EditorFixture.h"

#include "Korrin/Korrin.h"
#include "core/EventManager.h"
#include "actions/ActionManager.h"
#include "actions/UndoManager.h"
#include "platform/window/InputEvents.h"
#include "input/InputManager.h"
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/root/WidgetManager.h"
#include "ui/korred/modes/KorredEditorBase.h"
#include "widgets/Controls/Base.h"
#include "widgets/InputHandler.h"

#include <string>
#include <vector>

namespace KRN::Test {
namespace {

// A mode with nothing of its own: it logs the releases it gets.
class PlainMode : public KorredEditorBase {
public:
    void refresh() override {}
    void draw() override {}
    // The button is logged before the base runs, so the log also holds releases that the base
    // consumes. The base's answer is passed on unchanged, which lets the cases check it through
    // this class.
    bool onMouseUp(unsigned x, unsigned y, Mouse::Button button) override
    {
        releases.push_back(button);
        return KorredEditorBase::onMouseUp(x, y, button);
    }
    std::vector<Mouse::Button> releases;
};

class ModeBaseTest : public EditorDrawingTest {
protected:
    // Both modes are registered with the GUI before it is initialised and made active. The game is
    // set running last, so a case starts unpaused unless it pauses the game itself.
    void SetUp() override
    {
        EditorDrawingTest::SetUp();
        select.init();
        path.init();
        gui.setModeEditor(Mode::Select, &select);
        gui.setModeEditor(Mode::Path, &path);
        gui.init();
        gui.setPauseWhileEditing(false);
        gui.setActive(true);
        // The Inspector lies at the left of the screen: out of the way of
        // the pointer positions these cases use.
        the<WidgetManager>()->inspectorWindow()->SetPos(1000, 35);
        korrin->setPaused(false);
    }

    // The GUI is deactivated while its singleton still exists. The members gui and korrin refer to
    // singletons destroyed here, so nothing after those calls may use them. The base fixture, set
    // up first, is torn down last.
    void TearDown() override
    {
        gui.setActive(false);
        Singleton<GUIManager>::destroyInstance();
        Singleton<ActionManager>::destroyInstance();
        Singleton<UndoManager>::destroyInstance();
        Singleton<EventManager>::destroyInstance();
        Singleton<InputManager>::destroyInstance();
        Singleton<Korrin>::destroyInstance();
        EditorDrawingTest::TearDown();
    }

    // Real time passes; game time stands still, as while paused.
    static void realSeconds(float seconds)
    {
        // Time advances in steps of 0.05 s, so 0.15 s takes three. The small tolerance stops a sum
        // that rounds to just under the target from adding a fourth step, which would blur the
        // checks on either side of 0.2 s.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f)
            the<ActionManager>()->advance(0.0f, 0.05f);
    }

    // Asks the GUI each time, because the mode that gets the input changes when a case switches
    // modes.
    KorredEditorBase* current() const { return gui.currentEditor(); }

    PlainMode select;
    PlainMode path;
    // These are bound when the fixture is constructed, before SetUp runs, so the instances must
    // not be replaced during SetUp.
    GUIManager& gui = *the<GUIManager>();
    Korrin* korrin = the<Korrin>();
};

TEST_F(ModeBaseTest, APointerJumpOf1280PixelsOrMoreIsAGlitch)
{
    InputEvents::OnMouseMoved.emit(10, 10);
    EXPECT_EQ(select.mouseScreenPosition(), V2f(10.0f, 10.0f));
    // From x = 10 this is a jump of exactly 1280 and is dropped. The next move, to 1289, is a jump
    // of 1279 and is accepted. It is measured from the last accepted position, not from the
    // dropped one.
    InputEvents::OnMouseMoved.emit(1290, 10);
    EXPECT_EQ(select.mouseScreenPosition(), V2f(10.0f, 10.0f));
    EXPECT_EQ(select.previousMouseScreenPosition(), V2f(10.0f, 10.0f));
    InputEvents::OnMouseMoved.emit(1289, 10);
    EXPECT_EQ(select.mouseScreenPosition(), V2f(1289.0f, 10.0f));
    EXPECT_EQ(select.previousMouseScreenPosition(), V2f(10.0f, 10.0f));

    const V2f world = director()->screenToWorld(V2f(1289.0f, 10.0f));
    EXPECT_EQ(select.mouseWorldPosition(), world);
    // The debug views below the editor read it from the kernel.
    ASSERT_TRUE(the<EditMode>()->mouseWorldPosition().has_value());
    EXPECT_EQ(*the<EditMode>()->mouseWorldPosition(), world);
}

TEST_F(ModeBaseTest, TheFirstPositionAfterStartingOrComingBackCountsWhereverItIs)
{
    InputEvents::OnMouseMoved.emit(1500, 900);
    EXPECT_EQ(select.mouseScreenPosition(), V2f(1500.0f, 900.0f));
    // The jump back is 1490 pixels in x, so it is dropped. After the pointer leaves and enters,
    // the same position is accepted, as there is no longer an earlier one to measure from.
    InputEvents::OnMouseMoved.emit(10, 10);
    EXPECT_EQ(select.mouseScreenPosition(), V2f(1500.0f, 900.0f));
    InputEvents::OnMouseLeft.emit();
    InputEvents::OnMouseEntered.emit();
    InputEvents::OnMouseMoved.emit(10, 10);
    EXPECT_EQ(select.mouseScreenPosition(), V2f(10.0f, 10.0f));
}

TEST_F(ModeBaseTest, PressPositionsAreTakenOnPressAndDoublePressOnly)
{
    InputEvents::OnMouseDown.emit(20, 30, Mouse::Left);
    EXPECT_EQ(select.pressScreenPosition(), V2f(20.0f, 30.0f));
    EXPECT_EQ(select.pressWorldPosition(), director()->screenToWorld(V2f(20.0f, 30.0f)));
    InputEvents::OnMouseMoved.emit(40, 50);
    // A release also moves the pointer: (60, 70) becomes current and the move to (40, 50) becomes
    // previous, while the press position stays at (20, 30).
    InputEvents::OnMouseUp.emit(60, 70, Mouse::Left);
    EXPECT_EQ(select.pressScreenPosition(), V2f(20.0f, 30.0f));
    EXPECT_EQ(select.mouseScreenPosition(), V2f(60.0f, 70.0f));
    EXPECT_EQ(select.previousMouseScreenPosition(), V2f(40.0f, 50.0f));
    InputEvents::OnMouseDoubleDown.emit(80, 90, Mouse::Left);
    EXPECT_EQ(select.pressScreenPosition(), V2f(80.0f, 90.0f));
}

TEST_F(ModeBaseTest, AReleaseWithoutARecordedPressIsConsumed)
{
    // The handlers are called directly because their return value is what is checked; true means
    // consumed. A release uses up the recorded press, so the second release in a row is consumed
    // again. A double press counts as a press.
    EXPECT_TRUE(select.onMouseUp(10, 10, Mouse::Left));
    EXPECT_FALSE(select.onMouseDown(10, 10, Mouse::Left));
    EXPECT_FALSE(select.onMouseUp(10, 10, Mouse::Left));
    EXPECT_TRUE(select.onMouseUp(10, 10, Mouse::Left));
    EXPECT_FALSE(select.onMouseDoubleDown(10, 10, Mouse::Right));
    EXPECT_FALSE(select.onMouseUp(10, 10, Mouse::Right));
}

TEST_F(ModeBaseTest, LeavingWithButtonsHeldReleasesEachLeftFirst)
{
    InputEvents::OnMouseMoved.emit(100, 100);
    InputManager* input = the<InputManager>();
    // The held buttons are set in the input manager without any press event, so the mode has to
    // ask there which ones to release. Right is set first to show that the order of the releases
    // does not follow the order of the presses.
    input->setMouseButtonDown(Mouse::Right, true);
    input->setMouseButtonDown(Mouse::Left, true);
    EXPECT_FALSE(select.onMouseLeft());
    EXPECT_EQ(select.releases, (std::vector<Mouse::Button>{Mouse::Left, Mouse::Right}));
    input->setMouseButtonDown(Mouse::Left, false);
    select.releases.clear();
    select.onMouseLeft();
    EXPECT_EQ(select.releases, std::vector<Mouse::Button>{Mouse::Right});
}

struct PauseCase {
    const char* name;
    bool pauseOnMouseDown;
    // Also the state the game must be back in at the end of the case.
    bool pausedBefore;
    Mouse::Button button;
    bool secondPress; // at 0.1 s after the release, held on
    bool pausedAfterPress;
    // Paused state 0.15 s after the release, just before the resume is due at 0.2 s.
    bool pausedAt015;
    // Paused state 0.25 s after the release, just past the due time, and still expected half a
    // second later.
    bool pausedAt025;
};

class PauseOnPress : public ModeBaseTest, public testing::WithParamInterface<PauseCase> {};

TEST_P(PauseOnPress, TheReleaseResumesTheGameARealFifthOfASecondLater)
{
    const PauseCase& c = GetParam();
    select.setPauseOnMouseDown(c.pauseOnMouseDown);
    korrin->setPaused(c.pausedBefore);
    InputEvents::OnMouseDown.emit(100, 100, c.button);
    EXPECT_EQ(korrin->paused(), c.pausedAfterPress);
    InputEvents::OnMouseUp.emit(100, 100, c.button);
    realSeconds(0.1f);
    // The second press comes at 0.1 s, before the resume is due, and has to cancel it: the game
    // stays paused for as long as the button is held.
    if (c.secondPress)
        InputEvents::OnMouseDown.emit(100, 100, c.button);
    realSeconds(0.05f);
    EXPECT_EQ(korrin->paused(), c.pausedAt015);
    realSeconds(0.1f);
    EXPECT_EQ(korrin->paused(), c.pausedAt025);
    realSeconds(0.5f);
    EXPECT_EQ(korrin->paused(), c.pausedAt025);
    // Letting go of the second press starts a fresh delay: still paused after 0.15 s, back to the
    // earlier state after 0.25 s.
    if (c.secondPress) {
        InputEvents::OnMouseUp.emit(100, 100, c.button);
        realSeconds(0.15f);
        EXPECT_TRUE(korrin->paused());
        realSeconds(0.1f);
    }
    EXPECT_EQ(korrin->paused(), c.pausedBefore);
}

// A game that was already paused must not be started by the release. The right button, or the left
// with the flag off, never pauses. The names become part of the test names, so they must be unique
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PauseOnPress,
    testing::Values(PauseCase{"Running", true, false, Mouse::Left, false, true, true, false},
                    PauseCase{"PressedAgainBeforeResuming", true, false, Mouse::Left, true, true, true, true},
                    PauseCase{"AlreadyPaused", true, true, Mouse::Left, false, true, true, true},
                    PauseCase{"RightButton", true, false, Mouse::Right, false, false, false, false},
                    PauseCase{"FlagOff", false, false, Mouse::Left, false, false, false, false}),
    [](const testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

class SpaceKey : public ModeBaseTest, public testing::WithParamInterface<bool> {};

TEST_P(SpaceKey, SwitchesToSelectAndPausesWhileHeld)
{
    const bool pausedBefore = GetParam();
    gui.setEditorMode(Mode::Path);
    korrin->setPaused(pausedBefore);
    // The path mode handles this press, but the release below goes to the select mode, since
    // current() has changed in between.
    EXPECT_TRUE(current()->onKeyPressed(Key::SPACE, false, false, false));
    EXPECT_EQ(gui.mode(), Mode::Select);
    EXPECT_EQ(current(), &select);
    EXPECT_TRUE(korrin->paused());
    // The pause begun in the path mode ends in the select mode.
    EXPECT_FALSE(current()->onKeyReleased(Key::SPACE, false, false, false));
    // The mode returns at once on the release; only the game waits for the delay.
    EXPECT_EQ(gui.mode(), Mode::Path);
    EXPECT_EQ(current(), &path);
    realSeconds(0.15f);
    EXPECT_TRUE(korrin->paused());
    realSeconds(0.1f);
    EXPECT_EQ(korrin->paused(), pausedBefore);
}

INSTANTIATE_TEST_SUITE_P(GameState, SpaceKey, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Paused" : "Running"; });

TEST_F(ModeBaseTest, SpaceDoesNothingInSelect)
{
    EXPECT_FALSE(select.onKeyPressed(Key::SPACE, false, false, false));
    EXPECT_FALSE(korrin->paused());
    EXPECT_EQ(gui.pushedMode(), Mode::None);
}

TEST_F(ModeBaseTest, AModeSwitchBeforeTheGameResumesStillResumesIt)
{
    select.setPauseOnMouseDown(true);
    InputEvents::OnMouseDown.emit(100, 100, Mouse::Left);
    InputEvents::OnMouseUp.emit(100, 100, Mouse::Left);
    realSeconds(0.1f);
    // The switch falls at 0.1 s, between the release and the resume due at 0.2 s. The pending
    // resume must outlive the mode that began the pause.
    gui.setEditorMode(Mode::Path);
    realSeconds(0.25f);
    EXPECT_FALSE(korrin->paused());
}

TEST_F(ModeBaseTest, AltCtrlGFlipsTheGridOnTheRelease)
{
    // Read rather than assumed, so the case holds whichever way the grid starts.
    const bool shown = gui.showGrid();
    InputEvents::OnKeyPressed.emit(Key::LALT, true, false, false);
    InputEvents::OnKeyPressed.emit(Key::LCTRL, true, true, false);
    InputEvents::OnKeyPressed.emit(Key::G, true, true, false);
    EXPECT_EQ(gui.showGrid(), shown);
    InputEvents::OnKeyReleased.emit(Key::G, true, true, false);
    EXPECT_EQ(gui.showGrid(), !shown);
    // A release of G with Ctrl but without Alt must leave the grid alone.
    InputEvents::OnKeyReleased.emit(Key::G, false, true, false);
    EXPECT_EQ(gui.showGrid(), !shown);
    // The toolkit's key state outlives the case: held modifiers would turn
    // a later case's typing into shortcuts.
    InputEvents::OnKeyReleased.emit(Key::LCTRL, true, true, false);
    InputEvents::OnKeyReleased.emit(Key::LALT, true, false, false);
    EXPECT_FALSE(Widgets::Input::IsControlDown());
    EXPECT_FALSE(Widgets::Input::IsKeyDown(Widgets::Key::Alt));
}

TEST_F(ModeBaseTest, PageKeysZoomByTwoPercent)
{
    director()->setZoom(1.0f, true);
    EXPECT_TRUE(select.onKeyPressed(Key::PAGE_DOWN, false, false, false));
    EXPECT_FLOAT_EQ(director()->targetZoom(), 0.98f);
    // Back to 1 first, so that the step up is measured from 1 and not from 0.98.
    director()->setZoom(1.0f, true);
    EXPECT_TRUE(select.onKeyPressed(Key::PAGE_UP, false, false, false));
    EXPECT_FLOAT_EQ(director()->targetZoom(), 1.02f);
    EXPECT_FALSE(select.onKeyPressed(Key::A, false, false, false));
}

TEST_F(ModeBaseTest, ShiftLocksTheAxesAndTheReleaseUnlocks)
{
    select.onKeyPressed(Key::LSHFT, false, false, true);
    EXPECT_TRUE(select.shift());
    EXPECT_TRUE(select.axisLock());
    EXPECT_FALSE(select.axisLockX() || select.axisLockY());
    // The left Shift was pressed and the right one is released: either key ends the lock.
    select.onKeyReleased(Key::RSHFT, false, false, false);
    EXPECT_FALSE(select.shift());
    EXPECT_FALSE(select.axisLock());
    select.onKeyPressed(Key::RALT, false, false, false);
    EXPECT_TRUE(select.alt());
    // Losing the focus clears the modifier, since its release may never arrive here.
    select.onLostFocus();
    EXPECT_FALSE(select.alt());
}

TEST_F(ModeBaseTest, WithTheKeyboardInTheGuiOnlyTheModifiersCount)
{
    Widgets::Controls::Base field(nullptr);
    Widgets::KeyboardFocus = &field;
    // Path is used because Space would switch modes there; in Select it does nothing anyway and
    // the check would prove little.
    gui.setEditorMode(Mode::Path);
    director()->setZoom(1.0f, true);
    EXPECT_FALSE(path.onKeyPressed(Key::PAGE_DOWN, false, false, false));
    EXPECT_FALSE(path.onKeyPressed(Key::SPACE, false, false, false));
    EXPECT_FLOAT_EQ(director()->targetZoom(), 1.0f);
    EXPECT_EQ(gui.mode(), Mode::Path);
    EXPECT_FALSE(path.onKeyPressed(Key::LSHFT, false, false, true));
    EXPECT_TRUE(path.axisLock());
    EXPECT_TRUE(path.onMouseEntered());
    // The focus is a global pointer to a local object, so it must be cleared before this case
    // ends.
    Widgets::KeyboardFocus = nullptr;
    EXPECT_FALSE(path.onMouseEntered());
}

TEST_F(ModeBaseTest, TheGridFollowsTheZoomBands)
{
    config->setValue("gridSize", V2f(1.0f, 1.0f), "editor");
    // With a base cell of 1 the expected sizes below are the scale factors themselves. The zooms
    // 0.5 and 0.7 share one band, as do 2 and 10.
    ASSERT_EQ(gui.grid(), V2f(1.0f, 1.0f));
    struct Band {
        float zoom;
        float cell;
    };
    for (const Band& b : {Band{0.4f, 20.0f}, Band{0.5f, 10.0f}, Band{0.7f, 10.0f}, Band{1.0f, 5.0f},
                          Band{2.0f, 1.0f}, Band{10.0f, 1.0f}, Band{12.0f, 0.5f}}) {
        director()->setZoom(b.zoom, true);
        EXPECT_EQ(select.grid(), V2f(b.cell, b.cell)) << "zoom " << b.zoom;
    }
}

TEST_F(ModeBaseTest, ZoomToSelectionCentresTheRootOfTheFirstSelectedNode)
{
    Node* root = nodeAt("root", V2f(30.0f, -12.0f));
    Node* child = nodeAt("child", V2f(1.0f, 1.0f));
    root->addChild(child->handle);
    director()->setTargetPosition(V2f(0.0f, 0.0f), true);
    // With nothing selected the camera must stay where it is.
    select.zoomToSelection();
    EXPECT_EQ(director()->position(), V2f(0.0f, 0.0f));
    // Only the child is selected, yet the camera goes to its root at (30, -12), not to the child's
    // own (1, 1).
    gui.objectSelection().addObject(child->handle);
    select.zoomToSelection();
    EXPECT_EQ(director()->position(), V2f(30.0f, -12.0f));
}

} // namespace
} // namespace KRN::Test
