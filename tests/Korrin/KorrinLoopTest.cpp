// The main loop's clocks, driven frame by frame with an injected clock.
#include "KorrinFixture.h"

#include "audio/SoundManager.h"
#include "components/box2d/Box2dManager.h"
#include "core/EventManager.h"
#include "core/PropertyManager.h"
#include "gameflow/SavegameManager.h"

#include <box2d/box2d.h>

#include <cmath>
#include <string>

using namespace KRN;
using KRN::Test::KorrinTest;

namespace {

// Drives the engine one frame at a time with chosen durations and checks how wall-clock time turns
// into real time, game time and physics ticks. Each test calls start() first, as the world, events
// and properties are used only after it. Game time is read from the clocks and, independently,
// from the speed of a falling body; emitted events are counted by a listener. At time scale 1 a
// frame of 1/60 s is worth 3 ticks of 1/180 s.
struct Counter {
    int calls = 0;
    void* payload = nullptr;
    void on(void* p)
    {
        ++calls;
        payload = p;
    }
};

void listen(const char* event, Counter& counter)
{
    Event* e = Singleton<EventManager>::instance()->getEvent(Symbolize(event));
    e->connectMethod<Counter, &Counter::on>(&counter);
}

// A free body in the physics world: its speed tells how much game time the
// physics steps covered.
b2Body* fallingBody()
{
    b2BodyDef def;
    def.type = b2_dynamicBody;
    // A sleeping body is left out of the physics step, and its speed would then no longer count
    // the steps.
    def.allowSleep = false;
    b2Body* body = Box2dManager::world()->CreateBody(&def);
    b2CircleShape shape;
    shape.m_radius = 1.0f;
    body->CreateFixture(&shape, 1.0f); // gravity acts on mass
    return body;
}

const double TICK = Korrin::TICK_DURATION;

} // namespace

// The parameters are the time carried over from an earlier frame and the number of ticks the long
// frame must then run.
class LongFrame : public KorrinTest, public ::testing::WithParamInterface<std::pair<double, uint32_t>> {};

TEST_P(LongFrame, IsClampedToMaxDtAndTheRestIsLost)
{
    const auto [carry, ticks] = GetParam();
    start();
    // The carry has to stay below one tick, or the tick counts expected below would be off; the
    // assertion after it makes sure.
    frame(carry); // leaves `carry` in the accumulator, no tick yet
    ASSERT_EQ(korrin->tickCount(), 0u);
    const double lostBefore = korrin->lostTime();

    frame(0.2);
    EXPECT_EQ(korrin->dt(), 0.05000000447034836);
    EXPECT_NEAR(korrin->realDt(), 0.2, 1e-9);
    // Of the 0.2 s, about 0.05 s become the step and the other 0.15 s are booked as lost, so they
    // are not caught up in later frames.
    EXPECT_NEAR(korrin->lostTime() - lostBefore, 0.2 - Korrin::MAX_DT, 1e-9);
    EXPECT_EQ(korrin->tickCount(), ticks);
    EXPECT_GE(korrin->tickFraction(), 0.0);
    EXPECT_LT(korrin->tickFraction(), 1.0);
}

// The clamped step is a hair over 9 ticks. With 0.003 s carried it makes 0.053 * 180 = 9.54, still
// 9 ticks. The last carry is just under a whole tick, by less than the step exceeds 9, so the sum
// just reaches 10.
INSTANTIATE_TEST_SUITE_P(CarriedAccumulator, LongFrame,
                         ::testing::Values(std::make_pair(0.0, 9u), std::make_pair(0.003, 9u),
                                           std::make_pair(0.0055555530, 10u)));

TEST_F(KorrinTest, HalfTimeScaleKeepsTheTickRateAndHalvesGameTime)
{
    start();
    korrin->setTimeScale(0.5f);
    b2Body* body = fallingBody();
    frames(60, 1.0 / 60.0);

    EXPECT_NEAR(korrin->realTime(), 1.0, 1e-9);
    EXPECT_NEAR(korrin->currentTime(), 0.5, 1e-5);
    // One second still gives 180 ticks, not 90: the time scale shrinks what a tick covers, not how
    // many there are. The tolerance of one allows for rounding at a tick boundary.
    EXPECT_NEAR(static_cast<double>(korrin->tickCount()), 180.0, 1.0);
    // Each physics step covered 1/360 s of game time.
    const double perTick = -body->GetLinearVelocity().y / 9.81 / korrin->tickCount();
    EXPECT_NEAR(perTick, 1.0 / 360.0, 1e-7);
}

