// Behaviours bound to brain states, and the delayed sending of events.
#include "components/ai/BrainFixture.h"

#include "components/ai/IntruderBehaviour.h"
#include "components/ai/SendEventBehaviour.h"
#include "components/ai/WorldView.h"

#include <algorithm>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Fixture that watches behaviours follow the brain's state. record() points the node's
// BrainTestBehaviours at the shared log, a test then moves the brain by writing "currentState",
// and takeSorted() hands over what was logged. An entry reads as + for entered or - for left, the
// behaviour's name, the other state after < or >, and whether the behaviour was on at that moment;
// a "." stands where no other state is involved.
class BehaviourTest : public BrainTest {
protected:
    // The behaviours of the node, recording into `log`.
    void record(Node* n)
    {
        // The cast skips the Brain and other components, so a node can be passed whole. Call it
        // before the change under test, or the entries are missed.
        for (Component* c : n->components())
            if (auto* b = dynamic_cast<BrainTestBehaviour*>(c))
                b->log = &log;
    }
    // The swap empties the log, so each call returns only the entries since the last one. Sorting
    // keeps the tests free of the order in which behaviours sharing a state are told.
    std::vector<std::string> takeSorted()
    {
        std::vector<std::string> out;
        out.swap(log);
        std::sort(out.begin(), out.end());
        return out;
    }
    static bool on(Node* n, const char* name) { return get<BrainTestBehaviour>(n, name)->active(); }

    std::vector<std::string> log;
};

} // namespace

TEST_F(BehaviourTest, RegistersTheStateAndTheSenderProperties)
{
    EXPECT_TRUE(ComponentManager::isAbstract(Behaviour::_info.type));
    EXPECT_STREQ(SendEventBehaviour::_info.parentName.c_str(), "Behaviour");
    EXPECT_EQ(SendEventBehaviour::UpdateStages, unsigned(UpdateStage::TickLogic));
    // Looked up on the base class: "state" is declared there, and the sender below takes it from
    // XML by inheritance.
    const PropertyBase* state = ComponentManager::getComponentProperty(FixedSymbolize("Behaviour"), "state");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->saved());
    const PropertyBase* delay = ComponentManager::getComponentProperty(FixedSymbolize("SendEventBehaviour"), "delay");
    ASSERT_NE(delay, nullptr);
    EXPECT_STREQ(delay->description().c_str(), "step=0.1 min=0 max=10000");
    Node* n = load(R"(<node name="c"><Brain/><SendEventBehaviour state="alert" delay="2.5" event="beep" repeat="true"/></node>)");
    auto* s = get<SendEventBehaviour>(n);
    EXPECT_STREQ(s->stateName().c_str(), "alert");
    EXPECT_FLOAT_EQ(s->delay(), 2.5f);
    EXPECT_STREQ(s->event().c_str(), "beep");
    EXPECT_TRUE(s->repeat());
}

TEST_F(BehaviourTest, BehavioursOfOneStateSwitchTogetherWithTheStatesLeftAndEntered)
{
    // "a" and "b" share a state, "p" is bound to the parent state "conscious", and "e" has no
    // state at all.
    Node* n = level(R"(<node name="c"><Brain/>
        <BrainTestBehaviour name="a" state="alert"/><BrainTestBehaviour name="b" state="alert"/>
        <BrainTestBehaviour name="p" state="conscious"/><BrainTestBehaviour name="e"/></node>)");
    record(n);
    Brain* brain = get<Brain>(n);
    for (const char* name : {"a", "b", "p", "e"})
        EXPECT_FALSE(on(n, name)) << name << ": every behaviour starts the level off";

    write(brain, "currentState", Symbolize("alert"));
    // "p" logs nothing here or on the next move: "conscious" stays entered while the brain goes
    // from "routine" to "alert" to "alarm".
    EXPECT_EQ(takeSorted(), (std::vector<std::string>{"+a<routine on", "+b<routine on"}));
    write(brain, "currentState", Symbolize("alarm"));
    EXPECT_EQ(takeSorted(), (std::vector<std::string>{"-a>alarm off", "-b>alarm off"}));

    // The parent state is entered but never current while a child is.
    write(brain, "currentState", Symbolize("unconscious"));
    EXPECT_EQ(takeSorted(), std::vector<std::string>{"-p>unconscious off"});
    write(brain, "currentState", Symbolize("routine"));
    EXPECT_EQ(takeSorted(), std::vector<std::string>{"+p<unconscious off"});
    EXPECT_FALSE(on(n, "p"));
    write(brain, "currentState", Symbolize("conscious"));
    EXPECT_TRUE(log.empty()) << "moving up into a state already entered enters nothing";
    get<BrainTestBehaviour>(n, "p")->setActive(true);
    EXPECT_TRUE(on(n, "p")) << "while the parent itself is current it may be switched on";

    // Switching on outside the state is refused; off always applies.
    write(brain, "currentState", Symbolize("routine"));
    // "a" is refused because "routine" is current, "e" because it has no state to be in.
    for (const char* name : {"a", "e"}) {
        write(get<BrainTestBehaviour>(n, name), "active", true);
        EXPECT_FALSE(on(n, name)) << name;
    }
    write(brain, "currentState", Symbolize("alert"));
    EXPECT_TRUE(on(n, "a"));
    write(get<BrainTestBehaviour>(n, "a"), "active", false);
    EXPECT_FALSE(on(n, "a"));
    write(get<BrainTestBehaviour>(n, "a"), "active", true);
    EXPECT_TRUE(on(n, "a"));
    EXPECT_FALSE(on(n, "e")) << "a behaviour without a state is never switched on";
}

