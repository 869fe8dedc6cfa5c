#include "core/EventManager.h"

#include <gtest/gtest.h>

using namespace KRN;

namespace {

struct Listener {
    int calls = 0;
    void* payload = nullptr;
    void on(void* p)
    {
        ++calls;
        payload = p;
    }
};

class EventManagerTest : public ::testing::Test {
protected:
    void TearDown() override { events.clear(); }

    Event* connect(const char* name, Listener& listener)
    {
        Event* event = events.getEvent(Symbolize(name));
        event->connectMethod<Listener, &Listener::on>(&listener);
        events.addSubscriber(&listener, event);
        return event;
    }

    EventManager events;
};

} // namespace

TEST_F(EventManagerTest, SameNameGivesSameSignalAndEmptyNameNone)
{
    Event* first = events.getEvent(Symbolize("levelLoaded"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(events.getEvent(Symbolize("levelLoaded")), first);
    EXPECT_STREQ(first->name().c_str(), "levelLoaded");
    EXPECT_NE(events.getEvent(Symbolize("levelStarts")), first);
    EXPECT_EQ(events.getEvent(EmptySymbol), nullptr);
}

TEST_F(EventManagerTest, EmitReachesSubscribersWithThePayload)
{
    Listener a, b;
    Event* event = connect("pauseToggled", a);
    connect("pauseToggled", b);
    int sender = 0;
    event->emit(&sender);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(a.payload, &sender);
}

TEST_F(EventManagerTest, UnsubscribeAllDisconnectsFromEveryRecordedEvent)
{
    Listener a, b;
    Event* pause = connect("pauseToggled", a);
    Event* frozen = connect("frozenToggled", a);
    connect("pauseToggled", b);
    events.unsubscribeAll(&a);
    pause->emit(nullptr);
    frozen->emit(nullptr);
    EXPECT_EQ(a.calls, 0);
    EXPECT_EQ(b.calls, 1);
}

TEST_F(EventManagerTest, UnsubscribeAllWithTextOnlyTouchesMatchingNames)
{
    Listener a;
    Event* pause = connect("pauseToggled", a);
    Event* beat = connect("onBeat", a);
    events.unsubscribeAll(&a, "Toggled");
    pause->emit(nullptr);
    beat->emit(nullptr);
    EXPECT_EQ(a.calls, 1);
    EXPECT_FALSE(pause->isConnected(&a));
    EXPECT_TRUE(beat->isConnected(&a));
}

TEST_F(EventManagerTest, RemoveSubscriberKeepsTheConnection)
{
    Listener a;
    Event* event = connect("onBar", a);
    events.removeSubscriber(&a, event);
    events.unsubscribeAll(&a);
    event->emit(nullptr);
    EXPECT_EQ(a.calls, 1);
}

TEST_F(EventManagerTest, UnregisteredEventLeavesNoRecordBehind)
{
    Listener a;
    connect("gone", a);
    events.unregisterEvent(Symbolize("gone"));
    EXPECT_EQ(events.numEvents(), 0u);
    // Must not touch the deleted signal (the sanitizer would see it).
    events.unsubscribeAll(&a);
    events.unregisterEvent(Symbolize("never-there"));
}

TEST_F(EventManagerTest, ClearGivesFreshSignalsWithoutReceivers)
{
    Listener a;
    Event* before = connect("levelStarts", a);
    events.clear();
    Event* after = events.getEvent(Symbolize("levelStarts"));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->numConnections(), 0u);
    after->emit(nullptr);
    EXPECT_EQ(a.calls, 0);
    (void)before;
}
