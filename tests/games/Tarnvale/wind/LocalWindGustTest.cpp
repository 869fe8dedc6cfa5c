// Local wind gusts: the cycle of ease-in, hold, stop and pause in game
// time, activation, the follower manager's jump time, the fixed area held
// by cell index, and what a gust does without grid or shape.
#include "games/Tarnvale/wind/WindFixture.h"

#include "Tarnvale/wind/LocalWindGust.h"
#include "Tarnvale/wind/WindFollowerManager.h"
#include "core/NodeManager.h"
#include "core/tasks/TaskManager.h"

#include <cstdlib>
#include <set>
#include <vector>

namespace KorrinGames::Test {

namespace {

class LocalWindGustTest : public WindTest {
protected:
    void SetUp() override
    {
        WindTest::SetUp();
        std::srand(1);
        ears.onHear = [this](const std::string& name, void*) {
            (name == "blowStarted" ? starts : stops).push_back(the<KRN::GameClock>()->currentTime());
        };
    }

    // A gust over a box of half size (4, 2) at (12, 6): the cells at x 6, 12
    // and 18 of row y 6. Loaded into the running scene, it is at LevelStarted.
    // Another place and half size make the shape cover other cells.
    LocalWindGust* gust(const std::string& attributes, bool withFixture = true,
                        KRN::V2f position = KRN::V2f(12.0f, 6.0f), KRN::V2f half = KRN::V2f(4.0f, 2.0f))
    {
        KRN::SceneManager* scenes = Singleton<KRN::SceneManager>::instance();
        scenes->setSceneState(KRN::SceneManager::SceneObjectsLoaded);
        m_node = load("<node name=\"gust\" position=\"" + at(position) + "\"><Box2dBody bodyType=\"static\"/>" +
                      (withFixture ? box(half) : std::string()) + "<LocalWindGust " + attributes + "/></node>");
        ears.listen(m_node, {"blowStarted", "blowStopped"});
        scenes->setSceneState(KRN::SceneManager::SceneRunning);
        m_node->callInit(nullptr, KRN::InitStage::LevelStarted, true);
        return m_node->getComponent<LocalWindGust>();
    }
    // Frames of 1/60 s up to game time t: the grid, the gust, then the tasks.
    void runTo(double t)
    {
        for (; m_frame / 60.0 < t - 1e-9;) {
            ++m_frame;
            windFrame(m_frame / 60.0);
            the<KRN::TaskManager>()->update();
            if (onFrame)
                onFrame(m_frame / 60.0);
        }
    }
    KRN::V2f force(float x = 12.0f) { return wind.cell(x, 6.0f).dynamicForce; }
    static void expectTimes(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
    {
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1.5f / 60.0f) << what << " " << i;
    }
    static int noticesWith(const std::string& text)
    {
        int count = 0;
        for (const auto& n : notifications())
            count += (n.text.find(text) != std::string::npos) ? n.count : 0;
        return count;
    }

