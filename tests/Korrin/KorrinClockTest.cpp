// The application object's clock is the kernel's game clock: what one sets
// the other reads.
#include "Korrin/Korrin.h"

#include "core/EventManager.h"
#include "core/GameClock.h"

#include <gtest/gtest.h>

using namespace KRN;

namespace {

// Checks that application object and game clock hold one shared state: values are written through
// one and read back through the other, so a private copy on either side would fail. Both
// references are fetched anew for each test, and tear-down destroys the application object and the
// event manager so that nothing set here reaches the next test.
class KorrinClockTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Singleton<Korrin>::destroyInstance();
        Singleton<EventManager>::destroyInstance();
    }

    Korrin& korrin = *the<Korrin>();
    GameClock& clock = *the<GameClock>();
};

} // namespace

TEST_F(KorrinClockTest, KorrinsSettersAreSeenThroughTheGameClock)
{
    korrin.setDt(0.25);
    korrin.setCurrentTime(3.5);
    korrin.setRealTime(7.0);
    korrin.setTickTime(3.25);
    korrin.setTickFraction(0.5);
    korrin.setTimeScale(2.0f);
    korrin.setPaused(true);
    korrin.setDebugStageActive(true);
    korrin.setDebugStageExtraActive(true);
    // The values set above are binary fractions, exact in float and double alike, so the
    // comparisons need no tolerance.
    EXPECT_EQ(clock.dt(), 0.25);
    EXPECT_EQ(clock.currentTime(), 3.5f);
    EXPECT_EQ(clock.realTime(), 7.0);
    EXPECT_EQ(clock.tickTime(), 3.25);
    EXPECT_EQ(clock.tickFraction(), 0.5);
    EXPECT_EQ(clock.timeScale(), 2.0f);
    EXPECT_TRUE(clock.paused());
    EXPECT_TRUE(clock.debugStageActive());
    EXPECT_TRUE(clock.debugStageExtraActive());
}

TEST_F(KorrinClockTest, KorrinReadsWhatTheGameClockHolds)
{
    clock.setDt(0.125);
    clock.setRealDt(0.5);
    clock.setCurrentTime(9.0);
    clock.setEffectiveTimeScale(0.25);
    clock.setFrozen(true);
    EXPECT_EQ(korrin.dt(), 0.125);
    EXPECT_EQ(korrin.realDt(), 0.5);
    EXPECT_EQ(korrin.currentTime(), 9.0f);
    EXPECT_EQ(korrin.effectiveTimeScale(), 0.25);
    EXPECT_TRUE(korrin.frozen());
}

TEST_F(KorrinClockTest, KorrinStillGuardsTheTimeScaleAndItsRequests)
{
    korrin.setTimeScale(-1.0f);
    // The rejected -1 gives the default of 1.0; it is not clamped to 0.
    EXPECT_EQ(clock.timeScale(), 1.0f);
    EXPECT_EQ(clock.timeScaleFactor(), GameClock::NO_TIME_SCALE_REQUEST);
    korrin.setTimeScaleFactor(0.5f);
    korrin.setTimeScaleFactor(0.8f);
    // The smaller request wins, whatever the order: 0.8 after 0.5 leaves 0.5.
    EXPECT_EQ(clock.timeScaleFactor(), 0.5f);
}

TEST_F(KorrinClockTest, ANewApplicationStartsFromTheDefaultClock)
{
    korrin.setDt(0.25);
    korrin.setTimeScale(3.0f);
    korrin.setPaused(true);
    Singleton<Korrin>::destroyInstance();
    // The defaults must be back as soon as the old application is gone, before line-up of a new
    // one by the<Korrin>() below. The korrin reference is dead from here on.
    EXPECT_EQ(clock.dt(), 0.0);
    EXPECT_EQ(clock.timeScale(), 1.0f);
    EXPECT_FALSE(clock.paused());
    EXPECT_EQ(the<Korrin>()->timeScale(), 1.0f);
}
