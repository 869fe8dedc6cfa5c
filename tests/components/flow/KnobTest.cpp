// Knob menus built from XML: the ring layout, the pointer's turn towards the
// stick or the d-pad on game time, the nearest option, Cross and Circle.
#include "components/rendering/RenderingTest.h"

#include "actions/ActionManager.h"
#include "components/flow/Knob.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/tasks/TaskManager.h"
#include "platform/window/InputEvents.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace KRN;

namespace {

// Drives knob menus by hand: the tests give stick and d-pad vectors to turn(), send pad buttons
// through the input signals, and move the game clock, the actions and the tasks with pass().
// knob() loads a menu and connects recorders to its events, which append lines to the shared list
// heard. take() returns that list and empties it, so each check sees only what was sent since the
// last one. knob() has to come first in a test, because option(), pointer() and ring() look below
// the root it loaded last.
constexpr float KnobTestPi = 3.14159265358979f;

class KnobTest : public KRN::Test::RenderingTest {
protected:
    void SetUp() override
    {
        RenderingTest::SetUp();
        Singleton<ActionManager>::instance()->init();
        the<GameClock>()->setCurrentTime(0.0);
    }
    void TearDown() override
    {
        Singleton<ActionManager>::instance()->killAll();
        the<GameClock>()->setDt(0.0);
        the<GameClock>()->setCurrentTime(0.0);
        RenderingTest::TearDown();
        // Cuts the connections to the recorders while the fixture still keeps those alive; the
        // manager is a singleton and would carry their pointers into the next test.
        Singleton<EventManager>::instance()->clear();
    }

    // A root "knobs<k>" holding the menu node: a 120 x 120 box, the ring,
    // the pointer with the knob and one 10 x 10 option per id.
    Knob* knob(const std::string& attributes, int options)
    {
        // Some tests load several menus, and the counter gives each root a name of its own.
        std::string xml = "<node name=\"knobs" + std::to_string(++made) +
                          "\"><node name=\"menu\"><SpriteRenderer size=\"120 120\"/>"
                          "<node name=\"ring\"><SpriteRenderer size=\"3 3\"/></node>"
                          "<node name=\"pointer\"><SpriteRenderer size=\"1 1\"/><Knob " +
                          attributes + "/></node>";
        // Option i has the id i and the node name o<i>, by which option() finds it and with which
        // its recorded lines begin.
        for (int i = 0; i < options; ++i)
            xml += "<node name=\"o" + std::to_string(i) + "\"><SpriteRenderer size=\"10 10\"/><KnobOption id=\"" +
                   std::to_string(i) + "\"/></node>";
        xml += "</node></node>";
        root = load(xml.c_str());
        if (!root)
            return nullptr;
        for (const char* name : {"selected", "unselected"})
            listen(root, name, name);
        Node* pointer = root->getChildByPath("menu.pointer");
        // These two are sent to the pointer's node, selected and unselected to the root, and the
        // four below to each option's node. A recorder on another node would hear nothing.
        for (const char* name : {"pressed", "released"})
            listen(pointer, name, name);
        for (int i = 0; i < options; ++i) {
            Node* option = this->option(i);
            for (const char* name : {"moveBack", "onDeHighlighted", "onHighlight", "onDeHighlight"})
                listen(option, name, "o" + std::to_string(i) + " " + name);
        }
        return pointer->getComponent<Knob>();
    }
    Node* option(int id) const { return root->getChildByPath(("menu.o" + std::to_string(id)).c_str()); }
    Node* pointer() const { return root->getChildByPath("menu.pointer"); }
    Node* ring() const { return root->getChildByPath("menu.ring"); }

    void listen(Node* node, const char* name, const std::string& line)
    {
        struct Recorder {
            std::vector<std::string>* sink;
            std::string line;
            void on(void*) { sink->push_back(line); }
        };
        // connectMethod gets a bare pointer, so the recorder must outlive the connection; the
        // shared pointer put into recorders sees to that.
        auto recorder = std::make_shared<Recorder>(Recorder{&heard, line});
        recorders.push_back(recorder);
        Singleton<EventManager>::instance()->getEvent(node, name)->connectMethod<Recorder, &Recorder::on>(
            recorder.get());
    }

