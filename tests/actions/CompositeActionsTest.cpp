// The composite and control actions: queues, repeats, speed, eases, delays,
// the time-scale ramp, tasks and prints.
#include "actions/ActionFixture.h"

#include "actions/ComponentActions.h"
#include "common/TestSupport.h"
#include "core/GameClock.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/os/Logger.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace KRN::Test {

using namespace Actions;

TEST_F(ActionTest, AnEmptyQueueNeverFinishesAndAnAppendedActionStartsOnTheNextUpdate)
{
    Queue queue;
    for (int i = 0; i < 5; ++i) {
        queue.update(1.0f);
        EXPECT_FALSE(queue.isDone());
    }
    queue.append(new Probe(&log, "a", 1.0f));
    queue.append(new Probe(&log, "b", 1.0f));
    // This update only takes up the first child. Its 0.5 s are not passed on, so "a" stands at
    // 0.50, not 1.00, after the next one.
    queue.update(0.5f);
    EXPECT_TRUE(log.empty()) << "the update that finds the first child does not advance it";
    queue.update(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"a start", "a 0.50"}));
    queue.update(0.75f);
    EXPECT_EQ(log, (std::vector<std::string>{"a start", "a 0.50", "a 1.00", "b start", "b 0.25"}))
        << "the time a does not use goes to b";
    queue.update(0.75f);
    // Being empty is not enough to be done, as the loop at the top shows; the queue must have had
    // children and completed them.
    EXPECT_TRUE(queue.isDone()) << "ran out";
    EXPECT_EQ(queue.size(), 0u) << "and dropped its children";
}

TEST_F(ActionTest, RepeatForeverCarriesAtMostOneSecondIntoTheNextRound)
{
    auto* inner = new Probe(&log, "p", 1.0f);
    RepeatForever repeat(inner);
    // The first round uses 1 s and leaves 1.5 s, of which 1 s is carried over: exactly a second
    // full round.
    repeat.update(2.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"p start", "p 1.00", "p start", "p 1.00"}));
    EXPECT_FLOAT_EQ(inner->elapsed(), 1.0f) << "1 s carried, not 1.5";
    EXPECT_FALSE(repeat.isDone());
    log.clear();
    repeat.update(0.25f);
    // The second round ended without a restart, so this update first steps the finished action at
    // its end again and then starts the third round with 0.25 s.
    EXPECT_EQ(log, (std::vector<std::string>{"p 1.00", "p start", "p 0.25"}));
    EXPECT_FALSE(repeat.isDone());
}

// One ease sampled at one point. t and expected are fractions of the duration, from 0 to 1, and
// make() builds a new ease around the action it is given.
struct EaseCase {
    const char* name;
    std::function<Ease*(FiniteTimeAction*)> make;
    float t;
    float expected;
};

TEST_F(ActionTest, EasesDriveTheirInnerActionAlongTheirCurve)
{
    // 0.0761205 equals 1 - cos(0.5 * 0.5 * pi / 2), and 0.15625 equals 3 * 0.25^2 - 2 * 0.25^3, in
    // which the rate 7 plays no part.
    const EaseCase cases[] = {
        {"EaseIn 2", [](FiniteTimeAction* a) { return new EaseIn(a, 2.0f); }, 0.5f, 0.0761205f},
        {"EaseOut 2", [](FiniteTimeAction* a) { return new EaseOut(a, 2.0f); }, 0.25f, 0.7071068f},
        {"EaseInOut ignores its rate", [](FiniteTimeAction* a) { return new EaseInOut(a, 7.0f); }, 0.25f, 0.15625f},
        {"EaseOut 0 holds until the end", [](FiniteTimeAction* a) { return new EaseOut(a, 0.0f); }, 0.5f, 0.0f},
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* inner = new Probe(&log, "p", 2.0f);
        std::unique_ptr<Ease> ease(c.make(inner));
        EXPECT_NEAR(ease->ease(c.t), c.expected, 1e-5f);
        EXPECT_FLOAT_EQ(ease->duration(), 2.0f);
        // The ease lasts 2 s, so t * 2 puts it at the fraction t, while the inner action is placed
        // at the eased fraction: for 0.15625 that is 0.3125 s.
        ease->update(c.t * 2.0f);
        EXPECT_NEAR(inner->elapsed(), c.expected * 2.0f, 1e-5f);
        ease->update(2.0f);
        EXPECT_TRUE(ease->isDone());
        EXPECT_FLOAT_EQ(inner->elapsed(), 2.0f);
        EXPECT_EQ(log.back(), "p 1.00");
    }
}

