// The wind force grid: the build over "camera1", look-ups, writes, the fade
// of dynamic forces, clearing buried cells and saving into the resource.
#include "components/spatial/GridFixture.h"

#include "common/NoticeRecorder.h"
#include "common/TestSupport.h"
#include "components/spatial/ForceGrid.h"
#include "core/Enum.h"
#include "core/NodeManager.h"
#include "core/NodeUtils.h"
#include "gameflow/PackageManager.h"
#include "resources/ForceGridResourceManager.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Exercises the wind force grid from building to saving. A test registers a force resource, puts
// up "camera1" with a known world frame, and loads a node whose ForceGrid builds its cells over
// that frame and copies the resource's pairs into them. Resource and camera must therefore exist
// before the node is loaded. With a 100 x 80 frame and cells of 6 the grid is 16 x 13, stored row
// by row from the lower left, so cell (x, y) is found at x + y * 16 throughout.
ForceGridResourceManager* resources() { return Singleton<ForceGridResourceManager>::instance(); }

class ForceGridTest : public GridTest {
protected:
    // The force resources and packages are dropped before the base class takes down the rest.
    // Otherwise a "staticgrid0" or an active user package would carry over into the next test.
    void TearDown() override
    {
        Singleton<ForceGridResourceManager>::destroyInstance();
        Singleton<PackageManager>::instance()->clear();
        GridTest::TearDown();
    }

    // The resource "staticgrid0" with the given pairs.
    static ForceGridResource* resource(std::vector<V2f> forces, V2u cells = V2u(166, 166),
                                       const char* name = "staticgrid0")
    {
        // The cell dimensions are passed independently of the number of pairs, so a test can
        // describe a resource that is shorter than, or shaped unlike, the grid that reads it. The
        // default name is the one a ForceGrid without a resourceName reads.
        ForceGridResource::Def def;
        def.forces = std::move(forces);
        def.cells = cells;
        def.scope = FixedSymbolize("level");
        return resources()->load(FixedSymbolize(name), &def);
    }

    // A grid over a 100 x 80 frame from (-50, -40), cells of 6 (16 x 13).
    ForceGrid* grid(const char* attributes = "cellSize=\"6\"")
    {
        // The frame is lower left corner, then width and height. It has to be set before the node
        // loads, because the grid takes its dimensions from it.
        camera(V4f(-50.0f, -40.0f, 100.0f, 80.0f));
        const std::string xml = std::string("<node name=\"wind\"><ForceGrid ") + attributes + "/></node>";
        return load(xml.c_str())->getComponent<ForceGrid>();
    }

    // Makes a user package (not shipped) the active one.
    void activateUserPackage()
    {
        // Needed by tests of a missing resource: with the shipped package active such a grid ends
        // the process, while with a user package it carries on without wind.
        Package p;
        p.name = FixedSymbolize("userPackage");
        // The data folder is a fresh temporary directory, with a slash added to the end of its
        // path.
        p.dataFolder = FixedSymbolize((makeTempDir("forceGridPackage") + "/").c_str());
        PackageManager* packages = Singleton<PackageManager>::instance();
        packages->activate(packages->addPackage(p), false);
        ASSERT_FALSE(packages->isCorePackageActive());
    }

    KRN::Test::NoticeRecorder notices;
};

void expectForceNear(V2f actual, V2f expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
}

