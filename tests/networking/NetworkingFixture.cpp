#include "networking/NetworkingFixture.h"

#include "common/LevelSetup.h"
#include "common/TestSupport.h"
#include "core/EventManager.h"
#include "core/gameManagement/PackageManager.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "stats/StatisticsManager.h"
#include "ui/korred/GUIManager.h"

#include <cstdlib>

namespace KRN::Test {

void StoreTest::SetUp()
{
    const char* home = std::getenv("XDG_DATA_HOME");
    m_savedHome = home ? home : "";
    m_root = makeTempDir("store");
    setenv("XDG_DATA_HOME", (m_root + "/share").c_str(), 1);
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
    for (Counter* c : m_counters)
        delete c;
    m_counters.clear();
    the<PackageManager>()->clear();
    Singleton<StatisticsManager>::destroyInstance();
    Singleton<GUIManager>::destroyInstance();
    logger.stop();
    System::setBundleResourceFolder("");
    setenv("XDG_DATA_HOME", m_savedHome.c_str(), 1);
    System::resetCachedPaths();
    removeTree(m_root);
}

void StoreTest::startClient() { steam->init(); }

void StoreTest::watch(const char* event)
{
    auto* counter = new Counter{event};
    m_counters.push_back(counter);
    the<EventManager>()->getEvent(Symbolize(event))->connectMethod<Counter, &Counter::onEvent>(counter);
}

int StoreTest::sent(const char* event) const
{
    for (const Counter* c : m_counters)
        if (c->name == event)
            return c->count;
    return -1;
}

std::string StoreTest::log() { return readFile(logger.path()); }

} // namespace KRN::Test
