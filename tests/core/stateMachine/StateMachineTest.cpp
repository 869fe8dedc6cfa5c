#include "core/stateMachine/StateMachine.h"

#include "core/EventManager.h"
#include "core/PropertyRegistrar.h"
#include "core/stateMachine/AnimationState.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/Transition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// An object with a bool property "TestSwitch.on".
struct Switch {
    bool on = false;
    bool isOn() { return on; }
    bool above(float limit) { return value > limit; }
    float value = 0.0f;
};

class StateMachineTest : public ::testing::Test {
protected:
    struct Probe {
        std::string label;
        std::vector<std::string>* log;
        void on(void*) { log->push_back(label); }
    };

    void SetUp() override
    {
        PropertyRegistrar<Switch> p("TestSwitch");
        p.member("on", &Switch::on, false);
        p.member("value", &Switch::value, 0.0f);
    }
    void TearDown() override
    {
        machine.reset();
        Singleton<EventManager>::instance()->clear();
    }

    // A state with the global events enter<Name> and exit<Name>, recorded as "+name" and "-name".
    State* state(const char* name, State* parent = nullptr, bool probability = false)
    {
        State* s = probability ? new ProbabilityState(name, true, nullptr) : new State(name, true, nullptr);
        s->setParent(parent);
        probe(s->enterEvent(), std::string("+") + name);
        probe(s->exitEvent(), std::string("-") + name);
        machine->registerState(s);
        return s;
    }
    void probe(Event* event, const std::string& label)
    {
        probes.push_back({label, &log});
        event->connectMethod<Probe, &Probe::on>(&probes.back());
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    using Log = std::vector<std::string>;

    std::unique_ptr<StateMachine> machine = std::make_unique<StateMachine>();
    std::vector<std::string> log;
    std::deque<Probe> probes;
};

} // namespace

TEST_F(StateMachineTest, ChangeAcrossAParentLeavesAndEntersFromTheInsideOut)
{
    State* p = state("p");
    State* a = state("a", p);
    State* b = state("b", p);
    State* c = state("c");
    State* q = state("q");
    State* d = state("d", q);
    machine->setDefaultState(a);
    EXPECT_EQ(take(), Log{"+a"}); // the first change enters no ancestors

    machine->changeState(b); // a sibling under p
    EXPECT_EQ(take(), (Log{"-a", "+b"}));
    machine->changeState(c); // out of p
    EXPECT_EQ(take(), (Log{"-b", "-p", "+c"}));
    machine->changeState(d); // into q from outside
    EXPECT_EQ(take(), (Log{"-c", "+d", "+q"}));
    machine->changeState(a);
    EXPECT_EQ(take(), (Log{"-d", "-q", "+a", "+p"}));
    EXPECT_TRUE(machine->isInState(Symbolize("p"), true));
    EXPECT_FALSE(machine->isInState(Symbolize("p"), false));
}

TEST_F(StateMachineTest, ChildAndParentChangesEnterOnlyWhatWasNotActive)
{
    State* p = state("p");
    State* c = state("c", p);
    machine->setDefaultState(p);
    take();
    machine->changeState(c); // down into a child: p stays entered
    EXPECT_EQ(take(), Log{"+c"});
    machine->changeState(p); // back up: c is left, p is not entered again
    EXPECT_EQ(take(), Log{"-c"});
    machine->changeState(p); // to itself: left and entered again
    EXPECT_EQ(take(), (Log{"-p", "+p"}));
}

TEST_F(StateMachineTest, EventTransitionPassesOncePerEventWhileItsStateIsCurrent)
{
    State* idle = state("idle");
    State* alarm = state("alarm");
    idle->addTransition(new EventTransition(alarm, "onNoise"));
    alarm->addTransition(new EventTransition(idle, "onQuiet"));
    Event* noise = Singleton<EventManager>::instance()->getEvent(Symbolize("onNoise"));
    Event* quiet = Singleton<EventManager>::instance()->getEvent(Symbolize("onQuiet"));
    machine->setDefaultState(idle);
    take();

    machine->update();
    EXPECT_EQ(machine->currentState(), idle);
    quiet->emit(nullptr); // while alarm is not current: forgotten when alarm is entered
    noise->emit(nullptr); // events never change the state by themselves
    EXPECT_EQ(machine->currentState(), idle);
    machine->update();
    EXPECT_EQ(machine->currentState(), alarm);
    EXPECT_EQ(take(), (Log{"-idle", "+alarm"}));
    machine->update();
    EXPECT_EQ(machine->currentState(), alarm);
    quiet->emit(nullptr);
    machine->update();
    EXPECT_EQ(machine->currentState(), idle);
}

