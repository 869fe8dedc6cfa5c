/*
 * Drives the store client against a fake store and checks the calls it makes, the answers it gives
 * and the lines it logs. What a test sends through the fake waits until update() delivers it, so
 * the order is start, act, send, update, check. Unlocks and statistics set before the store's
 * statistics arrive wait in the achievement manager's queues; later ones go straight to the store.
 * Clearing fake->calls after the start keeps the opening Init and RequestCurrentStats out of an
 * expected call list.
 */
#include "networking/NetworkingFixture.h"

#include "gameflow/PackageManager.h"
#include "networking/AchievementManager.h"
#include "platform/os/System.h"

#include <gmock/gmock.h>

using namespace KRN;
using namespace KRN::Test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

FixedSymbol S(const char* text) { return FixedSymbolize(text); }

// TearDown uninstalls the fake and shuts the client down once more, so both calls have to bear
// being repeated or made without a running store.
TEST_F(StoreTest, WithoutAStoreEverythingAnswersAsWithoutOne)
{
    FakeStore::uninstall(); // the default backend: no store on this machine
    fake = nullptr;
    startClient();
    EXPECT_FALSE(steam->initialised());
    EXPECT_THAT(log(), HasSubstr("initing steam... done: failed"));
    EXPECT_FALSE(steam->publishPackage(m_package));
    EXPECT_EQ(sent("SteamPublishingStarted"), 0);
    EXPECT_EQ(steam->userId(), 0u);
    EXPECT_EQ(steam->userName(), "");
    EXPECT_FALSE(steam->achieved(S("ACH_ANY")));
    EXPECT_FALSE(steam->syncSubscribedPackages());
    steam->setAchieved(S("ACH_ANY"));
    steam->setStat<int>(S("kills"), 3);
    steam->openWorkshopBrowser();
    update();
    EXPECT_EQ(steam->achievementManager(), nullptr);
    // With no store name to use, the user name falls back to the one the system gives.
    EXPECT_EQ(System::username(), System::systemUsername());
}

TEST_F(StoreTest, AStoreThatDoesNotStartIsNeverAskedAgain)
{
    fake->startResult = false;
    startClient();
    EXPECT_FALSE(steam->initialised());
    EXPECT_FALSE(steam->publishPackage(m_package));
    steam->setAchieved(S("ACH_ANY"));
    steam->resetAllStats();
    update();
    // Init was tried and failed, so neither the unlock, the reset nor the update added a call.
    EXPECT_THAT(fake->calls, ElementsAre("Init"));
}

TEST_F(StoreTest, ARunningStoreGivesNamesIdsAndAsksForTheStatistics)
{
    startClient();
    ASSERT_TRUE(steam->initialised());
    EXPECT_THAT(log(), HasSubstr("initing steam... done: success"));
    EXPECT_EQ(steam->userName(), "Ada");
    EXPECT_EQ(steam->userId(), 0x0110000100000007ull);
    EXPECT_STREQ(System::username().c_str(), "Ada");
    EXPECT_THAT(fake->calls, ElementsAre("Init", "RequestCurrentStats"));
    // The store's warnings go to the log.
    ASSERT_NE(fake->warningHook, nullptr);
    fake->warningHook("low on quota");
    EXPECT_THAT(log(), HasSubstr("Steam says: low on quota"));
}

TEST_F(StoreTest, NotLoggedOnTheStatisticsAreNeverAskedForAndEverythingQueues)
{
    fake->logged = false;
    startClient();
    steam->setAchieved(S("ACH_A"));
    update();
    EXPECT_THAT(fake->calls, ElementsAre("Init"));
    EXPECT_EQ(steam->achievementManager()->pendingAchievements().size(), 1u);
}

TEST_F(StoreTest, AnUnlockBeforeTheStatisticsArriveIsStoredOnceOnArrival)
{
    startClient();
    fake->calls.clear();
    steam->setAchieved(S("ACH_A"));
    // The second unlock adds no second entry, as the single SetAchievement after the arrival
    // shows.
    steam->setAchieved(S("ACH_A"));
    EXPECT_FALSE(steam->achieved(S("ACH_A")));
    update();
    EXPECT_THAT(fake->calls, IsEmpty());

    fake->sendStatsReceived();
    EXPECT_THAT(fake->calls, IsEmpty()); // nothing arrives outside update
    update();
    EXPECT_THAT(fake->calls, ElementsAre("SetAchievement ACH_A", "StoreStats"));
    EXPECT_THAT(log(), HasSubstr("STEAM: Received stats and achievements."));

    // From now on straight to the store.
    fake->calls.clear();
    steam->setAchieved(S("ACH_B"));
    EXPECT_THAT(fake->calls, ElementsAre("SetAchievement ACH_B", "StoreStats"));
}

TEST_F(StoreTest, QueuedStatisticsKeepTheLargestValue)
{
    struct Case {
        int first, second;
        float floatValue;
    };
    // 5 then 3 and 3 then 5 both have to leave kills at 5, so neither the first nor the last value
    // wins by its place. The distance is 5.0 in the first case, over 4.5, and 6.5 in the second,
    // over 5.0.
    for (const Case& c : {Case{5, 3, 4.5f}, Case{3, 5, 6.5f}}) {
        SCOPED_TRACE(c.first);
        // A second case needs empty queues and a new client; the framework still runs its own
        // TearDown after the last SetUp made here.
        TearDown();
        SetUp();
        startClient();
        fake->calls.clear();
        steam->setStat<int>(S("kills"), c.first);
        steam->setStat<int>(S("kills"), c.second);
        steam->setStat<float>(S("distance"), c.floatValue);
        steam->setStat<float>(S("distance"), 5.0f);
        fake->sendStatsReceived();
        update();
        // In name order, each sent once.
        EXPECT_THAT(fake->calls, ElementsAre("SetStat distance " + std::to_string(std::max(c.floatValue, 5.0f)) + "f",
                                             "StoreStats", "SetStat kills 5", "StoreStats"));
    }
}

