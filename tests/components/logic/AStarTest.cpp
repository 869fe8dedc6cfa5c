// The grid path search and the pathfinder: the search on hand-laid grids
// (order, ties, corners, costs, budgets, the queue, replacement goals, the
// list marks), the grid's arrival and changes, and the pathfinder's
// requests, answers, iterator, thresholds and debug driver.
#include "components/spatial/GridFixture.h"

#include "common/TestSupport.h"
#include "components/logic/AStar.h"
#include "components/logic/LogicFixture.h"
#include "components/logic/Pathfinder.h"
#include "components/logic/PathfinderDebug.h"
#include "components/spatial/CollisionGrid.h"
#include "components/spatial/ForceGrid.h"
#include "core/ConfigurationManager.h"
#include "core/EditMode.h"
#include "core/GameClock.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"
#include "input/InputManager.h"
#include "platform/window/InputEvents.h"
#include "resources/ForceGridResourceManager.h"

#include <deque>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

using Rows = std::vector<std::string>;

// Builds small searches from text. grid() makes the node "grid" and lays its cells, walker() adds
// a pathfinder that refers to it by name and records its answers, request() starts a search, and
// tick() drives whatever the budget left unfinished. The tests then compare the answer, the points
// and the search's own lists.
class AStarTest : public GridTest {
protected:
    void TearDown() override
    {
        // The key state and the editor's mouse position outlive a test's nodes, so both are put
        // back before the base class tears down the rest.
        InputManager::setKeyDown(Key::LSHFT, false);
        the<EditMode>()->resetEditor();
        Singleton<ForceGridResourceManager>::destroyInstance();
        GridTest::TearDown();
    }

    // The wind's resource, which a force grid needs.
    static void windResource()
    {
        ForceGridResource::Def def;
        // One force for each of the 5 by 5 cells set on the next line. The two must agree.
        def.forces.assign(25, V2f(0.0f, 0.0f));
        def.cells = V2u(5, 5);
        def.scope = FixedSymbolize("level");
        Singleton<ForceGridResourceManager>::instance()->load(FixedSymbolize("staticgrid0"), &def);
    }

    // Cell values by character: '.' 100, '#' 255, 'o' 50, '~' 150, 'h' 170.
    static u8 valueOf(char c)
    {
        // Lower is easier to cross. At the default threshold of 200 a cell of 170 is passable and
        // 255 is a wall, while a threshold of 150 or 170 closes the 170 cell as well.
        switch (c) {
        case '#':
            return 255;
        case 'o':
            return 50;
        case '~':
            return 150;
        case 'h':
            return 170;
        default:
            return 100;
        }
    }

    // Lays the rows, the top row first, as the grid's cells.
    static void lay(CollisionGrid* g, const Rows& rows)
    {
        // The width is taken from the first row, so the list must not be empty and its rows must
        // be equally long.
        const u32 w = u32(rows[0].size()), h = u32(rows.size());
        std::vector<u8> values(size_t(w) * h);
        // Text is read from the top but y counts from the bottom, so the rows are flipped: of
        // three rows, y = 0 reads rows[2].
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x)
                values[x + size_t(y) * w] = valueOf(rows[h - 1 - y][x]);
        g->setCells(w, h, std::move(values));
    }

    // The node "grid" with a collision grid of cells of 10 from the origin
    // and an AStar with the given attributes, the cells laid from the rows.
    AStar* grid(const Rows& rows, const std::string& astar = "")
    {
        // The camera covers the area of the rows, ten units for each cell, and is in place before
        // the grid is loaded.
        camera(V4f(0.0f, 0.0f, float(rows[0].size()) * 10.0f, float(rows.size()) * 10.0f));
        const std::string xml = "<node name=\"grid\"><CollisionGrid cellSize=\"10\"/><AStar " + astar + "/></node>";
        Node* node = load(xml.c_str());
        // The cells are laid after the load, since the component has to exist first.
        lay(node->getComponent<CollisionGrid>(), rows);
        return node->getComponent<AStar>();
    }

    // A node with a pathfinder of the grid "grid", its answers recorded.
    Pathfinder* walker(const char* name = "walker", const std::string& attributes = "", V2f position = V2f(0.0f))
    {
        const std::string xml = std::string("<node name=\"") + name + "\" position=\"" + std::to_string(position.x) +
                                " " + std::to_string(position.y) + "\"><Pathfinder collisionGrid=\"grid\" " +
                                attributes + "/></node>";
        Node* node = load(xml.c_str());
        // The recorders are listened to where they lie in the deque, so this entry must not move
        // when further walkers are added.
        Answers& answers = m_answers.emplace_back();
        answers.pathfinder = node->getComponent<Pathfinder>();
        // Both recorders listen before any request is made. With an unlimited budget the answer
        // arrives inside findPath() itself.
        answers.found.listen(node, "pathFound");
        answers.notFound.listen(node, "pathNotFound");
        return answers.pathfinder;
    }
    EventRecorder& found(const Pathfinder* p) { return answersOf(p).found; }
    EventRecorder& notFound(const Pathfinder* p) { return answersOf(p).notFound; }

    // A fresh start inside a test that walks a table of cases.
    void restart()
    {
        // Node names repeat from case to case, so the old components go first. The answers are
        // cleared as well: they hold pointers to released pathfinders, and a new one at the same
        // address would be matched to the old entry.
        releaseComponents();
        startComponents(512);
        Singleton<RenderManager>::instance()->unloadCameras();
        m_answers.clear();
    }

    static V2f centre(u32 x, u32 y) { return V2f(float(x) * 10.0f + 5.0f, float(y) * 10.0f + 5.0f); }

    // Converts cells to their centres, for example cell (1, 2) to (15, 25). Depending on the
    // budget, the answer may be in before this returns or may need ticks.
    static void request(Pathfinder* p, V2u from, V2u to)
    {
        p->fromPosition = centre(from.x, from.y);
        p->toPosition = centre(to.x, to.y);
        p->findPath();
    }

    // Ticks as the main loop counts them, with only the search's stage.
    static void tick(int n = 1)
    {
        GameClock* clock = the<GameClock>();
        for (int i = 0; i < n; ++i) {
            // The count is raised before the update, so the search runs as part of a new tick with
            // a budget of its own.
            clock->setTickCount(clock->tickCount() + 1);
            ComponentManager::updateComponents(UpdateStage::TickPostPhysics);
        }
    }

    // Turns search nodes into cell coordinates, keeping their order, so that the order of
    // expansion can be compared directly.
    static std::vector<V2u> cellsOf(const std::vector<const AStar::PathNode*>& nodes)
    {
        std::vector<V2u> out;
        for (const AStar::PathNode* n : nodes)
            out.emplace_back(n->x, n->y);
        return out;
    }
    static std::vector<V2f> centres(const std::vector<V2u>& cells)
    {
        std::vector<V2f> out;
        for (V2u c : cells)
            out.push_back(centre(c.x, c.y));
        return out;
    }

