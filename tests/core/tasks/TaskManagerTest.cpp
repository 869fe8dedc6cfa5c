/*
 * Drives the task manager through whole engine frames and checks when delayed calls run, in what
 * order, and how long their handles stay valid. A Work writes its tag and the current engine step
 * into the log of the fixture, so one string shows both the order and the place in the frame.
 * schedule() creates a task and arms it; frame() then moves game time on and lets the manager
 * update. The later tests cover delays that are refused, a pool that is full, and delayed events,
 * which travel as tasks too.
 */
#include "Korrin/KorrinFixture.h"
#include "core/EventManager.h"
#include "core/Notices.h"
#include "core/tasks/TaskManager.h"
#include "platform/os/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Receivers that note each call and the step of the frame it came in.
struct Work {
    // log and step point into the fixture, so all Work objects of a test write to one list in the
    // order of their calls.
    std::vector<std::string>* log = nullptr;
    std::string* step = nullptr;
    std::string tag;
    int runs = 0;
    // Filled in by schedule(); run() needs it to arm the same task again.
    PoolHandle self;
    float readd = -1.0f; // re-arms itself from its own call when not negative

    void run()
    {
        ++runs;
        log->push_back(tag + "@" + *step);
        // Must not be killed when done: the handle in self has to stay usable for the next round.
        if (readd >= 0.0f)
            Singleton<TaskManager>::instance()->addTask(readd, self, false, false);
    }
    // The cast cuts off the fraction, so 3.9 is logged as 3.
    void take(float value) { log->push_back(tag + ":" + std::to_string(static_cast<int>(value))); }
    void takeTwo(std::string text, int number) { log->push_back(tag + ":" + text + std::to_string(number)); }
    std::string taskOwnerText() const { return "work " + tag; }
};

class TaskTest : public KorrinTest {
protected:
    void SetUp() override
    {
        KorrinTest::SetUp();
        // Set before start(), so that step already follows the engine when the first test frame
        // comes.
        Korrin::setStepObserver([this](const char* s) { step = s; });
        start();
        tasks = Singleton<TaskManager>::instance();
    }

    Work work(const char* tag)
    {
        Work w;
        w.log = &log;
        w.step = &step;
        w.tag = tag;
        return w;
    }

    PoolHandle schedule(Work& w, float delay, bool killWhenDone = true, bool repeat = false)
    {
        // The task calls back through the address of w, so w has to stay where it is for as long
        // as the task may still run.
        w.self = createTask<&Work::run>(&w);
        return tasks->addTask(delay, w.self, killWhenDone, repeat);
    }

    // Frames of 1/60 s: game time moves 1/60 s each.
    void frames(int n) { KorrinTest::frames(n, 1.0 / 60.0); }

    TaskManager* tasks = nullptr;
    std::vector<std::string> log;
    std::string step;
};

// The test of the full pool further down counts on this number.
TEST_F(TaskTest, StartsWithSixtyFiveThousandSlots) { EXPECT_EQ(tasks->numSlots(), 65000u); }

TEST_F(TaskTest, DueTasksRunInDeadlineOrderAtTheEndOfTheFrame)
{
    // Armed out of order on purpose. One frame of 0.04 passes the deadlines 0.005, 0.01, 0.01 and
    // 0.03 together, so the log shows the order within a single pass; the two equal ones keep the
    // order in which they were added.
    Work late = work("late"), early = work("early"), tie1 = work("tie1"), tie2 = work("tie2"), future = work("future");
    schedule(late, 0.03f);
    schedule(tie1, 0.01f);
    schedule(early, 0.005f);
    schedule(tie2, 0.01f);
    schedule(future, 10.0f);
    frame(0.04);
    EXPECT_EQ(log, (std::vector<std::string>{"early@TaskManager::update", "tie1@TaskManager::update",
                                             "tie2@TaskManager::update", "late@TaskManager::update"}));
    EXPECT_EQ(future.runs, 0);
    EXPECT_TRUE(tasks->isPending(future.self));
}

