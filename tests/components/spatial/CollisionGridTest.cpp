// The collision grid: its geometry over the first active camera, what counts
// in a cell's test, terrain costs, the smoothing pass, area checks, and the
// updates of moving and switched nodes.
#include "components/spatial/GridFixture.h"

#include "common/TestSupport.h"
#include "components/box2d/Box2dBody.h"
#include "components/spatial/CollisionGrid.h"
#include "components/spatial/CollisionGridUpdate.h"
#include "components/spatial/Terrain.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/NodeManager.h"

#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

class CollisionGridTest : public GridTest {
protected:
    // A grid over the frame (lower-left corner, width, height) in cells of
    // `cell`, counting the categories given.
    CollisionGrid* grid(V4f frame, float cell = 10.0f,
                        const char* attributes = "collisionCategory=\"environment,dynamic\"")
    {
        camera(frame);
        const std::string xml = "<node name=\"grid\"><CollisionGrid cellSize=\"" + std::to_string(cell) + "\" " +
                                attributes + "/></node>";
        return load(xml.c_str())->getComponent<CollisionGrid>();
    }

    // A static box over whole cells x0..x1, y0..y1 (inclusive) of a grid
    // whose cell (0, 0) starts at the world origin, kept off their borders.
    static Node* cellsBox(const char* name, int x0, int y0, int x1, int y1, float cell = 10.0f, const char* extra = "")
    {
        return staticBox(name, V2f(x0 * cell + 0.5f, y0 * cell + 0.5f), V2f((x1 + 1) * cell - 0.5f, (y1 + 1) * cell - 0.5f),
                         extra);
    }

    static u8 at(const CollisionGrid* g, u32 x, u32 y) { return g->value(V2u(x, y)); }
};

TEST_F(CollisionGridTest, TheGridCoversTheFirstActiveCamerasFrameInWholeCells)
{
    CollisionGrid* g = grid(V4f(-20.0f, 10.0f, 105.0f, 80.0f));
    ASSERT_NE(g, nullptr);
    // 105 / 10 rounds up: 11 columns, the last reaching 5 units past the frame.
    EXPECT_EQ(g->gridWidth(), 11u);
    EXPECT_EQ(g->gridHeight(), 8u);
    EXPECT_EQ(g->cells().size(), 88u);
    EXPECT_EQ(g->size(), V2f(105.0f, 80.0f));
    EXPECT_EQ(g->owner()->position(), V2f(32.5f, 50.0f));
    EXPECT_EQ(g->worldPoint(V2u(0, 0)), V2f(-15.0f, 15.0f));
    EXPECT_EQ(g->worldPoint(V2u(10, 7)), V2f(85.0f, 85.0f));

    // Less than a cell left of or below the grid is column or row 0; a cell
    // and more is outside.
    struct Case {
        V2f position;
        V2u cell;
    };
    const u32 out = 0xffffffffu;
    for (const Case& c : {Case{{-24.0f, 15.0f}, {0, 0}}, Case{{-35.0f, 15.0f}, {out, 0}},
                          Case{{-15.0f, 6.0f}, {0, 0}}, Case{{-15.0f, -5.0f}, {0, out}},
                          Case{{84.9f, 89.9f}, {10, 7}}, Case{{96.0f, 95.0f}, {11, 8}}}) {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y);
        EXPECT_EQ(g->gridPoint(c.position), c.cell);
    }
    // Outside the grid a reader gets the default value.
    EXPECT_EQ(g->value(V2u(11, 0)), CollisionGrid::DEFAULT_GRID_VALUES);
    EXPECT_EQ(g->value(V2u(out, out)), 255);
    // No column or row of the size is saved.
    TiXmlElement node("node");
    ASSERT_TRUE(g->saveToXml(&node, false));
    EXPECT_EQ(node.FirstChildElement("CollisionGrid")->Attribute("size"), nullptr);
}

