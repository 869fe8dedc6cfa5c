// The pointer helpers: a node following the pointer, a node dragged with
// axis locks and snap-back, and the cursor-hide request.
#include "components/rendering/RenderingTest.h"

#include "components/ui/Button.h"
#include "components/ui/CursorFollow.h"
#include "components/ui/CursorHide.h"
#include "components/ui/Dragger.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "input/InputManager.h"
#include "platform/window/InputEvents.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace KRN;

namespace {

// Tests load nodes while the scene counts as loading, bring them to life with start(), then emit
// window events by hand and compare the recorded event lines and the node positions. The edit
// mode, the input manager and the event manager are shared singletons, so TearDown puts back what
// a test may have changed in them.
class PointerHelpersTest : public KRN::Test::CameraRenderingTest {
protected:
    void SetUp() override
    {
        CameraRenderingTest::SetUp();
        // One design pixel per world unit: window pixel (32, 32) is world (0, 0).
        camera->setDesignResolution(V2f(64.0f, 64.0f));
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
    }
    void TearDown() override
    {
        // One test switches the editor on, which makes the cursor ignore the pointer; left on, it
        // would reach into the tests that run after it.
        the<EditMode>()->setEditorActive(false);
        camera->setPixelExactOffset(V2f(0.0f, 0.0f));
        CameraRenderingTest::TearDown();
        Singleton<InputManager>::destroyInstance();
        // Events hold bare pointers to the recorders, and the recorders die with the fixture after
        // this method, so the connections are cleared first.
        Singleton<EventManager>::instance()->clear();
    }
    // The scene state changes before each init stage, in the order the first test walks through
    // step by step. Tests load their nodes first and call this afterwards.
    static void start()
    {
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneObjectsLoaded);
        NodeManager::callInit(InitStage::SceneLoaded);
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
        NodeManager::callInit(InitStage::LevelStarted);
    }
    // A node of a 10 x 10 sprite at the origin on the layer with the component.
    Node* node(const std::string& name, const std::string& layer, const std::string& component, float x = 0.0f)
    {
        Node* n = load(("<node name=\"" + name + "\" layer=\"" + layer + "\" position=\"" + std::to_string(x) +
                        " 0\"><SpriteRenderer size=\"10 10\"/>" + component + "</node>")
                           .c_str());
        // A failed load passes through as null for the caller's assertion to report. All four
        // events are recorded whatever the component, so an event that should not be sent shows up
        // in the lines too.
        if (n)
            for (const char* event : {"pressed", "released", "onMouseDown", "onMouseUp"})
                listen(n, event);
        return n;
    }
    void listen(Node* n, const char* event)
    {
        struct Recorder {
            std::vector<std::string>* sink;
            std::string line;
            void on(void*) { sink->push_back(line); }
        };
        auto recorder = std::make_shared<Recorder>(Recorder{&heard, std::string(n->name().c_str()) + "." + event});
        // The connection gets a bare pointer, so this list has to keep the recorder alive. A
        // shared_ptr<void> can hold the local type because the deleter was fixed when make_shared
        // built it.
        recorders.push_back(recorder);
        Singleton<EventManager>::instance()->getEvent(n, event)->connectMethod<Recorder, &Recorder::on>(recorder.get());
    }
    // Empties the list as it returns it, so each check sees just the events since the previous
    // take().
    std::vector<std::string> take() { return std::exchange(heard, {}); }
    // The window pixel over world point p.
    static unsigned px(float x) { return unsigned(32.0f + x); }

    // Both axes go through px() without a flip: down(3, -4) emits pixel (35, 28). Coordinates must
    // stay at or above -32, since a float of -1 or less has no defined conversion to unsigned.
    static void down(float x, float y) { InputEvents::OnMouseDown.emit(px(x), px(y), Mouse::Left); }
    static void move(float x, float y) { InputEvents::OnMouseMoved.emit(px(x), px(y)); }
    static void up(float x, float y) { InputEvents::OnMouseUp.emit(px(x), px(y), Mouse::Left); }

