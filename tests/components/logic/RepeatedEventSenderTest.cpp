// The repeated sender: runs of sends a drawn delay apart, started and
// stopped by events, callbacks, autostart and interval changes.
#include "components/logic/RoutingFixture.h"

#include "components/logic/RepeatedEventSender.h"
#include "componentsystem/ComponentManager.h"
#include "core/Property.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

class RepeatedSenderTest : public RoutingTest {
protected:
    // A node "n" with a sender of these attributes, brought to SceneLoaded.
    RepeatedEventSender* sender(const std::string& attributes)
    {
        // The joined string is a temporary that lives until the end of this statement, long enough
        // for load to read its characters.
        node = load((R"(<node name="n"><RepeatedEventSender event="tick" )" + attributes + "/></node>").c_str());
        // Once started, the scene brings later nodes to SceneLoaded itself.
        if (Singleton<SceneManager>::instance()->sceneState() == SceneManager::SceneLoading)
            start();
        return get<RepeatedEventSender>(node);
    }
    static void call(Component* c, const char* callback) { c->getProperty(callback)->call(c); }

    Node* node = nullptr;
};

TEST_F(RepeatedSenderTest, RegistersItsPropertiesInOrderWithTheirHints)
{
    EXPECT_TRUE(RepeatedEventSender::_info.parentName.empty());
    // The Def lists only these eight. The live class adds start and stop, which are callbacks and
    // hold nothing to save.
    const std::vector<std::string> saved = {"interval",   "intervalRange", "event",      "autostart",
                                            "delayFirst", "repeatCount",   "startEvent", "stopEvent"};
    std::vector<std::string> live = saved;
    live.insert(live.end(), {"start", "stop"});
    EXPECT_EQ(propertyNames("RepeatedEventSender"), live);
    EXPECT_EQ(propertyNames("RepeatedEventSender::Def"), saved);
    RepeatedEventSender* s = sender("");
    EXPECT_EQ(s->getProperty("interval")->description(), "step=0.1 min=0 max=100");
    EXPECT_EQ(s->getProperty("intervalRange")->description(), "step=0.1 min=0 max=100");
    EXPECT_EQ(s->getProperty("repeatCount")->description(), "step=1 min=-1 max=1000");
    EXPECT_FLOAT_EQ(s->interval(), 1.0f);
}

