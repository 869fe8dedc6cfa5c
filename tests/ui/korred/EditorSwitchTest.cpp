// The editor switched over the game: the switch table, routing of the
// window's input to the current mode and the free camera, modes, the stored
// options and the camera's pan and zoom.
#include "ui/korred/EditorFixture.h"

#include "Korrin/Korrin.h"
#include "actions/EditActions.h"
#include "actions/UndoManager.h"
#include "core/EventManager.h"
#include "input/EventSource.h"
#include "input/InputManager.h"
#include "platform/window/InputEvents.h"
#include "ui/korred/modes/KorredEditorBase.h"
#include "ui/korred/root/GUIManager.h"

#include <tinyxml.h>

#include <cmath>
#include <string>
#include <vector>

namespace KRN::Test {
namespace {

// One notch of the wheel as the window reports it; the camera zooms 8 % by it.
const int notch = Internal::EventSource::wheelDelta(1.0f);

// A mode that consumes the events it is told to and counts what it gets.
class TestMode : public KorredEditorBase {
public:
    // Switching the mode on also refreshes it, so the tests compare this count with one taken just
    // before the step they check, not with zero.
    void refresh() override { ++refreshes; }
    void draw() override {}
    bool onMouseDown(unsigned, unsigned, Mouse::Button) override { return log("down"); }
    bool onMouseUp(unsigned, unsigned, Mouse::Button) override { return log("up"); }
    bool onMouseMoved(unsigned, unsigned) override { return log("move"); }
    bool onMouseWheel(int) override { return log("wheel"); }
    bool onMouseDoubleDown(unsigned, unsigned, Mouse::Button) override { return log("double"); }
    bool onKeyPressed(Key::Code, bool, bool, bool) override { return log("key"); }

    // Event names separated by spaces, such as "down wheel". An empty string consumes nothing.
    std::string consumes;
    std::vector<std::string> seen;
    int refreshes = 0;

private:
    // Records the event before deciding on it, so consumed events show up in seen too. The answer
    // is a plain substring search of consumes, which works because none of the six names used
    // above is part of another.
    bool log(const std::string& what)
    {
        seen.push_back(what);
        return consumes.find(what) != std::string::npos;
    }
};

// Records the editor's global events, with the payload's flag where it has one.
struct EventLog {
    std::vector<std::string>* log;
    const char* name;
    // True only for events whose payload points to a bool; on() dereferences the payload without a
    // null check when this is set.
    bool flag;
    // Turns one event into one text entry, for example "onEditorToggled true" or "hideMenu
    // manager". A payload without a flag is only compared as a pointer and not read, so any other
    // value, null included, leaves the bare name.
    void on(void* payload)
    {
        std::string entry = name;
        // The conditional is evaluated before the +=, so this appends one of the two words and not
        // the bool.
        if (flag)
            entry += *static_cast<bool*>(payload) ? " true" : " false";
        else if (payload == Singleton<GUIManager>::instance())
            entry += " manager";
        log->push_back(entry);
    }
};

class EditorSwitchTest : public EditorDrawingTest {
protected:
    void TearDown() override
    {
        // The GUI manager goes first, while the undo manager, the event manager and the game
        // object are still there. The event manager has to go before the fixture itself is
        // destroyed, because its events hold the addresses of the entries in listeners.
        Singleton<GUIManager>::destroyInstance();
        Singleton<UndoManager>::destroyInstance();
        Singleton<EventManager>::destroyInstance();
        Singleton<Korrin>::destroyInstance();
        EditorDrawingTest::TearDown();
    }

    // Connects one recorder to each of the five editor events, all writing to the same log so that
    // the order between different events can be checked. Call it once per test: the events keep
    // pointers into listeners, and a second call would refill the vector under them.
    void listen(std::vector<std::string>* log)
    {
        listeners.clear();
        listeners.reserve(6);
        for (const char* name : {"onEditorToggled", "onBox2dEditModeToggled"})
            listeners.push_back({log, name, true});
        for (const char* name : {"editorOn", "hideMenu", "editorOff"})
            listeners.push_back({log, name, false});
        // Connecting waits until the vector is complete, because a push_back that reallocates
        // would move entries whose addresses were already handed out.
        for (EventLog& listener : listeners)
            the<EventManager>()->getEvent(Symbolize(listener.name))->connectMethod<EventLog, &EventLog::on>(&listener);
    }

