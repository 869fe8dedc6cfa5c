// Delayed senders: one movable send, or one send per trigger, out at the end
// of the frame whose game time reached the deadline.
#include "components/logic/RoutingFixture.h"

#include "components/logic/DelayedEventSender.h"
#include "components/logic/DelayedEventSenderMultiple.h"
#include "componentsystem/ComponentManager.h"

#include <string>
#include <vector>

namespace KRN::Test {

// Logs every update stage it runs in; in the first stage of its first frame
// it emits "go" on its node.
class DelayStageProbe : public Component {
    // The mask 0x1FFFF has its lowest 17 bits set, one for each stage the probe runs in. The log
    // size expected in the delay-zero test depends on this number.
    KRN_COMPONENT(DelayStageProbe, Component, 0x1FFFFu)
public:
    // The stage name is logged before the event goes out, and "go emitted" after emit() returns. A
    // sender that sent from inside its trigger would therefore put its "sent" entry between the
    // two.
    void update(UpdateStage::Enum stage)
    {
        if (!log)
            return;
        log->push_back(UpdateStage::name(stage));
        if (stage == UpdateStage::TickFirst && !fired) {
            fired = true;
            Singleton<EventManager>::instance()->getEvent(owner(), "go")->emit(nullptr);
            log->push_back("go emitted");
        }
    }
    // Borrowed from the test, and null switches the probe off. The test sets it back to null
    // before it destroys the node.
    std::vector<std::string>* log = nullptr;
    // Limits the probe to one emission in its lifetime, however many frames follow.
    bool fired = false;
};

KRN_REGISTER_COMPONENT(DelayStageProbe)

} // namespace KRN::Test

using namespace KRN;
using namespace KRN::Test;

namespace {

class DelayedSenderTest : public RoutingTest {
protected:
    // A node "n" with one sender of the class, with the attributes given.
    Node* sender(const char* className, const char* attributes)
    {
        const std::string xml = std::string(R"(<node name="n"><)") + className + " " + attributes + "/></node>";
        return load(xml.c_str());
    }
    // Looks up by the type of the base class, so one helper serves both senders. The cast holds
    // because DelayedEventSenderMultiple derives from DelayedEventSender.
    static DelayedEventSender* senderOf(Node* n)
    {
        return static_cast<DelayedEventSender*>(
            n->getComponentByType(DelayedEventSender::_info.type, true, Symbol()));
    }
};

const char* const kBothSenders[] = {"DelayedEventSender", "DelayedEventSenderMultiple"};

TEST_F(DelayedSenderTest, RegistersBothClassesWithTheSenderProperties)
{
    EXPECT_STREQ(DelayedEventSender::_info.parentName.c_str(), "OnEvent");
    EXPECT_STREQ(DelayedEventSenderMultiple::_info.parentName.c_str(), "DelayedEventSender");
    EXPECT_EQ(propertyNames("DelayedEventSender"), (std::vector<std::string>{"sendEvent", "delay", "cancelEvent"}));
    EXPECT_EQ(propertyNames("DelayedEventSender::Def"),
              (std::vector<std::string>{"sendEvent", "delay", "cancelEvent"}));
    // The multiple sender adds no properties of its own, so its attributes have to be read through
    // those it inherits, as the element below checks.
    EXPECT_TRUE(propertyNames("DelayedEventSenderMultiple").empty());
    // The inherited properties read from its element.
    Node* n = sender("DelayedEventSenderMultiple", R"(event="go" sendEvent="out" delay="2.5" cancelEvent="halt")");
    DelayedEventSender* s = senderOf(n);
    EXPECT_STREQ(s->sendEvent().c_str(), "out");
    EXPECT_FLOAT_EQ(s->delay(), 2.5f);
    EXPECT_STREQ(s->cancelEvent().c_str(), "halt");
}

// The triggers come at 0 and 1 with a delay of 2. The single sender has one deadline, which the
// second trigger moves from 2 to 3. The multiple sender keeps both, at 2 and 3. The result must
// not depend on whether the event or the "trigger" callback starts it.
TEST_F(DelayedSenderTest, TwoTriggersTwoSecondsApartMoveTheSingleSendOrMakeTwo)
{
    struct Case {
        const char* className;
        bool byCallback; // "trigger" instead of the event
        std::vector<double> sends;
    };
    const Case cases[] = {
        {"DelayedEventSender", false, {3.0}},
        {"DelayedEventSender", true, {3.0}},
        {"DelayedEventSenderMultiple", false, {2.0, 3.0}},
        {"DelayedEventSenderMultiple", true, {2.0, 3.0}},
    };
    start(); // nodes loaded from now on reach SceneLoaded at once
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + (c.byCallback ? " by trigger" : " by event"));
        // All cases share one clock and the expected times are absolute, so each case starts again
        // from 0.
        the<GameClock>()->setCurrentTime(0.0);
        Node* n = sender(c.className, R"(event="go" sendEvent="out" delay="2")");
        DelayedEventSender* s = senderOf(n);
        Heard& out = listen(n, "out");
        const auto pull = [&] {
            if (c.byCallback)
                s->getProperty("trigger")->call(s);
            else
                fire(n, "go");
        };
        pull(); // at 0
        frame();
        pull(); // at 1
        runTo(5.0);
        EXPECT_EQ(out.times, c.sends);
        // The payload of each send is the sender component itself, whatever triggered it.
        EXPECT_EQ(out.payloads, std::vector<void*>(c.sends.size(), s));
        NodeManager::destroy(n, false);
    }
}