TEST_F(ForceGridTest, TheGridCoversCamera1sFrameInWholeCellsAndTakesTheResourcesPairsRowByRow)
{
    // Pair j is (j, 3), so the x of a cell's force tells which pair it received. Twenty pairs fill
    // the first row of 16 and four cells of the second.
    std::vector<V2f> pairs;
    for (int j = 0; j < 20; ++j)
        pairs.emplace_back(float(j), 3.0f);
    resource(pairs);
    ForceGrid* g = grid();
    ASSERT_NE(g, nullptr);
    // 100 / 6 is 16 columns (96 units); 80 / 6 is 13 rows.
    EXPECT_EQ(g->gridSize(), V2u(16, 13));
    EXPECT_EQ(g->cells().size(), 16u * 13u);
    EXPECT_EQ(g->size(), V2f(100.0f, 80.0f));
    // The owner is moved to the middle of the frame, -50 + 100 / 2 = 0 and -40 + 80 / 2 = 0.
    EXPECT_EQ(g->owner()->position(), V2f(0.0f, 0.0f));
    // The offset is the negated lower left corner: adding it to a world position gives a position
    // measured from the grid's origin.
    EXPECT_EQ(g->worldOffset(), V2f(50.0f, 40.0f));
    // Cell (0, 0) is centred on the frame's corner.
    EXPECT_EQ(g->cellCenter(0, 0), V2f(-50.0f, -40.0f));
    // Pair j fills the cell of row-major index j, from the lower left.
    EXPECT_EQ(g->cells()[0].staticForce, V2f(0.0f, 3.0f));
    EXPECT_EQ(g->cells()[17].staticForce, V2f(17.0f, 3.0f)); // column 1, row 1
    // The strength is the length of the static force, here the root of 289 + 9, about 17.26. It is
    // computed when the grid is built.
    EXPECT_FLOAT_EQ(g->cells()[17].staticStrength, std::sqrt(17.0f * 17.0f + 9.0f));
    // These two fields start at the largest float, not at zero like the forces of an unfilled
    // cell.
    EXPECT_EQ(g->cells()[17].strengthNorm, FLT_MAX);
    EXPECT_EQ(g->cells()[17].spare, FLT_MAX);
    // Beyond the resource's pairs the cells have no force.
    EXPECT_EQ(g->cells()[20].staticForce, V2f(0.0f, 0.0f));
    EXPECT_EQ(g->cells()[20].staticStrength, 0.0f);
}

// Cell centres lie on whole coordinates, so a cell reaches half a unit to each side. The value is
// rounded before the range check: -0.4 still finds column 0, while -0.5 becomes -1 and is outside.
// At the far end 15.4 finds column 15 and 15.5 becomes 16, one too many.
TEST_F(ForceGridTest, TheNearestCellRoundsHalvesAwayFromZero)
{
    resource({});
    ForceGrid* g = grid();
    // Positions as worldOffset-relative cell coordinates u, v.
    const auto at = [&](float u, float v) { return V2f(u * 6.0f - 50.0f, v * 6.0f - 40.0f); };
    struct Case {
        float u, v;
        bool found;
        long index;
    };
    for (const Case& c : {Case{2.5f, 0.0f, true, 3}, Case{-0.4f, 0.0f, true, 0}, Case{-0.6f, 0.0f, false, 0},
                          Case{1.4f, 2.6f, true, 1 + 3 * 16}, Case{15.4f, 12.4f, true, 15 + 12 * 16},
                          Case{15.5f, 0.0f, false, 0}, Case{0.0f, 12.5f, false, 0}, Case{0.0f, -0.5f, false, 0}}) {
        SCOPED_TRACE(testing::Message() << "u " << c.u << ", v " << c.v);
        // The pointer is looked at only after a hit, so the test asks nothing about its value
        // after a miss.
        ForceGrid::GridPoint* cell = nullptr;
        EXPECT_EQ(g->getGridPoint(at(c.u, c.v), &cell), c.found);
        if (c.found) {
            // The distance from the first cell is the row-major index, for instance 1 + 3 * 16 =
            // 49 for (1.4, 2.6).
            EXPECT_EQ(cell - g->cells().data(), c.index);
        }
    }
}