    // seconds of game time: the actions, then the due tasks.
    static void pass(float seconds)
    {
        GameClock* clock = the<GameClock>();
        // The clock moves before the tasks are updated, so a task that falls due within these
        // seconds runs in the same call: a lock of 0.5 seconds is gone after pass(0.5f).
        clock->setCurrentTime(clock->gameTime() + seconds);
        Singleton<ActionManager>::instance()->advance(seconds, seconds);
        Singleton<TaskManager>::instance()->update();
    }
    static void pad(unsigned slot, Joy::Button button) { InputEvents::OnGamepadButtonPressed.emit(slot, button); }
    std::vector<std::string> take() { return std::exchange(heard, {}); }

    Node* root = nullptr;
    int made = 0;
    std::vector<std::string> heard;
    // Recorder is local to listen() and cannot be named here. A shared_ptr<void> made from a typed
    // one still destroys the object as its real type.
    std::vector<std::shared_ptr<void>> recorders;
};

using Lines = std::vector<std::string>;

TEST_F(KnobTest, FourOptionsSitAtTopRightBottomAndLeftOfTheRing)
{
    Knob* k = knob("playerID=\"0\"", 4);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->notches, 4u);
    EXPECT_EQ(k->ringSize(), 120.0f);
    // fadeIn on the pointer's node opens the menu and locks the knob.
    Singleton<EventManager>::instance()->emitNodeEvent(pointer(), "fadeIn", nullptr);
    EXPECT_TRUE(k->locked());
    // Four steps of 0.26 make 1.04 seconds, just past the lock of one second.
    for (int i = 0; i < 4; ++i)
        pass(0.26f);
    // 120 / 2 - 10 (an option's height) - 20 (padding).
    const V2f expected[4] = {{0.0f, 30.0f}, {30.0f, 0.0f}, {0.0f, -30.0f}, {-30.0f, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(option(i)->position().x, expected[i].x, 1e-3f) << i;
        EXPECT_NEAR(option(i)->position().y, expected[i].y, 1e-3f) << i;
    }
    // 120 / 3 = 40, for the ring and the pointer alike.
    EXPECT_EQ(ring()->scale(), V2f(40.0f, 40.0f));
    EXPECT_EQ(pointer()->scale(), V2f(40.0f, 40.0f));
    EXPECT_FALSE(k->locked()) << "a second after opening";
}

TEST_F(KnobTest, TheStickTurnsThePointerAtMostTenPointEightRadiansPerSecondAndItStays)
{
    Knob* k = knob("playerID=\"0\"", 4);
    ASSERT_NE(k, nullptr);
    // Without input or time, the first turn only settles the highlight on id 0, which lies at
    // rotation 0.
    k->turn(V2f(0.0f, 0.0f), V2f(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(k->activeNotch(), 0);
    // The highlighted option hears moveBack and the others onDeHighlighted, in the order of their
    // ids.
    EXPECT_EQ(take(), (Lines{"o0 moveBack", "o1 onDeHighlighted", "o2 onDeHighlighted", "o3 onDeHighlighted"}));

    // The highlight goes to id 1 at once, while the pointer follows at its own speed: 10.8 * 0.1 =
    // 1.08 of the 1.571 radians to go.
    k->turn(V2f(1.0f, 0.0f), V2f(0.0f, 0.0f), 0.1f);
    EXPECT_EQ(k->activeNotch(), 1);
    EXPECT_NEAR(pointer()->rotation(), -1.08f, 1e-5f) << "clockwise, 10.8 rad/s for 0.1 s";
    EXPECT_EQ(take(), (Lines{"o0 onDeHighlighted", "o1 moveBack", "o2 onDeHighlighted", "o3 onDeHighlighted"}));
    // Another 1.08 would make 2.16, so the turn has to stop at its target, a quarter circle.
    k->turn(V2f(1.0f, 0.0f), V2f(0.0f, 0.0f), 0.1f);
    EXPECT_NEAR(pointer()->rotation(), -KnobTestPi / 2.0f, 1e-5f);
    for (int i = 0; i < 3; ++i)
        k->turn(V2f(0.0f, 0.0f), V2f(0.0f, 0.0f), 0.1f);
    EXPECT_NEAR(pointer()->rotation(), -KnobTestPi / 2.0f, 1e-5f) << "released, it keeps pointing at id 1";
    EXPECT_EQ(k->activeNotch(), 1);
    // The highlight did not change in the last four turns, so no option was told anything.
    EXPECT_TRUE(take().empty());
}

TEST_F(KnobTest, AStickOfHalfLengthPointsAShorterOneReturnsAndTheDpadOverrides)
{
    struct Case {
        const char* what;
        V2f stick;
        V2f dpad;
        int32_t highlighted;
    };
    // A stick counts from a length of exactly 0.5 and the d-pad from 0.2. In the third row both
    // count, and the d-pad, pointing down to id 2, wins over the stick pointing right. In the
    // fourth neither does, so the highlight stays with id 0.
    const Case cases[] = {
        {"stick exactly 0.5", {0.5f, 0.0f}, {0.0f, 0.0f}, 1},
        {"shorter stick", {0.49f, 0.0f}, {0.0f, 0.0f}, 0},
        {"d-pad 0.2 over a stick of 0.5", {0.5f, 0.0f}, {0.0f, -0.2f}, 2},
        {"d-pad below 0.2", {0.3f, 0.0f}, {-0.19f, 0.0f}, 0},
        {"d-pad left", {0.3f, 0.0f}, {-1.0f, 0.0f}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Knob* k = knob("playerID=\"0\"", 4);
        ASSERT_NE(k, nullptr);
        k->turn(V2f(0.0f, 0.0f), V2f(0.0f, 0.0f), 0.0f);
        // Ten turns of 0.05 seconds allow 10 * 0.05 * 10.8 = 5.4 radians, enough to reach any
        // option either way round.
        for (int i = 0; i < 10; ++i)
            k->turn(c.stick, c.dpad, 0.05f);
        EXPECT_EQ(k->activeNotch(), c.highlighted);
        // Id i lies at -i * pi / 2. std::remainder drops full circles, so for id 3 both -3 pi / 2
        // and pi / 2 pass, whichever way the pointer went.
        EXPECT_NEAR(std::remainder(pointer()->rotation() + float(c.highlighted) * KnobTestPi / 2.0f, 2.0f * KnobTestPi),
                    0.0f, 1e-4f);
        NodeManager::destroy(root, false);
    }
}

TEST_F(KnobTest, ATieGoesToTheLowerId)
{
    Knob* k = knob("playerID=\"0\"", 4);
    ASSERT_NE(k, nullptr);
    // Half-way between ids 0 and 1, and between 3 and 0.
    EXPECT_EQ(k->getClosestNotch(-KnobTestPi / 4.0f), 0);
    EXPECT_EQ(k->getClosestNotch(KnobTestPi / 4.0f), 0);
    // Half-way between ids 1 and 2.
    EXPECT_EQ(k->getClosestNotch(-3.0f * KnobTestPi / 4.0f), 1);
}

TEST_F(KnobTest, WhilePausedThePointerDoesNotTurnAndALockDoesNotRunOut)
{
    Knob* k = knob("playerID=\"0\"", 4);
    ASSERT_NE(k, nullptr);
    GameClock* clock = the<GameClock>();
    clock->setDt(0.0); // a paused frame moves no game time
    // An update without game time still highlights the first option.
    k->update(UpdateStage::FrameAnimate);
    EXPECT_EQ(k->activeNotch(), 0);
    k->turn(V2f(1.0f, 0.0f), V2f(0.0f, 0.0f), float(clock->dt()));
    EXPECT_EQ(pointer()->rotation(), 0.0f);
    k->setLocked(0.5f);
    // Neither a task update on a standing clock nor a pass of zero seconds uses up the lock; the
    // half second of game time at the end does.
    Singleton<TaskManager>::instance()->update();
    EXPECT_TRUE(k->locked());
    pass(0.0f);
    EXPECT_TRUE(k->locked());
    pass(0.5f);
    EXPECT_FALSE(k->locked());
}

TEST_F(KnobTest, CrossSelectsForItsPadAndCircleRestoresTheOpeningScale)
{
    Knob* k = knob("playerID=\"0\" selectionStays=\"true\"", 4);
    ASSERT_NE(k, nullptr);
    Singleton<EventManager>::instance()->emitNodeEvent(pointer(), "fadeIn", nullptr);
    // 1.25 seconds, so that the lock after opening is over before Cross is pressed.
    for (int i = 0; i < 5; ++i)
        pass(0.25f);
    // No time passes, so the pointer does not move, but id 1 is highlighted, and that is what
    // Cross selects.
    k->turn(V2f(1.0f, 0.0f), V2f(0.0f, 0.0f), 0.0f);
    take();
    pad(1, Joy::Cross);
    EXPECT_FALSE(k->hasSelection()) << "another pad";
    pad(0, Joy::Cross);
    EXPECT_TRUE(k->hasSelection());
    EXPECT_EQ(k->selectedNotch(), 1);
    // "selectedEvent" on the root, then the option's own "selected" there.
    EXPECT_EQ(take(), (Lines{"selected", "selected", "pressed"}));
    pad(0, Joy::Cross);
    EXPECT_TRUE(take().empty()) << "locked and selected";
    for (int i = 0; i < 3; ++i)
        pass(0.25f);
    EXPECT_EQ(ring()->scale(), V2f(80.0f, 80.0f)) << "two thirds of the menu's side";

    // The 0.75 seconds since the selection are enough for the knob to take buttons again.
    pad(0, Joy::Circle);
    EXPECT_FALSE(k->hasSelection());
    // The option that was selected hears onHighlight, the others onDeHighlight, and the root's
    // unselected comes last.
    EXPECT_EQ(take(), (Lines{"o0 onDeHighlight", "o1 onHighlight", "o2 onDeHighlight", "o3 onDeHighlight",
                             "unselected"}));
    for (int i = 0; i < 3; ++i)
        pass(0.25f);
    EXPECT_EQ(ring()->scale(), V2f(40.0f, 40.0f)) << "back to a third of the ring size, not to nothing";
    EXPECT_EQ(pointer()->scale(), V2f(40.0f, 40.0f));
    EXPECT_FALSE(k->locked());
}

TEST_F(KnobTest, CircleDoesNothingUnlessTheSelectionStaysAndTheKnobStaysOpen)
{
    // The first lacks selectionStays; the second has it, but closes on the selection. Each alone
    // must keep Circle from working.
    for (const char* attributes : {"playerID=\"0\"", "playerID=\"0\" selectionStays=\"true\" closeOnSelected=\"true\""}) {
        SCOPED_TRACE(attributes);
        Knob* k = knob(attributes, 2);
        ASSERT_NE(k, nullptr);
        // Highlights id 0, so that Cross has something to select.
        k->turn(V2f(0.0f, 0.0f), V2f(0.0f, 0.0f), 0.0f);
        pad(0, Joy::Cross);
        ASSERT_TRUE(k->hasSelection());
        // A whole second, so that a lock left from the selection cannot be the reason why Circle
        // is ignored.
        pass(1.0f);
        take();
        pad(0, Joy::Circle);
        EXPECT_TRUE(k->hasSelection());
        EXPECT_TRUE(take().empty());
        NodeManager::destroy(root, false);
    }
}

TEST_F(KnobTest, WithoutOptionsOrWithoutAPlayerNothingIsHighlightedAndCrossSelectsNothing)
{
    struct Case {
        const char* attributes;
        int options;
    };
    // The first menu has a player but no options, the second three options but no playerID.
    for (const Case& c : {Case{"playerID=\"0\"", 0}, Case{"", 3}}) {
        SCOPED_TRACE(c.attributes);
        Knob* k = knob(c.attributes, c.options);
        ASSERT_NE(k, nullptr);
        // Time does pass in these updates, so the unmoved pointer is not owed to a paused clock.
        the<GameClock>()->setDt(0.1);
        for (int i = 0; i < 3; ++i)
            k->update(UpdateStage::FrameAnimate);
        EXPECT_EQ(k->activeNotch(), -1);
        EXPECT_EQ(pointer()->rotation(), 0.0f);
        pad(0, Joy::Cross);
        InputEvents::OnGamepadButtonReleased.emit(0, Joy::Cross);
        EXPECT_FALSE(k->hasSelection());
        // The release is reported on the pointer's node even so, while the press before it left no
        // line.
        EXPECT_EQ(take(), (Lines{"released"}));
        NodeManager::destroy(root, false);
    }
}

} // namespace
