// The wind mode: the brush's operations on the cells under it, painting by
// press and drag with the held keys, the wheel, the whole-grid keys, the
// drawing's layout, the panel in the detail bar, and a grid that goes away.
#include "GuiRootFixture.h"

#include "components/spatial/ForceGrid.h"
#include "core/GameClock.h"
#include "input/EventSource.h"
#include "platform/os/System.h"
#include "resources/ForceGridResourceManager.h"
#include "ui/korred/modes/wind/ForceGridEditor.h"
#include "ui/korred/modes/wind/ForceGridEditorController.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/NumericTextBox.h"

#include <cmath>
#include <cstdlib>
#include <functional>

namespace KRN::Test {
namespace {

using Widgets::Controllers::ForceGridEditorController;

// A paused level with the wind mode current over a 20 x 20 grid of cells of
// size 1 whose cell (i, j) is centred on the world point (i, j).
class ForceGridEditorTest : public EditorModeTest<ForceGridEditor> {
protected:
    void SetUp() override
    {
        // The base fixture must be up before anything else here, since the managers and `gui` come
        // from it. The grid is made before the mode is switched on, because entering the mode is
        // what makes the editor look for one, as the last assertion checks.
        EditorModeTest::SetUp();
        ForceGridResource::Def def;
        def.cells = V2u(1, 1);
        def.forces = {V2f(0.0f)};
        def.scope = FixedSymbolize("level");
        // Loaded as a single cell with no force. The save test later reads the same name back and
        // expects 400 forces, so this small size is what shows that saving replaced the content.
        the<ForceGridResourceManager>()->load(FixedSymbolize("staticgrid0"), &def);
        grid = makeGrid(V2u(20, 20));
        ASSERT_NE(grid, nullptr);
        gui.setActive(true);
        the<Korrin>()->setPaused(false);
        gui.setEditorMode(Mode::Forced);
        ed = gui.forceGridEditor();
        ASSERT_NE(ed, nullptr);
        ASSERT_EQ(gui.currentEditor(), ed);
        ASSERT_EQ(ed->forceGrid(), grid);
    }

    void TearDown() override
    {
        // Reverse order of the set-up: the editor is switched off while the grid and its resources
        // still exist, then the resource manager goes, and the base fixture clears up last.
        gui.setActive(false);
        Singleton<ForceGridResourceManager>::destroyInstance();
        EditorModeTest::TearDown();
    }

    // Builds the node from XML and then sets size and offset by hand, so the tests can use cell
    // indices as world coordinates. Returns null when the node or its component could not be made,
    // so callers have to check. The name can be changed for tests that need a second grid.
    static ForceGrid* makeGrid(V2u size, const char* name = "forceGrid")
    {
        Node* node = root("<node name=\"" + std::string(name) + "\"><ForceGrid cellSize=\"1\"/></node>");
        ForceGrid* g = node ? node->getComponent<ForceGrid>() : nullptr;
        if (!g)
            return nullptr;
        g->setCellSize(1.0f);
        g->setGridSize(V2u(1, 1));
        g->setGridSize(size);
        g->setWorldOffset(V2f(0.0f, 0.0f));
        return g;
    }

    // Cells lie row by row, so (10, 10) on a grid 20 wide is index 10 + 10 * 20 = 210. The width
    // is read from the grid, which keeps this right after a resize. Nothing checks the indices:
    // they must lie inside the grid.
    ForceGrid::GridPoint& cell(int i, int j) { return grid->cells()[size_t(i + j * int(grid->gridSize().x))]; }
    V2f force(int i, int j) { return cell(i, j).staticForce; }
    void fill(V2f f)
    {
        // Writes the vector and its stored length together, so a later `lengthsAgree()` judges
        // what the brush did and not the starting state. The dynamic forces are left alone.
        for (ForceGrid::GridPoint& c : grid->cells()) {
            c.staticForce = f;
            c.staticStrength = glm::length(f);
        }
    }
    // Whether every cell's stored length is its vector's.
    bool lengthsAgree() const
    {
        // The stored length is a second copy of what the vector already says, so an operation that
        // changes one and forgets the other shows up here. The tolerance allows for rounding when
        // a force was scaled.
        for (const ForceGrid::GridPoint& c : grid->cells())
            if (std::fabs(c.staticStrength - glm::length(c.staticForce)) > 1e-5f)
                return false;
        return true;
    }
    int nonZero() const
    {
        int n = 0;
        // The comparison is exact and adds 0 or 1 for each cell: a force that is merely tiny still
        // counts as not zero.
        for (const ForceGrid::GridPoint& c : grid->cells())
            n += c.staticForce != V2f(0.0f, 0.0f);
        return n;
    }

