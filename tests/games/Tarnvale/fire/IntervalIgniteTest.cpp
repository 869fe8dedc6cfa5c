// Interval ignition: the first lighting at the level's start, the lighting
// again after each extinction, and what deactivation and removal do.
#include "games/Tarnvale/GameFixture.h"

#include "Tarnvale/fire/Burnable.h"
#include "Tarnvale/fire/IntervalIgnite.h"
#include "Tarnvale/fire/Torch.h"

#include <deque>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// "lit" and "out" of a burnable, each with the game time it came at.
struct FireTimeline {
    // Marks are added in the order the handlers run, so a test can compare them index by index
    // with the expected course.
    struct Mark {
        std::string what;
        double at;
    };
    // Each call adds two ears and keeps the earlier ones; marks of several nodes would end up in
    // the same list without telling them apart.
    void listen(KRN::Node* node)
    {
        ears.push_back({this, "lit"});
        the<KRN::EventManager>()->getEvent(node, "onIgnition")->connectMethod<Ear, &Ear::hear>(&ears.back());
        ears.push_back({this, "out"});
        the<KRN::EventManager>()->getEvent(node, "onExtinction")->connectMethod<Ear, &Ear::hear>(&ears.back());
    }
    // The payload does not say which event was sent, so there is one ear for each event, holding
    // its label.
    struct Ear {
        FireTimeline* timeline;
        std::string what;
        void hear(void*) { timeline->marks.push_back({what, the<KRN::GameClock>()->gameTime()}); }
    };
    std::vector<Mark> marks;
    // The events keep pointers to these ears. A deque leaves existing elements in place when one
    // is added at the end, whereas a growing vector would move them and leave the connections
    // dangling.
    std::deque<Ear> ears;
};

} // namespace

// Lets an IntervalIgnite light a brazier and records on a time line when the fire starts and ends.
// brazier loads the node, connects the time line and calls start; the first ignition is only set
// going by startLevel, which each test calls itself. From there runTo steps through frames whose
// task pass does the lighting that is due, and each extinction of the fire schedules the next
// lighting.
class IntervalIgniteTest : public GameTest {
protected:
    // A brazier whose fire burns 2 s, lit by the igniter of those attributes.
    KRN::Node* brazier(const std::string& igniter, const std::string& more = "<Burnable burningDuration=\"2\"/>")
    {
        // The text in more replaces the default burnable, so a caller that passes its own has to
        // include one if it wants a fire.
        KRN::Node* node = load(("<node name=\"brazier\">" + more + "<IntervalIgnite " + igniter + "/></node>").c_str());
        timeline.listen(node);
        start();
        return node;
    }
    // Frames of 1/60 s until the game time reaches t.
    static void runTo(double t)
    {
        // Sums of 1/60 are not exact. Without the small margin a time a hair below t would cost
        // one frame too many.
        while (the<KRN::GameClock>()->gameTime() < t - 1e-9)
            endFrame(1.0 / 60.0);
    }
    static bool burning(KRN::Node* node) { return node->getComponent<Burnable>()->isBurning(); }

    FireTimeline timeline;
};