// The combined look-up adds both forces, (1, 1) + (2, -1) = (3, 0). A type value outside the enum,
// or a position outside the grid, yields zero instead of an error.
TEST_F(ForceGridTest, LookUpsSelectTheForceByTypeAndAnswerZeroOutside)
{
    resource({});
    ForceGrid* g = grid();
    const V2f p = g->cellCenter(4, 5);
    g->cells()[4 + 5 * 16].staticForce = V2f(1.0f, 1.0f);
    g->cells()[4 + 5 * 16].dynamicForce = V2f(2.0f, -1.0f);
    EXPECT_EQ(g->getForceAt(p, ForceType::combinedForce), V2f(3.0f, 0.0f));
    EXPECT_EQ(g->getForceAt(p, ForceType::staticForce), V2f(1.0f, 1.0f));
    EXPECT_EQ(g->getForceAt(p, ForceType::dynamicForce), V2f(2.0f, -1.0f));
    EXPECT_EQ(g->getForceAt(p, ForceType::Enum(7)), V2f(0.0f, 0.0f));
    EXPECT_EQ(g->getForceAt(V2f(-80.0f, 0.0f), ForceType::combinedForce), V2f(0.0f, 0.0f));

    // Writing one type clears the other; the strength stays as built.
    g->setForceAt(p, V2f(5.0f, 0.0f), ForceType::staticForce);
    EXPECT_EQ(g->cells()[4 + 5 * 16].staticForce, V2f(5.0f, 0.0f));
    EXPECT_EQ(g->cells()[4 + 5 * 16].dynamicForce, V2f(0.0f, 0.0f));
    // The strength is not recomputed on a write, so it is still 0 for a static force of (5, 0).
    // Code that reads it after setForceAt sees the built value.
    EXPECT_EQ(g->cells()[4 + 5 * 16].staticStrength, 0.0f);
    g->setForceAt(p, V2f(0.0f, 4.0f), ForceType::dynamicForce);
    EXPECT_EQ(g->getForceAt(p, ForceType::combinedForce), V2f(0.0f, 4.0f));
    // A write outside the grid is dropped. Every cell is checked, so that a write clamped to an
    // edge cell would show up.
    g->setForceAt(V2f(500.0f, 0.0f), V2f(9.0f, 9.0f), ForceType::staticForce);
    for (const ForceGrid::GridPoint& cell : g->cells())
        EXPECT_NE(cell.staticForce, V2f(9.0f, 9.0f));

    // The enum other components select the type with.
    const Enum* type = Enum::get(ForceType::EnumId);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->name().c_str(), "ForceType");
    EXPECT_EQ(type->id(), 80);
    // Labels and numbers are checked in both directions, because data refers to the type by label
    // and code by value.
    for (const auto& [label, value] : {std::pair{"combinedForce", 0u}, {"staticForce", 1u}, {"dynamicForce", 2u}}) {
        EXPECT_EQ(type->getValue(FixedSymbolize(label)), uint64_t(value)) << label;
        EXPECT_STREQ(type->getLabel(value).c_str(), label);
    }
}

TEST_F(ForceGridTest, TheBilinearLookUpBlendsFourCellsAndNeverUsesTheLastColumnAndRow)
{
    resource({});
    ForceGrid* g = grid();
    auto cell = [&](u32 x, u32 y) -> ForceGrid::GridPoint& { return g->cells()[x + y * 16]; };
    // The four cells form a plane: x grows from 1 to 3 across the columns and y from 0 to 2 up the
    // rows. Expected values can be read off directly: halfway both ways is (2, 1), and a quarter
    // of the way across is 1 + 0.25 * 2 = 1.5.
    cell(2, 3).staticForce = V2f(1.0f, 0.0f);
    cell(3, 3).staticForce = V2f(3.0f, 0.0f);
    cell(2, 4).staticForce = V2f(1.0f, 2.0f);
    cell(3, 4).staticForce = V2f(3.0f, 2.0f);
    const auto at = [&](float u, float v) { return V2f(u * 6.0f - 50.0f, v * 6.0f - 40.0f); };
    expectForceNear(g->getInterpolatedForceAt(at(2.5f, 3.5f), ForceType::staticForce), V2f(2.0f, 1.0f));
    // On a cell's centre the other three weights are zero, so the cell's own force comes back
    // unblended.
    expectForceNear(g->getInterpolatedForceAt(at(2.0f, 3.0f), ForceType::combinedForce), V2f(1.0f, 0.0f));
    expectForceNear(g->getInterpolatedForceAt(at(2.5f, 3.5f), ForceType::dynamicForce), V2f(0.0f, 0.0f));
    expectForceNear(g->getInterpolatedForceAt(at(2.25f, 3.0f), ForceType::staticForce), V2f(1.5f, 0.0f));

    // From gridSize - 2 on, and left of or below the grid: nothing.
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 13; ++y)
            cell(x, y).staticForce = V2f(1.0f, 1.0f);
    // With equal forces everywhere the blend gives (1, 1) wherever it applies, so a zero means the
    // position was refused. The limits are 16 - 2 = 14 and 13 - 2 = 11, and 13.99 and 10.99 are
    // just inside them.
    expectForceNear(g->getInterpolatedForceAt(at(13.99f, 10.99f), ForceType::staticForce), V2f(1.0f, 1.0f), 1e-4f);
    EXPECT_EQ(g->getInterpolatedForceAt(at(14.0f, 5.0f), ForceType::staticForce), V2f(0.0f, 0.0f));
    EXPECT_EQ(g->getInterpolatedForceAt(at(5.0f, 11.0f), ForceType::staticForce), V2f(0.0f, 0.0f));
    EXPECT_EQ(g->getInterpolatedForceAt(at(-0.01f, 5.0f), ForceType::staticForce), V2f(0.0f, 0.0f));
    EXPECT_EQ(g->getInterpolatedForceAt(at(5.0f, -0.01f), ForceType::staticForce), V2f(0.0f, 0.0f));
    // A coordinate that is not a number gives zero force instead of being turned into an index.
    EXPECT_EQ(g->getInterpolatedForceAt(V2f(NAN, 0.0f), ForceType::staticForce), V2f(0.0f, 0.0f));
}