TEST_F(KorrinTest, AtTimeScaleOneATickIsOneHundredEightiethOfASecond)
{
    start();
    b2Body* body = fallingBody();
    EXPECT_EQ(body->GetWorld()->GetGravity(), b2Vec2(0.0f, -9.81f));
    frames(30, 1.0 / 60.0);
    EXPECT_NEAR(static_cast<double>(korrin->tickCount()), 90.0, 1.0);
    // Speed grows by gravity times step length in each tick, so after about 90 ticks it is 9.81 *
    // 0.5, or 4.9.
    EXPECT_NEAR(-body->GetLinearVelocity().y, 9.81 * korrin->tickCount() * TICK, 1e-4);
    EXPECT_NEAR(korrin->currentTime(), 0.5, 1e-5);
}

TEST_F(KorrinTest, SharpDropOfTheTimeScaleRunsAtMostASecondOfTicks)
{
    start();
    frame(TICK * 0.99); // almost a whole tick carried at time scale 1
    ASSERT_EQ(korrin->tickCount(), 0u);
    // Stepping 1.0 down by 0.1 in float does not reach 0 exactly.
    float scale = 1.0f;
    for (int i = 0; i < 10; ++i)
        scale -= 0.1f;
    // The remainder may lie just below zero, and the setter would turn a negative scale into 1.0,
    // so its size is used.
    korrin->setTimeScale(std::fabs(scale));
    ASSERT_GT(korrin->timeScale(), 0.0f);

    frame(1.0 / 60.0);
    // The frame itself is worth 3 ticks. The time carried from before is nearly 1/180 s, though,
    // while a tick now covers only a tiny part of that, so the carry alone would ask for a huge
    // number of ticks without the cap.
    EXPECT_EQ(korrin->tickCount(), Korrin::MAX_TICKS_PER_FRAME);
    EXPECT_GE(korrin->tickFraction(), 0.0);
    EXPECT_LT(korrin->tickFraction(), 1.0);
    frame(1.0 / 60.0);
    // The backlog beyond the cap must be dropped, not spread over later frames: this one runs its
    // own 3 ticks and at most one more from the remainder.
    EXPECT_LE(korrin->tickCount(), Korrin::MAX_TICKS_PER_FRAME + 4);
}

TEST_F(KorrinTest, OneFrameRequestsTakeTheSmallestOnce)
{
    start();
    korrin->setTimeScale(2.0f);
    korrin->setTimeScaleFactor(0.5f);
    korrin->setTimeScaleFactor(0.2f);
    korrin->setTimeScaleFactor(0.7f);
    EXPECT_EQ(korrin->timeScaleFactor(), 0.2f);
    frame(1.0 / 60.0);
    // The request multiplies the time scale, 2.0 * 0.2 = 0.4, and does not replace it. The cast
    // keeps the float's rounding of 0.2, which the exact comparison needs.
    EXPECT_DOUBLE_EQ(korrin->effectiveTimeScale(), 2.0 * static_cast<double>(0.2f));
    // The frame uses the request up, so the next one runs at 2.0 again.
    EXPECT_EQ(korrin->timeScaleFactor(), Korrin::NO_TIME_SCALE_REQUEST);
    frame(1.0 / 60.0);
    EXPECT_DOUBLE_EQ(korrin->effectiveTimeScale(), 2.0);
}

// A request below 0 would run game time, ticks and tasks backwards (six
// frames at -1 took it from 0.1 s back to 0): it stops them instead. One
// that is not a number is no request.
TEST_F(KorrinTest, TimeScaleRequestsBelowZeroStopGameTimeAndNotANumberIsNone)
{
    start();
    struct Case {
        float factor;
        bool stands;
    };
    const Case cases[] = {{-1.0f, true}, {-INFINITY, true}, {-0.0f, true}, {std::nanf(""), false}, {INFINITY, false}};
    // A standing case's emission comes in the next case's frames: each has its own.
    Counter lates[std::size(cases)];
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        // Six frames without a request give 0.1 s of game time, enough for an emission held back
        // by the previous case to arrive before this case starts to measure.
        frames(6, 1.0 / 60.0);
        Counter& late = lates[index];
        // The index moves on only here, after the counter has been picked, so name and counter
        // belong to the same case.
        const std::string name = "late" + std::to_string(index++);
        listen(name.c_str(), late);
        // Due after 0.01 s of game time. The six frames below cover 0.1 s if time runs, so the
        // event arrives exactly when the request is ignored.
        Singleton<EventManager>::instance()->emitEventIn(Symbolize(name.c_str()), nullptr, 0.01f);
        const float before = korrin->currentTime();
        const uint32_t ticks = korrin->tickCount();
        for (int i = 0; i < 6; ++i) {
            const float previous = korrin->currentTime();
            // A request lasts for one frame, so it has to be made again before each.
            korrin->setTimeScaleFactor(c.factor);
            frame(1.0 / 60.0);
            EXPECT_GE(korrin->currentTime(), previous);
            EXPECT_GE(korrin->dt(), 0.0);
        }
        if (c.stands) {
            EXPECT_EQ(korrin->currentTime(), before);
            EXPECT_EQ(korrin->tickCount(), ticks);
            EXPECT_EQ(late.calls, 0);
        } else {
            EXPECT_NEAR(korrin->currentTime(), before + 0.1f, 1e-5);
            EXPECT_EQ(late.calls, 1);
        }
    }
}