TEST_F(TaskTest, ADelayOfZeroDuringTheStagesRunsAtTheEndOfThatFrame)
{
    Work w = work("now");
    // This observer has to write step as the one in SetUp does, since Work logs it. The test of
    // w.self keeps it to one task, because schedule() fills self on the first call.
    Korrin::setStepObserver([&](const char* s) {
        step = s;
        if (step == "stage FrameLogic" && !w.self)
            schedule(w, 0.0f);
    });
    frame(1.0 / 60.0);
    EXPECT_EQ(log, std::vector<std::string>{"now@TaskManager::update"});
}

TEST_F(TaskTest, ATaskScheduledForNowFromATaskRunsInTheSamePassButNotTwice)
{
    Work first = work("first"), second = work("second"), again = work("again");
    again.readd = 0.0f; // re-arms itself for now: waits for the next pass
    // A task that arms a new task from inside its own call, in contrast to again, which arms
    // itself.
    struct Chain {
        TaskManager* tasks;
        Work* next;
        void run() { tasks->addTask(0.0f, createTask<&Work::run>(next), true, false); }
    } chain{tasks, &second};
    tasks->addTask(0.01f, createTask<&Chain::run>(&chain), true, false);
    schedule(again, 0.01f, false);
    frame(0.02);
    // At 0.02 the chain task is due and adds second with no delay, and second still runs in that
    // pass. again has already had its run there, so its new deadline waits for the next pass;
    // otherwise a task like this would keep the pass going for ever.
    EXPECT_EQ(second.runs, 1);
    EXPECT_EQ(again.runs, 1);
    EXPECT_TRUE(tasks->isPending(again.self));
    // Any step forward will do: the new deadline of again already lies in the past.
    frame(0.001);
    EXPECT_EQ(again.runs, 2);
}

TEST_F(TaskTest, RepeatingTasksRearmFromThePassAndAZeroIntervalRunsOncePerPass)
{
    Work every = work("every"), spin = work("spin");
    schedule(every, 0.05f, false, true);
    schedule(spin, 0.0f, false, true);
    // spin is due again the moment it has run, yet it gets one run for each pass and does not loop
    // inside it.
    frame(0.02);
    EXPECT_EQ(every.runs, 0);
    EXPECT_EQ(spin.runs, 1);
    frame(0.04); // 0.06: first run of every
    EXPECT_EQ(every.runs, 1);
    EXPECT_EQ(spin.runs, 2);
    // The next deadline counts from this pass.
    EXPECT_NEAR(tasks->timeUntilCompletion(every.self), 0.05f, 1e-4);
    EXPECT_NEAR(tasks->startTime(every.self), korrin->currentTime(), 1e-4);
    EXPECT_FLOAT_EQ(tasks->duration(every.self), 0.05f);
    // Time is now 0.06 + 0.05 = 0.11, which is the deadline set in the pass at 0.06. Had it
    // counted from the missed deadline 0.05, the time left above would have been 0.04.
    frame(0.05);
    EXPECT_EQ(every.runs, 2);
}

TEST_F(TaskTest, ALateRepeatingTaskRunsOnceAndIsNotMadeUpFor)
{
    Work w = work("w");
    schedule(w, 0.01f, false, true);
    // Three frames' worth of deadlines go by in one frame (0.05 s of game time).
    frame(0.05);
    // The interval of 0.01 fits about five times into this frame, but the missed runs are dropped.
    EXPECT_EQ(w.runs, 1);
}

