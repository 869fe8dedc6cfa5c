/*
 * Builds and dismantles the surroundings of a store test: a temporary root, a user folder, a fake
 * store and an engine with one package. The fake is in place before the client is created anew.
 * The counters are connected to events by raw pointer, so TearDown clears the event manager before
 * it destroys them.
 */
#include "networking/NetworkingFixture.h"

#include "common/TestSupport.h"
#include "core/EventManager.h"
#include "platform/os/Logger.h"
#include "stats/StatisticsManager.h"

namespace KRN::Test {

void StoreTest::SetUp()
{
    m_root = makeTempDir("store");
    m_userFolder = std::make_unique<OwnUserFolder>(m_root);
    fake = FakeStore::install();
    Singleton<SteamClient>::destroyInstance();
    m_package = startLevelEngine(m_root);
    steam = the<SteamClient>();
    for (const char* event : {"SteamPublishingStarted", "SteamPublished"})
        watch(event);
}

void StoreTest::TearDown()
{
    steam->shutdown();
    Singleton<SteamClient>::destroyInstance();
    FakeStore::uninstall();
    the<EventManager>()->clear();
    m_counters.clear();
    Singleton<StatisticsManager>::destroyInstance();
    stopLevelEngine();
    m_userFolder.reset();
    removeTree(m_root);
}

void StoreTest::startClient() { steam->init(); }

void StoreTest::watch(const char* event)
{
    // Held by pointer, a counter keeps its address when the vector grows.
    m_counters.push_back(std::make_unique<Counter>(Counter{event}));
    the<EventManager>()->getEvent(Symbolize(event))->connectMethod<Counter, &Counter::onEvent>(m_counters.back().get());
}

int StoreTest::sent(const char* event) const
{
    for (const auto& c : m_counters)
        if (c->name == event)
            return c->count;
    // Not 0, so that an unwatched event cannot pass as unsent.
    return -1;
}

std::string StoreTest::log() { return readFile(logger.path()); }

} // namespace KRN::Test
