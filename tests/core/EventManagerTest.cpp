/*
 * Exercises named signals and the records of who subscribed to them. A signal is fetched by name,
 * a receiver is connected to it, and addSubscriber separately records the pair so that
 * unsubscribeAll can disconnect the receiver later without being told its events. Connection and
 * record are separate state: either can go while the other stays. The tests check both when
 * receivers leave, events are unregistered, or a signal or its manager is destroyed first.
 */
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

    // Does both steps a subscriber needs, connecting and recording. Calls with the same name share
    // one signal, so several listeners can be put on it.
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
    // Two records exist for a, on different events, and both must be followed; b shares
    // pauseToggled and keeps its connection.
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
    // The text is searched for inside the name: "Toggled" is part of "pauseToggled" but not of
    // "onBeat", so the one call counted below comes from beat.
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
    // Drops the record alone. unsubscribeAll then finds nothing for a, and the emit still arrives,
    // so a receiver removed this way has to be disconnected separately before it dies.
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
    // The check is on connections rather than on the pointer, because a new signal may get the
    // address of an old one.
    EXPECT_EQ(after->numConnections(), 0u);
    after->emit(nullptr);
    EXPECT_EQ(a.calls, 0);
    (void)before;
}

namespace {

// Receiver that logs its tag and can disconnect itself or another receiver while the signal is
// emitting. event must be set when leave or victim is, because on() dereferences it.
struct Recorder {
    std::vector<std::string>* log = nullptr;
    std::string tag;
    Event* event = nullptr;
    Recorder* victim = nullptr;
    bool leave = false;
    void on(void*)
    {
        log->push_back(tag);
        if (leave)
            event->disconnect(this);
        if (victim)
            event->disconnect(victim);
    }
};

} // namespace

TEST_F(EventManagerTest, ReceiversAreCalledNewestFirst)
{
    std::vector<std::string> log;
    Event* event = events.getEvent(Symbolize("order"));
    Recorder a{&log, "A", event}, b{&log, "B", event}, c{&log, "C", event};
    for (Recorder* r : {&a, &b, &c})
        event->connectMethod<Recorder, &Recorder::on>(r);
    event->emit(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(EventManagerTest, AReceiverMayDisconnectItselfOrAnotherDuringEmission)
{
    std::vector<std::string> log;
    Event* event = events.getEvent(Symbolize("disconnecting"));
    Recorder a{&log, "A", event}, b{&log, "B", event}, c{&log, "C", event};
    c.leave = true;    // called first, leaves
    b.victim = &a;     // called next, removes A before its turn
    for (Recorder* r : {&a, &b, &c}) {
        event->connectMethod<Recorder, &Recorder::on>(r);
        events.addSubscriber(r, event);
    }
    event->emit(nullptr);
    // C logs and leaves, then B logs and removes A, which is skipped although it was connected
    // when the emission began. In the second emission B disconnects A again, which must do no
    // harm.
    EXPECT_EQ(log, (std::vector<std::string>{"C", "B"}));
    log.clear();
    event->emit(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"B"}));
    // Their records stay and dropping them is harmless.
    events.unsubscribeAll(&a);
    events.unsubscribeAll(&c);
}

TEST_F(EventManagerTest, ARecordedSignalOfAnotherOwnerTakesItsRecordsWhenDestroyed)
{
    Listener a;
    {
        Event owned; // for example a manager's member signal
        owned.connectMethod<Listener, &Listener::on>(&a);
        // Recording also ties the signal to the manager, so its destruction at the closing brace
        // takes the record away.
        events.addSubscriber(&a, &owned);
        EXPECT_EQ(events.numSubscriptions(), 1u);
    }
    EXPECT_EQ(events.numSubscriptions(), 0u);
    events.unsubscribeAll(&a); // must not reach the destroyed signal
}

TEST_F(EventManagerTest, ASignalOutlivingTheRegistryNoLongerReportsToIt)
{
    Listener a;
    Event survivor;
    {
        EventManager shortLived;
        survivor.connectMethod<Listener, &Listener::on>(&a);
        shortLived.addSubscriber(&a, &survivor);
    }
    // The manager has to detach itself when it dies first; otherwise survivor would later report
    // to a destroyed object.
    EXPECT_EQ(survivor.observer(), nullptr);
}

TEST_F(EventManagerTest, UnregisteringAnEventDisconnectsItsListenersAndDropsTheirRecords)
{
    Listener a, b;
    connect("doomed", a);
    connect("doomed", b);
    connect("kept", a);
    events.unregisterEvent(Symbolize("doomed"));
    // Of the three records, the two on "doomed" went with the event and the one on "kept" stays.
    EXPECT_EQ(events.numSubscriptions(), 1u);
    events.unsubscribeAll(&a);
    events.unsubscribeAll(&b, "doom");
    // A new event of the same name starts without listeners.
    Event* again = events.getEvent(Symbolize("doomed"));
    EXPECT_EQ(again->numConnections(), 0u);
}