    std::vector<std::string> heard;
    std::vector<std::shared_ptr<void>> recorders;
};

using Lines = std::vector<std::string>;

// A cursor takes the pointer from the scene's load on, so that it stands
// under the pointer when play begins; a button or a dragger takes presses
// only once the level has started.
TEST_F(PointerHelpersTest, ACursorListensFromTheSceneLoadAButtonAndADraggerFromTheLevelStart)
{
    ASSERT_NE(node("cursor", "main", "<CursorFollow/>"), nullptr);
    ASSERT_NE(node("drag", "main", "<Dragger/>"), nullptr);
    ASSERT_NE(node("button", "main", "<Button/>"), nullptr);
    // A press and a release at the origin, where all three nodes lie. It empties heard, so the
    // results of the three calls below do not add up.
    const auto clicked = [this] {
        down(0.0f, 0.0f);
        up(0.0f, 0.0f);
        Lines lines = take();
        std::sort(lines.begin(), lines.end()); // whatever order the signals call them in
        return lines;
    };
    EXPECT_TRUE(clicked().empty()) << "nothing listens before the scene is loaded";

    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneObjectsLoaded);
    NodeManager::callInit(InitStage::SceneLoaded);
    EXPECT_EQ(clicked(), (Lines{"cursor.onMouseDown", "cursor.onMouseUp"}));

    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    NodeManager::callInit(InitStage::LevelStarted);
    EXPECT_EQ(clicked(), (Lines{"button.pressed", "button.released", "cursor.onMouseDown", "cursor.onMouseUp",
                                "drag.pressed"}));
}

TEST_F(PointerHelpersTest, CursorFollowPutsItsNodeUnderThePointerPixelExactOnAPixelExactLayer)
{
    camera->setPixelExactOffset(V2f(0.5f, 0.25f));
    Node* world = node("world", "main", "<CursorFollow/>");
    Node* exact = node("exact", "UI", "<CursorFollow touchLayer=\"main\"/>");
    ASSERT_NE(world, nullptr);
    ASSERT_NE(exact, nullptr);
    start();
    // Pixel (40, 20) is world (40 - 32, 20 - 32) = (8, -12). The node on UI has the camera's
    // offset taken off: 8 - 0.5 = 7.5 and -12 - 0.25 = -12.25.
    InputEvents::OnMouseMoved.emit(40, 20);
    // A cursor's position is read after this update stage; a dragger needs no such update and
    // moves as the event arrives.
    ComponentManager::updateComponents(UpdateStage::FrameAnimate);
    EXPECT_EQ(world->position(), V2f(8.0f, -12.0f));
    EXPECT_EQ(exact->position(), V2f(7.5f, -12.25f));
    EXPECT_EQ(exact->position(), camera->worldToPixelExact(V2f(8.0f, -12.0f)));
}

TEST_F(PointerHelpersTest, AnInactiveCursorFollowStillSendsItsEventsButStays)
{
    Node* n = node("f", "main", "<CursorFollow active=\"false\"/>");
    ASSERT_NE(n, nullptr);
    start();
    // No move is emitted: the press and the release carry a position too, and once activated below
    // the node goes to (6, 6), the place of the release.
    down(5.0f, 5.0f);
    up(6.0f, 6.0f);
    ComponentManager::updateComponents(UpdateStage::FrameAnimate);
    EXPECT_EQ(take(), (Lines{"f.onMouseDown", "f.onMouseUp"}));
    EXPECT_EQ(n->position(), V2f(0.0f, 0.0f));

    // While the editor is shown the pointer is ignored: no events, the last place kept.
    n->getComponent<CursorFollow>()->setActive(true);
    ComponentManager::updateComponents(UpdateStage::FrameAnimate);
    EXPECT_EQ(n->position(), V2f(6.0f, 6.0f));
    the<EditMode>()->setEditorActive(true);
    // With the editor active this press is neither reported nor remembered: the node stays at (6,
    // 6) instead of going to (-9, -9).
    down(-9.0f, -9.0f);
    ComponentManager::updateComponents(UpdateStage::FrameAnimate);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(n->position(), V2f(6.0f, 6.0f));
}

