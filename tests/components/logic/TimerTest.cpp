// The Timer and its countdown display, under the application's main loop.
#include "components/logic/TimersFixture.h"

#include "components/logic/LogicFixture.h"

#include "components/logic/CountdownProgress.h"
#include "components/logic/Timer.h"
#include "components/ui/ProgressCircle.h"
#include "core/PropertyManager.h"
#include "math/Types.h"

#include <cmath>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Runs Timer and CountdownProgress under the main loop and checks when their events come, in game
// time. A test loads a node up to level start, moves the clock with run or frame, and compares the
// recorded times with a time read beforehand. A frame is one game second here, so whole-second
// deadlines fall on frame ends and can be compared exactly. Listeners attached before the load
// also hear what is sent during level start. They are global, so loops destroy their node before
// the next round, or its timer would be heard there too.
class TimerTest : public TimersLoopTest {
protected:
    void SetUp() override
    {
        TimersLoopTest::SetUp();
        // Needs the application started by the base SetUp. The time scale becomes 1 / (1/32) = 32
        // and step becomes 1.0.
        setGameTimePerFrame(1.0);
    }

    // The attributes go into the XML as they are. Each call overwrites node, so a test that must
    // get rid of the former timer destroys it first.
    Timer* timer(const std::string& attributes)
    {
        node = level("<node name=\"t\"><Timer " + attributes + "/></node>");
        return get<Timer>(node);
    }
    // Makes a vector from a braced list, which EXPECT_EQ could not take as an argument by itself.
    static std::vector<double> at(std::initializer_list<double> times) { return times; }

    Node* node = nullptr;
};

TEST_F(TimerTest, RegistersItsPropertiesLiveAndSavedInOrder)
{
    const std::vector<std::string> names = {"duration",         "alarmWarningDuration",    "exceedDuration",
                                            "startEventName",   "alarmEventName",          "alarmPostponedEventName",
                                            "alarmWarningEventName", "repeat",             "autostart"};
    // The live component and its Def must list the same names in the same order.
    for (const char* cls : {"Timer", "Timer::Def"})
        EXPECT_EQ(classPropertyNames(cls), names) << cls;
    EXPECT_TRUE(Timer::_info.parentName.empty());
    EXPECT_TRUE(CountdownProgress::_info.parentName.empty());
}

TEST_F(TimerTest, WithTheDefaultsWarnsAtFiftySevenAndRingsAtSixtySecondsWithItselfAsPayload)
{
    TimersHeard& warning = listen("alarmWarning");
    TimersHeard& alarm = listen("alarm");
    // Read before the load, which takes no game time, so it is also the moment the timer starts.
    const double t0 = gameTime();
    Timer* t = timer(R"(autostart="true")");
    ASSERT_TRUE(t->running());
    EXPECT_FLOAT_EQ(t->getTimeLeft(), 60.0f);
    // Ten seconds past the alarm, so that a second ring without "repeat" would show up.
    run(70);
    EXPECT_EQ(warning.times, at({t0 + 57}));
    EXPECT_EQ(alarm.times, at({t0 + 60}));
    EXPECT_EQ(warning.payloads, std::vector<void*>{t});
    EXPECT_EQ(alarm.payloads, std::vector<void*>{t});
    // Without "repeat" it stays running with nothing left; the running time grows on.
    EXPECT_TRUE(t->running());
    EXPECT_EQ(t->getTimeLeft(), 0.0f);
    EXPECT_FLOAT_EQ(t->getTimeRunning(), 70.0f);
}

TEST_F(TimerTest, RepeatRunsTheWholeCycleAgainFromEachAlarm)
{
    TimersHeard& started = listen("go");
    TimersHeard& warning = listen("alarmWarning");
    TimersHeard& alarm = listen("alarm");
    const double t0 = gameTime();
    timer(R"(autostart="true" repeat="true" startEventName="go")");
    EXPECT_EQ(started.times, at({t0})); // inside the level start
    // Ends after the second alarm but before the third warning, which would be due at 120 + 57 =
    // 177.
    run(125);
    EXPECT_EQ(started.times, at({t0, t0 + 60, t0 + 120}));
    EXPECT_EQ(warning.times, at({t0 + 57, t0 + 117}));
    EXPECT_EQ(alarm.times, at({t0 + 60, t0 + 120}));
}

