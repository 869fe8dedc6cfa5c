// Events: receivers in address order, links that both sides undo, and a
// walk that survives receivers going while it runs.
#include "widgets/Controls/Base.h"
#include "widgets/Events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Widgets;

namespace {

// Checks the two-way links between a caller and its receivers, and the walk a caller makes over
// them when it fires. Listeners append their names to a shared log, so one comparison shows who
// ran and in what order. Some listeners also carry an action that changes the links in the middle
// of a walk: it destroys or unlinks another receiver, adds one, or destroys the caller. The log is
// emptied before each test.
std::vector<std::string> eventLog;

struct Listener : Event::Handler {
    explicit Listener(std::string name_ = "") : name(std::move(name_)) {}
    void Hit(Controls::Base*) { eventLog.push_back(name); }
    // The added apostrophe tells this function's entries from those of the other handlers on the
    // same listener.
    void Second(Controls::Base*) { eventLog.push_back(name + "'"); }
    // Logs before acting, so the entry is there even when the action tears down the caller.
    void Run(Controls::Base*)
    {
        eventLog.push_back(name);
        // Calling an empty function object would throw, and a listener without an action is
        // allowed.
        if (action)
            action();
    }

    std::string name;
    std::function<void()> action;
};

class EventsTest : public ::testing::Test {
protected:
    void SetUp() override { eventLog.clear(); }
};

} // namespace

TEST_F(EventsTest, ReceiversRunInAddressOrderAndOneReceiversFunctionsInTheOrderAdded)
{
    // Elements of an array have rising addresses, which makes the expected order certain. They are
    // added as 2, 0, 1, 0 and run as 0, 0, 1, 2.
    Listener listeners[3] = {Listener("0"), Listener("1"), Listener("2")};
    Event::Caller caller;
    caller.Add(&listeners[2], &Listener::Hit);
    caller.Add(&listeners[0], &Listener::Second);
    caller.Add(&listeners[1], &Listener::Hit);
    caller.Add(&listeners[0], &Listener::Hit);

    caller.Call(nullptr);

    EXPECT_EQ(eventLog, (std::vector<std::string>{"0'", "0", "1", "2"}));
}

TEST_F(EventsTest, APairAddedTwiceRunsTwice)
{
    Listener listener("a");
    Event::Caller caller;
    caller.Add(&listener, &Listener::Hit);
    caller.Add(&listener, &Listener::Hit);

    caller.Call(nullptr);

    EXPECT_EQ(eventLog, (std::vector<std::string>{"a", "a"}));
    // The receiver keeps one link for the caller, however many of its functions are bound there.
    EXPECT_EQ(listener.Callers().size(), 1u);
}

TEST_F(EventsTest, TheControlThatFiredIsPassedOn)
{
    struct Seen : Event::Handler {
        void Hit(Controls::Base* control) { seen = control; }
        Controls::Base* seen = nullptr;
    } seen;
    Controls::Base control(nullptr);
    control.onHoverEnter.Add(&seen, &Seen::Hit);

    // The control fires its own event and must pass itself as the argument, not its parent, which
    // is null here.
    control.OnMouseEnter();

    EXPECT_EQ(seen.seen, &control);
}

TEST_F(EventsTest, ADestroyedReceiverIsSkippedAndUnlinked)
{
    auto gone = std::make_unique<Listener>("gone");
    Listener stays("stays");
    Event::Caller caller;
    caller.Add(gone.get(), &Listener::Hit);
    caller.Add(&stays, &Listener::Hit);

    gone.reset();
    caller.Call(nullptr);

    EXPECT_EQ(eventLog, (std::vector<std::string>{"stays"}));
    // Counted after the call, when the dead receiver's entry has to be gone from the caller.
    EXPECT_EQ(caller.NumHandlers(), 1u);
}

TEST_F(EventsTest, ADestroyedCallerLeavesNoLinkInItsReceivers)
{
    Listener listener;
    auto caller = std::make_unique<Event::Caller>();
    caller->Add(&listener, &Listener::Hit);
    ASSERT_EQ(listener.Callers().size(), 1u);

    // The listener outlives its caller here; a link left behind would point at freed memory.
    caller.reset();

    EXPECT_TRUE(listener.Callers().empty());
}