// A time scale that is not a number, negative or infinite would stop or
// break game time without a word: the default instead, logged.
TEST_F(KorrinTest, TimeScaleIsNeverNegativeAndZeroStopsGameTime)
{
    start();
    for (float hostile : {-1.0f, std::nanf(""), INFINITY}) {
        korrin->setTimeScale(hostile);
        EXPECT_EQ(korrin->timeScale(), 1.0f) << hostile;
    }
    EXPECT_NE(KRN::Test::readFile(logger.path()).find("timeScale -1.000000 is no time scale; using 1.0"),
              std::string::npos);
    // Zero is a valid time scale, unlike the values above: it is kept, and game time stands still.
    korrin->setTimeScale(0.0f);
    EXPECT_EQ(korrin->timeScale(), 0.0f);
    frames(10, 1.0 / 60.0);
    EXPECT_EQ(korrin->tickCount(), 0u);
    EXPECT_EQ(korrin->dt(), 0.0);
    EXPECT_EQ(korrin->currentTime(), 0.0f);
    korrin->setTimeScale(3.0f);
    EXPECT_EQ(korrin->timeScale(), 3.0f);
}

TEST_F(KorrinTest, PauseTogglesOnceAndHoldsGameTime)
{
    start();
    Counter toggled;
    listen("pauseToggled", toggled);
    frames(6, 1.0 / 60.0);
    const float gameTime = korrin->currentTime();
    const uint32_t ticks = korrin->tickCount();
    const double fraction = korrin->tickFraction();

    korrin->setPaused(true);
    // Setting the same state again is no toggle and must not emit a second event.
    korrin->setPaused(true);
    EXPECT_EQ(toggled.calls, 1);
    EXPECT_EQ(toggled.payload, korrin);
    EXPECT_TRUE(korrin->paused());

    frames(30, 1.0 / 60.0);
    EXPECT_EQ(korrin->currentTime(), gameTime);
    EXPECT_EQ(korrin->tickCount(), ticks);
    // The part of a tick already gathered survives the pause, neither spent nor lost.
    EXPECT_EQ(korrin->tickFraction(), fraction);
    EXPECT_EQ(korrin->dt(), 0.0);
    EXPECT_NEAR(korrin->realDt(), 1.0 / 60.0, 1e-9);
    // Real time goes on during a pause: 6 + 30 frames of 1/60 s make 0.6 s.
    EXPECT_NEAR(korrin->realTime(), 0.6, 1e-9);

    korrin->setPaused(false);
    EXPECT_EQ(toggled.calls, 2);
    frame(1.0 / 60.0);
    // Game time moves on by this one frame only; the half second spent paused is not made up.
    EXPECT_NEAR(korrin->currentTime(), gameTime + 1.0 / 60.0, 1e-5);
}