TEST_F(TimerTest, DeactivationPausesAndActivationResumesOrWithAutostartRestarts)
{
    struct Case {
        bool autostart;
        float leftAfterActivation;
    };
    for (const Case c : {Case{false, 40.0f}, Case{true, 60.0f}}) {
        SCOPED_TRACE(c.autostart);
        Timer* t = timer(c.autostart ? R"(autostart="true")" : "");
        // Without autostart the level start leaves the timer idle, so it is started by hand; both
        // cases then have 60 seconds to run.
        if (!c.autostart)
            t->start();
        // Each round attaches a new listener, so its list holds this round's alarms only.
        TimersHeard& alarm = listen("alarm");
        run(20);
        // Deactivation stops the timer with 60 - 20 = 40 seconds left.
        t->setActive(false);
        EXPECT_FALSE(t->running());
        run(10);
        EXPECT_FLOAT_EQ(t->getTimeLeft(), 40.0f); // frozen while inactive
        t->setActive(true);
        const double activated = gameTime();
        // Without autostart activation goes on from the 40 seconds left; with it the timer starts
        // over at 60.
        EXPECT_FLOAT_EQ(t->getTimeLeft(), c.leftAfterActivation);
        // One second more than is left, so the alarm falls inside the run.
        run(c.leftAfterActivation + 1.0);
        EXPECT_EQ(alarm.times, at({activated + c.leftAfterActivation}));
        NodeManager::destroy(node, false);
    }
}

TEST_F(TimerTest, NeitherPausedNorFrozenTimeCounts)
{
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen);
        Timer* t = timer(R"(autostart="true" duration="5")");
        TimersHeard& alarm = listen("alarm");
        run(2);
        // 5 - 2 = 3 seconds are left here, which is what must remain after the stop.
        const float left = t->getTimeLeft();
        frozen ? korrin->setFrozen(true) : korrin->setPaused(true);
        // Frames are counted here because run waits for game time to advance; with the clock
        // standing still it would loop until its guard ends it.
        frames(16, Frame); // sixteen seconds of game time, had it run
        EXPECT_EQ(t->getTimeLeft(), left);
        EXPECT_EQ(alarm.count(), 0u);
        frozen ? korrin->setFrozen(false) : korrin->setPaused(false);
        const double resumed = gameTime();
        run(4);
        ASSERT_EQ(alarm.count(), 1u);
        // The alarm is due 3 seconds after the clock goes on, with one frame's game time allowed
        // as tolerance.
        EXPECT_NEAR(alarm.times[0] - resumed, 3.0, step);
        NodeManager::destroy(node, false);
    }
}

TEST_F(TimerTest, AWarningAtLeastAsLongAsTheDurationComesAtTheEndOfTheStartFrame)
{
    // The warning would be due 2 - 2 = 0 or 2 - 5 = -3 seconds after the start, so in both cases
    // it is due already when the timer starts.
    for (const char* warn : {"2", "5"}) {
        SCOPED_TRACE(warn);
        // Attached before the load, so a warning sent inside the start would be counted.
        TimersHeard& warning = listen("alarmWarning");
        const double t0 = gameTime();
        timer(std::string(R"(autostart="true" duration="2" alarmWarningDuration=")") + warn + "\"");
        EXPECT_EQ(warning.count(), 0u); // not inside the start
        frame(Frame);
        EXPECT_EQ(warning.times, at({t0 + step}));
        NodeManager::destroy(node, false);
    }
}

TEST_F(TimerTest, ActivatedAgainAfterItsAlarmItWarnsThenRingsAtTheEndOfThatFrame)
{
    std::vector<std::string> order;
    TimersHeard& warning = listen("alarmWarning");
    TimersHeard& alarm = listen("alarm");
    // Both listeners write their tags into one list, which shows their order even when both are
    // called at the same game time.
    warning.order = alarm.order = &order;
    warning.tag = "warning";
    alarm.tag = "alarm";
    Timer* t = timer(R"(duration="4")"); // with autostart activation would restart it
    t->start();
    // The warning comes at 4 - 3 = 1 second and the alarm at 4, so both have been sent by now.
    run(5);
    ASSERT_EQ(order, (std::vector<std::string>{"warning", "alarm"}));
    t->setActive(false);
    run(1);
    order.clear();
    t->setActive(true);
    // Activation itself sends nothing, although no time is left and both deadlines have passed.
    EXPECT_TRUE(order.empty());
    // Taken before the frame: the game time the clock will show at that frame's end.
    const double t1 = gameTime() + step;
    frame(Frame);
    EXPECT_EQ(order, (std::vector<std::string>{"warning", "alarm"}));
    EXPECT_EQ(alarm.times.back(), t1);
    EXPECT_EQ(warning.times.back(), t1);
}