TEST_F(BehaviourTest, WritingTheStateToOrAwayFromTheCurrentOneSwitchesAtOnce)
{
    Node* n = level(R"(<node name="c"><Brain/><BrainTestBehaviour name="x" state="alert"/></node>)");
    record(n);
    Brain* brain = get<Brain>(n);
    write(brain, "currentState", Symbolize("alert"));
    // Drops the entry logged on reaching "alert", so only the rebinding below is seen.
    log.clear();
    auto* x = get<BrainTestBehaviour>(n, "x");
    write(x, "state", Symbolize("routine"));
    // The brain itself did not move, so there is no next state to name and the entry has "."
    // instead.
    EXPECT_EQ(takeSorted(), std::vector<std::string>{"-x>. off"});
    write(x, "state", Symbolize("alert"));
    EXPECT_EQ(takeSorted(), std::vector<std::string>{"+x<. on"});
    // The old state's events reach it no more.
    write(x, "state", Symbolize("panic"));
    // Rebinding while "alert" was current logs a leave of its own; it is cleared so that the empty
    // log below speaks for the brain's moves alone.
    log.clear();
    write(brain, "currentState", Symbolize("routine"));
    write(brain, "currentState", Symbolize("alert"));
    EXPECT_TRUE(log.empty());
    write(brain, "currentState", Symbolize("panic"));
    EXPECT_EQ(takeSorted(), std::vector<std::string>{"+x<alert on"});
}

TEST_F(BehaviourTest, ABehaviourInItsStateAtSceneLoadedWaitsForTheNextEntry)
{
    Node* n = load(R"(<node name="c"><Brain currentState="alert"/><BrainTestBehaviour name="x" state="alert"/></node>)");
    // Recording has to begin before start(), which is when the binding entries are logged.
    record(n);
    start();
    // The last entry logged says "on", yet the behaviour ends up off: starting the scene switches
    // it off again without another entry.
    EXPECT_FALSE(on(n, "x"));
    EXPECT_EQ(log, (std::vector<std::string>{"-x>. off", "+x<. on"})) << "bound again while its state was current";
    startLevel();
    Brain* brain = get<Brain>(n);
    EXPECT_FALSE(on(n, "x"));
    write(brain, "currentState", Symbolize("alert"));
    EXPECT_TRUE(on(n, "x"));
}

// ---- SendEventBehaviour

class SendEventBehaviourTest : public BehaviourTest {
protected:
    // A creature with a sender of those attributes, its "beep" heard, started.
    SendEventBehaviour* sender(const std::string& attributes)
    {
        m_node = load(R"(<node name="c"><Brain/><SendEventBehaviour )" + attributes + "/></node>");
        // Connected before the scene starts, so that even a send during start-up would be heard.
        heard.listen(m_node, {"beep"});
        start();
        startLevel();
        return get<SendEventBehaviour>(m_node);
    }
    // Uses m_node, so sender() has to run first.
    void enter(const char* state) { write(get<Brain>(m_node), "currentState", Symbolize(state)); }
    // Frames of 0.5 s until game time has moved on by `seconds`.
    void run(double seconds)
    {
        const double end = now() + seconds;
        // The small tolerance keeps rounding in the summed time from adding a frame. A span that
        // is no multiple of 0.5 is rounded up: 1.2 takes three frames.
        while (now() < end - 1e-9)
            frame(0.5);
    }

    Node* m_node = nullptr;
    BrainHeard heard;
};

TEST_F(SendEventBehaviourTest, DelayTwoSendsOnceTwoSecondsAfterEntryUnlessLeftFirst)
{
    SendEventBehaviour* s = sender(R"(state="alert" delay="2" event="beep")");
    // Entering at 1.0 rather than 0 shows that the delay counts from the entry: 1.0 + 2 gives 3.0.
    run(1.0);
    enter("alert");
    EXPECT_TRUE(s->active());
    run(6.0);
    EXPECT_EQ(heard.times, std::vector<double>{3.0});
    EXPECT_EQ(heard.payloads, std::vector<void*>{s}) << "the behaviour is the payload";

    // Left after one second: cancelled; entered again: a new two seconds.
    enter("routine");
    enter("alert");
    // Entered at 7.0 and left at 8.0, so a timer that was not cancelled would show up as a send at
    // 9.0. The next entry is at 11.0, which gives 13.0.
    run(1.0);
    enter("routine");
    EXPECT_FALSE(s->pending());
    run(3.0);
    enter("alert");
    run(3.0);
    EXPECT_EQ(heard.times, (std::vector<double>{3.0, 13.0}));
}