TEST_F(TaskTest, KilledTasksNeverRunAndLeaveAtTheNextUpdate)
{
    Work w = work("w");
    const PoolHandle h = schedule(w, 0.01f);
    // This count still includes the task of w, hence one less after the update.
    const unsigned before = tasks->numTasks();
    tasks->kill(h);
    tasks->kill(h); // one deletion only
    // kill() takes the task off the schedule at once but leaves its slot until the next update, so
    // a handle can be valid and yet not pending.
    EXPECT_TRUE(tasks->isValid(h));
    EXPECT_FALSE(tasks->isPending(h));
    frame(0.02);
    EXPECT_EQ(w.runs, 0);
    EXPECT_FALSE(tasks->isValid(h));
    EXPECT_EQ(tasks->numTasks(), before - 1);
    // Stale handles do nothing.
    tasks->kill(h);
    tasks->cancel(h, true);
    // A handle whose task is gone cannot be armed: the empty handle comes back, and the query
    // below answers -1.
    EXPECT_EQ(tasks->addTask(1.0f, h, true, false), PoolHandle());
    EXPECT_FLOAT_EQ(tasks->startTime(h), -1.0f);
}

TEST_F(TaskTest, AOneShotTaskStaysValidUntilTheNextUpdateAfterItRan)
{
    Work w = work("w");
    const PoolHandle h = schedule(w, 0.0f);
    frame(0.01);
    EXPECT_EQ(w.runs, 1);
    // Having run, the task is no longer pending, but its slot is given back only in the following
    // update. Code that counts free slots must allow for that extra frame.
    EXPECT_TRUE(tasks->isValid(h));
    EXPECT_FALSE(tasks->isPending(h));
    frame(0.01);
    EXPECT_FALSE(tasks->isValid(h));
}

TEST_F(TaskTest, TasksDoNotRunWhilePaused)
{
    Work w = work("w");
    const PoolHandle h = schedule(w, 0.02f);
    korrin->setPaused(true);
    // 30 frames are half a second, far more than the delay of 0.02; the time left must not shrink
    // meanwhile.
    frames(30);
    EXPECT_EQ(w.runs, 0);
    EXPECT_NEAR(tasks->timeUntilCompletion(h), 0.02f, 1e-4);
    korrin->setPaused(false);
    // One frame of 1/60 (about 0.017) would fall short of 0.02; two give about 0.033.
    frames(2);
    EXPECT_EQ(w.runs, 1);
}

TEST_F(TaskTest, AddingAPendingTaskAgainMovesItsDeadline)
{
    Work w = work("w");
    const PoolHandle h = schedule(w, 0.01f, false);
    // The same handle again: the task gets the deadline 0.1 in place of 0.01 and no second entry,
    // as numScheduled() confirms below.
    tasks->addTask(0.1f, h, false, false);
    frame(0.05);
    EXPECT_EQ(w.runs, 0);
    EXPECT_EQ(tasks->numScheduled(), 1u);
    frame(0.05);
    // Two frames of 0.05 end right at the deadline, where rounding could decide either way; this
    // one goes clearly past it.
    frame(0.01);
    EXPECT_EQ(w.runs, 1);
}

TEST_F(TaskTest, CancelledTasksCanBeArmedAgain)
{
    Work w = work("w");
    const PoolHandle h = schedule(w, 0.01f, false);
    // With false the task itself survives and its handle can be armed again. Until then it has no
    // duration (-1) and no time left (0).
    tasks->cancel(h, false);
    EXPECT_FALSE(tasks->isPending(h));
    EXPECT_FLOAT_EQ(tasks->duration(h), -1.0f);
    EXPECT_FLOAT_EQ(tasks->timeUntilCompletion(h), 0.0f);
    frame(0.02);
    EXPECT_EQ(w.runs, 0);
    tasks->addTask(0.0f, h, false, false);
    frame(0.01);
    EXPECT_EQ(w.runs, 1);
}