    KRN::Node* m_node = nullptr;
    int m_frame = 0;
    std::function<void(double)> onFrame;
    EnvironmentEars ears;
    std::vector<float> starts;
    std::vector<float> stops;
};

} // namespace

// Start-up 0.2, hold 1, pause 2: the first gust starts at level start, its
// stop moves the pending timed start (1.8) to 3.0.
TEST_F(LocalWindGustTest, DefaultsWithBlowOnLevelStart)
{
    LocalWindGust* g = gust(R"(blowDirection="1 0" blowOnLevelStart="true")");
    EXPECT_EQ(g->gustPoints().size(), 3u);
    expectTimes(starts, {0.0f}, "started at level start");
    runTo(0.1);
    EXPECT_NEAR(force().x, 5.0f * 0.25f, 0.1f) << "eased in";
    runTo(0.2);
    EXPECT_FLOAT_EQ(force().x, 5.0f);
    EXPECT_FLOAT_EQ(g->buildUp(), 1.0f);
    runTo(1.1);
    EXPECT_FLOAT_EQ(force(18.0f).x, 5.0f) << "held";
    runTo(1.25);
    expectTimes(stops, {1.2f}, "stopped");
    EXPECT_EQ(force(), KRN::V2f(0.0f, 0.0f));
    runTo(2.9);
    expectTimes(starts, {0.0f}, "no start at 1.8");
    runTo(3.1);
    expectTimes(starts, {0.0f, 3.0f}, "the next start");
}

// Force at sample times for a few settings; each gust starts at level start
// and holds for 5 s.
TEST_F(LocalWindGustTest, EaseInAndForceByDirectionStrengthAndStartUp)
{
    struct Sample {
        double t;
        KRN::V2f force;
    };
    struct Row {
        const char* name;
        const char* attributes;
        std::vector<Sample> samples;
    };
    const Row rows[] = {
        {"squared ease-in", R"(blowDirection="2 0" blowStrength="8" startUpDuration="1")",
         {{0.5, {2.0f, 0.0f}}, {1.0, {8.0f, 0.0f}}, {3.0, {8.0f, 0.0f}}}},
        {"no start-up", R"(blowDirection="0 3" blowStrength="4" startUpDuration="0")",
         {{1.0 / 60.0, {0.0f, 4.0f}}, {2.0, {0.0f, 4.0f}}}},
        {"zero direction", R"(blowDirection="0 0" blowStrength="8")", {{0.1, {0.0f, 0.0f}}, {2.0, {0.0f, 0.0f}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_frame = 0;
        starts.clear();
        stops.clear();
        gust(std::string(row.attributes) + R"( blowDuration="5 5" blowPause="9 9" blowOnLevelStart="true")");
        for (const Sample& s : row.samples) {
            runTo(s.t);
            EXPECT_NEAR(force().x, s.force.x, 1e-4f) << s.t;
            EXPECT_NEAR(force().y, s.force.y, 1e-4f) << s.t;
        }
        runTo(7.0);
        EXPECT_EQ(starts.size(), 1u);
        EXPECT_EQ(stops.size(), 1u) << "events with any force";
        EXPECT_EQ(force(), KRN::V2f(0.0f, 0.0f));
        KRN::NodeManager::destroy(m_node, false);
        the<KRN::GameClock>()->setCurrentTime(0.0);
    }
}

// A negative minimum pause: the timed start comes due at once, and after
// that one gust no other.
TEST_F(LocalWindGustTest, ANegativePauseGivesOneGust)
{
    gust(R"(blowDirection="1 0" blowPause="-1 -1")");
    runTo(10.0);
    expectTimes(starts, {1.0f / 60.0f}, "the timed start, due at once");
    expectTimes(stops, {1.0f / 60.0f + 0.2f + 1.0f}, "one stop");
}

// What a brush writes into a listed cell in the hold stays there until the
// stop, which zeroes it.
TEST_F(LocalWindGustTest, AForceWrittenInTheHoldStaysUntilTheStop)
{
    gust(R"(blowDirection="1 0" blowOnLevelStart="true")");
    runTo(0.5);
    wind.cell(12.0f, 6.0f).dynamicForce = KRN::V2f(20.0f, 0.0f);
    runTo(1.15);
    EXPECT_EQ(force(), KRN::V2f(20.0f, 0.0f));
    runTo(1.25);
    EXPECT_EQ(force(), KRN::V2f(0.0f, 0.0f));
}

// The area is taken at scene load: moving the node later changes nothing.
TEST_F(LocalWindGustTest, TheAreaStaysWhereItWasAtLoad)
{
    LocalWindGust* g = gust(R"(blowDirection="1 0" blowOnLevelStart="true")");
    const std::set<u32> listed = g->gustPoints();
    EXPECT_EQ(listed, (std::set<u32>{wind.indexOf(6, 6), wind.indexOf(12, 6), wind.indexOf(18, 6)}));
    bodyOf(m_node)->setModelPosition(KRN::V2f(12.0f, 12.0f));
    m_node->setDirty();
    m_node->setBoundingBoxDirty(true, true);
    runTo(0.5);
    EXPECT_EQ(g->gustPoints(), listed);
    EXPECT_FLOAT_EQ(force().x, 5.0f);
    EXPECT_EQ(wind.cell(12.0f, 12.0f).dynamicForce, KRN::V2f(0.0f, 0.0f));
}

TEST_F(LocalWindGustTest, BlowOnActivateStartsRestartsAndStops)
{
    LocalWindGust* g = gust(R"(blowDirection="1 0" blowOnActivate="true" blowDuration="2 2")");
    runTo(4.0);
    EXPECT_TRUE(starts.empty()) << "no timed start";
    g->setActive(true);
    expectTimes(starts, {4.0f}, "activating starts");
    runTo(4.1);
    g->setActive(true);
    expectTimes(starts, {4.0f, 4.1f}, "again restarts");
    EXPECT_FLOAT_EQ(g->buildUp(), 0.0f);
    runTo(4.5);
    EXPECT_FLOAT_EQ(force().x, 5.0f);
    g->setActive(false);
    EXPECT_EQ(force(), KRN::V2f(0.0f, 0.0f));
    expectTimes(stops, {4.5f}, "deactivating in the hold stops");
    runTo(12.0);
    EXPECT_EQ(starts.size(), 2u) << "no later start";
    EXPECT_EQ(stops.size(), 1u);
}

// The scan covers only the part of the shape on the grid, in steps the
// coordinates can still tell apart: a shape far off (where a step of one
// unit is lost in the precision) or far larger than the grid loads, and
// lists and blows on exactly the cells under it.
TEST_F(LocalWindGustTest, AFarOrHugeShapeBlowsOnTheCellsUnderItAndNoOthers)
{
    const std::vector<ShapeOverCells> table =
        farOrHugeShapes({"inside", {12.0f, 6.0f}, {4.0f, 2.0f}, {6.0f, 12.0f, 18.0f}, {6.0f}});
    for (const ShapeOverCells& row : table) {
        SCOPED_TRACE(row.name);
        m_frame = 0;
        LocalWindGust* g = gust(R"(blowDirection="1 0" startUpDuration="0" blowOnLevelStart="true")", true,
                                row.position, row.half);
        runTo(1.0 / 60.0);
        const std::set<u32> expected = wind.indicesOf(row.xs, row.ys);
        EXPECT_EQ(g->gustPoints(), expected);
        EXPECT_EQ(wind.blownCells(), expected);
        KRN::NodeManager::destroy(m_node, false);
        wind.calm();
        the<KRN::GameClock>()->setCurrentTime(0.0);
    }
}

// Without blowOnActivate, an inactive gust still starts by its task, but
// its update does not run: nothing is written and no stop comes.
TEST_F(LocalWindGustTest, AnInactiveGustStartedByItsTaskNeverBuildsUp)
{
    LocalWindGust* g = gust(R"(blowDirection="1 0")");
    g->setActive(false);
    runTo(6.0);
    expectTimes(starts, {1.8f}, "the timed start");
    EXPECT_TRUE(g->blowing());
    EXPECT_TRUE(stops.empty());
    for (const KRN::ForceGrid::GridPoint& c : wind.grid()->cells())
        EXPECT_EQ(c.dynamicForce, KRN::V2f(0.0f, 0.0f));
}

TEST_F(LocalWindGustTest, AStartTellsTheFollowerManagerTheGustsLength)
{
    KRN::Node* manager = load(R"(<node name="followers"><WindFollowerManager/></node>)");
    LocalWindGust* g = gust(R"(blowDirection="1 0")");
    EXPECT_EQ(g->followerManager(), nullptr);
    g->setFollowerManager(manager);
    g->startBlowing();
    EXPECT_FLOAT_EQ(manager->getComponent<WindFollowerManager>()->jumpTimeInterpolationDuration, 1.2f);
    KRN::NodeManager::destroy(manager, false);
    EXPECT_EQ(g->followerManager(), nullptr);
    g->startBlowing(); // a removed manager is none
    EXPECT_EQ(starts.size(), 2u);
}

// Removed with its start and stop both pending: neither runs.
TEST_F(LocalWindGustTest, ARemovedGustLeavesNoTaskBehind)
{
    LocalWindGust* g = gust(R"(blowDirection="1 0" blowOnLevelStart="true")");
    runTo(0.5);
    ASSERT_TRUE(the<KRN::TaskManager>()->isPending(g->startTask()));
    ASSERT_TRUE(the<KRN::TaskManager>()->isPending(g->stopTask()));
    const KRN::PoolHandle startTask = g->startTask();
    const KRN::PoolHandle stopTask = g->stopTask();
    KRN::NodeManager::destroy(m_node, false);
    EXPECT_FALSE(the<KRN::TaskManager>()->isPending(startTask));
    EXPECT_FALSE(the<KRN::TaskManager>()->isPending(stopTask));
    runTo(5.0);
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_TRUE(stops.empty());
}

// Cells are held by index: a grid resized under a running gust takes no
// write past its end, and a removed grid is none.
TEST_F(LocalWindGustTest, AResizedOrRemovedGridTakesNoStaleWrite)
{
    LocalWindGust* g = gust(R"(blowDirection="1 0" blowOnLevelStart="true")");
    runTo(0.1);
    wind.grid()->setGridSize(KRN::V2u(2, 1));
    runTo(0.5);
    EXPECT_TRUE(g->gustPoints().empty()) << "indices past the end dropped";
    KRN::NodeManager::destroy(wind.gridNode(), false);
    EXPECT_EQ(g->grid(), nullptr);
    runTo(3.5);
    expectTimes(stops, {1.2f}, "the cycle runs on");
}

TEST_F(LocalWindGustTest, WithoutAFixtureOneNoticeAndTheCycleRunsOn)
{
    LocalWindGust* g = gust(R"(blowDirection="1 0" blowOnLevelStart="true")", false);
    EXPECT_EQ(noticesWith("the gust covers no cells"), 1);
    EXPECT_TRUE(g->gustPoints().empty());
    runTo(3.5);
    expectTimes(starts, {0.0f, 3.0f}, "started");
    expectTimes(stops, {1.2f}, "stopped");
    for (const KRN::ForceGrid::GridPoint& c : wind.grid()->cells())
        EXPECT_EQ(c.dynamicForce, KRN::V2f(0.0f, 0.0f));
    EXPECT_EQ(noticesWith("the gust covers no cells"), 1);
}

TEST_F(LocalWindGustTest, RegistersItsPropertiesLiveAndSaved)
{
    const std::vector<std::string> names{"blowDirection",   "blowStrength",   "blowDuration",    "blowPause",
                                         "startUpDuration", "blowOnActivate", "blowOnLevelStart"};
    for (const char* className : {"LocalWindGust", "LocalWindGust::Def"}) {
        std::vector<std::string> own = classPropertyNames(className);
        std::erase_if(own, [](const std::string& n) { return n == "name" || n == "active"; });
        EXPECT_EQ(own, names) << className;
    }
}

} // namespace KorrinGames::Test
