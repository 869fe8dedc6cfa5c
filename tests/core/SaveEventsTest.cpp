// The save games' two save events as components listen to them, through the
// kernel and without the save games.
#include "core/SaveEvents.h"

#include "core/EventManager.h"

#include <gtest/gtest.h>

using namespace KRN;

namespace {

// Counts the events that reach it. The payload is ignored, and send passes null anyway.
struct SaveListener {
    int synced = 0;
    void onSync(void*) { ++synced; }
};

class SaveEventsTest : public ::testing::Test {
protected:
    // The listeners are locals of the tests, so their connections must not outlast the test that
    // made them.
    void TearDown() override { Singleton<EventManager>::destroyInstance(); }

    // As the save games send it.
    static void send(const char* name)
    {
        // getEvent may give null, and then nothing is sent.
        if (Event* event = the<EventManager>()->getEvent(Symbolize(name)))
            event->emit(nullptr);
    }
    static void saveBoth()
    {
        send("userDataSaved");
        send("transcendingNodeSaved");
    }
};

} // namespace

TEST_F(SaveEventsTest, AListenerHearsBothSaveEventsUntilItStops)
{
    SaveListener stays, stops;
    SaveEvents::listen<SaveListener, &SaveListener::onSync>(&stays);
    SaveEvents::listen<SaveListener, &SaveListener::onSync>(&stops);
    saveBoth();
    // One call for each of the two events.
    EXPECT_EQ(stays.synced, 2);
    EXPECT_EQ(stops.synced, 2);

    // One call must undo both connections; if either stayed, the count would pass 2.
    SaveEvents::stopListening(&stops);
    saveBoth();
    EXPECT_EQ(stays.synced, 4);
    EXPECT_EQ(stops.synced, 2) << "stopped";
    send("levelSaved");
    EXPECT_EQ(stays.synced, 4) << "only the two save events";
}

TEST_F(SaveEventsTest, StoppingWithoutListeningOrWithoutEventsDoesNothing)
{
    SaveListener never;
    SaveEvents::stopListening(&never);
    saveBoth();
    EXPECT_EQ(never.synced, 0);

    // With the manager gone, stopListening must check for one first, since asking for the instance
    // would create it.
    Singleton<EventManager>::destroyInstance();
    SaveEvents::stopListening(&never);
    EXPECT_FALSE(Singleton<EventManager>::exists()) << "stopping makes no event manager";
}
