// The camera trigger's on- and off-screen events on "camera1" (64 x 64 world
// units about the origin) without a GL context, and the snap's constraint
// box on the game cameras.
#include "components/rendering/EffectsTest.h"

#include "components/logic/LogicFixture.h"

#include "components/logic/CameraTriggered.h"
#include "components/logic/EventDelegate.h"
#include "components/logic/SnapCamera.h"

#include <deque>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Which of the two events came, in order, with the game time of each.
struct ScreenLog {
    std::vector<std::string>* lines = nullptr;
    std::string kind;
    void on(void*) { lines->push_back(kind + "@" + std::to_string(int(Singleton<Korrin>::instance()->currentTime() * 10))); }
};

class CameraTriggeredTest : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        camera = loadCameras();
        ASSERT_NE(camera, nullptr);
        setClocks(0.0, 0.0, 0.0);
    }

    // A watched node at x with the attributes; its events are logged as "on"
    // and "off" with the game time in tenths.
    CameraTriggered* watched(const std::string& attributes, float x)
    {
        Node* n = load(("<node name=\"watched\" position=\"" + std::to_string(x) + " 0\"><CameraTriggered " +
                        attributes + "/></node>")
                           .c_str());
        auto* c = n->getComponent<CameraTriggered>();
        listen(n, c->onScreenEvent(), "on");
        listen(n, c->offScreenEvent(), "off");
        return c;
    }

    void listen(Node* n, Symbol name, const char* kind)
    {
        if (name.empty())
            return;
        ScreenLog& log = m_logs.emplace_back();
        log.lines = &lines;
        log.kind = kind;
        the<EventManager>()->getEvent(n, name.c_str())->connectMethod<ScreenLog, &ScreenLog::on>(&log);
    }

    // Frames of 0.5 s of game time (none while paused) at the node's x.
    void framesAt(CameraTriggered* c, float x, int count, bool paused = false)
    {
        c->owner()->setPosition(V2f(x, 0.0f));
        for (int i = 0; i < count; ++i)
            frame(0.5, UpdateStage::FrameInterpolate, paused);
    }

    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

    Camera2D* camera = nullptr;
    std::vector<std::string> lines;

private:
    std::deque<ScreenLog> m_logs;
};

using Lines = std::vector<std::string>;