TEST_F(PointerHelpersTest, ADraggerWithBothLocksNeverMovesAndSnapsBackSilently)
{
    Node* n = node("d", "main", "<Dragger lockX=\"true\" lockY=\"true\" snapBack=\"true\"/>");
    ASSERT_NE(n, nullptr);
    start();
    down(2.0f, 2.0f);
    EXPECT_EQ(take(), (Lines{"d.pressed"}));
    move(20.0f, -20.0f);
    EXPECT_EQ(n->position(), V2f(0.0f, 0.0f));
    // The node has not left its start, so the release counts as a drag of no length and sends no
    // event.
    up(20.0f, -20.0f);
    EXPECT_EQ(n->position(), V2f(0.0f, 0.0f));
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(n->getComponent<Dragger>()->dragging());
}

TEST_F(PointerHelpersTest, AHorizontalSnapBackSliderIsReleasedOnlyBeyondFiftyUnits)
{
    struct Case {
        float moved;
        bool released;
    };
    // Fifty units either way still snap back; the limit itself does not count as beyond.
    for (const Case& c : {Case{50.0f, false}, Case{-50.0f, false}, Case{51.0f, true}, Case{-51.0f, true}}) {
        SCOPED_TRACE(c.moved);
        // Pointer pixels are unsigned: the drag starts where it has room.
        const float from = c.moved > 0.0f ? -27.0f : 28.0f;
        // The drags run from -27 up to 24 at most or from 28 down to -23, so their pixels stay
        // between 5 and 60.
        Node* n = node("s", "main", "<Dragger lockY=\"true\" snapBack=\"true\"/>", from);
        ASSERT_NE(n, nullptr);
        start();
        // The sprite is 10 wide and reaches 5 from its centre, so a press 20 away misses it.
        down(from + 20.0f, 0.0f);
        EXPECT_TRUE(take().empty()) << "outside the box";
        down(from, 0.0f);
        move(from + c.moved, 8.0f);
        EXPECT_EQ(n->position(), V2f(from + c.moved, 0.0f)) << "y locked";
        // The pointer is let go at the origin, 27 or 28 units from the start, yet the 51-unit
        // cases count as released: the decision goes by how far the last move took the node, not
        // by where the pointer is let go.
        up(0.0f, 0.0f);
        EXPECT_EQ(take(), c.released ? (Lines{"s.pressed", "s.released"}) : (Lines{"s.pressed"}));
        EXPECT_EQ(n->position(), V2f(c.released ? from + c.moved : from, 0.0f));
        // The next pass loads a node of the same name at its own start, so this one has to go.
        NodeManager::destroy(n, false);
    }
}

TEST_F(PointerHelpersTest, ADraggerGrabbedOffCentreKeepsItsOffsetAndWithoutSnapBackStays)
{
    Node* n = node("d", "main", "<Dragger/>");
    ASSERT_NE(n, nullptr);
    start();
    down(3.0f, -4.0f);
    EXPECT_EQ(n->getComponent<Dragger>()->grabOffset(), V2f(3.0f, -4.0f));
    move(3.0f, -4.0f);
    EXPECT_EQ(n->position(), V2f(0.0f, 0.0f)) << "no jump to the pointer";
    // The grab offset is taken off the pointer: (13 - 3, 6 + 4) puts the node at (10, 10).
    move(13.0f, 6.0f);
    EXPECT_EQ(n->position(), V2f(10.0f, 10.0f));
    up(13.0f, 6.0f);
    move(-13.0f, -6.0f);
    EXPECT_EQ(n->position(), V2f(10.0f, 10.0f)) << "moves after the release are not drags";
    EXPECT_EQ(take(), (Lines{"d.pressed"}));
}