private:
    struct Answers {
        Pathfinder* pathfinder = nullptr;
        EventRecorder found, notFound;
    };
    // Finds the recorders by the pathfinder's address. An unknown pathfinder marks the test as
    // failed and falls back to the first entry, so at least one walker must exist.
    Answers& answersOf(const Pathfinder* p)
    {
        for (Answers& a : m_answers)
            if (a.pathfinder == p)
                return a;
        ADD_FAILURE() << "no walker";
        return m_answers.front();
    }

    // A deque because adding at its end leaves the existing entries in place, which the connected
    // recorders need. A vector would move them as it grows.
    std::deque<Answers> m_answers;
};

// Going round a wall from below it to above it: two equal ways, the left
// one expanded first at every tie.
const Rows aroundAWall = {"...",
                          ".#.",
                          "..."};
// The wall at (1, 1) also blocks the diagonals from (1, 0) to (0, 1) and (2, 1), so the search has
// to go through the lower corners. Left and right then alternate until the goal, and the eight
// free cells are closed once each.
const std::vector<V2u> aroundAWallOrder = {{1, 0}, {0, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}, {1, 2}};

// ---- Search

TEST_F(AStarTest, StartAndGoalInOneCellGiveThatCellsCentreAfterNoIteration)
{
    AStar* astar = grid({"...", "...", "..."});
    Pathfinder* p = walker();
    // Both points lie in cell (1, 1), which spans 10 to 20 on either axis. The answer is the
    // centre (15, 15), not one of the points given.
    p->fromPosition = V2f(12.0f, 13.0f);
    p->toPosition = V2f(18.0f, 11.0f);
    p->findPath();
    EXPECT_EQ(found(p).calls, 1);
    EXPECT_EQ(found(p).last, p);
    EXPECT_EQ(astar->iterations(), 0u);
    EXPECT_EQ(p->points(), std::vector<V2f>{centre(1, 1)});
    EXPECT_TRUE(p->hasMoreTargets());
    EXPECT_EQ(p->getCurrentTarget(), centre(1, 1));
    p->nextTarget();
    EXPECT_FALSE(p->hasMoreTargets());
    // With no target left the current target reads as the origin, so callers have to ask
    // hasMoreTargets() first.
    EXPECT_EQ(p->getCurrentTarget(), V2f(0.0f, 0.0f));
    p->nextTarget();
    EXPECT_EQ(p->getCurrentTarget(), V2f(0.0f, 0.0f)) << "past the end nothing moves";
}

TEST_F(AStarTest, EqualCostsAreExpandedInTheOrderTheyWereOpened)
{
    AStar* astar = grid(aroundAWall);
    Pathfinder* p = walker();
    request(p, {1, 0}, {1, 2});
    ASSERT_EQ(found(p).calls, 1);
    EXPECT_EQ(cellsOf(astar->closedList()), aroundAWallOrder);
    // Eight nodes are closed but seven iterations are counted. The goal ends the search when it is
    // taken from the open list.
    EXPECT_EQ(astar->iterations(), 7u) << "the goal's pop is no iteration";
    EXPECT_EQ(p->points(), centres({{1, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 2}}));
}