TEST_F(RepeatedSenderTest, ARunSendsRepeatCountPlusOneTimesOneIntervalApart)
{
    struct Case {
        const char* attributes;
        std::vector<double> sends; // game times, started at 0, frames of 1 s up to 6
    };
    // A repeatCount of 2 means the first send and two repeats, so three in all, and without
    // delayFirst the same run begins at 0 instead of 1. Without a repeatCount the run has no end
    // and fills all six seconds. An interval of zero or less plans no later send, so such a run
    // has the immediate send or none.
    const Case cases[] = {
        {R"(interval="1" repeatCount="2")", {1, 2, 3}},
        {R"(interval="1" repeatCount="2" delayFirst="false")", {0, 1, 2}},
        {R"(interval="1" repeatCount="0")", {1}},
        {R"(interval="1" repeatCount="0" delayFirst="false")", {0}},
        {R"(interval="1")", {1, 2, 3, 4, 5, 6}},
        {R"(interval="2" repeatCount="1")", {2, 4}},
        {R"(interval="0")", {}},
        {R"(interval="0" delayFirst="false")", {0}},
        {R"(interval="-1" delayFirst="false")", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // The clock goes back to 0 for each case, because the expected times are counted from
        // there.
        the<GameClock>()->setCurrentTime(0.0);
        RepeatedEventSender* s = sender(c.attributes);
        Heard& tick = listen(node, "tick");
        call(s, "start");
        // The first send of a run without delayFirst happens inside the start.
        EXPECT_EQ(tick.count(), !c.sends.empty() && c.sends[0] == 0.0 ? 1u : 0u);
        runTo(6.0);
        EXPECT_EQ(tick.times, c.sends);
        // Each send carries the sender itself as its payload, so a listener can tell which one
        // sent.
        EXPECT_EQ(tick.payloads, std::vector<void*>(c.sends.size(), s));
        NodeManager::destroy(node, false);
    }
}

TEST_F(RepeatedSenderTest, StartingAgainRestartsTheCountAndStopWithdrawsTheNextSend)
{
    struct Case {
        const char* what;
        void (*atOne)(RepeatedEventSender*, Node*); // at game time 1, after the first send
        std::vector<double> sends;
    };
    // Every run starts at 0 and has sent once when the action takes place at 1. A new start then
    // gives a full run of three more sends, at 2, 3 and 4, not just the two that were left. A stop
    // withdraws the send due at 2.
    const Case cases[] = {
        {"nothing", [](RepeatedEventSender*, Node*) {}, {1, 2, 3}},
        {"start callback", [](RepeatedEventSender* s, Node*) { call(s, "start"); }, {1, 2, 3, 4}},
        {"start event", [](RepeatedEventSender*, Node* n) { fire(n, "begin"); }, {1, 2, 3, 4}},
        {"stop callback", [](RepeatedEventSender* s, Node*) { call(s, "stop"); }, {1}},
        {"stop event", [](RepeatedEventSender*, Node* n) { fire(n, "end"); }, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        the<GameClock>()->setCurrentTime(0.0);
        RepeatedEventSender* s = sender(R"(interval="1" repeatCount="2" startEvent="begin" stopEvent="end")");
        Heard& tick = listen(node, "tick");
        fire(node, "begin");
        frame();
        c.atOne(s, node);
        // The longest expected run ends at 4, so running on to 8 would reveal a send too many.
        runTo(8.0);
        EXPECT_EQ(tick.times, c.sends);
        NodeManager::destroy(node, false);
    }
}

TEST_F(RepeatedSenderTest, AStopThenAStartMakesAFreshFullRun)
{
    RepeatedEventSender* s = sender(R"(interval="1" repeatCount="2")");
    Heard& tick = listen(node, "tick");
    call(s, "start");
    frame();
    call(s, "stop");
    runTo(4.0);
    // The stop came after one of three sends. The start at 4 does not resume that run: it sends
    // three times again, at 5, 6 and 7.
    call(s, "start");
    runTo(10.0);
    EXPECT_EQ(tick.times, (std::vector<double>{1, 5, 6, 7}));
}

TEST_F(RepeatedSenderTest, ASendThatFindsTheSenderInactiveEndsTheRunUntilTheNextStart)
{
    RepeatedEventSender* s = sender(R"(interval="1")");
    Heard& tick = listen(node, "tick");
    call(s, "start");
    frame(); // 1: sent
    // Making the sender inactive does not end the run by itself. The send due at 2 finds it
    // inactive, sends nothing and plans no further one.
    s->setActive(false);
    runTo(3.0); // 2: found inactive, the run ends
    EXPECT_FALSE(s->running());
    // Becoming active again does not revive the ended run, so nothing is heard until the start at
    // 5.
    s->setActive(true);
    runTo(5.0);
    EXPECT_EQ(tick.times, std::vector<double>{1});
    call(s, "start"); // at 5
    runTo(7.0);
    EXPECT_EQ(tick.times, (std::vector<double>{1, 6, 7}));
}

TEST_F(RepeatedSenderTest, StartAndStopEventsAreHeardWhileInactiveButAnInactiveStartSendsNothing)
{
    RepeatedEventSender* s = sender(R"(interval="1" delayFirst="false" startEvent="begin" stopEvent="end")");
    Heard& tick = listen(node, "tick");
    s->setActive(false);
    // Without delayFirst the first send is tried inside the start, so this run is over as soon as
    // it begins.
    fire(node, "begin");
    EXPECT_EQ(tick.count(), 0u); // the first send found it inactive
    // With the delay on, the start only plans a send and never looks at the active flag, so the
    // run counts as running although the sender is inactive.
    setText(s, "delayFirst", "true");
    fire(node, "begin");
    EXPECT_TRUE(s->running());
    fire(node, "end");
    EXPECT_FALSE(s->running());
}

TEST_F(RepeatedSenderTest, EveryDelayIsDrawnUniformlyWithinTheRange)
{
    constexpr int Draws = 200;
    constexpr unsigned Seed = 11;
    // The expected delays are drawn first with the sender's own formula, and the same seed is then
    // set again. Nothing else may call rand between the second seeding and the start, or every
    // delay would be compared with the wrong draw. The comparison is exact, so the arithmetic and
    // the final rounding to float have to match too.
    std::srand(Seed);
    std::vector<float> expected;
    for (int i = 0; i < Draws; ++i)
        expected.push_back(float(0.5f + double(1.0f) * (double(std::rand()) / 2147483647.0)));
    std::srand(Seed);
    RepeatedEventSender* s = sender(R"(interval="1" intervalRange="0.5")");
    TaskManager* tasks = the<TaskManager>();
    call(s, "start");
    float lowest = 2.0f, highest = 0.0f;
    for (int i = 0; i < Draws; ++i) {
        const float delay = tasks->duration(s->repeatTask());
        ASSERT_EQ(delay, expected[i]) << "draw " << i;
        ASSERT_GE(delay, 0.5f);
        ASSERT_LE(delay, 1.5f);
        lowest = std::min(lowest, delay);
        highest = std::max(highest, delay);
        // The frame is a millisecond longer than the delay, so the send falls into it and the next
        // delay is drawn before the loop reads it.
        frame(double(delay) + 1e-3);
    }
    EXPECT_EQ(s->sends(), unsigned(Draws));
    EXPECT_LT(lowest, 0.6f);
    EXPECT_GT(highest, 1.4f);
}

TEST_F(RepeatedSenderTest, LatenessAddsUpSinceEachDelayCountsFromTheFrameThatSent)
{
    RepeatedEventSender* s = sender(R"(interval="1")");
    Heard& tick = listen(node, "tick");
    call(s, "start");
    // Frames of 0.75 s: each send comes half a second late, and the next
    // delay counts from there.
    for (int i = 0; i < 8; ++i)
        frame(0.75);
    // Due at 1, the first send waits for the frame at 1.5, and the next is then due at 2.5 and
    // sent at 3. Delays counted from the due times would give six sends in these six seconds
    // instead of four.
    EXPECT_EQ(tick.times, (std::vector<double>{1.5, 3.0, 4.5, 6.0}));
}

TEST_F(RepeatedSenderTest, ADrawnDelayOfZeroOrLessSendsOncePerFrame)
{
    // interval 1 ± 10: a draw below 0.45 of the range gives a delay below 0.
    const auto negative = [] { return float(-9.0f + double(20.0f) * (double(std::rand()) / 2147483647.0)) <= 0.0f; };
    // Three draws in a row must be zero or less: one is made by the start and one after each of
    // the two sends. The search uses up draws, so the seed found is set again before the sender
    // starts.
    unsigned seed = 1;
    for (;; ++seed) {
        std::srand(seed);
        if (negative() && negative() && negative())
            break;
    }
    std::srand(seed);
    RepeatedEventSender* s = sender(R"(interval="1" intervalRange="10")");
    Heard& tick = listen(node, "tick");
    call(s, "start");
    for (unsigned frames = 1; frames <= 2; ++frames) {
        // A frame this short leaves no doubt that the sends come from delays already past.
        frame(0.001);
        EXPECT_EQ(tick.count(), frames) << "the re-armed send waits for the next frame's pass";
    }
}

TEST_F(RepeatedSenderTest, ChangingTheIntervalOfAnAutostartingSenderRestartsOnlyAfterTheLevelStarted)
{
    // With a repeatCount of 0 each run sends once, so every further send must belong to a new run.
    RepeatedEventSender* s = sender(R"(interval="1" repeatCount="0" autostart="true")");
    Heard& tick = listen(node, "tick");
    EXPECT_TRUE(s->running()); // started at SceneLoaded
    s->setInterval(2.0f); // before the level starts: the run goes on
    // The planned task still has its old duration, which shows that the new interval did not
    // replace it.
    EXPECT_FLOAT_EQ(the<TaskManager>()->duration(s->repeatTask()), 1.0f);
    frame();
    EXPECT_EQ(tick.times, std::vector<double>{1});
    setSceneState(SceneManager::SceneStarting);
    NodeManager::callInit(InitStage::LevelStarted);
    // The level has now started, so the change begins a new run at once: set at 1 with an interval
    // of 3, it sends at 4.
    setText(s, "interval", "3"); // at 1: a new run
    runTo(8.0);
    EXPECT_EQ(tick.times, (std::vector<double>{1, 4}));
}

TEST_F(RepeatedSenderTest, AnAutostartingSenderWithoutDelaySendsDuringSceneLoaded)
{
    // The send happens inside start, so the listener has to be there first. The node is loaded
    // directly, because the sender helper would start the scene before the count could be checked
    // in between.
    Heard& tick = listen(nullptr, "tick");
    node = load(R"(<node><RepeatedEventSender event=".tick" interval="1" repeatCount="0" autostart="true" delayFirst="false"/></node>)");
    EXPECT_EQ(tick.count(), 0u);
    start();
    EXPECT_EQ(tick.count(), 1u);
}

TEST_F(RepeatedSenderTest, ARemovedSenderSendsNoMoreAndLeavesNoTask)
{
    for (bool wholeNode : {false, true}) {
        SCOPED_TRACE(wholeNode ? "node destroyed" : "component freed");
        Heard& tick = listen(nullptr, "tick");
        RepeatedEventSender* s = sender(R"(interval="1" autostart="true")");
        // The event is moved off the node, so the listener would still hear a send after the node
        // is gone.
        setText(s, "event", ".tick");
        if (wholeNode)
            NodeManager::destroy(node, false);
        else
            ComponentManager::freeComponent(s->type(), s->handle);
        // The clock is not reset between the two rounds, so the end is counted from the current
        // time.
        runTo(now() + 3.0);
        EXPECT_EQ(tick.count(), 0u);
        // Silence alone could mean that a task ran and found no sender. No task left shows that
        // the pending send was withdrawn.
        EXPECT_EQ(the<TaskManager>()->numTasks(), 0u);
        if (!wholeNode)
            NodeManager::destroy(node, false);
    }
}

TEST_F(RepeatedSenderTest, AListenerMayRemoveTheSenderDuringItsSend)
{
    // The node is destroyed from within the sender's own send. Once the listeners return, the
    // sender must not count on its node or plan another send.
    struct Remover {
        Node* node = nullptr;
        int calls = 0;
        void on(void*)
        {
            ++calls;
            NodeManager::destroy(node, false);
        }
    } remover;
    sender(R"(interval="1")");
    remover.node = node;
    event(node, "tick")->connectMethod<Remover, &Remover::on>(&remover);
    call(get<RepeatedEventSender>(node), "start");
    runTo(4.0);
    // The run has no repeat limit, so without the removal there would be four calls by this time.
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(tasksScheduled(), 0u);
}

} // namespace