    ForceGrid* grid = nullptr;
};

void expectNear(V2f actual, V2f expected, float tolerance, const std::string& what)
{
    // The tolerance holds for x and y separately, not for the length of the difference. Failures
    // here don't stop the test, so a table of cases runs to its end.
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

} // namespace

TEST_F(ForceGridEditorTest, TheModeStartsWithItsBrushAndFindsTheScenesGrid)
{
    EXPECT_EQ(ed->brushForce, 2.5f);
    EXPECT_EQ(ed->brushWidth, 3.0f);
    EXPECT_EQ(ed->brushStrength, 0.1f);
    EXPECT_EQ(ed->maxForce, 15.0f);
    EXPECT_EQ(ed->hoverForce, 0.0f);
    // The brush survives a switch of modes; the held modes do not.
    ed->brushWidth = 5.0f;
    // Of the three flags after the key, the second is Ctrl and the third is Shift, as the key
    // tests below show. `mods()` takes them in another order: Ctrl, Shift, Alt.
    ed->onKeyPressed(Key::F, false, false, false);
    ASSERT_TRUE(ed->setForceMode());
    // F is not released before the switch. Leaving and entering again must clear the held mode by
    // itself, or the brush would come back stuck in it.
    gui.setEditorMode(Mode::Select);
    gui.setEditorMode(Mode::Forced);
    EXPECT_EQ(ed->brushWidth, 5.0f);
    EXPECT_FALSE(ed->setForceMode());
}

TEST_F(ForceGridEditorTest, TheBrushCoversTheSquareOfItsWholeWidthAroundTheRoundedCell)
{
    // `cells` is how many cells of the 20 x 20 grid the brush should write, after the part hanging
    // over the edge is cut off.
    struct Case {
        V2f centre;
        float width;
        int cells;
    };
    // With w as the whole part of the width, the square has 2w + 1 cells a side: 3.9 gives 7 and
    // 0.5 gives 1. At (19, 10) the columns 16 to 19 and the rows 7 to 13 remain, 4 * 7 = 28. At
    // (-3, -3) the brush reaches from -6 to 0, which leaves cell (0, 0).
    const Case cases[] = {
        {{10.0f, 10.0f}, 3.0f, 49}, // 7 x 7
        {{10.2f, 9.8f}, 3.0f, 49},  // about the nearest cell
        {{10.0f, 10.0f}, 0.5f, 1},
        {{10.0f, 10.0f}, 3.9f, 49}, // the width's whole part
        {{19.0f, 10.0f}, 3.0f, 28}, // 4 x 7 inside the grid
        {{-3.0f, -3.0f}, 3.0f, 1},  // only the corner cell
        {{40.0f, 40.0f}, 3.0f, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the count holds this brush's cells and none from the case
        // before.
        fill(V2f(0.0f));
        ed->setForceAt(V2f(0.0f, 2.5f), c.centre, c.width);
        EXPECT_EQ(nonZero(), c.cells) << c.centre.x << " width " << c.width;
        EXPECT_TRUE(lengthsAgree());
    }
    // The square only, each at the set force.
    fill(V2f(0.0f));
    // The count alone would also accept 49 cells in the wrong place, so the loop below compares
    // each cell's position and its exact force.
    ed->setForceAt(V2f(0.0f, 2.5f), V2f(10.0f, 10.0f), 3.0f);
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            const bool inside = std::abs(i - 10) <= 3 && std::abs(j - 10) <= 3;
            EXPECT_EQ(force(i, j), inside ? V2f(0.0f, 2.5f) : V2f(0.0f)) << i << ", " << j;
        }
    // A set force is held to the largest one.
    ed->setForceAt(V2f(30.0f, 40.0f), V2f(10.0f, 10.0f), 0.5f);
    // (30, 40) has length 50, so it is scaled by 15 / 50 = 0.3 to (9, 12): the limit shortens the
    // vector and keeps its direction, where a limit on x and y separately would give (15, 15).
    expectNear(force(10, 10), V2f(9.0f, 12.0f), 1e-4f, "limited to 15");
}

TEST_F(ForceGridEditorTest, ErasingNeedsMoreThanAStrengthOfAHundredthAtTheCentre)
{
    // The two flags say whether the force is exactly zero afterwards, at the centre and three
    // cells to the right of it.
    struct Case {
        float strength;
        bool centre, threeAway;
    };
    // Strength and distance work together: 0.1 clears the centre but not the cell three away,
    // while 1.0 clears both. The checks tell zero from not zero, so they say nothing of a cell
    // that was merely weakened.
    for (const Case& c : {Case{0.05f, false, false}, Case{0.1f, true, false}, Case{1.0f, true, true}}) {
        fill(V2f(1.0f, 0.0f));
        ed->eraseForceAt(V2f(10.0f, 10.0f), 3.0f, c.strength);
        EXPECT_EQ(force(10, 10) == V2f(0.0f), c.centre) << c.strength;
        EXPECT_EQ(force(13, 10) == V2f(0.0f), c.threeAway) << c.strength;
        // Four cells away is past the whole width of 3, so this cell must keep its exact force at
        // each of the strengths.
        EXPECT_EQ(force(14, 10), V2f(1.0f, 0.0f)) << "outside the brush";
        EXPECT_TRUE(lengthsAgree());
    }
}

TEST_F(ForceGridEditorTest, IncreasingAndDecreasingScaleTheForceUpToTheLargest)
{
    struct Case {
        bool increase;
        V2f before, after;
    };
    // At the centre with strength 1 the factor is 1.1: 10 becomes 11, and 11 divided by 1.1 is 10
    // again. 14 would become 15.4 and is held to 15. A zero force has no direction to grow in, so
    // scaling leaves it at zero.
    const Case cases[] = {
        {true, {10.0f, 0.0f}, {11.0f, 0.0f}},
        {true, {14.0f, 0.0f}, {15.0f, 0.0f}},
        {true, {0.0f, 0.0f}, {0.0f, 0.0f}},
        {false, {11.0f, 0.0f}, {10.0f, 0.0f}},
        {false, {0.0f, 0.0f}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        fill(c.before);
        if (c.increase)
            ed->increaseForceAt(V2f(10.0f, 10.0f), 3.0f, 1.0f);
        else
            ed->decreaseForceAt(V2f(10.0f, 10.0f), 3.0f, 1.0f);
        expectNear(force(10, 10), c.after, 1e-4f, c.increase ? "increase" : "decrease");
        EXPECT_TRUE(lengthsAgree());
    }
    // Repeated increases never pass 15.
    fill(V2f(3.0f, 4.0f));
    // The force starts at length 5. Twelve steps of 1.1 are enough to reach 15 at the centre, and
    // the rest press against the limit. Cell (12, 11) lies off the centre and is checked too, so
    // the limit is seen to hold away from the middle of the brush.
    for (int n = 0; n < 100; ++n)
        ed->increaseForceAt(V2f(10.0f, 10.0f), 3.0f, 1.0f);
    EXPECT_NEAR(glm::length(force(10, 10)), 15.0f, 1e-4f);
    EXPECT_NEAR(glm::length(force(12, 11)), 15.0f, 1e-4f);
}

TEST_F(ForceGridEditorTest, TurningKeepsTheMagnitudeAndLeavesEmptyCells)
{
    struct Case {
        float strength;
        V2f after;
    };
    // The direction is blended and the result brought back to the old length. At strength 0.5, (3,
    // 0) and (0, 3) blend to (1.5, 1.5), which is stretched to length 3: 3 / sqrt(2) = 2.1213 on
    // both axes. Strength 0 must leave the force as it was.
    for (const Case& c : {Case{1.0f, {0.0f, 3.0f}}, Case{0.5f, {2.1213f, 2.1213f}}, Case{0.0f, {3.0f, 0.0f}}}) {
        fill(V2f(0.0f));
        // The vector and its length are set together; the test after this one covers a cell where
        // they disagree.
        cell(10, 10).staticForce = V2f(3.0f, 0.0f);
        cell(10, 10).staticStrength = 3.0f;
        ed->setDirectionAt(V2f(0.0f, 1.0f), V2f(10.0f, 10.0f), 3.0f, c.strength);
        expectNear(force(10, 10), c.after, 1e-4f, "strength " + std::to_string(c.strength));
        EXPECT_EQ(nonZero(), 1) << "zero cells stay zero";
        EXPECT_TRUE(lengthsAgree());
    }
}

// A cell written by ForceGrid::setForceAt keeps its old stored length (0
// here); turning it must not divide by that.
TEST_F(ForceGridEditorTest, ACellWithAStaleLengthTurnsToAFiniteForceOfItsOwnLength)
{
    grid->setForceAt(V2f(10.0f, 10.0f), V2f(7.0f, 0.0f), ForceType::staticForce);
    // Guards the premise: if the grid began to update the length itself, the rest of this test
    // would no longer exercise the case it is here for.
    ASSERT_EQ(cell(10, 10).staticStrength, 0.0f);
    ed->setDirectionAt(V2f(0.0f, 1.0f), V2f(10.0f, 10.0f), 3.0f, 0.5f);
    const V2f f = force(10, 10);
    ASSERT_TRUE(std::isfinite(f.x) && std::isfinite(f.y));
    EXPECT_NEAR(glm::length(f), 7.0f, 1e-4f);
    // Turning also writes the right length back, so the stale 0 is gone after one stroke and the
    // next operation finds a cell that agrees with itself.
    EXPECT_NEAR(cell(10, 10).staticStrength, 7.0f, 1e-4f);
    EXPECT_GT(f.y, 0.0f);
}

TEST_F(ForceGridEditorTest, AddingBlendsTowardsTheForceByTheFalloff)
{
    fill(V2f(0.0f, 2.0f));
    // This is a mix, not a sum: the cell becomes (1 - r) times its old force plus r times the new
    // one. With r = 0.5 at the centre, (0, 2) and (4, 0) give (2, 1); with r = 0.25 the result is
    // (1, 1.5).
    ed->addForceAt(V2f(4.0f, 0.0f), V2f(10.0f, 10.0f), 3.0f, 0.5f);
    expectNear(force(10, 10), V2f(2.0f, 1.0f), 1e-5f, "centre");
    // Three cells away the weight is halved: r = 0.25.
    expectNear(force(13, 10), V2f(1.0f, 1.5f), 1e-5f, "three away");
    EXPECT_EQ(force(14, 10), V2f(0.0f, 2.0f));
    // Held to the largest force.
    ed->addForceAt(V2f(100.0f, 0.0f), V2f(10.0f, 10.0f), 3.0f, 1.0f);
    EXPECT_NEAR(glm::length(force(10, 10)), 15.0f, 1e-4f);
    EXPECT_TRUE(lengthsAgree());
}

TEST_F(ForceGridEditorTest, SmoothingNeverChangesTheOuterRingAndFallsOffOverTheWidth)
{
    // Restarting the generator with the same seed gives each smoothing the same uneven field of
    // whole numbers from -4 to 4. A uniform field would not do, since its mean equals what is
    // already there.
    auto seeded = [this] {
        std::srand(7);
        for (ForceGrid::GridPoint& c : grid->cells()) {
            c.staticForce = V2f(float(std::rand() % 9) - 4.0f, float(std::rand() % 9) - 4.0f);
            c.staticStrength = glm::length(c.staticForce);
        }
    };
    // Copies the border cells in a fixed scan order, 76 of them on this grid, so that two calls
    // can be compared element by element.
    auto ring = [this] {
        std::vector<V2f> out;
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 20; ++i)
                if (i == 0 || j == 0 || i == 19 || j == 19)
                    out.push_back(force(i, j));
        return out;
    };
    // The two local brushes are centred on a corner and on an edge, where their squares cover
    // border cells and would read neighbours outside the grid. The other two smooth the whole
    // grid, with a wide and a narrow width.
    const std::vector<std::function<void()>> smoothings = {
        [this] { ed->avgForceAt(V2f(0.0f, 0.0f), 3.0f, 1.0f); },
        [this] { ed->avgForceAt(V2f(19.0f, 10.0f), 3.0f, 1.0f); },
        [this] { ed->avgForce(3.0f, 1.0f); },
        [this] { ed->avgForce(0.5f, 1.0f); },
    };
    for (size_t k = 0; k < smoothings.size(); ++k) {
        seeded();
        const std::vector<V2f> before = ring();
        // A copy has to be taken here, because smoothing writes into the grid's own cells.
        const std::vector<ForceGrid::GridPoint> all = grid->cells();
        smoothings[k]();
        EXPECT_EQ(ring(), before) << "smoothing " << k;
        int changed = 0;
        // An unchanged ring would also be the result of a smoothing that did nothing, so at least
        // one cell must differ as well.
        for (size_t i = 0; i < all.size(); ++i)
            changed += all[i].staticForce != grid->cells()[i].staticForce;
        EXPECT_GT(changed, 0) << "smoothing " << k << " changed the interior";
        EXPECT_TRUE(lengthsAgree());
    }

    // The falloff reaches zero at the width itself: a cell 3 away keeps its
    // force, one 2 away takes a third of its block's mean.
    seeded();
    // The weight is 1 - distance / width: 0 at three cells, which is why an exact comparison is
    // possible below, and 1/3 at two cells.
    const V2f threeAway = force(13, 10);
    ed->avgForceAt(V2f(10.0f, 10.0f), 3.0f, 1.0f);
    EXPECT_EQ(force(13, 10), threeAway);
    fill(V2f(0.0f));
    cell(12, 10).staticForce = V2f(9.0f, 0.0f);
    ed->avgForceAt(V2f(10.0f, 10.0f), 3.0f, 1.0f);
    // Its left and lower neighbours, visited first, already took a share of it.
    const float seen = force(11, 9).x + force(11, 10).x + force(11, 11).x + force(12, 9).x;
    // The smoothing works in place, column by column, so (12, 10) averages neighbours that already
    // hold a share of its 9. Working from a copy, or walking row by row, would give another mean.
    EXPECT_GT(force(11, 10).x, 0.0f);
    // With no shares taken earlier this would be 1/3 * 9/9 + 2/3 * 9 = 6.333. The four cells
    // visited before it add a twenty-seventh of their sum.
    expectNear(force(12, 10), V2f((1.0f / 3.0f) * (9.0f + seen) / 9.0f + (2.0f / 3.0f) * 9.0f, 0.0f),
               1e-4f, "dist / w");
}

TEST_F(ForceGridEditorTest, APlainDragTurnsForcesAndLeavesEmptyCellsAsTheyAre)
{
    // At full strength the turn is nearly complete by the end of the stroke, which lets the test
    // ask for more than 1.9 of 2 to the east.
    ed->brushStrength = 1.0f;
    cell(10, 10).staticForce = V2f(0.0f, 2.0f);
    cell(10, 10).staticStrength = 2.0f;
    drag(V2f(8.0f, 10.0f), V2f(12.0f, 10.0f));
    EXPECT_EQ(nonZero(), 1) << "the direction brush skips empty cells";
    EXPECT_NEAR(glm::length(force(10, 10)), 2.0f, 1e-4f);
    EXPECT_GT(force(10, 10).x, 1.9f) << "turned east";
    EXPECT_TRUE(the<UndoManager>()->commands().empty()) << "painting is not undoable";
}

TEST_F(ForceGridEditorTest, HoldingFSetsTheDragDirectionAtTheBrushForce)
{
    // Narrow enough for one cell, so the row above must stay empty and each painted cell can be
    // laid to a single move.
    ed->brushWidth = 0.5f;
    ASSERT_TRUE(ed->onKeyPressed(Key::F, false, false, false));
    // Seven steps over seven units move one cell at a time. Each move gives the direction (1, 0)
    // times the brush force 2.5. The press has no movement behind it and so no direction, which
    // leaves cell 5 empty.
    drag(V2f(5.0f, 10.0f), V2f(12.0f, 10.0f), 7);
    for (int i = 6; i <= 12; ++i)
        expectNear(force(i, 10), V2f(2.5f, 0.0f), 1e-3f, "cell " + std::to_string(i));
    EXPECT_EQ(force(5, 10), V2f(0.0f)) << "the press alone sets nothing";
    EXPECT_EQ(force(10, 11), V2f(0.0f));
    ASSERT_TRUE(ed->onKeyReleased(Key::F, false, false, false));
    EXPECT_FALSE(ed->setForceMode());
}

TEST_F(ForceGridEditorTest, HoldingUAddsTheMouseVelocityScaledToOneFrameAtSixty)
{
    // At full strength the blend replaces the old force, so the cell shows the added velocity
    // itself.
    ed->brushStrength = 1.0f;
    ed->brushWidth = 0.5f;
    ed->onKeyPressed(Key::U, false, false, false);
    GameClock* clock = the<GameClock>();
    // Set before the press, since the press notes the time from which the first move's speed is
    // measured.
    clock->setRealTime(5.0);
    press(V2f(10.0f, 10.0f));
    EXPECT_FLOAT_EQ(ed->lastPaintTime, 5.0f);
    // One unit in 1/30 s is 30 units a second, or 0.5 in a frame of 1/60 s.
    clock->setRealTime(5.0 + 1.0 / 30.0);
    hover(V2f(11.0f, 10.0f));
    expectNear(force(11, 10), V2f(0.5f, 0.0f), 2e-3f, "a unit in a thirtieth of a second");
    // No time since the last application: a tenth of the movement.
    hover(V2f(13.0f, 10.0f));
    // The clock stood still for this move of 2 units, so dividing by the elapsed time is not
    // possible; the movement times 0.1 gives 0.2 instead.
    expectNear(force(13, 10), V2f(0.2f, 0.0f), 2e-3f, "no time passed");
    release(V2f(13.0f, 10.0f));
}

TEST_F(ForceGridEditorTest, PressesWithAltOrXOrAApplyAtOnce)
{
    ed->brushWidth = 0.5f;
    ed->brushStrength = 1.0f;
    // `hold` runs before the press and `letGo` after the release, so no key or modifier is carried
    // into the next case.
    struct Case {
        const char* what;
        std::function<void()> hold, letGo;
        V2f after;
    };
    // Alt scales 10 up by 1.1, and Ctrl with it divides by 1.1, about 9.09. Smoothing a uniform
    // field gives the same 10 back, and a plain press has no direction to apply yet.
    const Case cases[] = {
        {"Alt", [&] { mods(false, false, true); }, [&] { mods(false, false, false); }, {11.0f, 0.0f}},
        {"Alt+Ctrl", [&] { mods(true, false, true); }, [&] { mods(false, false, false); }, {10.0f / 1.1f, 0.0f}},
        {"X", [&] { ed->onKeyPressed(Key::X, false, false, false); },
         [&] { ed->onKeyReleased(Key::X, false, false, false); }, {0.0f, 0.0f}},
        {"A", [&] { ed->onKeyPressed(Key::A, false, false, false); },
         [&] { ed->onKeyReleased(Key::A, false, false, false); }, {10.0f, 0.0f}},
        {"nothing", [] {}, [] {}, {10.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        fill(V2f(10.0f, 0.0f));
        c.hold();
        EXPECT_TRUE(press(V2f(10.0f, 10.0f))) << c.what;
        expectNear(force(10, 10), c.after, 1e-4f, c.what);
        // With a grid the press is taken but the release is passed on. The test without a grid
        // expects the opposite for the release.
        EXPECT_FALSE(release(V2f(10.0f, 10.0f))) << c.what;
        c.letGo();
    }
}

TEST_F(ForceGridEditorTest, AnyReleaseEndsErasingWhileXIsStillHeld)
{
    ASSERT_TRUE(ed->onKeyPressed(Key::X, false, false, false));
    ASSERT_TRUE(ed->eraseMode());
    press(V2f(10.0f, 10.0f));
    EXPECT_TRUE(ed->painting());
    release(V2f(10.0f, 10.0f));
    // No key release was sent: the mouse release alone ends the mode, so another stroke with X
    // still down needs the key pressed again.
    EXPECT_FALSE(ed->eraseMode());
    EXPECT_FALSE(ed->painting());
    // The right button passes: the camera pans with it.
    EXPECT_FALSE(press(V2f(10.0f, 10.0f), Mouse::Right));
}

TEST_F(ForceGridEditorTest, TheWheelWithOneModifierChangesTheBrushAndTellsThePanel)
{
    int told = 0;
    struct Ear {
        int* count;
        void hear(void*) { ++*count; }
    } ear{&told};
    // Connected to a local object, so it has to be disconnected before the test returns; otherwise
    // the event would keep a pointer to a dead listener.
    Event* changed = the<EventManager>()->getEvent(Symbolize("Korred_ForceParametersChanged"));
    changed->connectMethod<Ear, &Ear::hear>(&ear);
    // One notch up as the window gives it (8,000,000), a step of 0.08; its
    // sign is the editor camera's.
    const int up = Internal::EventSource::wheelDelta(1.0f);
    // The sign follows the system version, so the expected values below are written in terms of
    // `notch` and hold for both directions.
    const float notch = System::systemVersion() > 10.6f ? -0.08f : 0.08f;
    struct Case {
        bool ctrl, shift, alt;
        float width, strength, force;
        bool consumed;
    };
    // A notch changes the width by 0.08, the strength by a tenth of that, 0.008, and the force by
    // half, 0.04. With two modifiers or none, the wheel is passed on and the brush stays as it
    // was.
    const Case cases[] = {
        {false, true, false, 3.0f + notch, 0.1f, 2.5f, true},
        {false, false, true, 3.0f, 0.1f + notch / 10.0f, 2.5f, true},
        {true, false, false, 3.0f, 0.1f, 2.5f + notch / 2.0f, true},
        {true, true, false, 3.0f, 0.1f, 2.5f, false},
        {false, true, true, 3.0f, 0.1f, 2.5f, false},
        {false, false, false, 3.0f, 0.1f, 2.5f, false},
    };
    for (const Case& c : cases) {
        // Reset for each case, because a consumed notch changes the brush and the expected values
        // are counted from these defaults.
        ed->brushWidth = 3.0f;
        ed->brushStrength = 0.1f;
        ed->brushForce = 2.5f;
        told = 0;
        mods(c.ctrl, c.shift, c.alt);
        EXPECT_EQ(ed->onMouseWheel(up), c.consumed);
        EXPECT_NEAR(ed->brushWidth, c.width, 1e-6f);
        EXPECT_NEAR(ed->brushStrength, c.strength, 1e-6f);
        EXPECT_NEAR(ed->brushForce, c.force, 1e-6f);
        EXPECT_EQ(told, c.consumed ? 1 : 0);
    }
    // The wheel holds the force at 10, the width at 0.5 and the strength in 0..1.
    mods(true, false, false);
    ed->brushForce = 9.0f;
    // The sign of `notch` picks the turn that raises the force. From 9 it takes 25 steps of 0.04
    // to reach 10; the rest must change nothing. This bound is lower than the 15 the panel's box
    // allows.
    for (int n = 0; n < 300; ++n)
        ed->onMouseWheel(notch > 0 ? up : -up);
    EXPECT_EQ(ed->brushForce, 10.0f);
    mods(false, true, false);
    for (int n = 0; n < 1000; ++n)
        ed->onMouseWheel(notch > 0 ? -up : up);
    EXPECT_EQ(ed->brushWidth, 0.5f);
    changed->disconnect(&ear);
}

TEST_F(ForceGridEditorTest, ShiftXClearsEveryCellOfALargeGrid)
{
    // Far wider than the grid of the other tests: 3200 cells, so a clear bounded by a fixed size
    // or by the brush would leave some behind.
    grid->setGridSize(V2u(1600, 2));
    fill(V2f(1.0f, 1.0f));
    EXPECT_TRUE(ed->onKeyPressed(Key::X, false, false, true));
    EXPECT_EQ(nonZero(), 0);
    EXPECT_TRUE(lengthsAgree());
    EXPECT_FALSE(ed->eraseMode()) << "Shift+X clears instead of erasing";
}

TEST_F(ForceGridEditorTest, TheKeysHoldModesOnlyWithoutCtrlAndAGrid)
{
    // `held` is a function because the mode has to be read again after each key event; a plain
    // value would be fixed when the table is built.
    struct Case {
        Key::Code key;
        std::function<bool()> held;
    };
    const Case cases[] = {
        {Key::X, [&] { return ed->eraseMode(); }},       {Key::A, [&] { return ed->averageMode(); }},
        {Key::F, [&] { return ed->setForceMode(); }},    {Key::U, [&] { return ed->addMode(); }},
        {Key::N, [&] { return ed->normalisedView(); }},
    };
    for (const Case& c : cases) {
        // With Ctrl the key is refused and no mode starts, which leaves the combination to other
        // handlers.
        EXPECT_FALSE(ed->onKeyPressed(c.key, false, true, false)) << int(c.key);
        EXPECT_FALSE(c.held());
        EXPECT_TRUE(ed->onKeyPressed(c.key, false, false, false));
        EXPECT_TRUE(c.held());
        EXPECT_TRUE(ed->onKeyReleased(c.key, false, false, false));
        EXPECT_FALSE(c.held());
    }
    EXPECT_FALSE(ed->onKeyPressed(Key::B, false, false, false));

    // Shift+A smooths the whole grid at once.
    cell(10, 10).staticForce = V2f(9.0f, 0.0f);
    EXPECT_TRUE(ed->onKeyPressed(Key::A, false, false, true));
    EXPECT_FALSE(ed->averageMode());
    // The peak falls and its neighbour rises. The comparisons are loose on purpose, as the amount
    // depends on the smoothing's weights.
    EXPECT_LT(force(10, 10).x, 9.0f);
    EXPECT_GT(force(11, 10).x, 0.0f);

    // Without a grid presses pass; releases still end the held modes.
    ed->onKeyPressed(Key::U, false, false, false);
    NodeManager::destroy(grid->owner(), false);
    EXPECT_FALSE(ed->onKeyPressed(Key::F, false, false, false));
    EXPECT_TRUE(ed->onKeyReleased(Key::U, false, false, false));
    EXPECT_FALSE(ed->addMode());
}

TEST_F(ForceGridEditorTest, WithoutAGridPressesAndReleasesAreSwallowedAndNothingIsDrawn)
{
    NodeManager::destroy(grid->owner(), false);
    // Makes the mode look again, now with no grid in the scene; the next test covers a grid that
    // goes without this call.
    ed->refresh();
    EXPECT_EQ(ed->forceGrid(), nullptr);
    EXPECT_TRUE(press(V2f(10.0f, 10.0f)));
    EXPECT_FALSE(ed->painting());
    EXPECT_TRUE(hover(V2f(11.0f, 10.0f)));
    EXPECT_TRUE(release(V2f(11.0f, 10.0f)));
    // Drawing must still be possible here and has to leave an empty layout, not one kept from an
    // earlier frame.
    ed->draw();
    EXPECT_FALSE(ed->drawing().backdrop);
    EXPECT_TRUE(ed->drawing().staticLines.empty());
    EXPECT_EQ(ed->drawing().brushRadius, 0.0f);
}

// The grid goes while the mode holds it (the level destroys its node): the
// mode draws and paints nothing, and touches no freed memory.
TEST_F(ForceGridEditorTest, AGridRemovedWhileCurrentIsNeitherDrawnNorPainted)
{
    ed->onKeyPressed(Key::F, false, false, false);
    press(V2f(5.0f, 10.0f));
    hover(V2f(6.0f, 10.0f));
    ASSERT_NE(force(6, 10), V2f(0.0f));
    // Destroyed in the middle of a stroke, with F and the mouse button still down, so the moves
    // that follow would paint if the editor kept using its old pointer.
    NodeManager::destroy(grid->owner(), false);
    // Cleared so that the fixture's own helpers can't reach the destroyed cells.
    grid = nullptr;
    EXPECT_EQ(ed->forceGrid(), nullptr);
    EXPECT_TRUE(hover(V2f(8.0f, 10.0f)));
    EXPECT_TRUE(release(V2f(8.0f, 10.0f)));
    ed->draw();
    EXPECT_FALSE(ed->drawing().backdrop);
    EXPECT_TRUE(ed->drawing().staticLines.empty());
    // A new grid in the pool's slot is not the gone one.
    ForceGrid* other = makeGrid(V2u(4, 4), "otherGrid");
    ASSERT_NE(other, nullptr);
    // The editor must not adopt a grid by chance because it lies at a known address; it takes the
    // new one at the next `refresh()`.
    EXPECT_EQ(ed->forceGrid(), nullptr);
    ed->refresh();
    EXPECT_EQ(ed->forceGrid(), other);
}

TEST_F(ForceGridEditorTest, TheDrawingLaysOutOneLineOfEachKindPerVisibleCell)
{
    cell(10, 10).staticForce = V2f(4.0f, 0.0f);
    cell(10, 10).staticStrength = 4.0f;
    cell(10, 10).dynamicForce = V2f(0.0f, 2.0f);
    hover(V2f(10.0f, 10.0f));
    hover(V2f(10.0f, 10.0f));
    ed->draw();
    // A reference to the editor's own layout, so after the second `draw()` below it shows the new
    // lines without being fetched again.
    const ForceGridEditor::Drawing& d = ed->drawing();
    ASSERT_TRUE(d.backdrop);
    // The view (128 x 102.4 about the origin) sees the whole grid.
    EXPECT_EQ(d.staticLines.size(), 400u * 4u);
    // A line takes four floats, x and y of both ends; its colours take eight, four for each end.
    EXPECT_EQ(d.dynamicLines.size(), 400u * 4u);
    EXPECT_EQ(d.staticColours.size(), 400u * 8u);
    ASSERT_EQ(d.outlines.size(), 1u);
    EXPECT_EQ(d.outlines[0], V2f(10.0f, 10.0f));
    EXPECT_EQ(d.brushRadius, 3.0f);
    expectNear(d.brushCentre, V2f(10.0f, 10.0f), 0.06f, "brush");
    EXPECT_TRUE(d.gridBox);
    // Lines follow the order of the cells, and this works as an index because no cell is left out:
    // a zero force still gets its line. Cell (10, 10) is number 210, so its line starts at float
    // 840 and its colours at 1680.
    const size_t at = size_t(10 + 10 * 20);
    // Half the force, coloured by it: blue grows with x.
    EXPECT_EQ(std::vector<float>(d.staticLines.begin() + long(at * 4), d.staticLines.begin() + long(at * 4 + 4)),
              (std::vector<float>{10.0f, 10.0f, 12.0f, 10.0f}));
    // Both ends share the colour, and the last component falls from 1 to 0.1, so the line fades
    // towards its tip.
    EXPECT_EQ(std::vector<float>(d.staticColours.begin() + long(at * 8), d.staticColours.begin() + long(at * 8 + 8)),
              (std::vector<float>{0.5f, 0.5f, 1.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.1f}));
    // The dynamic force (0, 2) is halved like the static one, so this line ends one unit above the
    // cell.
    EXPECT_EQ(std::vector<float>(d.dynamicLines.begin() + long(at * 4), d.dynamicLines.begin() + long(at * 4 + 4)),
              (std::vector<float>{10.0f, 10.0f, 10.0f, 11.0f}));

    // The normalised view: length 3 whatever the force; a zero force stays a point.
    ed->onKeyPressed(Key::N, false, false, false);
    ed->draw();
    EXPECT_EQ(std::vector<float>(d.staticLines.begin() + long(at * 4), d.staticLines.begin() + long(at * 4 + 4)),
              (std::vector<float>{10.0f, 10.0f, 13.0f, 10.0f}));
    // A zero force can't be normalised: dividing by its length would give values that are not
    // numbers. Its line must collapse to the cell's own point, and the loop below checks that no
    // such value got into the other lines.
    const size_t empty = size_t(3 + 3 * 20);
    EXPECT_EQ(std::vector<float>(d.staticLines.begin() + long(empty * 4), d.staticLines.begin() + long(empty * 4 + 4)),
              (std::vector<float>{3.0f, 3.0f, 3.0f, 3.0f}));
    for (float v : d.staticLines)
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(ForceGridEditorTest, ASavedGridCarriesThePaintedForces)
{
    ed->setForceAt(V2f(1.0f, 2.0f), V2f(3.0f, 4.0f), 0.5f);
    TiXmlElement parent("node");
    // Besides the element, saving fills the named resource, and the forces are looked up there.
    grid->saveToXml(&parent, false);
    const ForceGridResource* resource = the<ForceGridResourceManager>()->get(FixedSymbolize("staticgrid0"));
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(resource->forces.size(), 400u);
    // Stored in the same row order as the cells: (3, 4) is index 3 + 4 * 20 = 83. The neighbour at
    // 84 must be empty, which would show a shift by one.
    EXPECT_EQ(resource->forces[3 + 4 * 20], V2f(1.0f, 2.0f));
    EXPECT_EQ(resource->forces[4 + 4 * 20], V2f(0.0f));
}

// ---- The panel

class ForceGridPanelTest : public ForceGridEditorTest {
protected:
    void SetUp() override
    {
        // The mode has to be current before the panel is fetched, and the base set-up sees to
        // that.
        ForceGridEditorTest::SetUp();
        panel = widgets->forceGridPanel();
        ASSERT_NE(panel, nullptr);
    }
    // The boxes are compared as text so that the three decimals they show are checked along with
    // the value.
    static std::string text(Widgets::Controls::NumericSliderBox* box) { return box->GetText(); }

    ForceGridEditorController* panel = nullptr;
};

TEST_F(ForceGridPanelTest, ANewPanelShowsTheBrushAndANoughtReadOutInTheModeOnly)
{
    EXPECT_EQ(text(panel->box(ForceGridEditorController::Width)), "3.000");
    EXPECT_EQ(text(panel->box(ForceGridEditorController::Strength)), "0.100");
    EXPECT_EQ(text(panel->box(ForceGridEditorController::Force)), "2.500");
    EXPECT_EQ(std::string(panel->readOut()->GetText()), " = 0.0");
    EXPECT_EQ(panel->box(ForceGridEditorController::Force)->GetMax(), 15.0f);
    EXPECT_EQ(panel->box(ForceGridEditorController::Width)->GetMin(), 0.5f);
    EXPECT_EQ(panel->box(ForceGridEditorController::Width)->Width(), 170);
    EXPECT_EQ(widgets->modePanel(Mode::Forced), panel);
    EXPECT_FALSE(panel->panel()->Hidden());
    EXPECT_TRUE(panel->listening());
    // Leaving the mode must also stop the panel from listening, not just hide it, or it would go
    // on reacting to mouse moves in other modes.
    gui.setEditorMode(Mode::Select);
    EXPECT_TRUE(panel->panel()->Hidden());
    EXPECT_FALSE(panel->listening());
    // The construction wrote nothing new into the editor.
    EXPECT_EQ(ed->brushWidth, 3.0f);
    EXPECT_EQ(ed->brushStrength, 0.1f);
    EXPECT_EQ(ed->brushForce, 2.5f);
}

TEST_F(ForceGridPanelTest, TheBoxesWriteTheBrushAndClampToTheirRanges)
{
    struct Case {
        ForceGridEditorController::Box box;
        const char* typed;
        std::function<float()> value;
        float expected;
    };
    // Each case types a value and reads the brush back: 20 is held to 15, 0.1 is raised to 0.5 and
    // 2 is cut to 1, while 7.5 and 6 lie in range and pass unchanged.
    const Case cases[] = {
        {ForceGridEditorController::Force, "20", [&] { return ed->brushForce; }, 15.0f},
        {ForceGridEditorController::Force, "7.5", [&] { return ed->brushForce; }, 7.5f},
        {ForceGridEditorController::Width, "0.1", [&] { return ed->brushWidth; }, 0.5f},
        {ForceGridEditorController::Width, "6", [&] { return ed->brushWidth; }, 6.0f},
        {ForceGridEditorController::Strength, "2", [&] { return ed->brushStrength; }, 1.0f},
    };
    for (const Case& c : cases) {
        panel->box(c.box)->SetText(c.typed);
        EXPECT_EQ(c.value(), c.expected) << c.typed;
    }
}

TEST_F(ForceGridPanelTest, TheWheelLeavesTheBoxesAndTheReadOutFollowsTheHoveredCell)
{
    mods(false, true, false);
    // At the wheel's scale this is a step of 0.5, so the width really moves away from 3. The box
    // still shows the old text afterwards, since it does not follow the wheel.
    ASSERT_TRUE(ed->onMouseWheel(50000000));
    ASSERT_NE(ed->brushWidth, 3.0f);
    EXPECT_EQ(text(panel->box(ForceGridEditorController::Width)), "3.000");

    // The stored length is left at zero on purpose of the check: the 1.25 read below, from (0.75,
    // 1), can come from the vector alone.
    cell(4, 5).staticForce = V2f(0.75f, 1.0f);
    const V2u s = screenOf(V2f(4.0f, 5.0f));
    // The window's moves reach the mode and the panel.
    InputEvents::OnMouseMoved.emit(s.x, s.y);
    InputEvents::OnMouseMoved.emit(s.x, s.y);
    EXPECT_EQ(ed->hoverForce, 1.25f);
    EXPECT_EQ(std::string(panel->readOut()->GetText()), " = 1.250");
}

} // namespace KRN::Test