TEST_F(AStarTest, NoDiagonalStepPassesABlockedCorner)
{
    struct Case {
        const char* what;
        Rows rows;
        std::vector<V2u> path; // empty: not found
    };
    // The second string of each grid is the bottom row. In the second case (1, 0) is blocked, so
    // the way from (0, 0) to (1, 1) goes up through (0, 1) instead of cutting past the wall.
    for (const Case& c : {Case{"both sides blocked", {"#.", ".#"}, {}},
                          Case{"one side blocked", {"..", ".#"}, {{0, 0}, {0, 1}, {1, 1}}},
                          Case{"the other side blocked", {"#.", ".."}, {{0, 0}, {1, 0}, {1, 1}}},
                          Case{"open", {"..", ".."}, {{0, 0}, {1, 1}}}}) {
        SCOPED_TRACE(c.what);
        grid(c.rows);
        Pathfinder* p = walker();
        request(p, {0, 0}, {1, 1});
        EXPECT_EQ(p->found(), !c.path.empty());
        EXPECT_EQ(p->points(), centres(c.path));
        restart();
    }
}

TEST_F(AStarTest, ABlockedGoalGivesWayToItsFirstPassableNeighbourFromTheLeftColumnUp)
{
    // The goal (2, 2) is blocked; of its neighbours only the one to its left
    // and the one above it are free.
    const Rows rows = {".....",
                       "#.#.#",
                       "..###",
                       ".###.",
                       "....."};
    AStar* astar = grid(rows);
    Pathfinder* p = walker();
    request(p, {0, 0}, {2, 2});
    ASSERT_EQ(found(p).calls, 1);
    // The search for a substitute starts in the column left of the goal and goes upward: (1, 1) is
    // blocked, and (1, 2) is the first free cell. It becomes the goal of the search, as the next
    // check shows.
    EXPECT_EQ(p->points().back(), centre(1, 2));
    EXPECT_EQ(cellsOf({astar->goalNode()}), std::vector<V2u>{V2u(1, 2)});

    p->checkTargetSurrounding = false;
    request(p, {0, 0}, {2, 2});
    EXPECT_EQ(notFound(p).calls, 1) << "without the surrounding the blocked goal is not found";
    // The failed search also removes the points that the successful one before it had left.
    EXPECT_TRUE(p->points().empty());
}