TEST_F(IntervalIgniteTest, LightsAtTheStartAndAgainAfterEachExtinction)
{
    struct Case {
        const char* what;
        const char* igniter;
        double lightByHandAt; // < 0: never
        std::vector<std::pair<std::string, double>> expected;
    };
    // In the first case the fire is lit at 2, burns 2 s to 4, waits 4 s to 8 and is out at 10. The
    // run stops at 10.5, before the next change in any case: 14, 12 and 11.
    const Case cases[] = {
        {"ignition 2, reignition 4",
         R"(timeTillIgnitionRange="2 2" timeTillReignitionRange="4 4")",
         -1.0,
         {{"lit", 2.0}, {"out", 4.0}, {"lit", 8.0}, {"out", 10.0}}},
        {"ignition 0 lights during the level start",
         R"(timeTillIgnitionRange="0 0" timeTillReignitionRange="4 4")",
         -1.0,
         {{"lit", 0.0}, {"out", 2.0}, {"lit", 6.0}, {"out", 8.0}}},
        {"not at startup: nothing until lit and put out by other means",
         R"(timeTillIgnitionRange="0 0" timeTillReignitionRange="4 4" igniteAtStartup="false")",
         3.0,
         {{"lit", 3.0}, {"out", 5.0}, {"lit", 9.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected times count from 0, so each case needs a new world.
        TearDown();
        SetUp();
        // The time line belongs to this fixture and still holds the marks of the case before.
        timeline.marks.clear();
        KRN::Node* node = brazier(c.igniter);
        startLevel();
        if (c.lightByHandAt >= 0.0) {
            runTo(c.lightByHandAt);
            EXPECT_TRUE(timeline.marks.empty());
            node->getComponent<Burnable>()->setBurning(true);
        }
        runTo(10.5);
        // Stops here on a wrong count, as the loop below would otherwise read past the end of the
        // marks.
        ASSERT_EQ(timeline.marks.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(timeline.marks[i].what, c.expected[i].first) << i;
            // Deadlines between two frames are met at the end of the later one.
            EXPECT_NEAR(timeline.marks[i].at, c.expected[i].second, 2.5 / 60.0) << i;
        }
    }
}

TEST_F(IntervalIgniteTest, IgnitionZeroLightsDuringTheLevelStartBeforeAnyFrame)
{
    KRN::Node* node = brazier(R"(timeTillIgnitionRange="0 0")");
    // start alone lights nothing, even with a delay of 0; it takes the level start.
    EXPECT_FALSE(burning(node));
    startLevel();
    EXPECT_TRUE(burning(node));
}

TEST_F(IntervalIgniteTest, EqualEndsGiveExactlyThatDelayAndOthersADrawInTheRange)
{
    KRN::Node* exact = brazier(R"(timeTillIgnitionRange="3 3")");
    KRN::Node* drawn = load(R"(<node name="drawn"><Burnable burningDuration="0"/>
        <IntervalIgnite igniteAtStartup="false"/></node>)");
    start();
    startLevel();
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // No frame has run since the level start, so the whole delay is still ahead.
    EXPECT_FLOAT_EQ(tasks->timeUntilCompletion(exact->getComponent<IntervalIgnite>()->ignitionTask()), 3.0f);
    // Each extinction draws again from the default (40, 80).
    Burnable* fire = drawn->getComponent<Burnable>();
    // Taken once, before the first extinction, and used in all three rounds: the igniter schedules
    // the same task again instead of making a new one.
    const KRN::PoolHandle task = drawn->getComponent<IntervalIgnite>()->ignitionTask();
    std::vector<float> delays;
    for (unsigned seed : {1u, 2u, 3u}) {
        // Seeding twice makes the igniter's draw repeat the one used for the expected value, as
        // long as nothing else calls rand in between. The delay is 40 + 40 * rand / 2147483647, so
        // a draw of half the maximum gives 60.
        std::srand(seed);
        const float expected = float(40.0 + 40.0 * (double(std::rand()) / 2147483647.0));
        std::srand(seed);
        // Needed in every round, because extinguishing a fire that is not burning sends no event
        // and so would draw nothing.
        fire->setBurning(true);
        fire->extinguish();
        delays.push_back(tasks->timeUntilCompletion(task));
        EXPECT_NEAR(delays.back(), expected, 1e-3f) << seed;
        EXPECT_GE(delays.back(), 40.0f);
        EXPECT_LE(delays.back(), 80.0f);
    }
    EXPECT_NE(delays[0], delays[1]);
}

TEST_F(IntervalIgniteTest, ReignitionZeroRelightsInTheFramesTaskPassNotInsideTheExtinction)
{
    KRN::Node* node = brazier(R"(timeTillIgnitionRange="0 0" timeTillReignitionRange="0 0")", "<Burnable burningDuration=\"0\"/>");
    startLevel();
    ASSERT_TRUE(burning(node));
    node->getComponent<Burnable>()->extinguish();
    // Even a delay of 0 goes through the task manager, so whoever put the fire out still finds it
    // out afterwards. A frame without any length is enough for the task to run.
    EXPECT_FALSE(burning(node));
    endFrame(0.0);
    EXPECT_TRUE(burning(node));
}

TEST_F(IntervalIgniteTest, DeactivatedWhilePendingItNeverLightsAndReactivatingBringsNothingBack)
{
    KRN::Node* node = brazier(R"(timeTillIgnitionRange="2 2" timeTillReignitionRange="4 4")");
    startLevel();
    runTo(1.0);
    node->getComponent<IntervalIgnite>()->setActive(false);
    // Active again half a second before the old deadline at 2, so an ignition that had merely been
    // held back would still light the fire.
    runTo(1.5);
    node->getComponent<IntervalIgnite>()->setActive(true);
    runTo(12.0);
    EXPECT_FALSE(burning(node));
    // The marks are not expected to be empty: deactivating the igniter sends an onExtinction of
    // its own, which is recorded as "out".
    for (const FireTimeline::Mark& m : timeline.marks)
        EXPECT_NE(m.what, "lit");
}

TEST_F(IntervalIgniteTest, EachDeactivationSendsOneExtinctionSoATorchGoesOutWhileTheFireBurnsOn)
{
    KRN::Node* node = brazier(R"(timeTillIgnitionRange="0 0")", "<Burnable burningDuration=\"0\"/><Torch/>");
    HeardEvents heard;
    heard.listen(node, {"onExtinction"});
    startLevel();
    Torch* torch = node->getComponent<Torch>();
    ASSERT_TRUE(torch->isBurning());
    IntervalIgnite* igniter = node->getComponent<IntervalIgnite>();
    igniter->setActive(false);
    EXPECT_EQ(heard.names, std::vector<std::string>{"onExtinction"});
    // The sender is the igniter and not the burnable. The torch follows the event all the same,
    // while the burnable, which was never told to stop, burns on.
    EXPECT_EQ(heard.payloads.at(0), igniter);
    EXPECT_FALSE(torch->isBurning());
    EXPECT_TRUE(burning(node));
    igniter->setActive(false); // already inactive: sent again
    EXPECT_EQ(heard.names.size(), 2u);
    EXPECT_EQ(heard.payloads.at(1), igniter);
    // Nothing was scheduled by its own event.
    EXPECT_FALSE(the<KRN::TaskManager>()->isPending(igniter->ignitionTask()));
}

TEST_F(IntervalIgniteTest, AnInactiveBurnableIsNotLitAndWithoutOneTheTaskRunsForNothing)
{
    KRN::Node* wet = brazier(R"(timeTillIgnitionRange="1 1")", R"(<Burnable burningDuration="2" active="false"/>)");
    // Loaded after brazier has already called start, hence the second start below. The time line
    // does not listen to this node.
    KRN::Node* bare = load(R"(<node name="bare"><IntervalIgnite timeTillIgnitionRange="1 1"/></node>)");
    start();
    startLevel();
    const KRN::PoolHandle bareTask = bare->getComponent<IntervalIgnite>()->ignitionTask();
    EXPECT_TRUE(the<KRN::TaskManager>()->isPending(bareTask));
    runTo(3.0);
    EXPECT_FALSE(burning(wet));
    EXPECT_TRUE(timeline.marks.empty());
    // The task has run at 1 although there was nothing to light.
    EXPECT_FALSE(the<KRN::TaskManager>()->isPending(bareTask));
    EXPECT_TRUE(the<KRN::TaskManager>()->isValid(bareTask)); // kept for the next time
}

TEST_F(IntervalIgniteTest, RemovedWhilePendingNothingRuns)
{
    KRN::Node* node = brazier(R"(timeTillIgnitionRange="2 2")");
    startLevel();
    const KRN::PoolHandle task = node->getComponent<IntervalIgnite>()->ignitionTask();
    ASSERT_TRUE(the<KRN::TaskManager>()->isPending(task));
    KRN::NodeManager::destroy(node, false);
    EXPECT_FALSE(the<KRN::TaskManager>()->isPending(task));
    // Goes past the deadline at 2, so a task that had survived its owner would have run by now.
    runTo(3.0);
    EXPECT_TRUE(timeline.marks.empty());
    EXPECT_FALSE(the<KRN::TaskManager>()->isValid(task)); // freed, not only cancelled
}

TEST_F(IntervalIgniteTest, RegistersItsPropertiesInOrderWithTheirDefaults)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(propertiesWithSavedMark("IntervalIgnite"),
              (Names{"timeTillIgnitionRange", "timeTillReignitionRange", "igniteAtStartup"}));
    // The def is registered under its own name with the same list, so a new property has to be
    // added to both.
    EXPECT_EQ(propertiesWithSavedMark("IntervalIgnite::Def"),
              (Names{"timeTillIgnitionRange", "timeTillReignitionRange", "igniteAtStartup"}));
    const IntervalIgnite::Def def;
    EXPECT_EQ(def.timeTillIgnitionRange, KRN::V2f(10.0f, 60.0f));
    EXPECT_EQ(def.timeTillReignitionRange, KRN::V2f(40.0f, 80.0f));
    EXPECT_TRUE(def.igniteAtStartup);
    EXPECT_EQ(IntervalIgnite::_info.literalParentName, nullptr);
}

} // namespace KorrinGames::Test