TEST_F(CameraTriggeredTest, AStateMustLastItsDelayBeforeItsEventGoesOut)
{
    EXPECT_EQ(classPropertyNames("CameraTriggered::Def"),
              (Lines{"useCamera", "cameraFactor", "checkBoundingBox", "onScreenEvent", "offScreenEvent",
                     "eventDelayTimes"}));
    struct Step {
        float x;
        int frames;
        Lines events;
        bool inside;
    };
    struct Case {
        const char* attributes;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        // Off screen at the first update: the off event there.
        {"", {{100.0f, 1, {"off@5"}, false}, {0.0f, 1, {"on@10"}, true}, {100.0f, 2, {"off@15"}, false}}},
        // Visible 1.5 s of a 2 s delay: no on event, a second off event.
        {R"(eventDelayTimes="2 0")", {{100.0f, 1, {"off@5"}, false}, {0.0f, 3, {}, true}, {100.0f, 1, {"off@25"}, false}}},
        {R"(eventDelayTimes="2 0")", {{0.0f, 5, {"on@25"}, true}, {100.0f, 1, {"off@30"}, false}}},
        {R"(eventDelayTimes="0 1")", {{0.0f, 1, {"on@5"}, true}, {100.0f, 3, {"off@20"}, false}}},
        // Half a view width outside counts with twice the area.
        {R"(cameraFactor="2")", {{60.0f, 1, {"on@5"}, true}, {70.0f, 1, {"off@10"}, false}}},
        {"", {{60.0f, 1, {"off@5"}, false}}},
        // The watched camera by name; a name no camera bears watches them all.
        {R"(useCamera="camera1")", {{0.0f, 1, {"on@5"}, true}}},
        {R"(useCamera="nowhere")", {{0.0f, 1, {"on@5"}, true}}},
        {R"(onScreenEvent="" offScreenEvent="gone")", {{0.0f, 1, {}, true}, {100.0f, 1, {"off@10"}, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        setClocks(0.0, 0.0, 0.0);
        CameraTriggered* cam = watched(c.attributes, c.steps.front().x);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.x);
            framesAt(cam, s.x, s.frames);
            EXPECT_EQ(take(), s.events);
            EXPECT_EQ(cam->insideCamera(), s.inside);
        }
        NodeManager::destroy(cam->owner(), false);
    }
}

TEST_F(CameraTriggeredTest, PausedTheDelaysStand)
{
    CameraTriggered* cam = watched(R"(eventDelayTimes="1 0")", 0.0f);
    framesAt(cam, 0.0f, 1);
    framesAt(cam, 0.0f, 6, true);
    EXPECT_TRUE(take().empty()) << "game time stood still";
    framesAt(cam, 0.0f, 2);
    EXPECT_EQ(take(), Lines{"on@15"});
}

// Switching off an active one sends its on-screen event, visible or not;
// switching off an inactive one sends nothing.
TEST_F(CameraTriggeredTest, SwitchingOffSendsTheOnScreenEvent)
{
    CameraTriggered* cam = watched("", 100.0f);
    framesAt(cam, 100.0f, 1);
    ASSERT_EQ(take(), Lines{"off@5"});
    cam->setActive(false);
    EXPECT_EQ(take(), Lines{"on@5"});
    cam->setActive(false);
    EXPECT_TRUE(take().empty());
    framesAt(cam, 0.0f, 2);
    EXPECT_TRUE(take().empty()) << "not updated while off";
}

// Setting the event again deletes the old one with its listeners, even under
// the same name; a listening component removed afterwards leaves cleanly.
TEST_F(CameraTriggeredTest, SettingTheEventAgainDropsItsListeners)
{
    Node* n = load(R"(<node name="watched"><CameraTriggered/><EventDelegate event="enteredCamera" node="relay"/></node>)");
    Node* relay = load(R"(<node name="relay"/>)");
    auto* delegate = n->getComponent<EventDelegate>();
    delegate->setNode(Symbolize("relay"));
    auto* cam = n->getComponent<CameraTriggered>();
    listen(relay, Symbolize("enteredCamera"), "relayed");
    framesAt(cam, 0.0f, 1);
    EXPECT_EQ(take(), Lines{"relayed@5"});

    write(cam, "onScreenEvent", "enteredCamera");
    framesAt(cam, 100.0f, 1);
    framesAt(cam, 0.0f, 1);
    EXPECT_TRUE(take().empty()) << "the delegate listened to the deleted event";
    n->removeComponent(delegate, true);
    framesAt(cam, 100.0f, 1);
    framesAt(cam, 0.0f, 1);
}

// The constraint box of every game camera while something is inside.
class SnapCameraTest : public CameraRenderingTest {
protected:
    static AxisAlignedBox2<float> boxOf(const Camera2D* c) { return c->constraints(); }
    static bool same(const AxisAlignedBox2<float>& a, const AxisAlignedBox2<float>& b)
    {
        return a.min == b.min && a.max == b.max;
    }
};

TEST_F(SnapCameraTest, EnteringPinsTheGameCamerasAndTheBoxesOwnLeaveReleasesThem)
{
    const float big = 3.4028235e38f;
    Camera2D* director = manager->directorsCam();
    ASSERT_NE(director, nullptr);
    Node* wall = load(R"(<node name="wall" position="10 0"><SnapCamera/></node>)");
    Node* gate = load(R"(<node name="gate" position="-20 0"><SnapCamera alignment="right"/></node>)");
    Node* open = load(R"(<node name="open" position="5 0"><SnapCamera alignment="center"/></node>)");
    const AxisAlignedBox2<float> none{{-big, -big}, {big, big}};
    const AxisAlignedBox2<float> leftOfWall{{-big, -big}, {10.0f, big}};
    const AxisAlignedBox2<float> rightOfGate{{-20.0f, -big}, {big, big}};
    struct Step {
        Node* node;
        const char* event;
        AxisAlignedBox2<float> expected;
    };
    const Step steps[] = {
        {wall, "onEnter", leftOfWall},
        {wall, "onEnter", leftOfWall}, // a second intruder
        {wall, "onExit", none},        // the first to leave releases
        {wall, "onEnter", leftOfWall},
        {gate, "onEnter", rightOfGate},
        {wall, "onExit", rightOfGate}, // not its box any more
        {open, "onEnter", none},       // lifts every limit
        {gate, "onEnter", rightOfGate},
        {gate, "onExit", none},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.node->name().c_str()) + " " + s.event);
        the<EventManager>()->emitNodeEvent(s.node, s.event, nullptr);
        EXPECT_TRUE(same(boxOf(camera), s.expected));
        EXPECT_TRUE(same(boxOf(director), none)) << "the editor's camera is never pinned";
    }
    EXPECT_EQ(classPropertyNames("SnapCamera::Def"), std::vector<std::string>{"alignment"});
}

} // namespace