TEST_F(AStarTest, AStepCostsItsTableValueThePenaltyOfTheCellAndItsMultiplier)
{
    // Row 0 lies on the grid's bottom; (1, 2) stands on a wall, (3, 3) beside one.
    const Rows rows = {".....",
                       "...#.",
                       ".....",
                       ".#o~h",
                       "....."};
    AStar* astar = grid(rows);
    Pathfinder* p = walker("walker", "groundCost=\"5 1\"");
    // A search from a cell to itself ends at once, but it hands the walker's costs and threshold
    // to the AStar. The wayCost() calls below then work with them.
    request(p, {0, 4}, {0, 4});
    struct Case {
        const char* what;
        V2i step;
        V2u cell;
        i32 cost;
    };
    // The penalties fit 20 * (value - 100) / (200 - 100): 150 gives 10, 170 gives 14, and 50 gives
    // -10, which is 246 modulo 256. The multiplier is 5 on the ground and 1 elsewhere, and a
    // diagonal step counts it twice, so the diagonal onto the bottom row costs 14 + 2 * 5.
    for (const Case& c : {Case{"straight into the bottom row", {1, 0}, {2, 0}, 10 + 5},
                          Case{"diagonally into the bottom row", {1, -1}, {2, 0}, 14 + 10},
                          Case{"into open air", {0, 1}, {2, 4}, 10 + 1},
                          Case{"onto a wall", {-1, 0}, {1, 2}, 10 + 5},
                          Case{"beside a wall, walls not ground", {0, 1}, {2, 3}, 10 + 1},
                          Case{"hemmed in: 50 adds 246", {0, 1}, {2, 1}, 10 + 246 + 1},
                          Case{"150 adds 10", {0, -1}, {3, 1}, 10 + 10 + 1},
                          Case{"170 adds 14", {0, -1}, {4, 1}, 10 + 14 + 1}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(astar->wayCost(c.step, c.cell), c.cost);
    }

    p->treatWallsAsGround = true;
    p->groundCost = V2i(0, 0);
    // Changed costs reach the AStar with the next request and not before, so the request is
    // repeated after each change.
    request(p, {0, 4}, {0, 4});
    EXPECT_EQ(astar->wayCost({0, 1}, {2, 1}), 10 + 246) << "no multipliers: table value and penalty";
    p->groundCost = V2i(5, 1);
    request(p, {0, 4}, {0, 4});
    // Cell (2, 3) has a wall at its side and cost 10 + 1 before. With walls treated as ground it
    // takes the ground multiplier, and so does a cell at the grid's edge. (1, 4) touches neither
    // and keeps the 1.
    for (const Case& c : {Case{"beside a wall", {0, 1}, {2, 3}, 10 + 5}, Case{"the left edge", {0, 1}, {0, 4}, 10 + 5},
                          Case{"in the open", {0, 1}, {1, 4}, 10 + 1}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(astar->wayCost(c.step, c.cell), c.cost);
    }
}

TEST_F(AStarTest, AThresholdOf100SpreadsNoPenalty)
{
    AStar* astar = grid({"o.", ".."});
    Pathfinder* p = walker("walker", "unpassableCost=\"100\"");
    request(p, {0, 0}, {0, 1});
    ASSERT_TRUE(p->found());
    // The cell holds 50, which added a penalty under the threshold of 200. Penalties are spread
    // between 100 and the threshold, and here that range is empty, so the bare table value
    // remains.
    EXPECT_EQ(astar->wayCost({0, 1}, {0, 1}), 10);
}

TEST_F(AStarTest, AShortStepTableTakesTheRestFromTheDefault)
{
    AStar* astar = grid({"...", "...", "..."});
    Pathfinder* p = walker("walker", "wayCost=\"20, 30\"");
    request(p, {1, 1}, {1, 1});
    // The table runs from the lower left to the upper right, a row at a time: step (x, y) reads
    // entry (x + 1) + 3 * (y + 1). The two given values thus cover (-1, -1) and (0, -1), and the
    // default fills the remaining seven.
    EXPECT_EQ(astar->wayCost({-1, -1}, {0, 0}), 20);
    EXPECT_EQ(astar->wayCost({0, -1}, {1, 0}), 30);
    EXPECT_EQ(astar->wayCost({1, 1}, {2, 2}), 14);
    EXPECT_EQ(astar->wayCost({1, 0}, {2, 1}), 10);

    p->wayCost = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    request(p, {1, 1}, {1, 1});
    // Step (1, 1) reads the last entry, 2 + 3 * 2 = 8, which holds 9.
    EXPECT_EQ(astar->wayCost({1, 1}, {2, 2}), 9) << "nine values replace the table from the next search on";
}

TEST_F(AStarTest, ABudgetSpreadsTheSearchOverTicks)
{
    struct Case {
        const char* budget;
        int ticks; // until the answer
    };
    // The search needs seven iterations and then takes the goal, and the request itself already
    // spends one budget. With 1 the count is 1 after the request and 7 after six ticks, so the
    // seventh tick answers. With 3 it goes 3, 6, and then the second tick finishes. Zero means no
    // limit.
    for (const Case& c : {Case{"0", 0}, Case{"1", 7}, Case{"3", 2}}) {
        SCOPED_TRACE(c.budget);
        AStar* astar = grid(aroundAWall, std::string("iterationsPerTick=\"") + c.budget + "\"");
        Pathfinder* p = walker();
        request(p, {1, 0}, {1, 2});
        for (int t = 0; t < c.ticks; ++t) {
            EXPECT_EQ(found(p).calls, 0);
            EXPECT_TRUE(p->searching());
            if (std::string(c.budget) == "1") {
                // After the request one node is closed, and each tick adds one more.
                EXPECT_EQ(astar->closedList().size(), size_t(t + 1)) << "one node a tick";
            }
            tick();
        }
        EXPECT_EQ(found(p).calls, 1);
        // Spreading the work must not change the order of expansion, so the same list is expected
        // for each budget.
        EXPECT_EQ(cellsOf(astar->closedList()), aroundAWallOrder);
        restart();
    }
}

TEST_F(AStarTest, SearchesInOneTickShareItsBudget)
{
    AStar* astar = grid({"....."}, "iterationsPerTick=\"3\"");
    Pathfinder* a = walker("a");
    Pathfinder* b = walker("b");
    request(a, {0, 0}, {4, 0});
    // Four iterations lead along the five cells to the goal. The request spends its three, and one
    // is left for the next tick.
    EXPECT_EQ(astar->closedList().size(), 3u) << "three iterations in the request";
    request(b, {0, 0}, {4, 0});
    tick();
    // a takes one iteration and ends; b starts in the same tick with the two left.
    EXPECT_EQ(found(a).calls, 1);
    EXPECT_EQ(found(b).calls, 0);
    // The lists now belong to b's search, which closed two nodes with what a left over. Its
    // remaining two iterations fit into the next tick.
    EXPECT_EQ(astar->closedList().size(), 2u);
    tick();
    EXPECT_EQ(found(b).calls, 1);
}

TEST_F(AStarTest, AnUnlimitedBudgetReadsAndSavesAsTheLargestNumber)
{
    AStar* astar = grid({"."});
    EXPECT_EQ(astar->iterationsPerTick(), 4294967295u);
    // Zero is stored as the largest 32-bit number, so the property reads back and saves that
    // number and not the zero that was set.
    astar->setIterationsPerTick(0);
    EXPECT_EQ(astar->iterationsPerTick(), 4294967295u);
    AStar::Def def;
    astar->toDef(&def);
    EXPECT_EQ(def.iterationsPerTick, 4294967295u);
    EXPECT_EQ(classPropertyNames("AStar"), (std::vector<std::string>{"visible", "iterations",
                                                                       "iterationsPerTick"}));
}

TEST_F(AStarTest, AWaitingRequestIsNotQueuedTwiceButARunningOnesRequesterMayAskAgain)
{
    AStar* astar = grid(aroundAWall, "iterationsPerTick=\"1\"");
    Pathfinder* a = walker("a");
    Pathfinder* b = walker("b");
    request(a, {1, 0}, {1, 2});
    request(b, {1, 0}, {1, 2});
    request(b, {1, 0}, {1, 2});
    // The running request counts as part of the queue: a runs and b waits. The second request from
    // b adds nothing.
    EXPECT_EQ(astar->queueLength(), 2u) << "b waits once";
    request(a, {1, 0}, {1, 2});
    EXPECT_EQ(astar->queueLength(), 3u) << "a runs and waits";
    // Three searches of seven iterations each, at one iteration a tick, are done well within 30
    // ticks.
    tick(30);
    EXPECT_EQ(found(a).calls, 2);
    EXPECT_EQ(found(b).calls, 1);
    EXPECT_EQ(astar->queueLength(), 0u);
    // Each answer replaces the points of the one before.
    EXPECT_EQ(a->points(), centres({{1, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 2}}));
}

TEST_F(AStarTest, ADestroyedRequestersRequestIsDroppedAndTheQueueGoesOn)
{
    AStar* astar = grid(aroundAWall, "iterationsPerTick=\"1\"");
    Pathfinder* running = walker("running");
    Pathfinder* waiting = walker("waiting");
    Pathfinder* last = walker("last");
    request(running, {1, 0}, {1, 2});
    request(waiting, {1, 0}, {1, 2});
    request(last, {1, 0}, {1, 2});
    // The waiting request leaves the queue at once, before any tick.
    NodeManager::destroy(waiting->owner(), false);
    EXPECT_EQ(astar->queueLength(), 2u) << "a waiting request goes with its requester";
    // This requester's search is already under way. Its end must neither deliver an answer to the
    // destroyed pathfinder nor hold up the request behind it.
    NodeManager::destroy(running->owner(), false);
    tick(30);
    EXPECT_EQ(found(last).calls, 1);
    EXPECT_EQ(astar->queueLength(), 0u);
}

TEST_F(AStarTest, TheListMarksStartAgainAt2And3BeforeTheyWrap)
{
    struct Case {
        u32 mark;
        u32 after;
    };
    // A search marks nodes as open with one number and as closed with the next, so each search
    // moves on by two and the marks of earlier ones turn stale without clearing the table. From
    // 4294967285 there is still room for a step to 4294967287. One higher, the marks start again
    // at 2.
    for (const Case& c : {Case{4294967285u, 4294967287u}, Case{4294967286u, 2u}}) {
        SCOPED_TRACE(c.mark);
        AStar* astar = grid(aroundAWall);
        Pathfinder* p = walker();
        // A first search leaves nodes marked 2 and 3.
        request(p, {1, 0}, {1, 2});
        // Set after the first search, whose nodes still carry 2 and 3. If a restart left those
        // marks standing, the second search would take the nodes for seen and the order below
        // would differ.
        astar->setOpenMark(c.mark);
        request(p, {1, 0}, {1, 2});
        EXPECT_EQ(astar->openMark(), c.after);
        EXPECT_EQ(cellsOf(astar->closedList()), aroundAWallOrder) << "no node counts as seen by an earlier search";
        restart();
    }
}

TEST_F(AStarTest, TheMaximumIterationsEndASearchAsNotFound)
{
    // Set before the grid is loaded, so that the AStar has it from the start. The way round the
    // wall needs seven iterations, which makes six one too few.
    the<ConfigurationManager>()->setValue<u32>("AStarMaxIterations", 6u);
    AStar* astar = grid(aroundAWall);
    EXPECT_EQ(astar->maxIterations(), 6u);
    Pathfinder* p = walker();
    request(p, {1, 0}, {1, 2});
    EXPECT_EQ(notFound(p).calls, 1);
    EXPECT_TRUE(p->points().empty());
    EXPECT_EQ(astar->iterations(), 6u);
}

// ---- The grid

TEST_F(AStarTest, WithoutAGridARequestIsAnsweredNotFoundAtOnce)
{
    struct Case {
        const char* what;
        const char* node;
    };
    // In each of these cases the AStar or its collision grid is absent. The request must then be
    // answered at once instead of waiting for a grid, and reachability is false for any point
    // tried here.
    for (const Case& c : {Case{"no grid node", nullptr},
                          Case{"no AStar on it", "<node name=\"grid\"><CollisionGrid cellSize=\"10\"/></node>"},
                          Case{"no collision grid beside the AStar", "<node name=\"grid\"><AStar/></node>"},
                          Case{"only a force grid beside it",
                               "<node name=\"grid\"><ForceGrid cellSize=\"6\"/><AStar/></node>"}}) {
        SCOPED_TRACE(c.what);
        camera(V4f(0.0f, 0.0f, 30.0f, 30.0f));
        // Loaded ahead of the nodes, because the last case contains a force grid.
        windResource();
        if (c.node)
            load(c.node);
        Pathfinder* p = walker();
        request(p, {0, 0}, {1, 1});
        EXPECT_EQ(notFound(p).calls, 1);
        EXPECT_FALSE(p->searching());
        EXPECT_FALSE(p->isReachable(centre(0, 0)));
        EXPECT_FALSE(p->isReachable(centre(0, 0), false, 200.0f));
        restart();
    }
}

TEST_F(AStarTest, OnlyTheCollisionGridOfItsNodeIsTakenAsTheGrid)
{
    camera(V4f(0.0f, 0.0f, 30.0f, 30.0f));
    windResource();
    Node* node = load("<node name=\"grid\"><CollisionGrid cellSize=\"10\"/><ForceGrid cellSize=\"6\"/><AStar/></node>");
    AStar* astar = node->getComponent<AStar>();
    EXPECT_EQ(astar->grid(), node->getComponent<CollisionGrid>()) << "the force grid announced itself last";
    // Sends the announcement a second time. The AStar must hold on to the collision grid it has.
    Singleton<EventManager>::instance()->getEvent(node, "onAddToScene")->emit(node);
    EXPECT_EQ(astar->grid(), node->getComponent<CollisionGrid>());
}

TEST_F(AStarTest, AGridWithOtherDimensionsRefreshesTheNodeTable)
{
    AStar* astar = grid({"..", ".."});
    Pathfinder* p = walker();
    request(p, {0, 0}, {1, 1});
    ASSERT_TRUE(p->found());
    // The first search set up its nodes for 2 by 2 cells. The grid now has 6 by 3, and a table
    // kept at the old size would not cover the new goal (5, 2).
    lay(astar->grid(), {"......",
                        ".####.",
                        "......"});
    // The grid's lower-left corner stays at the origin.
    astar->owner()->setPosition(V2f(30.0f, 15.0f));
    request(p, {0, 0}, {5, 2});
    ASSERT_TRUE(p->found());
    EXPECT_EQ(p->points().back(), centre(5, 2));
    // Either way round the wall visits eight cells, for example six along the bottom row and two
    // up the right side. The diagonals at the wall's ends are barred by the corner rule.
    EXPECT_EQ(p->points().size(), 8u) << "round the wall";
}

TEST_F(AStarTest, ReachabilityTestsTheCellOrTheBlockAroundIt)
{
    AStar* astar = grid({"###",
                         "##.",
                         "h##"});
    Pathfinder* p = walker();
    struct Case {
        V2f point;
        bool surrounding;
        float threshold;
        bool reachable;
    };
    // A cell is reachable when its value is below the threshold: 170 passes at 200 but not at 170.
    // The wall at (1, 1) passes with its surroundings because (2, 1) is free. Thresholds of 256
    // and 300, beyond what a cell's byte can hold, make the cells tried here unreachable, and so
    // does a point outside the grid.
    for (const Case& c : {Case{centre(1, 1), false, 200.0f, false}, Case{centre(1, 1), true, 200.0f, true},
                          Case{centre(0, 0), false, 200.0f, true}, Case{centre(0, 0), false, 170.0f, false},
                          Case{centre(0, 0), false, 200.9f, true}, Case{centre(0, 0), false, 300.0f, false},
                          Case{centre(0, 0), false, 256.0f, false}, Case{centre(2, 1), true, 256.0f, false},
                          Case{V2f(-20.0f, 5.0f), true, 200.0f, false}}) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y << " " << c.surrounding << " "
                                        << c.threshold);
        EXPECT_EQ(p->isReachable(c.point, c.surrounding, c.threshold), c.reachable);
    }
    // The free cell holds 100, so 101 is the lowest whole threshold that lets it pass.
    EXPECT_TRUE(astar->isReachable(centre(2, 1), false, 101));
    EXPECT_TRUE(p->isReachable(centre(1, 1))) << "the surrounding is the default";
}