TEST_F(EventsTest, RemoveHandlerUnlinksBothSidesAndRemoveHandlersOnlyTheCaller)
{
    Listener first("first"), second("second");
    Event::Caller caller;
    caller.Add(&first, &Listener::Hit);
    caller.Add(&first, &Listener::Second);
    caller.Add(&second, &Listener::Hit);

    // One removal takes away both functions bound for this receiver.
    caller.RemoveHandler(&first);
    caller.Call(nullptr);
    EXPECT_EQ(eventLog, (std::vector<std::string>{"second"}));
    EXPECT_TRUE(first.Callers().empty());

    caller.RemoveHandlers();
    EXPECT_EQ(caller.NumHandlers(), 0u);
    // The receiver still names the caller; unlinking later is harmless.
    EXPECT_EQ(second.Callers().size(), 1u);
}

// Two receivers in address order: the first one's handler acts on the second.
TEST_F(EventsTest, AReceiverDestroyedOrUnlinkedByAnEarlierOneDuringTheCallIsNotCalled)
{
    for (bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroyed" : "unlinked");
        eventLog.clear();
        auto a = std::make_unique<Listener>();
        auto b = std::make_unique<Listener>();
        // Two separate allocations may come in either address order, so the roles are given out
        // afterwards. std::less orders unrelated pointers reliably, which a plain comparison does
        // not promise.
        Listener* low = std::min(a.get(), b.get(), std::less<>());
        // A reference to the owning pointer, so that the action can destroy the listener by
        // resetting it.
        std::unique_ptr<Listener>& high = a.get() == low ? b : a;
        low->name = "low";
        high->name = "high";
        Event::Caller caller;
        caller.Add(low, &Listener::Run);
        caller.Add(high.get(), &Listener::Run);
        low->action = [&] {
            if (destroy)
                high.reset();
            else
                caller.RemoveHandler(high.get());
        };

        caller.Call(nullptr);

        EXPECT_EQ(eventLog, (std::vector<std::string>{"low"}));
        // Only the low receiver remains, whichever way the other one went.
        EXPECT_EQ(caller.NumHandlers(), 1u);
    }
}

TEST_F(EventsTest, AReceiverAddedDuringTheCallWaitsForTheNextCall)
{
    Listener adder("adder"), late("late");
    Event::Caller caller;
    caller.Add(&adder, &Listener::Run);
    // The new receiver may lie above or below the adder in memory; in neither case may the running
    // walk reach it.
    adder.action = [&] { caller.Add(&late, &Listener::Hit); };

    caller.Call(nullptr);
    EXPECT_EQ(eventLog, (std::vector<std::string>{"adder"}));

    // Without this the second call would bind the late listener once more.
    adder.action = nullptr;
    eventLog.clear();
    caller.Call(nullptr);
    // The order of two separate locals in memory is not fixed, so only the number of entries and
    // the presence of the late one are checked.
    EXPECT_EQ(eventLog.size(), 2u);
    EXPECT_NE(std::find(eventLog.begin(), eventLog.end(), "late"), eventLog.end());
}

TEST_F(EventsTest, ACallerDestroyedByItsReceiverStopsTheWalk)
{
    Listener listeners[2] = {Listener("first"), Listener("second")};
    auto caller = std::make_unique<Event::Caller>();
    caller->Add(&listeners[0], &Listener::Run);
    caller->Add(&listeners[1], &Listener::Run);
    // The action empties the owning pointer while the call is still running, so the call is made
    // through a plain pointer, which must not be used afterwards.
    Event::Caller* raw = caller.get();
    listeners[0].action = [&] { caller.reset(); };

    raw->Call(nullptr);

    EXPECT_EQ(eventLog, (std::vector<std::string>{"first"}));
    // The caller's destructor also unlinks the receiver that the walk never reached.
    EXPECT_TRUE(listeners[1].Callers().empty());
}