TEST_F(StoreTest, FailedStatisticsLeaveEverythingQueuedAndFailedCallsQueueAgain)
{
    startClient();
    steam->setAchieved(S("ACH_A"));
    fake->sendStatsReceived(store::ResultFail);
    update();
    EXPECT_THAT(log(), HasSubstr("STEAM: RequestStats failed (2)"));
    EXPECT_EQ(steam->achievementManager()->pendingAchievements().count(S("ACH_A")), 1u);

    // Another game's answer is not ours.
    fake->sendStatsReceived(store::ResultOK, 999);
    update();
    EXPECT_FALSE(steam->achievementManager()->statsReceived());

    // The arrival makes the client try the queued unlock; the store refuses it, so it is still
    // pending afterwards. kills is set after the arrival, goes to the store at once and is queued
    // on its refusal.
    fake->setAchievementResult = false;
    fake->setStatResult = false;
    fake->sendStatsReceived();
    update();
    EXPECT_TRUE(steam->achievementManager()->statsReceived());
    EXPECT_EQ(steam->achievementManager()->pendingAchievements().count(S("ACH_A")), 1u);
    steam->setStat<int>(S("kills"), 2);
    EXPECT_EQ(steam->achievementManager()->pendingStats().count(S("kills")), 1u);

    fake->sendStatsStored(store::ResultFail);
    update();
    EXPECT_THAT(log(), HasSubstr("STEAM: StoreStats failed (2)"));
}

TEST_F(StoreTest, UnlockNoticesFillTheCacheAndProgressNoticesAreOnlyLogged)
{
    startClient();
    fake->storeAchievements["ACH_ASKED"] = true;
    EXPECT_FALSE(steam->achieved(S("ACH_ASKED"))); // no statistics yet: not asked
    fake->sendStatsReceived();
    fake->sendAchievementStored("ACH_DONE");
    // 1 of 2 is progress and fills no cache, so achieved() below has to ask the store for ACH_HALF
    // but not for ACH_DONE.
    fake->sendAchievementStored("ACH_HALF", 1, 2);
    update();
    fake->calls.clear();
    EXPECT_TRUE(steam->achieved(S("ACH_DONE")));
    EXPECT_FALSE(steam->achieved(S("ACH_HALF"))); // asked, and unknown to the store
    EXPECT_THAT(fake->calls, ElementsAre("GetAchievement ACH_HALF"));
    EXPECT_THAT(log(), HasSubstr("STEAM: Achievement unlocked 'ACH_DONE'"));
    EXPECT_THAT(log(), HasSubstr("STEAM: Achievement progress 'ACH_HALF' (1/2)"));

    // A store answer is cached; unlocking does not touch the cache.
    EXPECT_TRUE(steam->achieved(S("ACH_ASKED")));
    fake->storeAchievements["ACH_ASKED"] = false;
    EXPECT_TRUE(steam->achieved(S("ACH_ASKED")));
    fake->storeAchievements["ACH_LATER"] = false;
    EXPECT_FALSE(steam->achieved(S("ACH_LATER")));
    steam->setAchieved(S("ACH_LATER"));
    EXPECT_FALSE(steam->achieved(S("ACH_LATER")));
}

// The statistics have not arrived in this test, yet both calls reach the store at once instead of
// waiting in a queue. Clearing is followed by StoreStats, resetting is not.
TEST_F(StoreTest, ClearingAndResettingGoStraightToTheStore)
{
    startClient();
    fake->calls.clear();
    steam->clearAchievement(S("ACH_A"));
    steam->resetAllStats();
    EXPECT_THAT(fake->calls, ElementsAre("ClearAchievement ACH_A", "StoreStats", "ResetAllStats true"));
}

TEST_F(StoreTest, TheOverlayOpensTheWorkshopPages)
{
    startClient();
    steam->openWorkshopBrowser();
    // The id is larger than 32 bits can hold, so one cut short on its way would show in the
    // address.
    steam->openItemPage(12345678901234ull);
    EXPECT_THAT(fake->pages, ElementsAre("https://steamcommunity.com/workshop/browse/?appid=480",
                                         "https://steamcommunity.com/sharedfiles/filedetails/?id=12345678901234"));
}

TEST_F(StoreTest, ShutDownStopsTheStoreAndDropsWhatNeverReachedIt)
{
    startClient();
    steam->setAchieved(S("ACH_A"));
    steam->shutdown();
    EXPECT_EQ(fake->calls.back(), "Shutdown");
    EXPECT_FALSE(steam->initialised());
    EXPECT_EQ(steam->achievementManager(), nullptr);
    // Had the queue outlived the shutdown, this arrival would send ACH_A to the store at the next
    // update.
    fake->sendStatsReceived();
    fake->calls.clear();
    update();
    EXPECT_THAT(fake->calls, IsEmpty());
}

} // namespace