// ---- The pathfinder

TEST_F(AStarTest, CancellingAnswersAtOnceAndTheLateAnswerStillComes)
{
    grid(aroundAWall, "iterationsPerTick=\"1\"");
    Pathfinder* p = walker();
    p->fromPosition = centre(1, 0);
    p->toPosition = centre(1, 2);
    bool on = true;
    p->getProperty("findPath")->setValue(p, &on);
    EXPECT_TRUE(p->searching());
    bool off = false;
    // Setting the property to false answers "not found" straight away, but the AStar's queue is
    // left as it is. The search runs to its end and its answer then overrides the cancelled state.
    p->getProperty("findPath")->setValue(p, &off);
    EXPECT_EQ(notFound(p).calls, 1);
    EXPECT_FALSE(p->searching());
    tick(10);
    EXPECT_EQ(found(p).calls, 1) << "the request was not withdrawn";
    EXPECT_TRUE(p->found());
}

TEST_F(AStarTest, AThresholdOverrideLastsUntilResetOrSave)
{
    // The way from left to right crosses a cell of 170.
    grid({"..h.."});
    Pathfinder* p = walker();
    const auto across = [&] {
        // The grid is a single row, so there is no way round the middle cell. Either the path has
        // all five cells or the search fails.
        request(p, {0, 0}, {4, 0});
        return p->found() && p->points().size() == 5;
    };
    EXPECT_TRUE(across());
    // Below the 170 of the middle cell, which closes the way. The default of 200 leaves it open.
    u8 low = 150;
    p->getProperty("overrideUnpassableCost")->setValue(p, &low);
    EXPECT_EQ(p->unpassableCost(), 150);
    EXPECT_FALSE(across());
    p->getProperty("resetUnpassableCost")->call(p);
    EXPECT_EQ(p->unpassableCost(), 200);
    EXPECT_TRUE(across());

    p->getProperty("overrideUnpassableCost")->setValue(p, &low);
    // Sent without a node, as a general event. Both this one and the next save event end the
    // override, so it has to be set again before each check.
    Singleton<EventManager>::instance()->getEvent(Symbolize("userDataSaved"))->emit(nullptr);
    EXPECT_EQ(p->unpassableCost(), 200);
    p->getProperty("overrideUnpassableCost")->setValue(p, &low);
    Singleton<EventManager>::instance()->getEvent(Symbolize("transcendingNodeSaved"))->emit(nullptr);
    EXPECT_EQ(p->unpassableCost(), 200);

    p->getProperty("overrideUnpassableCost")->setValue(p, &low);
    // Copying to a definition does not end the override, so the copy carries 150 and not the 200
    // it would go back to.
    Pathfinder::Def def;
    p->toDef(&def);
    EXPECT_EQ(def.unpassableCost, 150) << "the live threshold is what a copy saves";
}