TEST_F(TaskTest, KillAllKeepsHandlesValidUntilTheNextUpdate)
{
    Work a = work("a"), b = work("b");
    const PoolHandle ha = schedule(a, 0.0f, false);
    // Not due for a second, kept and repeating: killAll() must take this one as well.
    const PoolHandle hb = schedule(b, 1.0f, false, true);
    tasks->killAll();
    EXPECT_TRUE(tasks->isValid(ha));
    EXPECT_TRUE(tasks->isValid(hb));
    EXPECT_FALSE(tasks->isPending(ha));
    EXPECT_FALSE(tasks->isPending(hb));
    frame(0.01);
    EXPECT_EQ(a.runs, 0); // due in that pass, but killed
    EXPECT_FALSE(tasks->isValid(ha));
    EXPECT_FALSE(tasks->isValid(hb));
}

TEST_F(TaskTest, StoredArgumentsArePassedByValue)
{
    Work w = work("w");
    std::string text = "seven";
    tasks->addTask(0.0f, createTask<&Work::take>(&w, 3.9f), true, false);
    tasks->addTask(0.0f, Task2<void, std::string, int>::createTask<Work, &Work::takeTwo>(&w, text, 7), true, false);
    // The tasks above already hold their own copies, so the log must still say "seven".
    text = "changed";
    frame(0.01);
    EXPECT_EQ(log, (std::vector<std::string>{"w:3", "w:seven7"}));
    // Needs no frame: the call is made before complete() returns, which is why the log can be read
    // right after it.
    tasks->complete(createTask<&Work::take>(&w, 1.0f), true); // at once
    EXPECT_EQ(log.back(), "w:1");
}

TEST_F(TaskTest, AStoredArgumentCanBeReplacedUntilTheTaskRuns)
{
    // A task handed its own handle: known only once the task exists.
    struct Self {
        std::vector<PoolHandle> got;
        void run(PoolHandle h) { got.push_back(h); }
    } self;
    // The handle exists only when createTask returns, so an empty one is stored first and replaced
    // below, before the task is armed.
    const PoolHandle h = Task1<void, PoolHandle>::createTask<Self, &Self::run>(&self, PoolHandle());
    // The cast is not checked at run time: the template arguments must be the very ones the task
    // was created with.
    auto* task = static_cast<Task1<void, PoolHandle>*>(tasks->getTask(h));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->argument(), PoolHandle());
    task->setArgument(h);
    EXPECT_EQ(task->argument(), h);
    tasks->addTask(0.0f, h, true, false);
    frame(0.01);
    EXPECT_EQ(self.got, std::vector<PoolHandle>{h});
}

TEST_F(TaskTest, AFullTaskPoolStopsNamingItsSize)
{
    Work w = work("w");
    // The loop asks for 65001 tasks, one more than there are slots. The death test runs it in a
    // process of its own, so the pool of this one stays as it was. The message is matched as a
    // regular expression, hence the escaped parentheses.
    EXPECT_DEATH(
        {
            for (int i = 0; i <= 65000; ++i)
                createTask<&Work::run>(&w);
        },
        "Pool is full \\(size: 65000\\)");
}