    // Whatever init() should find in the configuration has to be stored before this call; the
    // tests of the stored options rely on that.
    GUIManager& startedGui()
    {
        GUIManager& gui = *the<GUIManager>();
        gui.init();
        return gui;
    }

    std::vector<EventLog> listeners;
    // Fetched while the fixture is constructed, so before SetUp runs. TearDown destroys the
    // object, and the pointer must not be used after that.
    Korrin* korrin = the<Korrin>();
};

// One row of the switch table: the pause flag and the state of the game before the switch, then
// the exact event log and pause state expected while the editor is on and after it is off.
struct SwitchCase {
    bool pauseWhileEditing;
    bool paused;
    std::vector<std::string> on;
    // In the row {false, true} leaving does not unpause the game, and the end of the physics edit
    // mode is announced last instead of first.
    std::vector<std::string> off;
    // Serves for two checks, the game's pause and the physics edit mode, since the two go together
    // while the editor is on.
    bool pausedWhileOn;
    // With the pause flag, leaving unpauses even a game that was paused beforehand, so {true,
    // true} ends with false. Without the flag the game keeps its state, so {false, true} ends with
    // true.
    bool pausedAfter;
};

class EditorSwitchTable : public EditorSwitchTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(EditorSwitchTable, SwitchingPausesAnnouncesAndGivesBack)
{
    const SwitchCase& c = GetParam();
    GUIManager& gui = startedGui();
    gui.setPauseWhileEditing(c.pauseWhileEditing);
    korrin->setPaused(c.paused);
    std::vector<std::string> log;
    // Connected after setPaused, so the log starts with the events of the switch itself.
    listen(&log);

    gui.setActive(true);
    EXPECT_EQ(log, c.on);
    EXPECT_EQ(korrin->paused(), c.pausedWhileOn);
    EXPECT_EQ(gui.box2dEditModeActive(), c.pausedWhileOn);
    EXPECT_EQ(manager->activeCameras(), std::vector<Camera2D*>{director()});
    log.clear();
    // Switching on twice must be silent: a repeated announcement would show in the log that was
    // just cleared.
    gui.setActive(true);
    EXPECT_TRUE(log.empty());