TEST_F(AStarTest, FindPathToSearchesFromTheNodesPosition)
{
    grid({".....", ".....", "....."});
    Pathfinder* p = walker("walker", "", V2f(12.0f, 14.0f));
    const V2f target(44.0f, 23.0f);
    p->getProperty("findPathTo")->setValue(p, &target);
    // The start is written from the node's position at the moment the target is set. The path
    // itself runs through cell centres: (12, 14) becomes (15, 15), and (44, 23) becomes (45, 25).
    EXPECT_EQ(p->fromPosition, V2f(12.0f, 14.0f));
    EXPECT_EQ(p->toPosition, target);
    ASSERT_EQ(found(p).calls, 1);
    EXPECT_EQ(p->points().front(), centre(1, 1));
    EXPECT_EQ(p->points().back(), centre(4, 2));
}

TEST_F(AStarTest, ThePathfindersPropertiesAndDefaults)
{
    grid({"."});
    Pathfinder* p = walker();
    // Diagonal steps cost 14 and straight ones 10, in the row order used by wayCost(). The middle
    // entry stands for no step at all.
    EXPECT_EQ(p->wayCost, (std::vector<i32>{14, 10, 14, 10, 0, 10, 14, 10, 14}));
    EXPECT_EQ(p->unpassableCost(), 200);
    EXPECT_TRUE(p->checkTargetSurrounding);
    EXPECT_EQ(classPropertyNames("Pathfinder"),
              (std::vector<std::string>{"visible", "wayCost", "groundCost", "unpassableCost",
                                        "fromPosition", "toPosition", "findPath", "collisionGrid",
                                        "checkTargetSurrounding", "treatWallsAsGround", "overrideUnpassableCost",
                                        "resetUnpassableCost", "findPathTo"}));
    // The definition leaves out what acts on a living pathfinder: starting a search, and setting
    // or ending the override. The two positions are in it but are not marked as saved, as checked
    // below.
    EXPECT_EQ(classPropertyNames("Pathfinder::Def"),
              (std::vector<std::string>{"visible", "wayCost", "groundCost", "unpassableCost",
                                        "fromPosition", "toPosition", "collisionGrid", "checkTargetSurrounding",
                                        "treatWallsAsGround"}));
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    EXPECT_FALSE(properties->get("Pathfinder::Def.fromPosition")->saved());
    EXPECT_FALSE(properties->get("Pathfinder.resetUnpassableCost")->saved());
    EXPECT_TRUE(properties->get("Pathfinder.wayCost")->saved());
}