// The log written since the mark.
struct LogMark {
    // The length of the log when the mark is made. Make the mark just before the call under test,
    // or earlier lines are counted too.
    size_t from = KRN::Test::readFile(logger.path()).size();
    std::string since() const
    {
        const std::string all = KRN::Test::readFile(logger.path());
        // Guards against a log that has become shorter, for which substr would throw.
        return all.size() > from ? all.substr(from) : std::string();
    }
};

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // Moves on by one character, so overlapping matches count as well: "aa" is found twice in
    // "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(TaskTest, DelaysThatAreNoNumberAreRefusedAndTheRestStillRun)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Refusal and running are separate questions: 1e30 is accepted but never comes due here, while
    // -1 is accepted and due at once.
    struct Case {
        float delay;
        bool refused;
        bool runsInAFrame;
    };
    // Tasks the engine keeps for itself (the editor's unpause) are not ours.
    const unsigned before = tasks->numTasks();
    const Case cases[] = {
        {std::nanf(""), true, false}, {inf, true, false}, {-inf, true, false},
        {-1.0f, false, true},         {1e30f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        log.clear();
        // Inside the loop before is this Work and hides the count above; the last check after the
        // loop uses the count again.
        Work odd = work("odd"), before = work("before"), after = work("after");
        schedule(before, 0.01f);
        const LogMark mark;
        const PoolHandle h = schedule(odd, c.delay);
        // A NaN compares false with everything and would have no place in an order by deadline.
        // One task armed before the odd one and one after it show that the schedule still works
        // around it.
        schedule(after, 0.02f);
        EXPECT_EQ(occurrences(mark.since(), "a task of work odd asked for a delay of"), c.refused ? 1u : 0u)
            << mark.since();
        EXPECT_EQ(static_cast<bool>(h), !c.refused);
        frame(0.05);
        EXPECT_EQ(before.runs, 1);
        EXPECT_EQ(after.runs, 1);
        EXPECT_EQ(odd.runs, c.runsInAFrame ? 1 : 0);
        if (!c.refused && !c.runsInAFrame) {
            EXPECT_TRUE(tasks->isPending(h));
            // Only the delay of 1e30 gets here. odd ends with this turn of the loop, so its task
            // must not stay armed with its address.
            tasks->cancel(h, true);
        }
        // Gives the manager the update it needs to remove the tasks that have just run.
        frame(0.01);
    }
    // A refused one-shot leaves no task behind.
    frame(0.01);
    EXPECT_EQ(tasks->numTasks(), before);
}

TEST_F(TaskTest, ARefusedDelayLeavesAKeptTaskAsItWas)
{
    Work w = work("kept");
    const PoolHandle h = schedule(w, 0.02f, false);
    // For a kept task the refusal returns the same handle, not the empty one that a refused
    // one-shot gives. The earlier deadline of 0.02 stays in force.
    EXPECT_EQ(tasks->addTask(std::nanf(""), h, false, false), h);
    EXPECT_TRUE(tasks->isPending(h));
    EXPECT_NEAR(tasks->timeUntilCompletion(h), 0.02f, 1e-4);
    frame(0.03);
    EXPECT_EQ(w.runs, 1);
}

TEST_F(TaskTest, ADelayedEventThatIsNoNumberIsNotSent)
{
    EventManager* events = Singleton<EventManager>::instance();
    const LogMark mark;
    EXPECT_EQ(events->emitEventIn(Symbolize("odd"), nullptr, std::nanf("")), PoolHandle());
    EXPECT_NE(mark.since().find("\"odd\" asked to be sent in nan seconds"), std::string::npos) << mark.since();
    // The refusal must not leave a task waiting to send the event.
    EXPECT_EQ(tasks->numScheduled(), 0u);
}

// The notices sent while it lives.
struct NoticeCapture {
    // Static because the subscribed lambda captures nothing and could not reach a member. All
    // captures share this list and each new one empties it, so use one at a time.
    static inline std::vector<std::string> texts;
    Notices::Subscriber before;
    NoticeCapture()
    {
        texts.clear();
        // subscribe() hands back the former subscriber, which the destructor puts in place again.
        before = Notices::subscribe([](WarnLevel::Levels, const char* text, Node*) { texts.push_back(text); });
    }
    ~NoticeCapture() { Notices::subscribe(before); }
    size_t count(const std::string& part) const
    {
        return std::count_if(texts.begin(), texts.end(),
                             [&](const std::string& t) { return t.find(part) != std::string::npos; });
    }
};