// The eased sequence of the action test component: the delay's share of the
// sequence's time rounds a hair short of 0.05 s, yet the last step fires.
TEST_F(ActionTest, AnEasedSequenceRunsItsLastChildrenAtTheEasesEnd)
{
    // The sequence lasts 2.0 s for the parallel plus the 0.05 s delay, 2.05 s in all. A frame of 3
    // s has to run the whole of it, one-shots included, in a single update.
    for (float dt : {1.0f / 60.0f, 1.0f / 30.0f, 0.1f, 3.0f}) {
        SCOPED_TRACE(dt);
        int fired = 0;
        log.clear();
        actions->runAction(new EaseOut(
            new Sequence({new Parallel({new EaseIn(new Probe(&log, "move", 2.0f), 1.0f), new Delay(1.0f)}),
                          new Call([] {}), new Delay(0.05f), new Call([&] { ++fired; })}),
            1.0f));
        for (int frame = 0; frame < 1000 && actions->numActions(); ++frame)
            actions->advance(dt, dt);
        EXPECT_EQ(actions->numActions(), 0u);
        EXPECT_EQ(fired, 1);
        EXPECT_EQ(log.back(), "move 1.00");
    }
}

TEST_F(ActionTest, AParallelLastsAsLongAsItsLongestChild)
{
    auto* parallel = new Parallel({new Probe(&log, "short", 0.5f), new Probe(&log, "long", 1.0f)});
    EXPECT_FLOAT_EQ(parallel->duration(), 1.0f);
    actions->runAction(parallel);
    actions->advance(0.75f, 0.75f);
    EXPECT_EQ(log, (std::vector<std::string>{"short start", "long start", "short 1.00", "long 0.75"}));
    EXPECT_EQ(actions->numActions(), 1u);
    actions->advance(0.25f, 0.25f);
    EXPECT_EQ(log.back(), "long 1.00");
    EXPECT_EQ(actions->numActions(), 0u);
}

TEST_F(ActionTest, ARepeatOfThreeOneSecondRoundsEndsAtThreeSeconds)
{
    auto* repeat = new Repeat(new Probe(&log, "p", 1.0f), 3);
    EXPECT_FLOAT_EQ(repeat->duration(), 3.0f);
    actions->runAction(repeat);
    // 0.25 is exact as a float, so eleven frames make 2.75 s without rounding and the twelfth ends
    // the action at exactly 3 s.
    for (int frame = 0; frame < 11; ++frame)
        actions->advance(0.25f, 0.25f);
    EXPECT_EQ(actions->numActions(), 1u) << "2.75 s";
    EXPECT_EQ(repeat->repetitions(), 2u);
    actions->advance(0.25f, 0.25f);
    EXPECT_EQ(actions->numActions(), 0u) << "3 s";
    EXPECT_EQ(std::count(log.begin(), log.end(), "p 1.00"), 3);
}

// No division by a zero length: one repetition per update in which time moves.
TEST_F(ActionTest, ARepeatOfAZeroLengthActionRepeatsOncePerUpdate)
{
    auto* repeat = new Repeat(new Probe(&log, "p", 0.0f), 3);
    actions->runAction(repeat);
    actions->advance(0.0f, 0.1f);
    EXPECT_EQ(repeat->repetitions(), 0u) << "paused";
    for (unsigned frame = 1; frame <= 3; ++frame) {
        actions->advance(0.1f, 0.1f);
        // The third repetition completes the action and the manager deletes it, so "repeat" may be
        // read only after the first two frames.
        if (frame < 3) {
            EXPECT_EQ(repeat->repetitions(), frame);
            EXPECT_EQ(actions->numActions(), 1u);
        }
    }
    EXPECT_EQ(actions->numActions(), 0u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "p 1.00"), 3);
}

// The expected duration is the inner second divided by the factor: 1 / 2 = 0.5 s and 1 / 0.5 = 2
// s. At factor 0 there is no end, and the duration is not compared.
struct SpeedCase {
    float factor;
    float duration;
    int framesToEnd; // of 0.1 s; -1: never
};

TEST_F(ActionTest, SpeedPlaysItsInnerActionFasterOrHoldsItAtZero)
{
    for (const SpeedCase& c : {SpeedCase{2.0f, 0.5f, 5}, SpeedCase{0.5f, 2.0f, 20}, SpeedCase{0.0f, 0.0f, -1}}) {
        SCOPED_TRACE(c.factor);
        log.clear();
        auto* speed = new Speed(new Probe(&log, "p", 1.0f), c.factor);
        if (c.framesToEnd > 0) {
            EXPECT_NEAR(speed->duration(), c.duration, 1e-6f);
        }
        const PoolHandle handle = actions->runAction(speed);
        int frames = 0;
        // A held action never ends by itself, so the cap of 100 frames gets the test out of the
        // loop; the action is then removed by its handle.
        while (actions->numActions() && frames < 100) {
            actions->advance(0.1f, 0.1f);
            ++frames;
        }
        if (c.framesToEnd > 0) {
            EXPECT_EQ(frames, c.framesToEnd);
            EXPECT_EQ(log.back(), "p 1.00");
        } else {
            EXPECT_EQ(actions->numActions(), 1u) << "held";
            EXPECT_EQ(log, (std::vector<std::string>{"p start"})) << "never stepped";
            actions->removeAction(handle);
            actions->advance(0.1f, 0.1f);
            EXPECT_EQ(actions->numActions(), 0u);
        }
    }
}