TEST_F(StateMachineTest, PropertyTransitionFollowsItsBoolProperty)
{
    Switch sw;
    State* off = state("off");
    State* on = state("on");
    auto* toOn = new PropertyTransition(on);
    toOn->addProperty("TestSwitch.on", true, &sw);
    off->addTransition(toOn);
    auto* toOff = new PropertyTransition(off);
    toOff->addProperty("TestSwitch.on", false, &sw);
    toOff->addCondition(Condition1<float>::create<Switch, &Switch::above>(&sw, 1.0f, true));
    on->addTransition(toOff);
    machine->setDefaultState(off);

    machine->update();
    EXPECT_EQ(machine->currentState(), off);
    sw.on = true;
    machine->update();
    EXPECT_EQ(machine->currentState(), on);
    sw.on = false; // the property holds, the condition object does not
    machine->update();
    EXPECT_EQ(machine->currentState(), on);
    sw.value = 2.0f;
    machine->update();
    EXPECT_EQ(machine->currentState(), off);
}

TEST_F(StateMachineTest, AllOrAnyWithoutConditions)
{
    State* a = state("a");
    State* b = state("b");
    PropertyTransition any(b, false);
    PropertyTransition all(b, true);
    EXPECT_FALSE(any.evaluate());
    EXPECT_TRUE(all.evaluate());
    Switch sw;
    any.addCondition(Condition0::create<Switch, &Switch::isOn>(&sw, true));
    any.addCondition(Condition0::create<Switch, &Switch::isOn>(&sw, false));
    EXPECT_TRUE(any.evaluate());
    (void)a;
}

TEST_F(StateMachineTest, InnerTransitionsComeFirstAndParentsDoNotResendTheCurrentState)
{
    Switch sw;
    sw.on = true;
    State* p = state("p");
    State* c = state("c", p);
    State* x = state("x");
    State* y = state("y");
    auto pass = [&](State* target) {
        auto* t = new PropertyTransition(target);
        t->addProperty("TestSwitch.on", true, &sw);
        return t;
    };
    p->addTransition(pass(c)); // to the current child: skipped in the parent's update
    p->addTransition(pass(x));
    c->addTransition(pass(y));
    machine->setDefaultState(c);
    machine->update();
    EXPECT_EQ(machine->currentState(), y); // c's own transition wins over p's

    machine->changeState(c);
    Transition* removed = c->transitions().front();
    c->removeTransition(removed); // kept, not deleted
    EXPECT_EQ(removed->holders(), 0);
    delete removed;
    machine->update();
    EXPECT_EQ(machine->currentState(), x); // p's first is skipped, its second fires
}

TEST_F(StateMachineTest, StateMayReenterItself)
{
    State* s = state("s");
    s->addTransition(new PropertyTransition(s));
    machine->setDefaultState(s);
    take();
    machine->update();
    EXPECT_EQ(take(), (Log{"-s", "+s"}));
}

TEST_F(StateMachineTest, ProbabilityStateChoosesByWeightWithAFixedSeed)
{
    State* roll = state("roll", nullptr, true);
    State* heads = state("heads");
    State* tails = state("tails");
    auto* toHeads = new ProbabilityPropertyTransition(heads, 2.0f);
    auto* toTails = new ProbabilityPropertyTransition(tails, 1.0f);
    roll->addTransition(toHeads);
    roll->addTransition(toTails);
    // Normalised after each addition: 2 becomes 1, then 1 and 1 become 0.5 each.
    EXPECT_FLOAT_EQ(toHeads->probability(), 0.5f);
    EXPECT_FLOAT_EQ(toTails->probability(), 0.5f);
    machine->setDefaultState(roll);

    // The choice is the first candidate whose running total exceeds a draw
    // from 0 to 1: the same seed gives the same sequence of choices.
    auto run = [&](unsigned seed) {
        std::srand(seed);
        std::vector<State*> picks;
        for (int i = 0; i < 200; ++i) {
            machine->changeState(roll);
            machine->update();
            picks.push_back(machine->currentState());
        }
        return picks;
    };
    const std::vector<State*> first = run(7);
    EXPECT_EQ(run(7), first);
    std::srand(7);
    for (State* pick : first) {
        const float r = float(std::rand()) / 2147483647.0f;
        EXPECT_EQ(pick, r < 0.5f ? heads : tails);
    }
    const long headsCount = std::count(first.begin(), first.end(), heads);
    EXPECT_GT(headsCount, 60);
    EXPECT_LT(headsCount, 140);
}

TEST_F(StateMachineTest, RemovingAndRegisteringStates)
{
    State* a = state("a");
    State* b = state("b");
    machine->setDefaultState(a);
    machine->removeState("a");
    EXPECT_EQ(machine->getState("a"), a); // the default stays
    machine->changeState(b);
    take();
    machine->removeState("b");
    EXPECT_EQ(machine->currentState(), a);
    EXPECT_EQ(take(), (Log{"-b", "+a"}));
    EXPECT_EQ(machine->getState("b"), nullptr);
    delete b;

    State* second = new State("a");
    machine->registerState(second);
    EXPECT_EQ(machine->getState("a"), a); // the first keeps the name
    EXPECT_EQ(second->machine(), machine.get());
    delete second;
    machine->changeState("nothing");
    EXPECT_EQ(machine->currentState(), a);
}