// Delay zero still means a scheduled send: it waits until all stages of the frame have run. A
// direct send from the trigger would land at log index 1, ahead of "go emitted".
TEST_F(DelayedSenderTest, DelayZeroSendsAfterEveryStageOfTheFrameNeverInsideTheTrigger)
{
    std::vector<std::string> log;
    start();
    for (const char* className : kBothSenders) {
        SCOPED_TRACE(className);
        log.clear();
        const std::string xml =
            std::string(R"(<node name="n"><DelayStageProbe/><)") + className + R"( event="go" sendEvent="out"/></node>)";
        Node* n = load(xml.c_str());
        Heard& out = listen(n, "out");
        out.log = &log;
        out.tag = "sent";
        get<DelayStageProbe>(n)->log = &log;
        frame();
        // Asserted, since the next line reads the first payload.
        ASSERT_EQ(out.count(), 1u);
        EXPECT_EQ(out.payloads[0], senderOf(n));
        // TickFirst, the trigger, the other sixteen stages, then the send.
        ASSERT_EQ(log.size(), 19u);
        // Index 0 is the first stage, 1 the trigger, 2 to 17 the other sixteen stages and 18 the
        // send, which makes 19 entries.
        EXPECT_EQ(log[1], "go emitted");
        EXPECT_EQ(log[17], "PostSound");
        EXPECT_EQ(log[18], "sent");
        get<DelayStageProbe>(n)->log = nullptr;
        NodeManager::destroy(n, false);
    }
}

// The first sender fires at 1 from the task pass and thereby triggers the second, which has no
// delay. Its task is added while the pass is running and must still be handled there. Left for the
// next frame, it would go out at 2.
TEST_F(DelayedSenderTest, ASendTriggeredFromATaskGoesOutInTheSamePass)
{
    Node* n = load(R"(<node name="n">
        <DelayedEventSender name="first" event="go" sendEvent="relay" delay="1"/>
        <DelayedEventSender name="second" event="relay" sendEvent="out"/>
    </node>)");
    start();
    Heard& out = listen(n, "out");
    fire(n, "go");
    runTo(3.0);
    EXPECT_EQ(out.times, std::vector<double>{1.0});
}

// Two triggers leave one pending send in the single sender and two in the multiple one, and a
// single cancel must withdraw them all. Running to 4 passes the old deadline at 2. The trigger at
// 4 then sends at 4 + 2 = 6, so cancelling leaves the sender usable.
TEST_F(DelayedSenderTest, TheCancelEventWithdrawsWhatIsPendingAndLaterTriggersSendNormally)
{
    start();
    for (const char* className : kBothSenders) {
        SCOPED_TRACE(className);
        the<GameClock>()->setCurrentTime(0.0);
        Node* n = sender(className, R"(event="go" sendEvent="out" delay="2" cancelEvent="halt")");
        Heard& out = listen(n, "out");
        fire(n, "halt"); // nothing pending: no effect
        fire(n, "go");
        fire(n, "go");
        frame();
        fire(n, "halt"); // at 1, before the deadline
        runTo(4.0);
        EXPECT_TRUE(out.times.empty());
        fire(n, "go"); // at 4
        runTo(8.0);
        EXPECT_EQ(out.times, std::vector<double>{6.0});
        NodeManager::destroy(n, false);
    }
}

// Game time stands still during the five paused frames, so the deadline at 2 is not reached. A
// zero delay is due at once and goes out, but just once, not in each frame. After the pause the
// first sender still sends at 2, as the paused frames added nothing.
TEST_F(DelayedSenderTest, PausedGameTimeHoldsTheSendButDelayZeroStillGoesOutThatFrame)
{
    Node* n = load(R"(<node name="n">
        <DelayedEventSender name="later" event="go" sendEvent="later" delay="2"/>
        <DelayedEventSender name="now" event="go" sendEvent="now"/>
    </node>)");
    start();
    Heard& later = listen(n, "later");
    Heard& now = listen(n, "now");
    the<GameClock>()->setPaused(true);
    fire(n, "go");
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(now.count(), 1u);
    EXPECT_EQ(later.count(), 0u);
    the<GameClock>()->setPaused(false);
    runTo(2.0);
    EXPECT_EQ(later.times, std::vector<double>{2.0});
}