// The window's pixels span the design resolution whatever its size: on the
// window's pixel layer the cursor, the button and the slider all meet the
// pointer where they are drawn, also when the design space is another size.
TEST_F(PointerHelpersTest, OnThePixelLayerEveryHelperMeetsThePointerWhereverTheDesignResolutionPutsIt)
{
    for (const V2f design : {V2f(64.0f, 64.0f), V2f(1920.0f, 1080.0f), V2f(40.0f, 100.0f)}) {
        SCOPED_TRACE(design.x);
        // px() gives the same window pixels whatever the design size, so the expected positions
        // below hold for each pass unchanged.
        camera->setDesignResolution(design);
        Node* cursor = node("cursor", "UI", "<CursorFollow/>");
        Node* button = node("button", "UI", "<Button rootEvents=\"false\"/>", -20.0f);
        Node* slider = node("slider", "UI", "<Dragger lockY=\"true\"/>", 20.0f);
        ASSERT_TRUE(cursor && button && slider);
        start();
        move(7.0f, -12.0f);
        ComponentManager::updateComponents(UpdateStage::FrameAnimate);
        EXPECT_EQ(cursor->position(), V2f(7.0f, -12.0f));

        // The button's box reaches 5 pixels from its centre, its margin 5 more.
        down(-20.0f - 11.0f, 0.0f);
        // The press above, 11 from the button's centre, falls outside the 10 that box and margin
        // reach together; this one, 9 away, lands.
        down(-20.0f + 9.0f, -3.0f);
        // Grabs the slider 2 right of its centre; the move to 32 then leaves it at 32 - 2 = 30,
        // with y held by the lock.
        down(22.0f, 4.0f);
        move(32.0f, 4.0f);
        up(32.0f, 4.0f);
        Lines lines = take();
        std::sort(lines.begin(), lines.end());
        // The cursor hears all three presses, the button just the one within its reach. The sole
        // release comes at x 32, far from the button, which adds no released line.
        EXPECT_EQ(lines, (Lines{"button.pressed", "cursor.onMouseDown", "cursor.onMouseDown", "cursor.onMouseDown",
                                "cursor.onMouseUp", "slider.pressed"}));
        EXPECT_EQ(slider->position(), V2f(30.0f, 0.0f)) << "pixel for pixel";
        for (Node* n : {cursor, button, slider})
            NodeManager::destroy(n, false);
    }
}

TEST_F(PointerHelpersTest, CursorHideFollowsItsActiveStateAndGivesTheCursorBackWhenItGoes)
{
    InputManager* input = Singleton<InputManager>::instance();
    Node* n = node("h", "main", "<CursorHide active=\"false\"/>");
    ASSERT_NE(n, nullptr);
    start();
    EXPECT_FALSE(input->cursorHideRequested());
    CursorHide* hide = n->getComponent<CursorHide>();
    // setValue takes the address of the value, so the flags need to be named variables.
    const bool on = true, off = false;
    hide->getProperty("active")->setValue(hide, &on);
    EXPECT_TRUE(input->cursorHideRequested());
    hide->getProperty("active")->setValue(hide, &off);
    EXPECT_FALSE(input->cursorHideRequested());

    // No start() follows: the request is there right after the load. The component is still active
    // when its node is destroyed, so its going has to withdraw the request, or the cursor would
    // stay hidden.
    Node* loaded = node("loaded", "main", "<CursorHide/>");
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(input->cursorHideRequested()) << "loaded active, it hides at once";
    NodeManager::destroy(loaded, false);
    EXPECT_FALSE(input->cursorHideRequested()) << "the request goes with the component";
}

} // namespace