TEST_F(StateMachineTest, SharedTransitionIsDeletedByItsLastHolder)
{
    State* a = new State("a");
    State* b = new State("b");
    auto* shared = new PropertyTransition(b);
    a->addTransition(shared);
    b->addTransition(shared);
    EXPECT_EQ(shared->holders(), 2);
    delete a;
    EXPECT_EQ(shared->holders(), 1);
    delete b; // deletes the transition (checked by the sanitizer)
}

TEST_F(StateMachineTest, DeletedEventTransitionHearsNothing)
{
    State* a = state("a");
    State* b = state("b");
    a->addTransition(new EventTransition(b, "onPing"));
    Event* ping = Singleton<EventManager>::instance()->getEvent(Symbolize("onPing"));
    EXPECT_EQ(ping->numConnections(), 1u);
    machine->clearStates();
    EXPECT_EQ(ping->numConnections(), 0u);
    ping->emit(nullptr);
}

TEST(StateMachineDeathTest, UnregisteredDefaultStateIsFatal)
{
    StateMachine machine;
    EXPECT_DEATH(machine.setDefaultState("ghost"), "state ghost not registered!");
}

TEST_F(StateMachineTest, ChangeSignalCarriesThePreviousStateBetweenLeavingAndEntering)
{
    State* idle = state("idle");
    State* alarm = state("alarm");
    std::vector<void*> payloads;
    struct Recorder {
        Log* log;
        std::vector<void*>* payloads;
        void on(void* previous)
        {
            payloads->push_back(previous);
            log->push_back("changed");
        }
    } recorder{&log, &payloads};
    Event changed;
    changed.connectMethod<Recorder, &Recorder::on>(&recorder);
    machine->setChangeSignal(&changed);

    machine->setDefaultState(idle);
    EXPECT_EQ(take(), (Log{"changed", "+idle"}));
    machine->changeState(alarm);
    EXPECT_EQ(take(), (Log{"-idle", "changed", "+alarm"}));
    EXPECT_EQ(payloads, (std::vector<void*>{nullptr, idle}));

    // A machine without a change signal changes all the same.
    machine->setChangeSignal(nullptr);
    machine->changeState(idle);
    EXPECT_EQ(take(), (Log{"-alarm", "+idle"}));
    EXPECT_EQ(payloads.size(), 2u);
}

TEST_F(StateMachineTest, AStateWhoseEventsWereDroppedSendsNothing)
{
    // Two states of one name share their events: giving one another enter
    // event drops the shared one under the other.
    State* first = state("alarm");
    State* twin = new State("alarm", true, nullptr);
    twin->setEnterEvent("enterElsewhere");
    EXPECT_EQ(first->enterEvent(), nullptr);
    ASSERT_NE(first->exitEvent(), nullptr);
    State* calm = state("calm");
    machine->setDefaultState(first);
    EXPECT_EQ(take(), Log{}) << "its enter event is gone";
    delete twin;

    // A level unload clears every event; a state that outlives it sends
    // nothing, not even into a later event of the same name.
    Singleton<EventManager>::instance()->clear();
    EXPECT_EQ(first->exitEvent(), nullptr);
    probe(Singleton<EventManager>::instance()->getEvent(Symbolize("exitAlarm")), "later");
    machine->changeState(calm);
    EXPECT_EQ(take(), Log{});

    // New events of its own are sent again.
    first->setExitEvent("exitAlarm");
    machine->changeState(first);
    machine->changeState(calm);
    EXPECT_EQ(take(), Log{"later"});
}

TEST(AnimationStateTest, RedirectionsAreKeyedByTheirSourceInTheOrderAdded)
{
    AnimationState skydive("skydive"), nosedive("nosedive"), glide("glide"), dash("dash"), idle("idle");
    skydive.redirectAnimation(&nosedive, &glide, &dash);
    skydive.redirectAnimation(&glide, &idle, &dash);
    skydive.redirectAnimation(&nosedive, nullptr, nullptr);
    using Redirect = AnimationState::Redirect;

    // Entered from dash: the pairs (assumed previous, shown), as added.
    auto [first, last] = skydive.redirects().equal_range(&dash);
    std::vector<Redirect> fromDashValues;
    for (auto it = first; it != last; ++it)
        fromDashValues.push_back(it->second);
    EXPECT_EQ(fromDashValues, (std::vector<Redirect>{{&glide, &nosedive}, {&idle, &glide}}));
    // Whatever the previous state: the entry without a source.
    ASSERT_EQ(skydive.redirects().count(nullptr), 1u);
    EXPECT_EQ(skydive.redirects().find(nullptr)->second, (Redirect{nullptr, &nosedive}));
    EXPECT_EQ(skydive.redirects().size(), 3u);
    EXPECT_TRUE(nosedive.redirects().empty());
}