TEST_F(KorrinTest, FrozenTimeReachesNoClockAndTheNextStepIsCapped)
{
    start();
    Counter toggled;
    listen("frozenToggled", toggled);
    frames(3, 1.0 / 60.0);
    const double realTime = korrin->realTime();
    const float gameTime = korrin->currentTime();
    const uint32_t ticks = korrin->tickCount();

    korrin->setFrozen(true);
    EXPECT_TRUE(Singleton<SoundManager>::instance()->frozen());
    // These 5 * 2 s = 10 s must show up in frozenTime alone.
    frames(5, 2.0);
    EXPECT_EQ(korrin->realTime(), realTime);
    EXPECT_EQ(korrin->currentTime(), gameTime);
    EXPECT_EQ(korrin->tickCount(), ticks);
    korrin->setFrozen(false);
    EXPECT_FALSE(Singleton<SoundManager>::instance()->frozen());
    EXPECT_EQ(toggled.calls, 2);
    EXPECT_NEAR(korrin->frozenTime(), 10.0, 1e-9);

    frame(0.1);
    EXPECT_EQ(korrin->realDt(), static_cast<double>(Korrin::TARGET_FRAME_DURATION));
    EXPECT_EQ(korrin->dt(), static_cast<double>(Korrin::TARGET_FRAME_DURATION));
    EXPECT_NEAR(korrin->realTime() - realTime, 0.1, 1e-9);
    // The cap shortens the step only: game time still follows the clock.
    EXPECT_NEAR(korrin->currentTime() - gameTime, 0.1, 1e-5);
    frame(0.1);
    EXPECT_NEAR(korrin->realDt(), 0.1, 1e-9); // capped once
}

TEST_F(KorrinTest, ClockGoingBackwardsGivesAStepOfZero)
{
    start();
    frames(3, 1.0 / 60.0);
    const float gameTime = korrin->currentTime();
    const uint32_t ticks = korrin->tickCount();

    frame(-0.5);
    EXPECT_EQ(korrin->realDt(), 0.0);
    EXPECT_EQ(korrin->dt(), 0.0);
    EXPECT_EQ(korrin->tickCount(), ticks);
    // Game time follows the clock back, while the step is held at 0, so no tick runs and nothing
    // is simulated in reverse.
    EXPECT_NEAR(korrin->currentTime(), gameTime - 0.5, 1e-5);

    frame(1.0 / 60.0);
    // The step is measured from the clock's new, earlier position, so the engine does not wait for
    // the lost half second to pass again.
    EXPECT_NEAR(korrin->realDt(), 1.0 / 60.0, 1e-9);
    EXPECT_GT(korrin->tickCount(), ticks);
}

TEST_F(KorrinTest, FpsIsSixtyOverTheRingSum)
{
    start();
    frame(1.0 / 60.0);
    EXPECT_NEAR(korrin->fps(), 3600.0, 1.0); // one real sample among 60 zeros
    // Together with the first frame these fill the ring with 60 samples of 1/60 s, which add up to
    // 1 s: 60 / 1 = 60. The next 60 replace them all and add up to 2 s: 60 / 2 = 30.
    frames(59, 1.0 / 60.0);
    EXPECT_NEAR(korrin->fps(), 60.0, 0.01);
    frames(60, 1.0 / 30.0);
    EXPECT_NEAR(korrin->fps(), 30.0, 0.01);
}

TEST_F(KorrinTest, EditModeMeansNoSaveUser)
{
    start();
    ASSERT_FALSE(System::username().empty());
    EXPECT_EQ(Singleton<SavegameManager>::instance()->user(), FixedSymbol(System::username()));
    EXPECT_FALSE(korrin->editMode());
    Singleton<SavegameManager>::instance()->setUser(FixedSymbol());
    // Edit mode follows from the save user, so clearing the user is enough to switch it on.
    EXPECT_TRUE(korrin->editMode());
}

TEST_F(KorrinTest, StartUpRegistersTheApplicationProperties)
{
    start();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    PropertyBase* timeScale = properties->get("Korrin", "timeScale");
    ASSERT_NE(timeScale, nullptr);
    EXPECT_EQ(timeScale->description(), "step=0.005 min=0 ");
    EXPECT_TRUE(timeScale->saved());
    // Text set through the property passes the application's setter, so the same limit holds as
    // for a direct call.
    timeScale->setString(korrin, "-2"); // no time scale: the default
    EXPECT_EQ(korrin->timeScale(), 1.0f);
    timeScale->setString(korrin, "0.5");
    EXPECT_EQ(korrin->timeScale(), 0.5f);

    PropertyBase* currentTime = properties->get("Korrin", "currentTime");
    ASSERT_NE(currentTime, nullptr);
    EXPECT_TRUE(currentTime->readOnly());
    EXPECT_FALSE(currentTime->saved());
    EXPECT_EQ(currentTime->description(), " readonly=true ");
    ASSERT_NE(properties->get("Korrin", "fps"), nullptr);
    PropertyBase* debugStage = properties->get("Korrin", "debugStageActive");
    ASSERT_NE(debugStage, nullptr);
    debugStage->setString(korrin, "true");
    EXPECT_TRUE(korrin->debugStageActive());
}