TEST_F(AStarTest, ADestroyedPathfinderLeavesNoSubscriptionBehind)
{
    grid({"..", ".."});
    EventManager* events = Singleton<EventManager>::instance();
    walker("first");
    // Counted after the first walker, so that whatever a first pathfinder sets up for good is
    // already included.
    const size_t subscriptions = events->numSubscriptions();
    const size_t names = events->numEvents();
    for (int i = 0; i < 3; ++i) {
        Pathfinder* p = walker("passing");
        request(p, {0, 0}, {1, 1});
        // The recorders of this walker listened to events of its node, so the count can return to
        // its old value just when those subscriptions go with the node too.
        NodeManager::destroy(p->owner(), false);
    }
    EXPECT_EQ(events->numSubscriptions(), subscriptions);
    // Event names may stay registered after their nodes are gone, so their number is not required
    // to fall back.
    EXPECT_GE(events->numEvents(), names);
}

// ---- The debug driver

TEST_F(AStarTest, AShiftRightClickSendsThePathfinderToTheClickedPoint)
{
    grid({".....", ".....", "....."});
    Node* node = load("<node name=\"driven\" position=\"5 5\"><Pathfinder collisionGrid=\"grid\"/>"
                      "<PathfinderDebug/></node>");
    Pathfinder* p = node->getComponent<Pathfinder>();
    InputManager::setKeyDown(Key::LSHFT, true);

    // With the editor's mouse position.
    the<EditMode>()->setMouseWorldPosition(V2f(45.0f, 25.0f));
    // The pixel 3 4 plays no part here. While the editor supplies a world position, that position
    // is the target.
    InputEvents::OnMouseDown.emit(3, 4, Mouse::Right);
    EXPECT_EQ(p->toPosition, V2f(45.0f, 25.0f));
    ASSERT_TRUE(p->found());
    EXPECT_EQ(p->points().back(), centre(4, 2));

    // Without it, the click through "camera1".
    the<EditMode>()->setMouseWorldPosition(std::nullopt);
    // Worked out with the same camera call the click is expected to use, so the test does not
    // depend on the camera's scale.
    const V2f expected = Singleton<RenderManager>::instance()->getCamera("camera1")->screenToWorld(V2f(30.0f, 20.0f));
    InputEvents::OnMouseDown.emit(30, 20, Mouse::Right);
    EXPECT_EQ(p->toPosition, expected);

    // Only a right click with the left shift held, on an active component.
    p->toPosition = V2f(0.0f, 0.0f);
    InputEvents::OnMouseDown.emit(30, 20, Mouse::Left);
    node->getComponent<PathfinderDebug>()->setActive(false);
    InputEvents::OnMouseDown.emit(30, 20, Mouse::Right);
    node->getComponent<PathfinderDebug>()->setActive(true);
    InputManager::setKeyDown(Key::LSHFT, false);
    InputEvents::OnMouseDown.emit(30, 20, Mouse::Right);
    EXPECT_EQ(p->toPosition, V2f(0.0f, 0.0f));
}

