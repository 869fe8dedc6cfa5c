// Wind brushes: the envelope of a covered cell (build-up behind the brush,
// hold, the grid's fade), the lattice of their covering scan, cells held by
// index, and what they do without grid, fixture or body.
#include "games/Tarnvale/wind/WindFixture.h"

#include "Tarnvale/wind/WindBooster.h"
#include "Tarnvale/wind/WindDrawer.h"
#include "core/NodeManager.h"

#include <set>
#include <vector>

namespace KorrinGames::Test {

namespace {

class WindBrushTest : public WindTest {
protected:
    // A brush of the class with a box of the given half size at p.
    KRN::Node* brush(const char* className, KRN::V2f p, KRN::V2f half, const std::string& attributes = "",
                     const std::string& body = "<Box2dBody bodyType=\"dynamic\" gravityScale=\"0\"/>",
                     bool withFixture = true)
    {
        return load("<node name=\"brush\" position=\"" + at(p) + "\">" + body +
                    (withFixture ? box(half) : std::string()) + "<" + className + " " + attributes + "/></node>");
    }
    static void awayFrom(KRN::Node* node) { bodyOf(node)->setModelPosition(KRN::V2f(200.0f, 200.0f)); }
    static int noticesWith(const std::string& text)
    {
        int count = 0;
        for (const auto& n : notifications())
            count += (n.text.find(text) != std::string::npos) ? n.count : 0;
        return count;
    }
};

} // namespace

// Covered until t = 1, then left: the cell builds up over startUpDuration,
// holds the full force for sustainDuration, and the grid fades it.
TEST_F(WindBrushTest, ACellBuildsUpBehindTheBrushThenHoldsAndFades)
{
    KRN::Node* node = brush("WindBooster", KRN::V2f(12.0f, 6.0f), KRN::V2f(2.0f, 2.0f), "orient=\"false\"");
    auto* booster = node->getComponent<WindBooster>();
    wind.paint(12.0f, 6.0f, KRN::V2f(0.0f, 2.0f));
    KRN::ForceGrid::GridPoint& cell = wind.cell(12.0f, 6.0f);
    const u32 index = wind.indexOf(12.0f, 6.0f);
    int n = 1;
    for (; n <= 60; ++n) {
        windFrame(n / 60.0);
        ASSERT_TRUE(booster->boostedPoints().count(index)) << n;
        EXPECT_FLOAT_EQ(cell.decayDuration, 1.0f) << n;
        EXPECT_FLOAT_EQ(cell.decayStart, float(n / 60.0)) << n;
        if (n < 30) {
            EXPECT_EQ(cell.dynamicForce, KRN::V2f(0.0f, 0.0f)) << "nothing written while covered, frame " << n;
        } else if (n == 30) {
            cell.dynamicForce = KRN::V2f(0.0f, 8.0f);
        } else if (n == 31) {
            // Covered, the grid fades it by 1 - dt each frame.
            EXPECT_NEAR(cell.dynamicForce.y, 8.0f * 59.0f / 60.0f, 1e-4f);
        }
    }
    awayFrom(node);
    for (; n <= 210; ++n) {
        windFrame(n / 60.0);
        if (n == 75) {
            EXPECT_NEAR(cell.dynamicForce.y, 5.0f, 1e-4f) << "half built up at 1.25";
            EXPECT_TRUE(booster->boostedPoints().count(index));
        }
        if (n >= 90 && n <= 150) {
            EXPECT_NEAR(cell.dynamicForce.y, 10.0f, 1e-4f) << "full and held, frame " << n;
            EXPECT_FLOAT_EQ(cell.decayStart, 2.5f);
            EXPECT_FLOAT_EQ(cell.decayDuration, 1.0f);
            EXPECT_TRUE(booster->boostedPoints().empty());
        }
    }
    EXPECT_EQ(cell.dynamicForce, KRN::V2f(0.0f, 0.0f)) << "faded by 3.5";
    EXPECT_EQ(cell.decayStart, 0.0f);
}

TEST_F(WindBrushTest, WhenACellIsHandedOverAndWithWhatForce)
{
    struct Row {
        const char* name;
        float startUp;
        int lastCover;     // the last frame the brush covers the cell
        int strongAt;      // the frame whose fade is followed by a force of 20, or 0
        int frames;
        int firstHandOver; // frame
        int handOvers;
        float force; // at the first hand-over
    };
    const std::vector<Row> rows{
        {"no start-up: full at once, every covered frame", 0.0f, 60, 0, 60, 1, 60, 10.0f},
        {"a stronger force stays and is handed over", 0.5f, 60, 90, 120, 90, 1, 20.0f},
        {"a start-up over a second: the grid clears the stamp first", 2.0f, 300, 0, 420, 360, 1, 10.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wind.paintEverywhere(KRN::V2f(0.0f, 0.0f));
        for (KRN::ForceGrid::GridPoint& c : wind.grid()->cells())
            c = KRN::ForceGrid::GridPoint();
        wind.paint(12.0f, 6.0f, KRN::V2f(0.0f, 2.0f));
        KRN::Node* node = brush("WindBooster", KRN::V2f(12.0f, 6.0f), KRN::V2f(2.0f, 2.0f),
                                "orient=\"false\" startUpDuration=\"" + std::to_string(row.startUp) + "\"");
        auto* booster = node->getComponent<WindBooster>();
        KRN::ForceGrid::GridPoint& cell = wind.cell(12.0f, 6.0f);
        const u32 index = wind.indexOf(12.0f, 6.0f);
        int first = 0, handOvers = 0;
        float force = 0.0f;
        for (int n = 1; n <= row.frames; ++n) {
            if (n == row.lastCover + 1)
                awayFrom(node);
            const float t = float(n / 60.0);
            the<KRN::GameClock>()->setCurrentTime(n / 60.0);
            KRN::ComponentManager::updateComponents(KRN::UpdateStage::FrameAnimate);
            if (n == row.strongAt)
                cell.dynamicForce = KRN::V2f(0.0f, 20.0f);
            KRN::ComponentManager::updateComponents(KRN::UpdateStage::FrameDraw);
            if (cell.decayStart == t + 1.0f && !booster->boostedPoints().count(index)) {
                ++handOvers;
                if (!first) {
                    first = n;
                    force = cell.dynamicForce.y;
                }
            }
        }
        EXPECT_EQ(first, row.firstHandOver);
        EXPECT_EQ(handOvers, row.handOvers);
        EXPECT_NEAR(force, row.force, 1e-4f);
        KRN::NodeManager::destroy(node, false);
    }
}

// A box 12 wide on cells of 6: the scan from its minimum corner visits
// three columns and three rows, the maximum edges included.
TEST_F(WindBrushTest, TheScanReachesTheMaximumEdgeOfTheBox)
{
    KRN::Node* node = brush("WindDrawer", KRN::V2f(12.0f, 6.0f), KRN::V2f(6.0f, 6.0f));
    windFrame(1.0 / 60.0);
    std::set<u32> listed;
    for (const auto& [index, direction] : node->getComponent<WindDrawer>()->drawnPoints())
        listed.insert(index);
    std::set<u32> expected;
    for (float x : {6.0f, 12.0f, 18.0f})
        for (float y : {0.0f, 6.0f, 12.0f})
            expected.insert(wind.indexOf(x, y));
    EXPECT_EQ(listed, expected);
}

// The scan covers only the part of the shape on the grid: a shape far off
// or far larger than the grid (a scan of its whole box would never end)
// writes, every frame, exactly the cells under it.
TEST_F(WindBrushTest, AFarOrHugeShapeWritesTheCellsUnderItAndNoOthers)
{
    wind.paintEverywhere(KRN::V2f(1.0f, 0.0f));
    const std::vector<ShapeOverCells> table =
        farOrHugeShapes({"inside", {12.0f, 6.0f}, {2.0f, 2.0f}, {12.0f}, {6.0f}});
    int frame = 0;
    for (const ShapeOverCells& row : table) {
        SCOPED_TRACE(row.name);
        KRN::Node* node =
            brush("WindBooster", row.position, row.half, R"(orient="false" startUpDuration="0" targetForce="10")");
        const std::set<u32> expected = wind.indicesOf(row.xs, row.ys);
        for (int n = 0; n < 2; ++n) {
            wind.calm();
            windFrame(++frame / 60.0);
            EXPECT_EQ(wind.blownCells(), expected) << "frame " << n;
        }
        KRN::NodeManager::destroy(node, false);
    }
}

// Cells are held by index: a grid rebuilt or resized under listed cells
// leaves nothing dangling, and indices it no longer has are dropped.
TEST_F(WindBrushTest, ListedCellsSurviveTheGridBeingRebuiltAndResized)
{
    wind.paintEverywhere(KRN::V2f(1.0f, 0.0f));
    KRN::Node* booster = brush("WindBooster", KRN::V2f(12.0f, 6.0f), KRN::V2f(6.0f, 6.0f), "orient=\"false\"");
    KRN::Node* drawer = brush("WindDrawer", KRN::V2f(12.0f, 6.0f), KRN::V2f(6.0f, 6.0f));
    windFrame(1.0 / 60.0);
    ASSERT_EQ(booster->getComponent<WindBooster>()->boostedPoints().size(), 9u);
    ASSERT_EQ(drawer->getComponent<WindDrawer>()->drawnPoints().size(), 9u);
    awayFrom(booster);
    awayFrom(drawer);
    wind.grid()->buildGrid();
    wind.paintEverywhere(KRN::V2f(1.0f, 0.0f));
    windFrame(2.0 / 60.0);
    EXPECT_EQ(booster->getComponent<WindBooster>()->boostedPoints().size(), 9u);
    wind.grid()->setGridSize(KRN::V2u(2, 1));
    wind.paintEverywhere(KRN::V2f(1.0f, 0.0f));
    windFrame(3.0 / 60.0);
    for (u32 index : booster->getComponent<WindBooster>()->boostedPoints())
        EXPECT_LT(index, 2u);
    for (const auto& [index, direction] : drawer->getComponent<WindDrawer>()->drawnPoints())
        EXPECT_LT(index, 2u);
}

TEST_F(WindBrushTest, WithoutItsGridABrushWritesNothingAndSaysSoOnce)
{
    KRN::Node* node = brush("WindDrawer", KRN::V2f(12.0f, 6.0f), KRN::V2f(2.0f, 2.0f));
    windFrame(1.0 / 60.0);
    ASSERT_EQ(node->getComponent<WindDrawer>()->drawnPoints().size(), 1u);
    EXPECT_EQ(noticesWith("no ForceGrid"), 0);
    KRN::NodeManager::destroy(wind.gridNode(), false);
    for (int n = 2; n < 6; ++n)
        windFrame(n / 60.0);
    EXPECT_EQ(noticesWith("no ForceGrid"), 1);
    EXPECT_EQ(node->getComponent<WindDrawer>()->grid(), nullptr);
}

TEST_F(WindBrushTest, AMissingFixtureOrBodyIsReportedOnceAndTheBrushGoesOnWithoutIt)
{
    wind.paintEverywhere(KRN::V2f(1.0f, 0.0f));
    struct Row {
        const char* name;
        const char* className;
        bool body;
        bool fixture;
        const char* notice;
    };
    for (const Row& row : {Row{"a booster without fixture", "WindBooster", true, false, "no Box2dFixture"},
                           Row{"a drawer without fixture", "WindDrawer", true, false, "no Box2dFixture"},
                           Row{"a booster without body", "WindBooster", false, false, "it does not turn"},
                           Row{"a drawer without body", "WindDrawer", false, false, "it writes along (1, 0)"}}) {
        SCOPED_TRACE(row.name);
        const int before = noticesWith(row.notice);
        KRN::Node* node = brush(row.className, KRN::V2f(12.0f, 6.0f), KRN::V2f(2.0f, 2.0f), "startUpDuration=\"0\"",
                                row.body ? "<Box2dBody bodyType=\"dynamic\" gravityScale=\"0\"/>" : "", row.fixture);
        for (int n = 1; n < 5; ++n)
            windFrame(n / 60.0);
        EXPECT_EQ(noticesWith(row.notice), before + 1);
        for (const KRN::ForceGrid::GridPoint& c : wind.grid()->cells())
            EXPECT_EQ(c.dynamicForce, KRN::V2f(0.0f, 0.0f)) << "written without a shape";
        if (auto* drawer = node->getComponent<WindDrawer>()) {
            EXPECT_EQ(drawer->direction(), KRN::V2f(1.0f, 0.0f));
        }
        KRN::NodeManager::destroy(node, false);
    }
}

// A drawer whose body is removed writes along (1, 0), even when the freed
// slot goes to a moving body elsewhere.
TEST_F(WindBrushTest, ADrawerWhoseBodyIsRemovedDoesNotReadTheSlotsNextBody)
{
    const int before = noticesWith("it writes along (1, 0)");
    KRN::Node* node = brush("WindDrawer", KRN::V2f(12.0f, 6.0f), KRN::V2f(2.0f, 2.0f));
    auto* drawer = node->getComponent<WindDrawer>();
    bodyOf(node)->setVelocity(KRN::V2f(0.0f, 3.0f));
    ASSERT_EQ(drawer->direction(), KRN::V2f(0.0f, 1.0f));
    KRN::Box2dBody* body = bodyOf(node);
    const u16 slot = body->handle.index();
    node->removeComponent(body, true);
    KRN::Node* other = load("<node name=\"other\" position=\"-20 -10\"><Box2dBody bodyType=\"dynamic\" "
                            "gravityScale=\"0\"/></node>");
    ASSERT_EQ(bodyOf(other)->handle.index(), slot) << "the freed slot is handed out again";
    bodyOf(other)->setVelocity(KRN::V2f(0.0f, -3.0f));
    EXPECT_EQ(drawer->body(), nullptr);
    EXPECT_EQ(drawer->direction(), KRN::V2f(1.0f, 0.0f));
    EXPECT_EQ(noticesWith("it writes along (1, 0)"), before + 1);
}

} // namespace KorrinGames::Test

namespace KorrinGames::Test {

// The names data and the editor use, live and saved, in their order (each
// class its own; the brushes extend the base's); the brush base is
// registered but never allocated.
TEST_F(WindBrushTest, TheWindClassesRegisterTheirPropertiesLiveAndSaved)
{
    using Names = std::vector<std::string>;
    const Names envelope{"targetForce", "startUpDuration", "sustainDuration", "decayDuration"};
    const Names booster{"rotationSpeed", "rotationInertia", "orient"};
    auto own = [](const char* className) {
        Names names = classPropertyNames(className);
        std::erase_if(names, [](const std::string& n) { return n == "name" || n == "active"; });
        return names;
    };
    EXPECT_EQ(own("WindBrush"), envelope);
    EXPECT_EQ(own("WindBrush::Def"), envelope);
    EXPECT_EQ(own("WindBooster::Def"), booster);
    EXPECT_EQ(own("WindBooster"), booster);
    EXPECT_EQ(own("WindDrawer::Def"), Names{});
    EXPECT_EQ(own("CarriedByWind"), (Names{"appliedForce", "useInterpolatedForce"}));
    EXPECT_EQ(own("CarriedByWind::Def"), Names{"useInterpolatedForce"});
    EXPECT_TRUE(KRN::ComponentManager::isAbstract(WindBrush::_info.type));
    EXPECT_EQ(std::string(WindBooster::_info.parentName.c_str()), "WindBrush");
    EXPECT_EQ(std::string(WindDrawer::_info.parentName.c_str()), "WindBrush");
    // A brush reads the base's values from its element.
    auto* drawer = load(R"(<node name="b"><WindDrawer targetForce="8" decayDuration="2"/></node>)")
                       ->getComponent<WindDrawer>();
    EXPECT_EQ(drawer->targetForce, 8.0f);
    EXPECT_EQ(drawer->decayDuration, 2.0f);
    EXPECT_EQ(drawer->startUpDuration, 0.5f);
}

} // namespace KorrinGames::Test