TEST_F(ForceGridTest, IndicesOfABoxAreHalfOpenAndClippedToTheGrid)
{
    resource({});
    ForceGrid* g = grid();
    struct Case {
        V2f min, max; // worldOffset-relative, in cells
        V2u first, end;
    };
    for (const Case& c : {Case{{2.5f, 3.5f}, {4.2f, 5.0f}, {2, 3}, {6, 6}},
                          Case{{-3.0f, -3.0f}, {1.0f, 1.0f}, {0, 0}, {2, 2}},
                          Case{{-9.0f, -9.0f}, {-2.0f, -2.0f}, {0, 0}, {1, 1}},
                          Case{{10.0f, 8.0f}, {40.0f, 40.0f}, {10, 8}, {16, 13}},
                          Case{{30.0f, 30.0f}, {40.0f, 40.0f}, {16, 13}, {16, 13}}}) {
        SCOPED_TRACE(testing::Message() << "min " << c.min.x << " " << c.min.y);
        // Cell coordinates become world units: times the cell size of 6, less the world offset of
        // (50, 40).
        const AxisAlignedBox2<float> box{c.min * 6.0f - V2f(50.0f, 40.0f), c.max * 6.0f - V2f(50.0f, 40.0f)};
        const AxisAlignedBox2<u32> range = g->getIndices(box);
        EXPECT_EQ(range.min, c.first);
        EXPECT_EQ(range.max, c.end);
    }
    // The camera's view (the whole frame) widened by a cell: every cell.
    const AxisAlignedBox2<u32> visible = g->getVisibleIndices(Singleton<RenderManager>::instance()->defaultCam());
    EXPECT_EQ(visible.min, V2u(0, 0));
    EXPECT_EQ(visible.max, V2u(16, 13));
}