TEST_F(AStarTest, AShiftRightClickSendsANavigatingNodeThroughItsNavigatorWhenAsked)
{
    grid({".....", ".....", "....."});
    InputManager::setKeyDown(Key::LSHFT, true);
    the<EditMode>()->setMouseWorldPosition(V2f(45.0f, 25.0f));
    for (bool useNavigate : {true, false}) {
        SCOPED_TRACE(useNavigate);
        const std::string xml = std::string("<node name=\"driven\" position=\"5 5\"><PilotGround/><Navigate/>"
                                            "<Pathfinder collisionGrid=\"grid\"/><PathfinderDebug useNavigate=\"") +
                                (useNavigate ? "true" : "false") + "\"/></node>";
        Node* node = load(xml.c_str());
        node->callInit(nullptr, InitStage::LevelStarted, true); // the navigator acts from level start on
        V2f target(0.0f, 0.0f);
        InputEvents::OnMouseDown.emit(3, 4, Mouse::Right);
        ASSERT_TRUE(node->getPropertyValue("Navigate", "target", &target));
        // With useNavigate the click becomes the navigator's target. Without it the navigator is
        // passed over and the pathfinder gets the point directly, so the navigator's target must
        // differ from the click.
        EXPECT_EQ(target == V2f(45.0f, 25.0f), useNavigate);
        // Holds in both rounds, because the navigator in turn asks the pathfinder beside it for
        // the way.
        EXPECT_EQ(node->getComponent<Pathfinder>()->toPosition, V2f(45.0f, 25.0f)) << "the navigator's leg or the click";
        NodeManager::destroy(node, false);
    }
}

TEST_F(AStarTest, AShiftRightClickOnANodeWithNoPathfinderIsLoggedOnce)
{
    Node* node = load("<node name=\"lost\"><PathfinderDebug/></node>");
    InputManager::setKeyDown(Key::LSHFT, true);
    the<EditMode>()->setMouseWorldPosition(V2f(12.0f, 34.5f));
    // Moves the start of the log to here, so that logged() returns just what the click writes.
    mark();
    InputEvents::OnMouseDown.emit(1, 1, Mouse::Right);
    // The target is written with one decimal, and the message ends in a blank and a line break.
    // The comparison is exact, so a click handled twice would fail as well.
    EXPECT_EQ(logged(), "Found no component capable of bringing me to 12.0 / 34.5 \n");
    NodeManager::destroy(node, false);
    mark();
    InputEvents::OnMouseDown.emit(1, 1, Mouse::Right);
    EXPECT_EQ(logged(), "") << "a destroyed driver no longer listens";
}

} // namespace