TEST_F(TaskTest, AtRunTimeAFullPoolRefusesTasksWithOneNoticePerOwner)
{
    tasks->init(4);
    // Without this a full pool ends the program, as the death test above expects.
    tasks->setRefuseWhenFull(true);
    Work a = work("a"), b = work("b");
    std::vector<PoolHandle> made;
    const NoticeCapture notices;
    // Four of the six requests fill the pool and two are refused; the one for b makes three
    // refusals. Each owner is named in one notice only, so there are two notices for three
    // refusals.
    for (int i = 0; i < 6; ++i)
        made.push_back(createTask<&Work::run>(&a));
    made.push_back(createTask<&Work::run>(&b));
    EXPECT_EQ(tasks->numTasks(), 4u);
    EXPECT_EQ(std::count(made.begin(), made.end(), PoolHandle()), 3);
    EXPECT_EQ(tasks->refusedCount(), 3u);
    EXPECT_EQ(notices.count("The task pool is full (4): a task of work a is left out"), 1u);
    EXPECT_EQ(notices.count("a task of work b is left out"), 1u);
    EXPECT_EQ(notices.texts.size(), 2u);
    // The refused handle schedules nothing and the game goes on.
    EXPECT_EQ(tasks->addTask(0.0f, made.back(), true, false), PoolHandle());
    tasks->addTask(0.0f, made.front(), true, false);
    frame(0.01);
    EXPECT_EQ(a.runs, 1);
    // With room again the next one is made; a later full pool tells again.
    frame(0.01);
    // The task that ran gave its slot back in the frame just before this. Three tasks and this one
    // fill the four slots again, so the next request is refused and a second notice about a
    // follows.
    EXPECT_TRUE(createTask<&Work::run>(&a));
    createTask<&Work::run>(&a);
    EXPECT_EQ(notices.count("a task of work a is left out"), 2u);
}

// ---- Delayed events

struct Receiver {
    int calls = 0;
    void* payload = nullptr;
    void on(void* p)
    {
        ++calls;
        payload = p;
    }
};

TEST_F(TaskTest, DelayedEventsAreSentInTheTaskUpdateWhenDue)
{
    EventManager* events = Singleton<EventManager>::instance();
    Receiver r;
    events->getEvent(Symbolize("ping"))->connectMethod<Receiver, &Receiver::on>(&r);
    int sender = 0;
    // Even with no delay the event is not sent from inside this call; the count below is still 0
    // until the frame comes.
    events->emitEventIn(Symbolize("ping"), &sender, 0.0f);
    events->emitEventIn(Symbolize("ping"), &sender, 0.03f);
    EXPECT_EQ(r.calls, 0);
    frame(0.01);
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.payload, &sender);
    // Time reaches 0.04, past the second deadline of 0.03, while the first event is not sent
    // again.
    frame(0.03);
    EXPECT_EQ(r.calls, 2);
}

TEST_F(TaskTest, AStoppedDelayedEventIsNeverSent)
{
    EventManager* events = Singleton<EventManager>::instance();
    Receiver r;
    events->getEvent(Symbolize("ping"))->connectMethod<Receiver, &Receiver::on>(&r);
    const PoolHandle h = events->emitEventIn(Symbolize("ping"), nullptr, 0.0f);
    // Comes before the first frame, so the event is already due in the next update and stays
    // unsent only because it was stopped.
    events->stopEvent(h);
    frame(0.01);
    EXPECT_EQ(r.calls, 0);
}

TEST_F(TaskTest, ADelayedEventUnregisteredBeforeItIsDueIsNotSent)
{
    EventManager* events = Singleton<EventManager>::instance();
    Receiver r;
    events->emitEventIn(Symbolize("ping"), nullptr, 0.01f);
    // Has to follow emitEventIn(): the waiting send belongs to the event that is removed here.
    events->unregisterEvent(Symbolize("ping"));
    // A new event of the same name is not the one the delayed send resolved.
    events->getEvent(Symbolize("ping"))->connectMethod<Receiver, &Receiver::on>(&r);
    // 0.02 is past the deadline of 0.01, so the silence does not come from the event being not yet
    // due.
    frame(0.02);
    EXPECT_EQ(r.calls, 0);
}

} // namespace