// The lattice a brush or gust scans: the points of the box from its minimum
// corner, only near the grid, and never more than the grid's extent in
// steps, however large or far the box or the grid.
TEST_F(ForceGridTest, TheLatticeOfABoxVisitsOnlyItsPointsNearTheGrid)
{
    resource({});
    const float inf = INFINITY;
    struct Case {
        const char* name;
        V4f frame; // camera1's
        AxisAlignedBox2<float> box;
        float step;
        size_t visits;      // how many points; SIZE_MAX: at most the bound
        bool everyCell;     // each of the grid's cells is the nearest to a point
    };
    const V4f here(-50.0f, -40.0f, 100.0f, 80.0f);
    // At 1e8 neighbouring floats are 8 apart, so adding a step of 1 may change nothing. A loop
    // that advances by adding to the position could then run forever.
    const V4f far(1e8f, -1e8f, 100.0f, 80.0f);
    // Finite boxes are counted by hand: -10, -4, 2, 8 on both axes makes 16 points. The open one
    // to the right starts at -10 and ends at 50, near the grid's edge, which is 11 points. A box
    // from minus infinity has no corner to count from, so it gives none, as do a zero step and
    // values that are not numbers.
    const Case cases[] = {
        {"inside: -10, -4, 2, 8 both ways", here, {{-10.0f, -10.0f}, {10.0f, 10.0f}}, 6.0f, 16, false},
        {"the maximum edge on the lattice", here, {{-10.0f, -10.0f}, {14.0f, -10.0f}}, 6.0f, 5, false},
        {"beside the grid", here, {{200.0f, -10.0f}, {300.0f, 10.0f}}, 6.0f, 0, false},
        {"everywhere, in units", here, {{-1e30f, -1e30f}, {1e30f, 1e30f}}, 1.0f, SIZE_MAX, true},
        {"everywhere, in cells", here, {{-3e38f, -3e38f}, {3e38f, 3e38f}}, 6.0f, SIZE_MAX, true},
        {"a far grid, in units lost in its precision", far, {{-1e30f, -1e30f}, {1e30f, 1e30f}}, 1.0f, SIZE_MAX,
         false},
        {"from minus infinity", here, {{-inf, -10.0f}, {10.0f, 10.0f}}, 1.0f, 0, false},
        {"to plus infinity", here, {{-10.0f, -10.0f}, {inf, -10.0f}}, 6.0f, 11, false},
        {"not a number", here, {{NAN, -10.0f}, {10.0f, 10.0f}}, 1.0f, 0, false},
        {"no step", here, {{-10.0f, -10.0f}, {10.0f, 10.0f}}, 0.0f, 0, false},
        {"a step that is not a number", here, {{-10.0f, -10.0f}, {10.0f, 10.0f}}, NAN, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own frame, so the camera is set here and unloaded at the end of the
        // round, together with the node.
        camera(c.frame);
        Node* node = load("<node name=\"wind\"><ForceGrid cellSize=\"6\"/></node>");
        ForceGrid* g = node->getComponent<ForceGrid>();
        // The bound below is computed from these dimensions, so the case stops here if they
        // differ.
        ASSERT_EQ(g->gridSize(), V2u(16, 13));
        size_t visits = 0;
        std::set<ForceGrid::GridPoint*> reached;
        g->forEachLatticePoint(c.box, c.step, [&](V2f p) {
            ++visits;
            // Points may be left out when they are far from the grid, but none may lie outside the
            // box. A point that is not a number would fail as well.
            EXPECT_TRUE(p.x >= c.box.min.x && p.x <= c.box.max.x && p.y >= c.box.min.y && p.y <= c.box.max.y);
            ForceGrid::GridPoint* cell = nullptr;
            if (g->getGridPoint(p, &cell))
                reached.insert(cell);
        });
        // The grid's extent with one cell of margin, in steps, plus three points per axis. For a
        // step of 6 that is 20 * 17 = 340 and for a step of 1 it is 105 * 87 = 9135, however large
        // the box.
        const size_t bound = size_t((17.0f * 6.0f / c.step + 3.0f) * (14.0f * 6.0f / c.step + 3.0f));
        if (c.visits == SIZE_MAX) {
            EXPECT_LE(visits, bound);
        } else {
            EXPECT_EQ(visits, c.visits);
        }
        if (c.everyCell) {
            // Collecting cell pointers in a set counts each cell once, so the size equals the cell
            // count only if no cell was missed.
            EXPECT_EQ(reached.size(), g->cells().size());
        }
        NodeManager::destroy(node, false);
        Singleton<RenderManager>::instance()->unloadCameras();
    }
}

// The fade multiplies what is left each frame: faster than a straight line.
TEST_F(ForceGridTest, ADynamicForceHoldsUntilItsStartThenFadesFasterThanLinearToZero)
{
    resource({});
    // A view of the left half only: cells right of it keep their force.
    camera(V4f(-50.0f, -40.0f, 100.0f, 80.0f), V2f(40.0f, 32.0f));
    ForceGrid* g = load("<node name=\"wind\"><ForceGrid/></node>")->getComponent<ForceGrid>();
    Korrin* app = Singleton<Korrin>::instance();
    // The clock is set by hand, here half a second before decayStart, so the first update must
    // leave the force alone.
    app->setCurrentTime(0.5);
    ForceGrid::GridPoint* inView = nullptr;
    ForceGrid::GridPoint* outside = nullptr;
    ASSERT_TRUE(g->getGridPoint(V2f(0.0f, 0.0f), &inView));
    ASSERT_TRUE(g->getGridPoint(V2f(40.0f, 0.0f), &outside));
    // Both cells get the same force and the same decay times. Being in view is then the only
    // difference between them.
    for (ForceGrid::GridPoint* cell : {inView, outside}) {
        cell->dynamicForce = V2f(6.0f, -3.0f);
        cell->decayStart = 1.0f;
        cell->decayDuration = 1.0f;
    }
    g->update(UpdateStage::FrameAnimate);
    EXPECT_EQ(inView->dynamicForce, V2f(6.0f, -3.0f)) << "before decayStart";

    int frames = 0;
    double now = 1.0;
    // The fade is over when decayStart is back at 0. The limit of 120 frames ends the loop if that
    // never happens, and the checks below then fail.
    while (inView->decayStart > 0.0f && frames < 120) {
        now += 1.0 / 60.0;
        app->setCurrentTime(now);
        g->update(UpdateStage::FrameAnimate);
        ++frames;
        const float t = float(now) - 1.0f;
        // At the very start the curve lies too close to the straight line to compare. From 0.1
        // seconds on the force must be below it, for example under 3 of the original 6 at half
        // time.
        if (inView->decayStart > 0.0f && t > 0.1f) {
            EXPECT_LT(inView->dynamicForce.x, 6.0f * (1.0f - t)) << "frame " << frames;
        }
    }
    EXPECT_EQ(inView->dynamicForce, V2f(0.0f, 0.0f));
    EXPECT_EQ(inView->decayStart, 0.0f);
    // One second at 60 frames per second, with one frame either way for rounding of the clock.
    EXPECT_GE(frames, 59);
    EXPECT_LE(frames, 61);
    // Out of view nothing fades.
    EXPECT_EQ(outside->dynamicForce, V2f(6.0f, -3.0f));
    EXPECT_EQ(outside->decayStart, 1.0f);
}

TEST_F(ForceGridTest, FilterMainLayerClearsOnlyCellsBuriedInStaticEnvironmentGeometry)
{
    // Every cell starts with the force (1, 0) and so with strength 1, which makes a cleared cell
    // easy to tell from a kept one.
    resource(std::vector<V2f>(16 * 13, V2f(1.0f, 0.0f)));
    ForceGrid* g = grid();
    auto cell = [&](u32 x, u32 y) -> ForceGrid::GridPoint& { return g->cells()[x + y * 16]; };
    // Gives the two corners of a square around a cell's centre. A reach of 4 is more than half a
    // cell, 3, so such a box covers its cell completely.
    const auto around = [&](u32 x, u32 y, float reach) {
        const V2f c = g->cellCenter(x, y);
        return std::pair{c - V2f(reach), c + V2f(reach)};
    };
    // Cell (2, 2) wholly inside a ground box; cell (5, 2) only half inside;
    // cell (8, 2) split between two boxes that meet at its centre.
    auto [a0, a1] = around(2, 2, 4.0f);
    staticBox("ground", a0, a1);
    const V2f half = g->cellCenter(5, 2);
    staticBox("ledge", half - V2f(4.0f, 4.0f), half + V2f(0.0f, 4.0f));
    const V2f split = g->cellCenter(8, 2);
    // Neither box covers the cell alone, but together they do. The test needs the coverage to be
    // judged over all boxes, not one at a time.
    staticBox("left", split - V2f(4.0f, 4.0f), split + V2f(0.0f, 4.0f));
    staticBox("right", split - V2f(0.0f, 4.0f), split + V2f(4.0f, 4.0f));
    // Geometry that never buries: a sensor, another category, a moving body.
    auto [s0, s1] = around(11, 2, 4.0f);
    staticBox("sensor", s0, s1, "sensor=\"true\"");
    auto [c0, c1] = around(13, 2, 4.0f);
    staticBox("creatures", c0, c1, "", "creature");
    // Without gravity the crate stays on cell (11, 6), so the cell is kept because the body is
    // dynamic and not because it fell away.
    dynamicBox("crate", g->cellCenter(11, 6), V2f(4.0f), "", "gravityScale=\"0\"");

    // All boxes are in place before this call, which looks at the geometry as it stands.
    g->filterMainLayer();
    EXPECT_EQ(cell(2, 2).staticForce, V2f(0.0f, 0.0f));
    EXPECT_EQ(cell(2, 2).staticStrength, 0.0f);
    EXPECT_EQ(cell(8, 2).staticForce, V2f(0.0f, 0.0f));
    // The half-covered cell, the three under geometry that does not count, and (0, 0) with nothing
    // near it must keep both force and strength.
    for (auto [x, y] : {std::pair{5u, 2u}, {11u, 2u}, {13u, 2u}, {11u, 6u}, {0u, 0u}}) {
        EXPECT_EQ(cell(x, y).staticForce, V2f(1.0f, 0.0f)) << x << ", " << y;
        EXPECT_EQ(cell(x, y).staticStrength, 1.0f) << x << ", " << y;
    }
}

// Saving replaces the resource's contents with the grid's own: one pair for 3 x 3 cells becomes
// 208 pairs for 16 x 13. The component's XML element is written in the same call.
TEST_F(ForceGridTest, SavingWritesTheStaticForcesAndTheCellsIntoTheResource)
{
    ForceGridResource* r = resource({V2f(7.0f, 7.0f)}, V2u(3, 3));
    ForceGrid* g = grid();
    EXPECT_EQ(g->cells()[0].staticForce, V2f(7.0f, 7.0f));
    // The cell in the upper right corner has index 15 + 12 * 16 = 207, so it must come out as the
    // last pair.
    g->setForceAt(g->cellCenter(15, 12), V2f(2.0f, -2.0f), ForceType::staticForce);
    TiXmlElement node("node");
    ASSERT_TRUE(g->saveToXml(&node, false));
    ASSERT_NE(node.FirstChildElement("ForceGrid"), nullptr);
    // The forces are kept twice, in the resource and in its definition. Both have to be updated,
    // or the two would disagree after a save.
    for (const std::vector<V2f>* forces : {&r->forces, &r->def()->forces}) {
        ASSERT_EQ(forces->size(), 16u * 13u);
        EXPECT_EQ(forces->front(), V2f(7.0f, 7.0f));
        EXPECT_EQ(forces->back(), V2f(2.0f, -2.0f));
        EXPECT_EQ((*forces)[1], V2f(0.0f, 0.0f));
    }
    EXPECT_EQ(r->cells, V2u(16, 13));
    EXPECT_EQ(r->def()->cells, V2u(16, 13));
}

// A grid that was never built read no forces, so it writes none.
TEST_F(ForceGridTest, AGridWithoutCellsLeavesTheResourceAlone)
{
    ForceGridResource* r = resource({V2f(7.0f, 7.0f)}, V2u(3, 3));
    camera(V4f(-50.0f, -40.0f, 100.0f, 80.0f));
    Node* node = load(R"(<node name="wind"><ForceGrid cellSize="0"/></node>)");
    ForceGrid* g = node->getComponent<ForceGrid>();
    EXPECT_EQ(g->cellSize(), 6.0f) << "a cell size of 0 is refused";
    EXPECT_NE(logged().find("cell size 0.000000 is not a positive number"), std::string::npos) << logged();
    // Negative, undefined and infinite sizes are refused like zero, and the size in use stays at
    // 6.
    for (float bad : {-1.0f, NAN, INFINITY}) {
        g->setCellSize(bad);
        EXPECT_EQ(g->cellSize(), 6.0f);
    }
    // A frame of no size makes no cells.
    Singleton<RenderManager>::instance()->defaultCam()->setWorldFrame(V4f(0.0f, 0.0f, -5.0f, 10.0f));
    // The rebuild with a negative frame width drops the cells made earlier instead of keeping a
    // stale grid.
    g->buildGrid();
    EXPECT_TRUE(g->cells().empty());
    EXPECT_EQ(g->gridSize(), V2u(0, 0));
    TiXmlElement parent("node");
    // Saving still succeeds, since the component itself can be written. Only the resource keeps
    // its old pair and its 3 x 3 cells.
    EXPECT_TRUE(g->saveToXml(&parent, false));
    EXPECT_EQ(r->forces, std::vector<V2f>{V2f(7.0f, 7.0f)});
    EXPECT_EQ(r->cells, V2u(3, 3));
}

TEST_F(ForceGridTest, ACellSizeTooSmallForTheFrameIsRefusedWithoutAllocating)
{
    resource({});
    // 100 / 0.00001 by 80 / 0.00001 would be about 8 * 10^13 cells. The number has to be checked
    // before memory is requested.
    Node* node = grid("cellSize=\"0.00001\"")->owner();
    ForceGrid* g = node->getComponent<ForceGrid>();
    EXPECT_TRUE(g->cells().empty());
    EXPECT_NE(logged().find("cells; the grid has no cells"), std::string::npos) << logged();
    // The product is 8000000000, which does not fit in 32 bits. Wrapped around, it would pass for
    // a smaller count of 3705032704.
    g->setGridSize(V2u(4000000000u, 2));
    EXPECT_TRUE(g->cells().empty());
    // A refused size does not spoil the grid: a reasonable one is accepted straight after.
    g->setGridSize(V2u(3, 2));
    EXPECT_EQ(g->cells().size(), 6u);
    g->cells()[0].staticForce = V2f(1.0f, 1.0f);
    g->setGridSize(V2u(2, 3)); // the same count: nothing changes
    EXPECT_EQ(g->cells()[0].staticForce, V2f(1.0f, 1.0f));
    EXPECT_EQ(g->gridSize(), V2u(3, 2));
}

// Two overlapping boxes leave the larger of the minima and the smaller of the maxima: (-20, 0) to
// (20, 40). The offset follows as the negated new minimum, (20, 0).
TEST_F(ForceGridTest, BoundsShrinkToTheirIntersectionAndMoveTheOffset)
{
    resource({});
    ForceGrid* g = grid();
    g->resize({{-20.0f, -10.0f}, {30.0f, 40.0f}});
    g->resize({{-25.0f, 0.0f}, {20.0f, 50.0f}});
    EXPECT_EQ(g->bounds().min, V2f(-20.0f, 0.0f));
    EXPECT_EQ(g->bounds().max, V2f(20.0f, 40.0f));
    EXPECT_EQ(g->worldOffset(), V2f(20.0f, 0.0f));
}

TEST_F(ForceGridTest, AGridSendsOnAddToSceneWithItselfWhenTheSceneHasLoaded)
{
    resource({});
    camera(V4f(-50.0f, -40.0f, 100.0f, 80.0f));
    Node* node = NodeUtils::createEmptyNode("wind", FixedSymbolize("level"));
    EventRecorder added;
    // The listener is attached before the component exists, so an event sent too early, on adding
    // it, would raise the count above one.
    added.listen(node, "onAddToScene");
    auto* g = static_cast<ForceGrid*>(node->addComponent(FixedSymbolize("ForceGrid"), nullptr));
    // The node is built by hand here, so initialisation has to be started explicitly; the event is
    // expected from it exactly once, carrying the component.
    node->callInit(nullptr);
    EXPECT_EQ(added.calls, 1);
    EXPECT_EQ(added.last, g);
}

// In a user's level a missing resource is a message and a windless grid;
// saving says so and writes nothing into any resource.
TEST_F(ForceGridTest, WithoutItsResourceAUserLevelRunsWindlessAndSavingSaysSo)
{
    // Must come before the grid is loaded, because the missing resource is met while building and
    // would end the process under the shipped package.
    activateUserPackage();
    ForceGrid* g = grid("resourceName=\"gone\"");
    ASSERT_EQ(g->gridSize(), V2u(16, 13));
    for (const ForceGrid::GridPoint& cell : g->cells())
        EXPECT_EQ(cell.staticForce, V2f(0.0f, 0.0f));
    EXPECT_NE(logged().find("There is no default forcegrid - probably 'staticgrid0' is missing from the resource file"),
              std::string::npos)
        << logged();
    mark();
    TiXmlElement node("node");
    // The missing resource does not make the save fail: the component's XML is still written, and
    // the loss of the forces is reported in the log and as a notice.
    EXPECT_TRUE(g->saveToXml(&node, false));
    EXPECT_NE(node.FirstChildElement("ForceGrid"), nullptr);
    EXPECT_NE(logged().find("the static forces are not saved: there is no force grid 'gone'"), std::string::npos)
        << logged();
    const auto& notes = notices.notices();
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes.back().text.find("not saved"), std::string::npos);
    // Looks the name up without loading it, which shows that saving did not create a resource
    // called "gone".
    EXPECT_EQ(resources()->getIfLoaded(FindFixedSymbol("gone")), nullptr);
}

TEST_F(ForceGridTest, WithoutItsResourceShippedDataStops)
{
    // The outcome depends on the active package, so the precondition is checked first; a user
    // package left active would turn the stop into a message.
    ASSERT_TRUE(Singleton<PackageManager>::instance()->isCorePackageActive());
    // The statement runs in a child process, so the grid and camera it creates do not exist in
    // this one afterwards.
    EXPECT_DEATH(grid("resourceName=\"gone\""),
                 "There is no default forcegrid - probably 'staticgrid0' is missing from the resource file");
}

} // namespace