TEST_F(CollisionGridTest, ACellsTestCountsStaticGeometryAndOnlyTheMovingBodiesThatAskForIt)
{
    CollisionGrid* g = grid(V4f(0.0f, 0.0f, 100.0f, 100.0f));
    // Each case covers the lower-left corner of one cell only.
    const auto corner = [](int x, int y) { return std::pair{V2f(x * 10.0f - 3.0f, y * 10.0f - 3.0f), V2f(x * 10.0f + 2.0f, y * 10.0f + 2.0f)}; };
    auto [a0, a1] = corner(2, 2);
    staticBox("ground", a0, a1);
    auto [b0, b1] = corner(5, 2);
    staticBox("sensor", b0, b1, "sensor=\"true\"");
    auto [c0, c1] = corner(8, 2);
    staticBox("creature", c0, c1, "", "creature");
    auto [d0, d1] = corner(2, 5);
    staticBox("excluded", d0, d1, "", "player");
    const auto centre = [](int x, int y) { return V2f(x * 10.0f, y * 10.0f); };
    dynamicBox("crate", centre(5, 5), V2f(2.5f), "", "gravityScale=\"0\"");
    dynamicBox("tracked", centre(8, 5), V2f(2.5f), "<CollisionGridUpdate/>", "gravityScale=\"0\"");
    dynamicBox("mud", centre(2, 8), V2f(2.5f), "<Terrain cost=\"60\"/>", "gravityScale=\"0\"");
    dynamicBox("off", centre(5, 8), V2f(2.5f), "<CollisionGridUpdate active=\"false\"/>", "gravityScale=\"0\"");
    // "player" counts and is excluded at once: it never counts.
    g->setCollisionCategory({FixedSymbolize("environment"), FixedSymbolize("dynamic"), FixedSymbolize("player")});
    g->setExcludeMask({FixedSymbolize("player")});

    struct Case {
        const char* what;
        u32 x, y;
        u8 value;
    };
    for (const Case& c : {Case{"static corner", 2, 2, 255}, Case{"sensor", 5, 2, 0}, Case{"other category", 8, 2, 0},
                          Case{"excluded category", 2, 5, 0}, Case{"plain dynamic body", 5, 5, 0},
                          Case{"tracked dynamic body", 8, 5, 255}, Case{"dynamic terrain", 2, 8, 60},
                          Case{"switched-off update", 5, 8, 0}, Case{"nothing", 0, 9, 0}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(g->testCell(c.x, c.y), c.value);
    }
    g->refresh();
    EXPECT_EQ(at(g, 5, 5), 100) << "a plain dynamic body leaves the cell free";
    EXPECT_GE(at(g, 2, 2), 200);
}

TEST_F(CollisionGridTest, TerrainsGiveTheirHighestCostToTheirGridOnly)
{
    CollisionGrid* g = grid(V4f(0.0f, 0.0f, 100.0f, 100.0f));
    // A static box over one cell with a Terrain of the given attributes.
    const auto terrain = [](const char* name, int x, int y, const std::string& attributes) {
        const std::string xml = "<node name=\"" + std::string(name) + "\" position=\"" + std::to_string(x * 10 + 5) +
                                " " + std::to_string(y * 10 + 5) +
                                "\"><Box2dBody bodyType=\"static\"/><Path points=\"" + corners(V2f(4.5f)) +
                                "\"/><Box2dFixture collisionCategory=\"environment\"/><Terrain " + attributes +
                                "/></node>";
        load(xml.c_str());
    };
    terrain("cheap", 1, 1, "cost=\"40\"");
    terrain("dear", 1, 1, "cost=\"120\"");
    terrain("cheapAlone", 4, 1, "cost=\"40\"");
    terrain("free", 7, 1, "cost=\"0\"");
    terrain("mine", 1, 4, std::string("cost=\"70\" collisionGrid=\"") + g->owner()->fullName().c_str() + "\"");
    terrain("theirs", 4, 4, "cost=\"70\" collisionGrid=\"otherGrid\"");
    terrain("asleep", 7, 4, "cost=\"70\" active=\"false\"");

    struct Case {
        const char* what;
        u32 x, y;
        u8 value;
    };
    for (const Case& c : {Case{"40 and 120", 1, 1, 120}, Case{"40 alone", 4, 1, 40}, Case{"cost 0", 7, 1, 0},
                          Case{"named for this grid", 1, 4, 70}, Case{"named for another grid", 4, 4, 0},
                          Case{"inactive terrain", 7, 4, 0}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(g->testCell(c.x, c.y), c.value);
    }
    // After the check a cost of 0 is free space; the terrain cells have no
    // obstacle around them.
    g->refresh();
    EXPECT_EQ(at(g, 7, 1), 100);
    EXPECT_EQ(at(g, 4, 1), 40);
}

TEST_F(CollisionGridTest, SmoothingPricesCellsByTheObstaclesAroundThem)
{
    // A 3 x 3 block (cells 4..6, 2..4), bars on rows 7 and 9 (row 8 is a
    // corridor) over a 10 x 10 grid.
    cellsBox("block", 4, 2, 6, 4);
    cellsBox("low bar", 0, 7, 9, 7);
    cellsBox("high bar", 0, 9, 9, 9);
    CollisionGrid* g = grid(V4f(0.0f, 0.0f, 100.0f, 100.0f));
    struct Case {
        const char* what;
        u32 x, y;
        u8 value;
    };
    for (const Case& c : {Case{"open", 1, 4, 100}, Case{"on the border", 0, 3, 150}, Case{"in the corner", 0, 0, 150},
                          Case{"beside the block", 3, 3, 150}, Case{"below a bar", 5, 6, 150},
                          Case{"corridor", 5, 8, 50}, Case{"block top", 5, 4, 227}, Case{"block top corner", 4, 4, 227},
                          Case{"block side", 4, 3, 236}, Case{"block bottom", 5, 2, 236},
                          Case{"block inside", 5, 3, 255}, Case{"grid's top row", 5, 9, 236}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(at(g, c.x, c.y), c.value);
    }
}

TEST_F(CollisionGridTest, AnEmptyCategoryCountsNothing)
{
    cellsBox("block", 4, 2, 6, 4);
    CollisionGrid* g = grid(V4f(0.0f, 0.0f, 100.0f, 100.0f), 10.0f, "");
    EXPECT_EQ(at(g, 5, 3), 100);
    EXPECT_EQ(at(g, 0, 0), 150);
    EXPECT_EQ(at(g, 5, 5), 100);
}

TEST_F(CollisionGridTest, AreaChecksWidenByTwoCellsAndClipToTheGrid)
{
    CollisionGrid* g = grid(V4f(0.0f, 0.0f, 100.0f, 100.0f));
    // Geometry made after the build is seen only where an area is checked.
    cellsBox("left", 0, 4, 0, 4);
    cellsBox("far", 8, 4, 8, 4);
    EXPECT_EQ(at(g, 0, 4), 150);
    g->checkAreas({{{0.0f, 45.0f}, {5.0f, 46.0f}}});
    EXPECT_GE(at(g, 0, 4), 200) << "from column 0";
    EXPECT_EQ(at(g, 8, 4), 100) << "outside the widened area";
    // The area starts two cells before the box's first column and ends,
    // exclusive, two after its last: one more column is checked.
    g->checkAreas({{{65.0f, 45.0f}, {68.0f, 46.0f}}});
    EXPECT_EQ(at(g, 8, 4), 100);
    g->checkAreas({{{75.0f, 45.0f}, {78.0f, 46.0f}}});
    EXPECT_GE(at(g, 8, 4), 200);
    // Boxes wholly outside change nothing and address nothing.
    const std::vector<u8> before = g->cells();
    g->checkAreas({{{-500.0f, -500.0f}, {-400.0f, -400.0f}}, {{500.0f, 500.0f}, {600.0f, 600.0f}}});
    g->checkArea({{20, 20}, {30, 30}});
    EXPECT_EQ(g->cells(), before);
}

TEST_F(CollisionGridTest, WithoutCellsReadersGetTheDefaultAndChecksDoNothing)
{
    CollisionGrid* g = grid(V4f(0.0f, 0.0f, 100.0f, 100.0f));
    std::unique_ptr<Component::Def> def(g->createDef());
    // DefApplied empties the cells until the next build.
    g->fromDef(def.get(), true);
    EXPECT_TRUE(g->cells().empty());
    EXPECT_EQ(g->gridWidth(), 10u);
    EXPECT_EQ(g->value(V2u(3, 3)), CollisionGrid::DEFAULT_GRID_VALUES);
    g->checkArea({{0, 0}, {10, 10}});
    g->checkAreas({{{0.0f, 0.0f}, {100.0f, 100.0f}}});
    g->refresh();
    g->setCellSize(5.0f); // rebuilds only a built grid
    EXPECT_TRUE(g->cells().empty());
    // A built grid follows a new cell size.
    g->buildGrid();
    g->initGrid();
    g->setCellSize(20.0f);
    EXPECT_EQ(g->gridWidth(), 5u);
    EXPECT_EQ(g->cells().size(), 25u);
    EXPECT_EQ(at(g, 2, 2), 100);
    for (float bad : {0.0f, -3.0f, NAN}) {
        g->setCellSize(bad);
        EXPECT_EQ(g->cellSize(), 20.0f);
    }
}

TEST_F(CollisionGridTest, TheGridAnnouncesItselfAndShowsTheCellUnderTheEditorsMouse)
{
    camera(V4f(0.0f, 0.0f, 100.0f, 100.0f));
    cellsBox("block", 4, 2, 6, 4);
    TiXmlDocument doc;
    doc.Parse(R"(<node name="grid"><CollisionGrid collisionCategory="environment"/></node>)");
    Node* node = NodeManager::createFromXml(doc.RootElement(), FixedSymbolize("level"));
    EventRecorder added;
    added.listen(node, "onAddToScene");
    auto* g = node->getComponent<CollisionGrid>();
    node->callInit(nullptr);
    EXPECT_EQ(added.calls, 1);
    EXPECT_EQ(added.last, g);
    EXPECT_FALSE(g->cells().empty()) << "built before it announces itself";

    EditMode* editMode = the<EditMode>();
    EXPECT_EQ(g->debugCellAtCursor(), 255) << "no editor mouse";
    editMode->setMouseWorldPosition(V2f(55.0f, 35.0f));
    EXPECT_EQ(g->debugCellAtCursor(), 255);
    editMode->setMouseWorldPosition(V2f(15.0f, 45.0f));
    EXPECT_EQ(g->debugCellAtCursor(), 100);
    editMode->setMouseWorldPosition(V2f(-50.0f, 45.0f));
    EXPECT_EQ(g->debugCellAtCursor(), CollisionGrid::DEFAULT_GRID_VALUES);
}

// ---- Updates

class CollisionGridUpdateTest : public CollisionGridTest {
protected:
    void SetUp() override
    {
        CollisionGridTest::SetUp();
        g = grid(V4f(0.0f, 0.0f, 100.0f, 100.0f));
    }

    // A tracked crate of 5 x 5 centred in cell (2, 2).
    Node* crate(const char* update = "<CollisionGridUpdate/>")
    {
        Node* n = dynamicBox("crate", V2f(25.0f, 25.0f), V2f(2.5f), update, "gravityScale=\"0\"");
        g->refresh();
        return n;
    }

    static void moveTo(Node* n, V2f position)
    {
        n->getComponent<Box2dBody>()->setPosition(position);
        ticks(1);
    }

    CollisionGrid* g = nullptr;
};

TEST_F(CollisionGridUpdateTest, MovingMoreThanTheDistanceReMarksTheCells)
{
    Node* n = crate();
    auto* update = n->getComponent<CollisionGridUpdate>();
    EXPECT_TRUE(update->enabled) << "follows the awake body";
    EXPECT_GE(at(g, 2, 2), 200);
    const AxisAlignedBox2<float> start = update->appliedBounds();

    // Exactly the distance: nothing.
    moveTo(n, V2f(35.0f, 25.0f));
    EXPECT_EQ(update->appliedBounds().min, start.min);
    EXPECT_GE(at(g, 2, 2), 200);
    EXPECT_LT(at(g, 3, 2), 200);

    // A little more: the old cells freed, the new ones marked.
    moveTo(n, V2f(45.5f, 25.0f));
    EXPECT_NE(update->appliedBounds().min, start.min);
    EXPECT_LT(at(g, 2, 2), 200);
    EXPECT_GE(at(g, 4, 2), 200);
}

TEST_F(CollisionGridUpdateTest, FallingAsleepAppliesOnceAndWakingUpResumes)
{
    Node* n = crate();
    auto* update = n->getComponent<CollisionGridUpdate>();
    EventManager* events = Singleton<EventManager>::instance();
    // Moved by less than the distance, then asleep: the final bounds count.
    moveTo(n, V2f(33.0f, 25.0f));
    EXPECT_LT(at(g, 3, 2), 200);
    events->emitNodeEvent(n, "sleep", nullptr);
    EXPECT_FALSE(update->enabled);
    EXPECT_GE(at(g, 3, 2), 200);
    const AxisAlignedBox2<float> asleep = update->appliedBounds();
    n->getComponent<Box2dBody>()->setPosition(V2f(75.0f, 75.0f));

    // Waking without updateOnWakeUp waits for a move beyond the distance.
    update->updateOnWakeUp = false;
    events->emitNodeEvent(n, "wakeup", nullptr);
    EXPECT_TRUE(update->enabled);
    EXPECT_EQ(update->appliedBounds().min, asleep.min);
    ticks(2);
    EXPECT_NE(update->appliedBounds().min, asleep.min);
    EXPECT_GE(at(g, 7, 7), 200);
}

TEST_F(CollisionGridUpdateTest, SwitchingTheUpdateOffAfterLoadingFreesTheCells)
{
    Node* n = crate();
    auto* update = n->getComponent<CollisionGridUpdate>();
    ASSERT_GE(at(g, 2, 2), 200);
    update->setActive(false);
    EXPECT_EQ(at(g, 2, 2), 100);
    update->setActive(true);
    EXPECT_GE(at(g, 2, 2), 200);
}

TEST_F(CollisionGridUpdateTest, WithoutABodyTheUpdateStartsDisabledAndAppliesOnRequest)
{
    Node* n = load(R"(<node name="marker" position="25 25"><Path points="-2 -2, 2 -2, 2 2, -2 2"/><CollisionGridUpdate enabled="true"/></node>)");
    auto* update = n->getComponent<CollisionGridUpdate>();
    EXPECT_FALSE(update->enabled);
    n->setPosition(V2f(60.0f, 60.0f));
    n->setDirty();
    n->setBoundingBoxDirty(true, true);
    ticks(1);
    EXPECT_LT(update->appliedBounds().max.x, 40.0f) << "not followed";
    update->apply();
    EXPECT_GT(update->appliedBounds().max.x, 55.0f);
}

} // namespace