// After 50 of 60 seconds 10 are left. Postponing by 20 gives 30, half of 60. By 100 without
// exceedDuration the time left is capped at 60; with it 110 are left and the reference rises to
// 110, so the percentage is 1 again.
TEST_F(TimerTest, PostponingMovesTheAlarmAndMayRaiseTheReference)
{
    struct Case {
        float by;
        const char* exceed;
        float left;
        float percentLeft;
    };
    const Case cases[] = {{20, "true", 30, 0.5f}, {100, "false", 60, 1.0f}, {100, "true", 110, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.by << " exceed " << c.exceed);
        Timer* t = timer(std::string(R"(autostart="true" exceedDuration=")") + c.exceed + "\"");
        TimersHeard& postponed = listen("alarmPostponed");
        TimersHeard& warning = listen("alarmWarning");
        TimersHeard& alarm = listen("alarm");
        // Stops before the first warning at 57, so the warning counted below is the moved one.
        run(50);
        const double now = gameTime();
        t->postponeAlarm(c.by);
        EXPECT_EQ(postponed.times, at({now}));
        EXPECT_EQ(postponed.payloads, std::vector<void*>{t});
        EXPECT_FLOAT_EQ(t->getTimeLeft(), c.left);
        EXPECT_FLOAT_EQ(t->getPercentLeft(), c.percentLeft);
        run(c.left + 1.0);
        // The warning moves along with the alarm and stays 3 seconds ahead, at 27, 57 or 107
        // seconds after the call. Comparing the whole list also shows that the old deadlines no
        // longer fire.
        EXPECT_EQ(warning.times, at({now + c.left - 3}));
        EXPECT_EQ(alarm.times, at({now + c.left}));
        EXPECT_EQ(postponed.count(), 1u);
        NodeManager::destroy(node, false);
    }
}

TEST_F(TimerTest, PreponingPastTheTimeLeftRingsInsideTheCall)
{
    struct Case {
        const char* attributes;
        float by;
        size_t alarmsInCall;
        float leftAfter;
    };
    // Each case has 10 seconds left when it is called. Taking off 15 or exactly 10 rings at once,
    // while taking off 4 leaves 6.
    const Case cases[] = {
        {R"(autostart="true")", 15, 1, 0},
        {R"(autostart="true")", 10, 1, 0},
        {R"(autostart="true" repeat="true")", 15, 1, 60}, // restarted inside the call
        {R"(autostart="true")", 4, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attributes << " by " << c.by);
        Timer* t = timer(c.attributes);
        TimersHeard& warning = listen("alarmWarning");
        TimersHeard& alarm = listen("alarm");
        run(50);
        const double now = gameTime();
        t->preponeAlarm(c.by);
        // Checked before another frame runs, so a ring counted here came from inside preponeAlarm.
        EXPECT_EQ(alarm.count(), c.alarmsInCall);
        EXPECT_FLOAT_EQ(t->getTimeLeft(), c.leftAfter);
        if (c.alarmsInCall == 0) {
            // With 6 seconds left the warning is due after 6 - 3 = 3 seconds.
            run(7);
            EXPECT_EQ(warning.times, at({now + 3}));
            EXPECT_EQ(alarm.times, at({now + 6}));
        }
        NodeManager::destroy(node, false);
    }
}

TEST_F(TimerTest, ADurationOfZeroHasNothingLeftAndIsWhollyRunNeverNotANumber)
{
    Timer* t = timer(R"(autostart="true" duration="0")");
    // The first pass looks right after the start, the second after a frame. Dividing 0 by 0 would
    // give NaN, which equals nothing and so would fail these comparisons.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(t->getPercentLeft(), 0.0f);
        EXPECT_EQ(t->getPercentRunning(), 1.0f);
        frame(Frame);
    }
}

// Level data may hold "nan": no deadline that is not a number reaches the
// task schedule, and nothing reported is one.
TEST_F(TimerTest, ADurationThatIsNotANumberSchedulesNothing)
{
    TimersHeard& warning = listen("alarmWarning");
    TimersHeard& alarm = listen("alarm");
    // Has no autostart, so the duration can be written before the first start.
    Timer* t = timer("");
    write(t, "duration", std::nanf(""));
    t->start();
    // Null handles show that neither deadline was handed to the scheduler.
    EXPECT_TRUE(t->alarmTask().isNull());
    EXPECT_TRUE(t->warningTask().isNull());
    run(3);
    EXPECT_EQ(alarm.count() + warning.count(), 0u);
    EXPECT_EQ(t->getTimeLeft(), 0.0f);
    EXPECT_EQ(t->getPercentLeft(), 0.0f);
}