TEST_F(ActionTest, ARandomDelayDrawsItsDurationBetweenItsBoundsWhenItStarts)
{
    // Seeding twice with the same value makes the delay draw the same number as the test did, so
    // its duration can be worked out: a draw of 0.5 would give 1 + 2 * 0.5 = 2 s. The update of 0
    // s below starts the delay, and so draws, without time moving.
    std::srand(7);
    const double draw = double(std::rand()) / 2147483647.0;
    std::srand(7);
    RandomDelay delay(1.0f, 3.0f);
    EXPECT_FLOAT_EQ(delay.duration(), 3.0f) << "the longest until drawn";
    delay.update(0.0f);
    EXPECT_FLOAT_EQ(delay.duration(), float(1.0 + 2.0 * draw));
}

class ClockActionTest : public ActionTest {
protected:
    void TearDown() override
    {
        // The clock lives on after the test, so a time or a scale set here would otherwise carry
        // over into later ones.
        the<GameClock>()->reset();
        ActionTest::TearDown();
    }
};

TEST_F(ClockActionTest, ChangeTimeScaleRequestsItsRampEveryFrameAndTheSmallestRequestStays)
{
    GameClock* clock = the<GameClock>();
    actions->runRealtimeAction(new ChangeTimeScale(1.0f, 1.0f, 0.5f));
    actions->advance(0.0f, 0.5f);
    EXPECT_FLOAT_EQ(clock->timeScaleFactor(), 0.75f) << "real-time: runs while the game stands";
    // Clears the last request so that the next ones compete from scratch. Here the smaller one,
    // 0.5, comes second and replaces 0.6; further down 0.2 comes first and stays against 0.9.
    clock->setTimeScaleFactor(GameClock::NO_TIME_SCALE_REQUEST);
    clock->requestTimeScaleFactor(0.6f);
    actions->advance(0.0f, 0.5f);
    EXPECT_FLOAT_EQ(clock->timeScaleFactor(), 0.5f);
    EXPECT_EQ(actions->numActions(), 0u);
    clock->setTimeScaleFactor(GameClock::NO_TIME_SCALE_REQUEST);
    clock->requestTimeScaleFactor(0.2f);
    clock->requestTimeScaleFactor(0.9f);
    EXPECT_FLOAT_EQ(clock->timeScaleFactor(), 0.2f);
}

TEST_F(ClockActionTest, PrintLogsItsTextWithTheGameTime)
{
    logger.start(true);
    the<GameClock>()->setCurrentTime(12.5);
    // The text is not used as a format: "%s" comes out as written, followed by the clock's 12.5
    // with three decimals.
    actions->runAction(new Print("%s reached"));
    actions->advance(0.1f, 0.1f);
    const std::string text = readFile(logger.path());
    logger.stop();
    EXPECT_NE(text.find("%s reached 12.500\n"), std::string::npos) << text;
}

// A task of the task manager, run by the action when reached and let go (or
// freed, with the kill flag) when the action is deleted.
class TaskActionTest : public ActionTest {
protected:
    struct Counter {
        int runs = 0;
        void run() { ++runs; }
    };

    void SetUp() override
    {
        ActionTest::SetUp();
        tasks = Singleton<TaskManager>::instance();
        tasks->init(16);
    }

    TaskManager* tasks = nullptr;
    Counter counter;
};

TEST_F(TaskActionTest, TaskRunsItsTaskWhenReachedAndItsDeletionCancelsItWithTheKillFlag)
{
    for (bool kill : {false, true}) {
        SCOPED_TRACE(kill);
        counter.runs = 0;
        const PoolHandle task = Task0<void>::createTask<Counter, &Counter::run>(&counter);
        // The task is due in 10 s and the task manager is not updated before the count is checked,
        // so the one run comes from the action.
        tasks->addTask(10.0f, task, false, false);
        actions->runAction(new Actions::Task(task, kill));
        actions->advance(0.1f, 0.1f);
        EXPECT_EQ(counter.runs, 1);
        EXPECT_EQ(actions->numActions(), 0u) << "done and deleted";
        EXPECT_FALSE(tasks->isPending(task)) << "taken off the schedule";
        tasks->update();
        // Only the kill flag frees the task. Without it the task merely leaves the schedule and
        // its handle stays valid, so the test frees it itself afterwards.
        EXPECT_EQ(tasks->isValid(task), !kill);
        tasks->cancel(task, true);
        tasks->update();
    }
    // A task that has gone is left alone.
    const PoolHandle gone = Task0<void>::createTask<Counter, &Counter::run>(&counter);
    tasks->cancel(gone, true);
    tasks->update();
    counter.runs = 0;
    // The task was freed before this action is built, so the action holds a stale handle. Both
    // reaching it and deleting it, here with the kill flag, must pass over the task.
    actions->runAction(new Actions::Task(gone, true));
    actions->advance(0.1f, 0.1f);
    EXPECT_EQ(counter.runs, 0);
}

} // namespace KRN::Test