TEST_F(SendEventBehaviourTest, RepeatingSendsEveryDelayUntilLeftAndStandsStillWhilePaused)
{
    SendEventBehaviour* s = sender(R"(state="alert" delay="2" event="beep" repeat="true")");
    enter("alert");
    run(6.0);
    EXPECT_EQ(heard.times, (std::vector<double>{2.0, 4.0, 6.0}));
    the<GameClock>()->setPaused(true);
    // Plain frames instead of run(), which waits for game time to move and would never return
    // while the clock is paused.
    for (int i = 0; i < 20; ++i)
        frame(0.5);
    EXPECT_EQ(heard.times.size(), 3u);
    the<GameClock>()->setPaused(false);
    run(2.0);
    // The fourth send comes at 8.0, one delay after 6.0 in game time; the ten seconds of paused
    // frames count for nothing.
    EXPECT_EQ(heard.times, (std::vector<double>{2.0, 4.0, 6.0, 8.0}));
    enter("alarm");
    EXPECT_FALSE(s->pending());
    run(10.0);
    EXPECT_EQ(heard.times.size(), 4u);
}

TEST_F(SendEventBehaviourTest, RepeatingWithDelayZeroSendsOncePerFrame)
{
    sender(R"(state="alert" delay="0" event="beep" repeat="true")");
    enter("alert");
    for (int i = 0; i < 10; ++i)
        frame(0.1);
    // A repeat without delay waits for the next frame instead of sending again within the same
    // one.
    EXPECT_EQ(heard.times.size(), 10u);
    enter("routine");
    frame(0.1);
    EXPECT_EQ(heard.times.size(), 10u);
}

TEST_F(SendEventBehaviourTest, UnderAParentStateItSchedulesWhileStayingOff)
{
    SendEventBehaviour* s = sender(R"(state="conscious" delay="1" event="beep")");
    // Leaves "conscious" first, so that going to "routine" is a fresh entry into the parent.
    enter("unconscious");
    enter("routine"); // enters "conscious" too
    EXPECT_FALSE(s->active());
    // The timer hangs on entering the state, not on being active: the current state is the child
    // "routine", so the behaviour stays off while its send is due.
    EXPECT_TRUE(s->pending());
    run(2.0);
    EXPECT_EQ(heard.times.size(), 1u);
    enter("unconscious");
    enter("routine");
    // No time passes between these moves, so the send scheduled by the second entry is still
    // waiting when it is cancelled.
    enter("unconscious"); // leaves "conscious": cancelled
    run(2.0);
    EXPECT_EQ(heard.times.size(), 1u);
}

TEST_F(SendEventBehaviourTest, ANewEventWhileActiveInItsStateRestartsTheTimer)
{
    SendEventBehaviour* s = sender(R"(state="alert" delay="2" event="beep")");
    BrainHeard other;
    other.listen(m_node, {"boop"});
    enter("alert");
    run(1.0);
    // Written at 1.0, which moves the due time from 2.0 to 3.0. At 2.5 neither event has been
    // sent, and "boop" then arrives at 3.0.
    write(s, "event", Symbolize("boop"));
    run(1.5);
    EXPECT_TRUE(heard.times.empty());
    run(1.0);
    EXPECT_EQ(other.times, std::vector<double>{3.0});
    // Off in another state: only stored, no timer.
    enter("routine");
    write(s, "event", Symbolize("beep"));
    EXPECT_FALSE(s->pending());
}

TEST_F(BehaviourTest, AnIntruderBehaviourSeesTheWorldViewsIntruderWhileTheViewLasts)
{
    Node* n = level(R"(<node name="c"><Brain/><WorldView/><IntruderBehaviour state="alert"/></node>)");
    Node* bird = level(R"(<node name="bird"/>)");
    auto* b = get<IntruderBehaviour>(n);
    EXPECT_STREQ(IntruderBehaviour::_info.parentName.c_str(), "Behaviour");
    EXPECT_EQ(b->intruder(), nullptr);
    get<WorldView>(n)->setIntruder(bird, nullptr);
    EXPECT_EQ(b->intruder(), bird);
    // The view goes while the behaviour stays, so intruder() must notice the loss and return null
    // rather than the bird it gave before.
    n->removeComponent(get<WorldView>(n), true);
    EXPECT_EQ(b->intruder(), nullptr) << "a removed world view is not read";

    // Without a world view from the start the answer is null as well, so callers have to check for
    // it.
    Node* blind = level(R"(<node name="blind"><Brain/><IntruderBehaviour state="alert"/></node>)");
    EXPECT_EQ(get<IntruderBehaviour>(blind)->intruder(), nullptr);
}