// A repeating timer restarts on the alarm event by name, whoever sent it. The alarm of a at 10
// seconds finds b with 15 left and sets it back to 25; 5 seconds later b has 20.
TEST_F(TimerTest, TwoRepeatingTimersOnOneAlarmNameRestartEachOther)
{
    level(R"(<node name="a"><Timer autostart="true" repeat="true" duration="10"/></node>)");
    Timer* b = get<Timer>(level(R"(<node name="b"><Timer autostart="true" repeat="true" duration="25"/></node>)"));
    run(10);
    EXPECT_FLOAT_EQ(b->getTimeLeft(), 25.0f);
    run(5);
    EXPECT_FLOAT_EQ(b->getTimeLeft(), 20.0f);
}

TEST_F(TimerTest, ARemovedTimerSendsNothingMore)
{
    TimersHeard& alarm = listen("alarm");
    timer(R"(autostart="true" repeat="true" duration="2")");
    run(1);
    NodeManager::destroy(node, false);
    run(3);
    // Sent by hand, and the only call the listener counts: the timer was destroyed one second
    // before its own alarm was due.
    emit("alarm"); // no one restarts
    EXPECT_EQ(alarm.count(), 1u);
}

// ---- CountdownProgress

class CountdownTest : public TimerTest {
protected:
    Node* display(const std::string& timerAttributes)
    {
        // The sprite starts at 7 by 7, a size no test expects, so a matching size must have been
        // written by the display.
        node = level(R"(<node name="countdown"><Timer )" + timerAttributes +
                     R"(/><ProgressCircle/><SpriteRenderer texture="white" size="7 7"/><CountdownProgress/></node>)");
        circle = get<ProgressCircle>(node);
        return node;
    }
    V2f size() const
    {
        V2f s(0.0f, 0.0f);
        node->getPropertyValue("SpriteRenderer", "size", &s);
        return s;
    }

    // Belongs to node and is set by display, so it is good only while that node lives.
    ProgressCircle* circle = nullptr;
};

TEST_F(CountdownTest, ShowsOneNotchPerFiveSecondsAndTheElapsedOnesAsActiveWithAShrinkingBar)
{
    display(R"(autostart="true")");
    korrin->setPaused(true); // a frame that does not move game time
    frame(Frame);
    korrin->setPaused(false);
    // 60 / 5 = 12 notches, none of them elapsed yet, with the bar at its full width of 400.
    EXPECT_EQ(circle->notches, 12u);
    EXPECT_EQ(circle->activeNotches, 0u);
    EXPECT_EQ(size(), V2f(400.0f, 4.0f));
    run(23);
    EXPECT_EQ(circle->notches, 12u);
    // 23 / 5 = 4.6, and only whole notches count as elapsed. The bar has 37 of 60 seconds left:
    // 400 * 37 / 60 is about 246.7.
    EXPECT_EQ(circle->activeNotches, 4u);
    EXPECT_NEAR(size().x, 246.7f, 0.1f);
    EXPECT_EQ(size().y, 4.0f);
}

TEST_F(CountdownTest, ATimerOfNoLengthShowsNoNotchesAndABarOfNoWidth)
{
    display(R"(autostart="true" duration="0")");
    frame(Frame);
    // With no duration there is no share of time to show, so both counts and the width are 0 while
    // the height stays 4.
    EXPECT_EQ(circle->notches, 0u);
    EXPECT_EQ(circle->activeNotches, 0u);
    EXPECT_EQ(size(), V2f(0.0f, 4.0f));
}

TEST_F(CountdownTest, DoesNothingOnceItsTimerIsRemovedOrWithoutOne)
{
    display(R"(autostart="true")");
    run(6);
    ASSERT_EQ(circle->activeNotches, 1u);
    node->removeComponent(node->getComponentByType(Timer::_info.type), true);
    // Marker values that the display would overwrite with 12 and 1 if it still ran.
    circle->notches = circle->activeNotches = 77;
    run(1);
    EXPECT_EQ(circle->notches, 77u);
    EXPECT_EQ(circle->activeNotches, 77u);

    // A Timer added after Created is not looked for.
    Node* bare = level(R"(<node name="bare"><ProgressCircle/><CountdownProgress/></node>)");
    bare->addComponent(Timer::_info.type);
    run(1);
    // A timer of the default 60 seconds would have given 12 notches, so 10 shows that the display
    // did not pick it up.
    EXPECT_EQ(get<ProgressCircle>(bare)->notches, 10u);
}

} // namespace