TEST_F(DelayedSenderTest, ARemovedSenderNeverSendsAndLeavesNoTask)
{
    struct Case {
        const char* className;
        bool wholeNode; // the node destroyed, or the component alone
    };
    const Case cases[] = {
        {"DelayedEventSender", false},
        {"DelayedEventSender", true},
        {"DelayedEventSenderMultiple", false},
        {"DelayedEventSenderMultiple", true},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + (c.wholeNode ? ", node destroyed" : ", component freed"));
        // The listener sits on the global event, which the leading dot in ".out" addresses. It
        // therefore outlives the node and can notice a send that comes after the removal.
        Heard& out = listen(nullptr, "out");
        Node* n = sender(c.className, R"(event="go" sendEvent=".out" delay="1")");
        DelayedEventSender* s = senderOf(n);
        fire(n, "go");
        fire(n, "go");
        if (c.wholeNode)
            NodeManager::destroy(n, false);
        else
            ComponentManager::freeComponent(s->type(), s->handle);
        // Checked before the next frame runs: removal itself has to withdraw the tasks, rather
        // than leaving them to find their sender gone at the deadline.
        EXPECT_EQ(tasksScheduled(), 0u);
        frame();
        frame();
        EXPECT_EQ(out.count(), 0u);
        EXPECT_EQ(the<TaskManager>()->numTasks(), 0u);
        // Freeing the component alone leaves its node alive, so it is destroyed here before the
        // next case loads another "n".
        if (!c.wholeNode)
            NodeManager::destroy(n, false);
    }
}

// In half-second frames the triggers at 0 and 0.5 are due at 1 and 1.5. The pending list thus
// shrinks from two to one to none, since a send is dropped from it once it has gone out.
TEST_F(DelayedSenderTest, TheMultipleSenderForgetsEachSendThatWentOut)
{
    Node* n = sender("DelayedEventSenderMultiple", R"(event="go" sendEvent="out" delay="1")");
    start();
    auto* s = get<DelayedEventSenderMultiple>(n);
    fire(n, "go");
    frame(0.5);
    fire(n, "go");
    EXPECT_EQ(s->pendingSends().size(), 2u);
    frame(0.5);
    EXPECT_EQ(s->pendingSends().size(), 1u);
    frame(0.5);
    EXPECT_TRUE(s->pendingSends().empty());
    frame(0.5);
    EXPECT_EQ(the<TaskManager>()->numTasks(), 1u); // the unused single task only
}

// Inactivity blocks incoming events, including the cancel event, but not a send already scheduled.
// The trigger at 0 is due at 2. Had the second trigger at 1 been heard, the send would have moved
// to 3.
TEST_F(DelayedSenderTest, AnInactiveDeactivateableSenderHearsNothingButItsPendingSendGoesOut)
{
    Node* n = load(R"(<node name="n">
        <DelayedEventSender event="go" sendEvent="out" delay="2" cancelEvent="halt" deactivateable="true"/>
    </node>)");
    start();
    auto* s = get<DelayedEventSender>(n);
    Heard& out = listen(n, "out");
    fire(n, "go");
    frame(); // 1
    s->setActive(false);
    fire(n, "halt"); // unheard
    fire(n, "go");   // unheard: the deadline stays at 2
    runTo(5.0);
    EXPECT_EQ(out.times, std::vector<double>{2.0});

    // Active again, the sender hears both events: the new send would be due at 7, but the cancel
    // withdraws it, so the list of times stays as it was.
    s->setActive(true);
    fire(n, "go"); // at 5
    fire(n, "halt");
    runTo(8.0);
    EXPECT_EQ(out.times, std::vector<double>{2.0});
}

// start() is deliberately not called here, so the scene never reaches SceneLoaded. A trigger in
// that state is dropped, not stored for later.
TEST_F(DelayedSenderTest, BeforeSceneLoadedATriggerSchedulesNothing)
{
    Node* n = sender("DelayedEventSender", R"(event="go" sendEvent=".out")");
    Heard& out = listen(nullptr, "out");
    auto* s = get<DelayedEventSender>(n);
    s->getProperty("trigger")->call(s);
    EXPECT_EQ(tasksScheduled(), 0u);
    frame();
    EXPECT_EQ(out.count(), 0u);
}

} // namespace