    // The undo mark and the held key are put there while the editor is on, so that the checks
    // after the switch can see that leaving drops both.
    the<UndoManager>()->mark();
    InputManager::setKeyDown(Key::A, true);
    gui.setActive(false);
    EXPECT_EQ(log, c.off);
    EXPECT_EQ(korrin->paused(), c.pausedAfter);
    EXPECT_FALSE(gui.box2dEditModeActive());
    EXPECT_TRUE(the<UndoManager>()->commands().empty());
    EXPECT_FALSE(InputManager::isKeyDown(Key::A));
    // On leaving, the scene's own camera takes the place of the director camera that was the only
    // active one while editing.
    EXPECT_EQ(manager->activeCameras(), std::vector<Camera2D*>{manager->getCamera("camera1")});
    log.clear();
    gui.setActive(false);
    EXPECT_TRUE(log.empty());
}

// Switching off with the pause flag, the unpause is heard while the manager
// still listens to the pause: the physics edit mode ends first.
INSTANTIATE_TEST_SUITE_P(
    PauseFlagAndGame, EditorSwitchTable,
    testing::Values(
        SwitchCase{true, false,
                   {"onEditorToggled true", "editorOn", "hideMenu manager", "onBox2dEditModeToggled true"},
                   {"onBox2dEditModeToggled false", "onEditorToggled false", "editorOff"}, true, false},
        SwitchCase{true, true,
                   {"onEditorToggled true", "editorOn", "hideMenu manager", "onBox2dEditModeToggled true"},
                   {"onBox2dEditModeToggled false", "onEditorToggled false", "editorOff"}, true, false},
        SwitchCase{false, false, {"onEditorToggled true", "editorOn", "hideMenu manager"},
                   {"onEditorToggled false", "editorOff"}, false, false},
        SwitchCase{false, true,
                   {"onEditorToggled true", "editorOn", "hideMenu manager", "onBox2dEditModeToggled true"},
                   {"onEditorToggled false", "editorOff", "onBox2dEditModeToggled false"}, true, true}));

TEST_F(EditorSwitchTest, APauseWhileTheEditorIsOnStartsThePhysicsEditMode)
{
    GUIManager& gui = startedGui();
    // Without the flag, switching on leaves the game running, so the pause further down is the
    // first one the manager hears.
    gui.setPauseWhileEditing(false);
    gui.setActive(true);
    std::vector<std::string> log;
    // Listening starts after the switch, which keeps the switch's own events out of the log; only
    // the physics edit mode's announcement may appear.
    listen(&log);
    EXPECT_FALSE(gui.box2dEditModeActive());
    korrin->setPaused(true);
    EXPECT_TRUE(gui.box2dEditModeActive());
    EXPECT_EQ(log, std::vector<std::string>{"onBox2dEditModeToggled true"});
    gui.setActive(false);
    // Leaving writes its own events, so the log is emptied to leave only what the unpause might
    // add.
    log.clear();
    // Off, the manager no longer listens.
    korrin->setPaused(false);
    EXPECT_TRUE(log.empty());
}

// The path mode pauses the game as it comes on: switched on again with that
// mode current, the editor is on before that pause is heard, so the game
// takes it for the editor's and shows no pause menu (its PAUSED band) over
// the editor.
TEST_F(EditorSwitchTest, APauseOfAModeComingOnIsHeardWithTheEditorOn)
{
    GUIManager& gui = startedGui();
    // With the flag off the manager does not pause by itself, so a pause after switching on must
    // come from the path mode.
    gui.setPauseWhileEditing(false);
    gui.setActive(true);
    gui.setEditorMode(Mode::Path);
    gui.setActive(false);
    // Choosing the path mode has paused the game. It has to run again here, or the second switch
    // would bring no change of the pause to hear.
    korrin->setPaused(false);
    // Notes whether the editor counted as on at the very moment the pause was announced; asking
    // after setActive returns would not show the order.
    struct Heard {
        std::vector<bool> editorOn;
        void on(void*) { editorOn.push_back(the<GUIManager>()->active()); }
    } heard;
    Event* pauseToggled = the<EventManager>()->getEvent(Symbolize("pauseToggled"));
    pauseToggled->connectMethod<Heard, &Heard::on>(&heard);
    gui.setActive(true);
    // The event outlives this local object, so the connection is cut before heard goes out of
    // scope.
    pauseToggled->disconnect(&heard);
    EXPECT_TRUE(korrin->paused());
    // Comparing the whole vector also demands that the pause is announced exactly once.
    EXPECT_EQ(heard.editorOn, std::vector<bool>{true});
}

// The editor's view hears the keys while it is on; switched off or shut down
// it hears none. Escape refreshes the current mode whether the editor is on
// or not, so a view still bound would show it.
TEST_F(EditorSwitchTest, TheEditorsViewHearsNoKeysOnceItDisconnects)
{
    GUIManager& gui = startedGui();
    TestMode mode;
    gui.setModeEditor(Mode::Select, &mode);
    // The second pass switches the same manager on again after the first has switched it off, so
    // reconnecting is covered as well as both ways of disconnecting.
    for (const bool shutDown : {false, true}) {
        SCOPED_TRACE(shutDown ? "shut down" : "switched off");
        gui.setActive(true);
        mode.seen.clear();
        // Taken after the switch, because switching on refreshes the mode by itself.
        int refreshes = mode.refreshes;
        InputEvents::OnKeyPressed.emit(Key::ESCAPE, false, false, false);
        EXPECT_EQ(mode.seen, std::vector<std::string>{"key"});
        EXPECT_EQ(mode.refreshes, refreshes + 1);

        if (shutDown)
            gui.shutdown();
        else
            gui.setActive(false);
        // Read again after leaving, so a refresh caused by the switch or the shutdown is not
        // blamed on the keys.
        refreshes = mode.refreshes;
        InputEvents::OnKeyPressed.emit(Key::ESCAPE, false, false, false);
        InputEvents::OnKeyReleased.emit(Key::ESCAPE, false, false, false);
        EXPECT_EQ(mode.refreshes, refreshes);
        // Still the single "key" from the time the editor was on: neither the press nor the
        // release has been added.
        EXPECT_EQ(mode.seen, std::vector<std::string>{"key"});
    }
}

TEST_F(EditorSwitchTest, UnconsumedMouseEventsReachTheCameraAndConsumedOnesStop)
{
    GUIManager& gui = startedGui();
    TestMode mode;
    gui.setModeEditor(Mode::Select, &mode);
    gui.setActive(true);
    CameraController& camera = gui.cameraController();

    InputEvents::OnMouseDown.emit(640, 512, Mouse::Right);
    EXPECT_TRUE(camera.dragging());
    InputEvents::OnMouseMoved.emit(740, 512);
    // The pointer moved 100 pixels to the right at 0.2 world units a pixel, so the centre moves 20
    // units to the left and the scene follows the pointer.
    EXPECT_NEAR(director()->position().x, -20.0f, 1e-3f);
    const float zoom = camera.zoom();
    InputEvents::OnMouseWheel.emit(notch);
    EXPECT_NEAR(camera.zoom(), zoom * 1.08f, 1e-5f);
    InputEvents::OnMouseUp.emit(740, 512, Mouse::Right);
    EXPECT_FALSE(camera.dragging());
    // The mode saw all four events although the camera acted on them too: an event the mode does
    // not consume goes on to the camera.
    EXPECT_EQ(mode.seen, (std::vector<std::string>{"down", "move", "wheel", "up"}));

    mode.consumes = "down wheel";
    // Taken after the zoom, which shifts the centre because it works about the pointer.
    const V2f centre = director()->position();
    InputEvents::OnMouseDown.emit(640, 512, Mouse::Right);
    EXPECT_FALSE(camera.dragging());
    InputEvents::OnMouseWheel.emit(notch);
    // Still the zoom after the first notch; the consumed one has not been added.
    EXPECT_NEAR(camera.zoom(), zoom * 1.08f, 1e-5f);
    // A double press goes to the mode only.
    mode.consumes.clear();
    InputEvents::OnMouseDoubleDown.emit(640, 512, Mouse::Right);
    EXPECT_FALSE(camera.dragging());
    // A drag started by the double press would show here as a moved centre, 60 pixels or 12 units
    // away at zoom 1.
    InputEvents::OnMouseMoved.emit(700, 512);
    EXPECT_EQ(director()->position(), centre);
    EXPECT_EQ(mode.seen.back(), "move");
    // The last but one entry is the double press and the last the move, so the mode received both
    // in order.
    EXPECT_EQ(mode.seen[mode.seen.size() - 2], "double");
}

TEST_F(EditorSwitchTest, AReleaseAfterLeavingAndComingBackWithoutAPressReachesNoOne)
{
    GUIManager& gui = startedGui();
    TestMode mode;
    gui.setModeEditor(Mode::Select, &mode);
    gui.setActive(true);
    InputEvents::OnMouseDown.emit(640, 512, Mouse::Right);
    InputManager::setKeyDown(Key::A, true);
    // Leaving the window forgets held keys and the press, since their releases may happen where
    // the window cannot hear them.
    InputEvents::OnMouseLeft.emit();
    EXPECT_FALSE(InputManager::isKeyDown(Key::A));
    EXPECT_FALSE(gui.pressedInView());
    InputEvents::OnMouseEntered.emit();
    InputEvents::OnMouseUp.emit(640, 512, Mouse::Right);
    EXPECT_EQ(mode.seen, std::vector<std::string>{"down"});
    // The drag that began before leaving is still on, which shows that the release did not get
    // through to the camera either.
    EXPECT_TRUE(gui.cameraController().dragging());
}

TEST_F(EditorSwitchTest, ATouchIsRoutedWithItsIdAsTheButton)
{
    GUIManager& gui = startedGui();
    gui.setActive(true);
    InputEvents::OnTouchBegan.emit(640, 512, 1); // 1 is the right button
    EXPECT_TRUE(gui.cameraController().dragging());
    InputEvents::OnTouchMoved.emit(690, 512, 1);
    // 50 pixels at 0.2 units each give 10 units, with the same sign as a mouse drag to the right.
    EXPECT_NEAR(director()->position().x, -10.0f, 1e-3f);
    InputEvents::OnTouchEnded.emit(690, 512, 1);
    EXPECT_FALSE(gui.cameraController().dragging());
}

// Writes its name into the log when undone.
class Undone : public Actions::ActionBase {
public:
    // Borrows a counter of the test and raises it by one for each undo, so a test can tell one
    // undo from none or from two.
    explicit Undone(int* count) : m_count(count) {}
    void step(float) override {}
    void update(float) override {}
    void undo() override { ++*m_count; }

private:
    // Not owned, and touched only in undo(), so the counter has to exist as long as an undo can
    // still run.
    int* m_count;
};

struct UndoKeyCase {
    bool alt, ctrl, shift;
    // Expected number of undos after one press of Z with these modifiers, 0 or 1.
    int undone;
};

class UndoKey : public EditorSwitchTest, public testing::WithParamInterface<UndoKeyCase> {};

TEST_P(UndoKey, ControlZAloneUndoes)
{
    const UndoKeyCase& c = GetParam();
    GUIManager& gui = startedGui();
    TestMode mode;
    gui.setModeEditor(Mode::Select, &mode);
    gui.setActive(true);
    int undone = 0;
    the<UndoManager>()->push(new Actions::Command("edit", new Undone(&undone)));
    // The modifiers go in the order alt, ctrl, shift, the same as in UndoKeyCase.
    InputEvents::OnKeyPressed.emit(Key::Z, c.alt, c.ctrl, c.shift);
    EXPECT_EQ(undone, c.undone);
    // Escape refreshes the mode; a key the mode consumes goes no further.
    const int refreshes = mode.refreshes; // switching the mode on refreshes it too
    InputEvents::OnKeyPressed.emit(Key::ESCAPE, false, false, false);
    EXPECT_EQ(mode.refreshes, refreshes + 1);
    mode.consumes = "key";
    InputEvents::OnKeyPressed.emit(Key::ESCAPE, false, false, false);
    // The count stays at one refresh although Escape was pressed twice, because the mode consumed
    // the second press before the manager acted on it.
    EXPECT_EQ(mode.refreshes, refreshes + 1);
}

// Only control by itself gives 1. Adding shift or alt, or leaving control out, gives 0.
INSTANTIATE_TEST_SUITE_P(Modifiers, UndoKey,
                         testing::Values(UndoKeyCase{false, true, false, 1}, UndoKeyCase{false, true, true, 0},
                                         UndoKeyCase{true, true, false, 0}, UndoKeyCase{false, false, false, 0}));

TEST_F(EditorSwitchTest, ModeNumbersChooseTheirEditorAndPopReturnsExceptToSelect)
{
    GUIManager& gui = startedGui();
    TestMode select;
    TestMode path;
    gui.setModeEditor(Mode::Select, &select);
    gui.setModeEditor(Mode::Path, &path);
    EXPECT_EQ(gui.mode(), Mode::Select);
    EXPECT_EQ(gui.currentEditor(), &select);

    // A number without an editor of its own is kept as the mode, but the select editor serves it.
    gui.setEditorMode(Mode::Tag(3));
    EXPECT_EQ(gui.currentEditor(), &select);
    // None is no mode to change to: the request is ignored and the number 3 stays.
    gui.setEditorMode(Mode::None);
    EXPECT_EQ(gui.mode(), Mode::Tag(3));
    gui.setEditorMode(Mode::Select);

    gui.pushEditorMode(Mode::Path);
    EXPECT_EQ(gui.currentEditor(), &path);
    EXPECT_TRUE(path.active());
    EXPECT_FALSE(select.active());
    // The push came from Select, and a pop does not go back to Select, so Path stays.
    gui.popEditorMode();
    EXPECT_EQ(gui.mode(), Mode::Path);

    // This push comes from Path, which the pop does restore, so the forced grid is only a detour.
    gui.pushEditorMode(Mode::Forced);
    EXPECT_EQ(gui.currentEditor(), gui.forceGridEditor());
    EXPECT_NE(gui.forceGridEditor(), nullptr);
    gui.popEditorMode();
    EXPECT_EQ(gui.mode(), Mode::Path);
    EXPECT_EQ(gui.currentEditor(), &path);
    // The pop has also emptied the remembered mode, so nothing is left over for a later pop.
    EXPECT_EQ(gui.pushedMode(), Mode::None);
}

TEST_F(EditorSwitchTest, StoredGridOptionsSurviveTheStartAndMissingOnesGetTheStartValues)
{
    // Stored before the manager starts; the start must take these values over and not write its
    // own on top.
    config->setValue("gridSize", "2 2", "editor", FixedSymbolize("user"));
    config->setValue("showGrid", "true", "editor", FixedSymbolize("user"));
    GUIManager& gui = startedGui();
    EXPECT_EQ(gui.grid(), V2f(2.0f, 2.0f));
    EXPECT_TRUE(gui.showGrid());
    // Destroyed so that the next startedGui() makes a new manager, which has to get its options
    // from the configuration.
    Singleton<GUIManager>::destroyInstance();

    // The entries outlive the manager, so they are removed by hand to make the second start find
    // nothing.
    config->removeValue("gridSize", "editor");
    config->removeValue("showGrid", "editor");
    GUIManager& fresh = startedGui();
    EXPECT_EQ(fresh.grid(), V2f(0.5f, 0.5f));
    EXPECT_FALSE(fresh.showGrid());
    EXPECT_TRUE(fresh.pauseWhileEditing());
}

TEST_F(EditorSwitchTest, OptionsOutliveTheManager)
{
    config->setValue("gridSize", "2 2", "editor", FixedSymbolize("user"));
    startedGui();
    Singleton<GUIManager>::destroyInstance();
    // The entries keep the last values as text; nothing reads the freed manager.
    EXPECT_EQ(config->getValue<V2f>(config->getEntry("gridSize", "editor")), V2f(2.0f, 2.0f));
    // Writes and then saves after the manager is gone: an entry still bound to one of its fields
    // would go through a dangling pointer here.
    config->setValue("showGrid", true, "editor");
    TiXmlElement root("root");
    config->saveToXml(&root, FixedSymbolize("user"));
    EXPECT_EQ(config->getValue<std::string>(config->getEntry("showGrid", "editor")), "true");
}

TEST_F(EditorSwitchTest, TheRecordKeepsTheNodeUntilItGoes)
{
    // Not started on purpose: keeping notifications does not depend on init().
    GUIManager& gui = *the<GUIManager>();
    Node* node = NodeManager::createFromScratch(FixedSymbol());
    gui.notify(WarnLevel::Error, "about a node", node);
    EXPECT_EQ(gui.notifications().back().node(), node);
    NodeManager::destroy(node, false);
    // The notification itself stays in the record; only its link to the node turns null, so a
    // later look at it does not follow a stale pointer.
    EXPECT_EQ(gui.notifications().back().node(), nullptr);
}

TEST_F(EditorSwitchTest, CameraPansWithTheRightButtonOnly)
{
    GUIManager& gui = startedGui();
    gui.setActive(true);
    // The expected pan rests on this ratio: 100 pixels times 0.2 is 20 units. If it is off, the
    // test stops here instead of reporting a wrong pan.
    ASSERT_NEAR(director()->screenToWorldRatio().x, 0.2f, 1e-6f);
    CameraController& camera = gui.cameraController();
    for (Mouse::Button button : {Mouse::Left, Mouse::Right}) {
        SCOPED_TRACE(int(button));
        // Both passes start from the origin, so the second one does not inherit a pan of the
        // first.
        director()->setTargetPosition(V2f(0.0f, 0.0f), true);
        camera.onMouseDown(600, 500, button);
        camera.onMouseMoved(700, 500);
        camera.onMouseUp(700, 500, button);
        EXPECT_NEAR(director()->position().x, button == Mouse::Right ? -20.0f : 0.0f, 1e-3f);
    }
}

TEST_F(EditorSwitchTest, TheWheelZoomsAboutThePointerWithinItsLimits)
{
    GUIManager& gui = startedGui();
    gui.setActive(true);
    CameraController& camera = gui.cameraController();
    // A move without a button only tells the camera where the pointer is; the wheel then zooms
    // about that point.
    camera.onMouseMoved(1000, 800);
    const V2f pointed = director()->screenToWorld(V2f(1000, 800));
    const float distance = glm::length(pointed - director()->position());
    const float zoom = camera.zoom();
    camera.onMouseWheel(notch);
    EXPECT_NEAR(camera.zoom(), zoom * 1.08f, 1e-5f);
    // The point under the pointer stays to first order: it drifts by
    // g * g / (1 + g) of its distance, 0.6 % for a notch's g of 0.08 (not
    // the 7.4 % of a zoom about the centre).
    EXPECT_NEAR(glm::length(director()->screenToWorld(V2f(1000, 800)) - pointed), distance * 0.0064f / 1.08f,
                0.0001f * distance);

    // One step across a limit: 480 times 1.08 would be 518.4 and stops at 500, and 0.052 less 8 %
    // would be about 0.048 and stops at 0.05.
    struct Limit {
        float from;
        int delta;
        float to;
    };
    for (const Limit& l : {Limit{480.0f, notch, 500.0f}, Limit{0.052f, -notch, 0.05f}}) {
        // The controller and the director's camera each have a zoom, and both are set so that the
        // notch starts from the same value.
        camera.setZoom(l.from);
        director()->setZoom(l.from, true);
        camera.onMouseWheel(l.delta);
        EXPECT_FLOAT_EQ(camera.zoom(), l.to);
    }

    camera.setZoom(2.0f);
    director()->setZoom(2.0f, true);
    const V2f centre = director()->position();
    // With the pointer outside, the wheel, a press and a move must all be ignored, so zoom and
    // centre stay as they were.
    camera.onMouseLeft();
    camera.onMouseWheel(notch);
    camera.onMouseDown(0, 0, Mouse::Right);
    camera.onMouseMoved(100, 0);
    EXPECT_FLOAT_EQ(camera.zoom(), 2.0f);
    EXPECT_EQ(director()->position(), centre);
    camera.onMouseEntered();
    camera.onMouseWheel(notch);
    // After entering again one notch counts, 2 times 1.08; the notch given outside was not saved
    // up, or this would be about 2.33.
    EXPECT_FLOAT_EQ(camera.zoom(), 2.16f);
}

TEST_F(EditorSwitchTest, AViewWidthThatIsNotPositiveAndFiniteIsIgnored)
{
    GUIManager& gui = startedGui();
    gui.setActive(true);
    CameraController& camera = gui.cameraController();
    // Sets a known zoom of 2 first, so that the widths below have a value they could spoil.
    camera.setViewWidth(128.0f);
    EXPECT_FLOAT_EQ(camera.zoom(), 2.0f);
    // NaN needs its own case: any ordered comparison with it is false, so a check like width <= 0
    // alone would let it pass.
    for (float width : {0.0f, -5.0f, INFINITY, NAN}) {
        camera.setViewWidth(width);
        EXPECT_FLOAT_EQ(camera.zoom(), 2.0f) << width;
    }
}

TEST_F(EditorSwitchTest, TheCameraFollowsANewDirectorsCameraAfterAReload)
{
    GUIManager& gui = startedGui();
    gui.setActive(true);
    director()->setTargetPosition(V2f(30.0f, 40.0f), true);
    director()->setZoom(2.0f, true);
    // Stored while the old camera still exists; the position and zoom must survive the reload
    // apart from it.
    gui.storeCameraPosition();
    gui.setActive(false);
    manager->loadCameras(); // the reload makes new cameras
    // Comes after the reload and before switching on, so that the manager works with the new
    // cameras and not with the ones that were replaced.
    gui.reset();
    gui.setActive(true);
    gui.restoreCameraPosition();
    EXPECT_EQ(director()->position(), V2f(30.0f, 40.0f));
    EXPECT_FLOAT_EQ(director()->zoom(), 2.0f);
    InputEvents::OnMouseDown.emit(640, 512, Mouse::Right);
    InputEvents::OnMouseMoved.emit(740, 512);
    // At zoom 2 a pixel is 0.1 units, so the 100 pixels move the centre by 10, from 30 to 20. This
    // also shows that the drag reaches the new camera.
    EXPECT_NEAR(director()->position().x, 20.0f, 1e-3f);
}

} // namespace
} // namespace KRN::Test
