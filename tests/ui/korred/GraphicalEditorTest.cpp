// The select editor: drag thresholds, handles, axis locks, snapping,
// click picking and cycling, isolation, the key table and undo.
#include "ui/korred/GuiRootFixture.h"

#include "common/FrameDriver.h"

#include "Korrin/Korrin.h"
#include "actions/ActionManager.h"
#include "actions/EditActions.h"
#include "actions/UndoManager.h"
#include "components/ai/WayPoint.h"
#include "components/box2d/Box2dFixture.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/NameDatabase.h"
#include "core/NodeUtils.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "input/InputManager.h"
#include "platform/os/System.h"
#include "platform/window/RenderContext.h"
#include "ui/korred/modes/select/GraphicalEditor.h"
#include "ui/korred/root/GUIManager.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace KRN::Test {
namespace {

// Stands in as a listener on an editor event. The string is copied, so it can be read after the
// sender has returned, while the node stays a bare pointer kept only for comparing. The tests put
// one on the stack, so they disconnect it before it goes out of scope.
struct TextCatcher {
    std::string text;
    void* payload = nullptr;
    // The cast is unchecked: connect this only to an event whose payload is a std::string.
    void onText(void* p) { text = *static_cast<std::string*>(p); }
    void onNode(void* p) { payload = p; }
};

// A paused level under camera1: 0.1 world units per pixel of the 1280 x
// 1024 window about the origin; the manager's own select editor is current.
class TransformTest : public ModeEventsOn<EditorViewTest, GraphicalEditor> {
protected:
    // The base view comes first, then the manager, and only then is the editor fetched from it.
    // The asserts make sure that the editor the tests call directly is also the one the manager
    // passes input to.
    void SetUp() override
    {
        EditorViewTest::SetUp();
        gui.init();
        // The options are kept between tests: no grid unless a test shows it.
        gui.setShowGrid(false);
        gui.setActive(true);
        ed = gui.graphicalEditor();
        ASSERT_TRUE(ed);
        ASSERT_EQ(gui.currentEditor(), ed);
        // Paused, so that bodies can be edited like other nodes. The two tests about the running
        // game switch this off again for themselves.
        the<Korrin>()->setPaused(true);
    }

    // Isolation is cleared by hand before the level goes: the manager is shared between tests, and
    // one that ends isolated would leave its root's handle to the next.
    void TearDown() override
    {
        gui.setActive(false);
        gui.objectSelection().isolation = false;
        gui.objectSelection().isolationRoot = PoolHandle();
        destroyEditor();
        EditorViewTest::TearDown();
    }

    static Node* root(const std::string& xml) { return levelRoot(xml); }
    // Builds the node from level XML, so it gets a saved definition as a loaded one does. The
    // extra text goes inside the node after the Sizer and may hold components or child nodes;
    // nothing is escaped.
    static Node* boxAt(const char* name, V2f position, V2f size, const char* extra = "")
    {
        return root("<node name=\"" + std::string(name) + "\" layer=\"main\" position=\"" +
                    StringUtils::from(position) + "\"><Sizer size=\"" + StringUtils::from(size) + "\"/>" + extra +
                    "</node>");
    }

    void select(Node* node) { gui.objectSelection().selectObject(node); }

    // Names in the order of the history, the newest last. They are copied as strings, so they stay
    // readable after an undo or a clear has taken the commands away.
    static std::vector<std::string> commandNames()
    {
        std::vector<std::string> names;
        for (Actions::Command* c : the<UndoManager>()->commands())
            names.emplace_back(c->name().c_str());
        return names;
    }
    static int count(const std::vector<std::string>& names, const char* name)
    {
        return int(std::count(names.begin(), names.end(), std::string(name)));
    }

    // Bound when the fixture is constructed, before SetUp runs, so the manager must exist by then.
    GUIManager& gui = *the<GUIManager>();
};

// Four pixels are 0.4 units and leave the box alone; six are 0.6 units, and the box then follows
// by the whole distance, not just by the part past the threshold.
TEST_F(TransformTest, ADragOnTheSelectionMovesOnceItPassesFivePixels)
{
    struct Case {
        float pixels;
        bool moves;
    };
    for (const Case c : {Case{4.0f, false}, Case{6.0f, true}}) {
        SCOPED_TRACE(c.pixels);
        Node* box = boxAt("box", V2f(0.0f), V2f(4.0f));
        select(box);
        // Emptied after the box is made and selected, so that the names read below come from the
        // drag alone.
        the<UndoManager>()->clear();
        dragBy(screenOf(V2f(0.0f)), V2f(c.pixels, 0.0f), 1);
        const std::vector<std::string> names = commandNames();
        if (c.moves) {
            EXPECT_NEAR(box->position().x, c.pixels * 0.1f, 1e-3f);
            // The saved definition has to follow the live node, or the level would be saved with
            // the old place.
            EXPECT_NEAR(box->savedDef()->position.x, c.pixels * 0.1f, 1e-3f);
            // One moveTo for the whole drag, with a Snap closing it as the last entry.
            EXPECT_EQ(count(names, "moveTo"), 1);
            EXPECT_EQ(count(names, "Snap"), 1);
            EXPECT_EQ(names.back(), "Snap");
        } else {
            // Compared exactly: a drag under the threshold must write nothing, neither a tiny move
            // nor an entry in the history.
            EXPECT_EQ(box->position(), V2f(0.0f));
            EXPECT_TRUE(names.empty());
        }
        // The next case puts its own box on the same spot, so this one has to go, and the
        // selection with it.
        NodeManager::destroy(box, false);
        gui.objectSelection().clear();
    }
}

TEST_F(TransformTest, AnEdgeHandleScalesAlongItsAxisOnlyPastEightPixels)
{
    for (const float pixels : {7.0f, 9.0f}) {
        SCOPED_TRACE(pixels);
        Node* box = boxAt("box", V2f(0.0f), V2f(4.0f));
        select(box);
        // The pointer first goes well outside the box, which reaches only from -2 to 2, so that no
        // handle is chosen before the geometry is read.
        hover(screenOf(V2f(30.0f, 30.0f)));
        // Handle 5 is the middle of the right edge. Other tests here use 4 for the top edge and 1
        // for the top right corner.
        const V2f right = ed->storedGeometry().handles[5];
        const V2u over = screenOf(right);
        // Called directly rather than through hover() because the return value is what is checked.
        EXPECT_FALSE(ed->onMouseMoved(over.x, over.y)) << "hovering leaves the move to the camera";
        EXPECT_EQ(ed->handleIndex(), 5);
        EXPECT_EQ(ed->operation(), GraphicalEditor::Operation::Scale);
        dragBy(screenOf(right), V2f(pixels, 0.0f), 1);
        // Nine pixels add 0.9 units to a box 4 wide, well over the tenth asked for. Scale along y
        // has to stay exactly 1, since an edge handle works on one axis.
        if (pixels > 8.0f) {
            EXPECT_GT(box->scale().x, 1.1f);
            EXPECT_FLOAT_EQ(box->scale().y, 1.0f);
        } else {
            EXPECT_EQ(box->scale(), V2f(1.0f));
        }
        NodeManager::destroy(box, false);
        gui.objectSelection().clear();
    }
}

// Thirty pixels across beat ten down, so x moves by 3.0 units and y is dropped.
TEST_F(TransformTest, ShiftLocksTheMoveToTheLargerAxis)
{
    Node* box = boxAt("box", V2f(0.0f), V2f(4.0f));
    select(box);
    // Shift goes down once the drag is under way.
    const V2u a = screenOf(V2f(0.0f));
    hover(a);
    ed->onMouseDown(a.x, a.y, Mouse::Left);
    // About 6.3 pixels in all, past the five that start a move, so the drag is already running
    // when Shift goes down.
    ed->onMouseMoved(a.x + 6, a.y + 2);
    key(Key::LSHFT, false, true);
    ed->onMouseMoved(a.x + 30, a.y + 10);
    ed->onMouseUp(a.x + 30, a.y + 10, Mouse::Left);
    EXPECT_NEAR(box->position().x, 3.0f, 1e-3f);
    // Exactly 0 although the first move already went two pixels along y: the lock holds for the
    // whole drag from its press, not just for the part after Shift.
    EXPECT_FLOAT_EQ(box->position().y, 0.0f);
}

// An eighth of a turn is 45 degrees: 50 lands on 45, and 20, less than half way there, stays at 0.
TEST_F(TransformTest, ShiftSnapsRotationToEighthsOfATurn)
{
    struct Case {
        float degrees;
        float expected;
    };
    for (const Case c : {Case{50.0f, 45.0f}, Case{20.0f, 0.0f}}) {
        SCOPED_TRACE(c.degrees);
        Node* box = boxAt("box", V2f(0.0f), V2f(4.0f));
        select(box);
        hover(screenOf(V2f(30.0f, 30.0f)));
        key(Key::LSHFT, false, true);
        // The angle is passed in radians and without a mouse drag, so this checks the snapping of
        // a single turn; the drag made of many steps has a test of its own.
        ed->rotateSelectedNodes(c.degrees * 3.14159265f / 180.0f);
        // Let go inside the loop, so that the next case selects and hovers without Shift.
        ed->onKeyReleased(Key::LSHFT, false, false, false);
        EXPECT_NEAR(box->rotation() * 180.0f / 3.14159265f, c.expected, 1e-3f);
        NodeManager::destroy(box, false);
        gui.objectSelection().clear();
    }
}

TEST_F(TransformTest, ThePivotSnapsDownToTheGridAndABadGridSnapsNothing)
{
    Node* group = boxAt("group", V2f(0.0f), V2f(10.0f));
    // The pivot is dragged here with the group as the isolation root.
    ed->isolate(group->handle, false);
    gui.setShowGrid(true);
    the<PropertyManager>()->get("GUIManager.grid")->setString(&gui, "1 1");
    // Set before any screenOf below: the pixel of a world point depends on the zoom, and one
    // worked out earlier would miss the pivot.
    the<RenderManager>()->directorsCam()->setZoom(3.0f, true);
    // The cell went in as text through the property, so this confirms it was read as 1 by 1 before
    // the snapping relies on it.
    ASSERT_EQ(ed->grid(), V2f(1.0f));
    const V2u pivot = screenOf(group->pivotWorldPosition());
    hover(pivot);
    ed->onMouseDown(pivot.x, pivot.y, Mouse::Left);
    // Checked between press and move: if the press had begun another operation, the results below
    // would say nothing about the pivot.
    ASSERT_EQ(ed->operation(), GraphicalEditor::Operation::Pivot);
    const V2u target = screenOf(V2f(2.7f, -1.2f));
    ed->onMouseMoved(target.x, target.y);
    ed->onMouseUp(target.x, target.y, Mouse::Left);
    // Snapping goes down, not to the nearest line and not towards zero: 2.7 becomes 2 where the
    // nearest would be 3, and -1.2 becomes -2 where cutting off the fraction would give -1.
    EXPECT_NEAR(group->pivotWorldPosition().x, 2.0f, 1e-4f);
    EXPECT_NEAR(group->pivotWorldPosition().y, -2.0f, 1e-4f);

    // A cell that is not a positive finite size snaps nothing, and the
    // overlay stops before the grid.
    Node* box = boxAt("box", V2f(0.0f), V2f(1.0f));
    // One bad axis switches off both. In the last two cells y is a usable 1, which would take -1.2
    // to -2, yet the box has to keep -1.2.
    for (const char* cell : {"0 0", "-1 1", "inf 1"}) {
        SCOPED_TRACE(cell);
        the<PropertyManager>()->get("GUIManager.grid")->setString(&gui, cell);
        ed->moveNodeTo(box, V2f(2.7f, -1.2f));
        EXPECT_EQ(box->position(), V2f(2.7f, -1.2f));
        // Returning at all is the check here: a loop that steps by a cell of zero would not reach
        // the far side of the view.
        ed->draw();
    }
}

// Too fine a cell is thinned by powers of ten until the lines fit the limit. Over 100 units a cell
// of 0.1 gives 1000 lines and is drawn in full, while 0.05 would give 2000, so only each tenth is
// drawn, which makes 200.
TEST_F(TransformTest, TheGridDrawsAtMostAThousandLinesAcrossAViewWhateverItsCell)
{
    struct Case {
        float cell;
        size_t lines; // per axis across the view from -50 to 50, give or take one
        double every; // cells between two drawn lines
    };
    // In the last case the view holds about 1e11 cells. Drawing one line in 1e9 leaves 100, where
    // one in 1e8 would still be about a thousand.
    const Case cases[] = {{1.0f, 100, 1.0}, {0.1f, 1000, 1.0}, {0.05f, 200, 10.0}, {1e-9f, 100, 1e9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        size_t across[2] = {0, 0};
        // Gathered into two flags instead of an EXPECT for each line, so a fault shows as one
        // failure and not as up to a thousand.
        bool onCells = true, strongEveryTenth = true;
        KorredEditorBase::gridLines(V2f(-50.0f), V2f(50.0f), V2f(c.cell), [&](bool vertical, float at, bool strong) {
            ++across[vertical ? 1 : 0];
            // The line's number counted in drawn steps. Positions arrive as floats, so it is only
            // near a whole number, and the tolerance below allows for that.
            const double index = double(at) / double(c.cell) / c.every;
            onCells = onCells && std::fabs(index - std::round(index)) < 1e-3;
            const long long drawnIndex = std::llround(index);
            // Without thinning, just the lines at multiples of ten cells are strong; the remainder
            // test holds for negative numbers too. With thinning, each drawn line is itself such a
            // multiple, so it has to be strong.
            strongEveryTenth = strongEveryTenth && (c.every > 1.0 ? strong : strong == (drawnIndex % 10 == 0));
        });
        EXPECT_NEAR(double(across[0]), double(c.lines), 1.0);
        EXPECT_NEAR(double(across[1]), double(c.lines), 1.0);
        // One more than the limit is allowed, because a view of n whole cells has n + 1 lines when
        // both ends are counted.
        EXPECT_LE(across[0], size_t(KorredEditorBase::MaxGridLines) + 1);
        EXPECT_TRUE(onCells);
        EXPECT_TRUE(strongEveryTenth);
    }

    // Shown in the view, such a cell still lets a frame draw, and snapping
    // keeps the cell itself.
    gui.setShowGrid(true);
    the<PropertyManager>()->get("GUIManager.grid")->setString(&gui, "0.000000001 0.000000001");
    the<RenderManager>()->directorsCam()->setZoom(1.0f, true);
    // A tiny cell is still positive and finite, so it counts as usable and the draw below really
    // goes through the grid, unlike the bad cells of the test above.
    ASSERT_TRUE(KorredEditorBase::gridUsable(ed->grid()));
    ed->draw();
    the<PropertyManager>()->get("GUIManager.grid")->setString(&gui, "0.25 0.25");
    Node* box = boxAt("box", V2f(0.0f), V2f(1.0f));
    ed->moveNodeTo(box, V2f(2.7f, -1.2f));
    // 2.7 is 10.8 cells and goes down to 10, which is 2.5; -1.2 is -4.8 cells and goes down to -5,
    // which is -1.25. Both are exact in binary, so they can be compared with ==.
    EXPECT_EQ(box->position(), V2f(2.5f, -1.25f));
}

// The snap has to work on the angle turned since the press. If each step of 3 degrees were snapped
// by itself it would round to 0, and the box would not turn at all.
TEST_F(TransformTest, ShiftSnapsARotationDragOfManySmallSteps)
{
    Node* box = boxAt("box", V2f(0.0f), V2f(4.0f));
    select(box);
    hover(screenOf(V2f(30.0f, 30.0f)));
    // Alt goes down before the pointer reaches the corner, so the handle is taken up for rotation
    // at once; Shift joins only after that is confirmed.
    key(Key::LALT, false, false, true);
    const V2f corner = ed->storedGeometry().handles[1];
    hover(screenOf(corner));
    ASSERT_EQ(ed->operation(), GraphicalEditor::Operation::Rotate);
    key(Key::LSHFT, false, true, true);
    const V2u press = screenOf(corner);
    ed->onMouseDown(press.x, press.y, Mouse::Left);
    // From 45 to 105 degrees about the centre in steps of 3.
    const float radius = glm::length(corner);
    for (int step = 1; step <= 20; ++step) {
        const float a = (45.0f + 3.0f * float(step)) * 3.14159265f / 180.0f;
        const V2u p = screenOf(radius * V2f(std::cos(a), std::sin(a)));
        ed->onMouseMoved(p.x, p.y);
    }
    // 1.8326 radians are 105 degrees, the place of the last step, so the release adds no turn of
    // its own.
    const V2u end = screenOf(radius * V2f(std::cos(1.8326f), std::sin(1.8326f)));
    ed->onMouseUp(end.x, end.y, Mouse::Left);
    ed->onKeyReleased(Key::LSHFT, true, false, false);
    ed->onKeyReleased(Key::LALT, false, false, false);
    // From 45 to 105 degrees is a turn of 60, which snaps to 45.
    EXPECT_NEAR(box->rotation() * 180.0f / 3.14159265f, 45.0f, 1e-3f);
}

// The boxes are made in the order 8, 2, 4, so neither the first nor the last one made is the right
// answer: picking goes by size.
TEST_F(TransformTest, AClickPicksTheSmallerAndYCyclesUpThroughTheOverlap)
{
    Node* large = boxAt("large", V2f(0.0f), V2f(8.0f));
    Node* small = boxAt("small", V2f(0.0f), V2f(2.0f));
    Node* middle = boxAt("middle", V2f(0.0f), V2f(4.0f));
    click(V2f(0.0f));
    ASSERT_EQ(gui.objectSelection().items(), std::vector<PoolHandle>{small->handle});

    key(Key::Y);
    std::vector<std::string> picked;
    // The first click with Y held gives the smallest again, although it is already selected. The
    // walk then goes up in size, and the fourth click wraps round.
    for (int i = 0; i < 4; ++i) {
        click(V2f(0.0f));
        picked.emplace_back(gui.objectSelection().firstObject()->name().c_str());
    }
    EXPECT_EQ(picked, (std::vector<std::string>{"small", "middle", "large", "small"}));

    // The middle one goes between two clicks: the walk skips it.
    click(V2f(0.0f));
    EXPECT_EQ(gui.objectSelection().firstObject(), middle);
    click(V2f(0.0f));
    EXPECT_EQ(gui.objectSelection().firstObject(), large);
    // The pointer is put in place while the middle box still exists. The press is then sent by
    // hand, with no move between the destroy and it, so the editor has to cope with a node that
    // went after the last hover.
    hover(screenOf(V2f(0.0f)));
    NodeManager::destroy(middle, false);
    const V2u s = screenOf(V2f(0.0f));
    ed->onMouseDown(s.x, s.y, Mouse::Left);
    ed->onMouseUp(s.x, s.y, Mouse::Left);
    EXPECT_EQ(gui.objectSelection().firstObject(), small);
    ed->onKeyReleased(Key::Y, false, false, false);
    // Cycling lasts only as long as Y is held.
    EXPECT_FALSE(ed->cycling());
    (void)large;
}

// Each double click goes one level deeper. Both boxes lie under the pointer, yet the first one
// isolates the outer root, and only from inside it does the second reach the child.
TEST_F(TransformTest, DoubleClicksAndEscapeStepInAndOut)
{
    Node* outer = boxAt("outer", V2f(0.0f), V2f(8.0f));
    Node* inner = loadRig("<node name=\"inner\" layer=\"main\"><Sizer size=\"2 2\"/></node>");
    outer->addChild(inner->handle);
    ObjectSelection& s = gui.objectSelection();

    doubleClick(V2f(0.0f));
    EXPECT_EQ(ed->isolationRoot(), outer);
    EXPECT_TRUE(s.empty());

    doubleClick(V2f(0.0f));
    EXPECT_EQ(ed->isolationRoot(), inner);

    // Outside both boxes, the larger of which reaches only to 4.
    doubleClick(V2f(30.0f, 30.0f));
    EXPECT_EQ(ed->isolationRoot(), outer) << "empty space: one level out";

    // Escape with a selection clears it; without one steps out and selects the node left.
    s.selectObject(inner);
    // Something for Escape to drop: without it, the empty history checked at the end would prove
    // nothing.
    the<UndoManager>()->push(new Actions::Command("Snap"));
    EXPECT_TRUE(key(Key::ESCAPE));
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(ed->isolationRoot(), outer);
    EXPECT_TRUE(key(Key::ESCAPE));
    EXPECT_EQ(ed->isolationRoot(), nullptr);
    EXPECT_EQ(s.items(), std::vector<PoolHandle>{outer->handle});
    EXPECT_TRUE(the<UndoManager>()->commands().empty());
}

// A nudge is 0.1 units and ten times that with Shift, so the two presses add up to 1.1. With Ctrl
// the key is not taken: it returns false and the box stays.
TEST_F(TransformTest, ArrowsNudgeAndTheLayerKeysStopAtTheEnds)
{
    Node* box = boxAt("box", V2f(0.0f), V2f(1.0f));
    select(box);
    EXPECT_TRUE(key(Key::RIGHT));
    EXPECT_NEAR(box->position().x, 0.1f, 1e-5f);
    EXPECT_TRUE(key(Key::RIGHT, false, true));
    EXPECT_NEAR(box->position().x, 1.1f, 1e-5f);
    EXPECT_FALSE(key(Key::RIGHT, true));
    EXPECT_NEAR(box->position().x, 1.1f, 1e-5f);

    // Layers run from 0 to 51 here. At either end the key still returns true, as it was handled,
    // but the layer neither wraps nor leaves the range.
    box->setLayer(Layer::Value(51));
    EXPECT_TRUE(key(Key::PLUS));
    EXPECT_EQ(int(box->layer()), 51);
    box->setLayer(Layer::Value(0));
    EXPECT_TRUE(key(Key::MINUS));
    EXPECT_EQ(int(box->layer()), 0);
    box->setLayer(Layer::Value(10));
    key(Key::PLUS);
    EXPECT_EQ(int(box->layer()), 11);
    EXPECT_EQ(int(box->savedDef()->layer), 11);
    // "+" typed as Shift+=, as many keyboards have it.
    EXPECT_TRUE(key(Key::PLUS, false, true));
    EXPECT_EQ(int(box->layer()), 12);
}

// The text is compared whole, so the spaces round it and the six decimals of the z are part of
// what listeners get.
TEST_F(TransformTest, LayerInfoNamesTheLayerAndEachRenderersZ)
{
    Node* node = root("<node name=\"n\" layer=\"main\"><SpriteRenderer layerZ=\"0.5\"/></node>");
    ASSERT_TRUE(node);
    select(node);
    TextCatcher catcher;
    Event* event = the<EventManager>()->getEvent(Symbolize("Korred_ChangeLayer"));
    event->connectMethod<TextCatcher, &TextCatcher::onText>(&catcher);
    ed->showLayerInfo();
    event->disconnect(&catcher);
    EXPECT_EQ(catcher.text, "  main/0.500000 ");
}

TEST_F(TransformTest, CutDuplicateAndGroupKeys)
{
    Node* box = boxAt("box", V2f(0.0f), V2f(1.0f));
    ObjectSelection& s = gui.objectSelection();

    select(box);
    key(Key::D, true);
    // The selection passes to the copy, which is why the original is selected again before the
    // next key.
    ASSERT_EQ(s.items().size(), 1u);
    EXPECT_NE(s.firstObject(), box);
    EXPECT_EQ(s.firstObject()->position(), V2f(0.0f)) << "duplicated in place";

    hover(screenOf(V2f(5.0f, 3.0f)));
    select(box);
    key(Key::B, true, true);
    ASSERT_EQ(s.items().size(), 1u);
    // The tolerance is half a pixel at 0.1 units per pixel, the most that rounding the pointer to
    // a whole pixel can shift it.
    EXPECT_NEAR(s.firstObject()->worldPosition().x, 5.0f, 0.05f);
    EXPECT_NEAR(s.firstObject()->worldPosition().y, 3.0f, 0.05f);

    // Move, group, undo: the commands were dropped with the grouping.
    Node* a = boxAt("a", V2f(10.0f, 0.0f), V2f(1.0f));
    Node* b = boxAt("b", V2f(12.0f, 0.0f), V2f(1.0f));
    s.selectObject(a);
    s.addObject(b);
    key(Key::RIGHT);
    // Closes the nudge as a step of its own, so that an undo after the grouping would have
    // something to replay if the history had not been dropped.
    the<UndoManager>()->mark();
    key(Key::G, true);
    // World positions are compared because the node now has a parent, and its own position is
    // measured from that.
    const V2f aw = a->worldPosition();
    gui.onKeyPressed(Key::Z, false, true, false);
    EXPECT_EQ(a->worldPosition(), aw);
    // The same for a move of the group and then its ungrouping.
    key(Key::RIGHT);
    the<UndoManager>()->mark();
    key(Key::G, true, true);
    ASSERT_EQ(a->parent(), nullptr);
    const V2f moved = a->worldPosition();
    gui.onKeyPressed(Key::Z, false, true, false);
    EXPECT_EQ(a->worldPosition(), moved);

    // Scale, bake, undo: the scale went into the children with the bake,
    // and replaying the scale command would scale them again. The frame
    // starts at 3, so a replayed command would not land on the baked 1.
    Node* frame = root(R"(<node name="frame" layer="main" scale="3 3"><node name="leaf" position="1 0"/></node>)");
    Node* leaf = frame->getChild(Symbolize("leaf"), false);
    ASSERT_TRUE(leaf);
    select(frame);
    NodeUtils::setNodeScale(frame, V2f(2.0f, 2.0f), true, true);
    the<UndoManager>()->mark();
    key(Key::K, true);
    ASSERT_EQ(frame->scale(), V2f(1.0f)) << "baked";
    // The leaf at 1 under a scale of 2 stands at x = 2. If an undo put the old 3 back on the baked
    // frame, the leaf would jump to 6.
    const V2f leafAt = leaf->worldPosition();
    EXPECT_TRUE(the<UndoManager>()->commands().empty());
    gui.onKeyPressed(Key::Z, false, true, false);
    EXPECT_EQ(frame->scale(), V2f(1.0f));
    EXPECT_EQ(leaf->worldPosition(), leafAt);

    // Cut: on the clipboard, gone, no undo left.
    select(box);
    // Taken before the cut: afterwards the box pointer must not be followed, and only the handle
    // can tell that the node is gone.
    const PoolHandle h = box->handle;
    key(Key::RIGHT);
    key(Key::X, true);
    EXPECT_FALSE(NodeManager::isValid(h));
    EXPECT_TRUE(the<UndoManager>()->commands().empty());
    EXPECT_NE(System::getClipboardText().find("name=\"box\""), std::string::npos);
}

// A paste and a duplicate are each one undo step that takes the new nodes
// away again, and only them: a drag of the pasted node between is a step of
// its own, and the selection lets go of what an undo took away.
TEST_F(TransformTest, APasteAndADuplicateAreEachOneUndoStep)
{
    Node* crate = boxAt("grabYard", V2f(0.0f), V2f(2.0f));
    ObjectSelection& s = gui.objectSelection();
    select(crate);
    the<UndoManager>()->clear();
    auto undo = [this] { gui.onKeyPressed(Key::Z, false, true, false); };

    key(Key::C, true);
    key(Key::V, true, true); // kept where it was saved, over the original
    Node* pasted = s.firstObject();
    ASSERT_TRUE(pasted && pasted != crate);
    const PoolHandle pastedHandle = pasted->handle;
    // The copy lies exactly over the crate. It is the selected one, so the drag has to move it and
    // leave the crate where it was.
    drag(V2f(0.0f), V2f(0.0f, 5.0f));
    ASSERT_NEAR(pasted->position().y, 5.0f, 0.05f);
    // Kept as it came out, since the drag ends on a whole pixel and may miss 5 slightly. The undo
    // of the duplicate must leave this very value.
    const V2f dragged = pasted->position();
    key(Key::D, true);
    Node* duplicate = s.firstObject();
    ASSERT_TRUE(duplicate && duplicate != pasted && duplicate != crate);
    const PoolHandle duplicateHandle = duplicate->handle;

    // Three steps stand in the history now, the paste, the drag and the duplicate, and they are
    // taken back from the newest to the oldest.
    undo();
    EXPECT_FALSE(NodeManager::isValid(duplicateHandle)) << "the duplicate goes";
    EXPECT_TRUE(NodeManager::isValid(pastedHandle));
    EXPECT_EQ(pasted->position(), dragged) << "and only the duplicate";
    EXPECT_TRUE(s.isValid()) << "no handle of a node gone";
    undo();
    EXPECT_EQ(pasted->position(), V2f(0.0f)) << "the drag";
    undo();
    EXPECT_FALSE(NodeManager::isValid(pastedHandle)) << "the paste";
    EXPECT_TRUE(NodeManager::isValid(crate->handle));
    EXPECT_EQ(crate->position(), V2f(0.0f));
    EXPECT_TRUE(the<UndoManager>()->commands().empty());

    // Centred on the view, or at the pointer (Ctrl+Shift+B): one step each.
    for (auto paste : {std::function<void()>([this] { key(Key::V, true); }),
                       std::function<void()>([this] { key(Key::B, true, true); })}) {
        select(crate);
        key(Key::C, true);
        paste();
        Node* made = s.firstObject();
        ASSERT_TRUE(made && made != crate);
        const PoolHandle madeHandle = made->handle;
        undo();
        EXPECT_FALSE(NodeManager::isValid(madeHandle));
        EXPECT_TRUE(s.empty());
        EXPECT_TRUE(the<UndoManager>()->commands().empty());
    }
}

// Deleting (and Escape, grouping, baking) empties the undo history: the
// first time it drops a step a note tells so, once.
TEST_F(TransformTest, TheFirstOperationThatEmptiesTheHistoryTellsSo)
{
    ObjectSelection& s = gui.objectSelection();
    the<UndoManager>()->clear();
    // The mark is compared before and after, so a test can tell how many notices were added
    // without knowing what was shown earlier.
    const size_t mark = gui.noticeMark();
    key(Key::ESCAPE);
    EXPECT_EQ(gui.noticeMark(), mark) << "nothing to drop";
    Node* box = boxAt("box", V2f(0.0f), V2f(1.0f));
    select(box);
    key(Key::RIGHT);
    the<UndoManager>()->mark();
    key(Key::DEL);
    EXPECT_TRUE(the<UndoManager>()->commands().empty());
    ASSERT_EQ(gui.noticeMark(), mark + 1);
    // A search from the end that may match only at position 0 is a test for how the text begins;
    // what follows the opening words is left free.
    EXPECT_EQ(gui.notifications().back().text.rfind("Deleting empties the undo history", 0), 0u)
        << gui.notifications().back().text;
    Node* post = boxAt("post", V2f(0.0f), V2f(1.0f));
    s.selectObject(post);
    // This nudge gives Escape a step to drop, so the missing second notice means it was held back
    // and not that there was nothing to tell.
    key(Key::RIGHT);
    key(Key::ESCAPE);
    EXPECT_TRUE(the<UndoManager>()->commands().empty());
    EXPECT_EQ(gui.noticeMark(), mark + 1) << "told once";
}

// Alt over a handle chooses rotation (a corner) or shear (an edge) the
// moment it goes down, the pointer still; let go, the handle scales again.
// Held before the pointer reaches the handle it chooses the same.
TEST_F(TransformTest, AltChoosesRotationOrShearTheMomentItGoesDown)
{
    Node* box = boxAt("pedestal", V2f(0.0f), V2f(4.0f));
    select(box);
    struct Case {
        const char* what;
        V2f handle;
        GraphicalEditor::Operation withAlt;
    };
    const Case cases[] = {{"a corner", V2f(2.0f, 2.0f), GraphicalEditor::Operation::Rotate},
                          {"an edge", V2f(2.0f, 0.0f), GraphicalEditor::Operation::Shear}};
    // Each case tries both orders, Alt pressed over the handle and Alt held on the way to it.
    // Between them the pointer goes off the box, so the second one has to choose the handle anew.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hover(V2f(10.0f, 10.0f));
        hover(c.handle);
        EXPECT_EQ(ed->operation(), GraphicalEditor::Operation::Scale);
        key(Key::LALT, false, false, true);
        EXPECT_EQ(ed->operation(), c.withAlt) << "Alt pressed over the handle";
        ed->onKeyReleased(Key::LALT, false, false, false);
        EXPECT_EQ(ed->operation(), GraphicalEditor::Operation::Scale) << "Alt let go";
        hover(V2f(10.0f, 10.0f));
        key(Key::LALT, false, false, true);
        hover(c.handle);
        EXPECT_EQ(ed->operation(), c.withAlt) << "Alt held before";
        ed->onKeyReleased(Key::LALT, false, false, false);
    }

    // Pressed over the corner and dragged: the box turns and keeps its size.
    hover(V2f(2.0f, 2.0f));
    key(Key::LALT, false, false, true);
    // Round the centre from 45 to 135 degrees, a quarter turn. The tolerance takes up the rounding
    // of the pointer to whole pixels.
    drag(V2f(2.0f, 2.0f), V2f(-2.0f, 2.0f));
    ed->onKeyReleased(Key::LALT, false, false, false);
    EXPECT_NEAR(box->rotation(), 3.14159265f / 2.0f, 0.02f);
    EXPECT_EQ(box->scale(), V2f(1.0f));
}

// A click picks what is drawn under it: a node with nothing of its own to
// draw is framed by its children only, not out to its origin, so a click
// beside that origin picks the crate drawn there.
TEST_F(TransformTest, AClickBesideAGroupsOriginPicksTheCrateDrawnThere)
{
    // This group is framed 1 wide and 10 high, from -0.5 to 9.5, and its low box covers the
    // origin. The other group has its origin at the same place but draws only at x = 8.
    Node* near = root(R"(<node name="grabYard" layer="main"><node name="low"><Sizer size="1 1"/></node>
        <node name="high" position="0 9"><Sizer size="1 1"/></node></node>)");
    Node* far = root(R"(<node name="grabYard_001" layer="main"><node name="crate" position="8 0">
        <Sizer size="1 1"/></node></node>)");
    ASSERT_TRUE(near && far);
    const AxisAlignedBox2f box = far->boundingBox();
    // The crate at 8 is 1 wide, so its frame starts at 7.5. If the frame reached out to the
    // group's origin it would be 8.5 by 1, smaller than the other group's, and would win the click
    // at the origin.
    EXPECT_NEAR(box.min.x, 7.5f, 1e-4f) << "the frame of its crate only";
    click(V2f(0.0f, 0.0f));
    ASSERT_EQ(gui.objectSelection().items().size(), 1u);
    EXPECT_EQ(gui.objectSelection().firstObject(), near);
    click(V2f(8.0f, 0.0f));
    EXPECT_EQ(gui.objectSelection().firstObject(), far);
}

// Groups are named "group", "group_001" ...; nodes of the level's sync
// file, which a player's progress keeps by name, are not grouped, and a
// notice says why.
TEST_F(TransformTest, GroupsAreNamedAndSyncNodesStayOutOfThem)
{
    ObjectSelection& s = gui.objectSelection();
    std::vector<std::string> names;
    for (float x : {0.0f, 10.0f}) {
        Node* a = boxAt("a", V2f(x, 0.0f), V2f(1.0f));
        Node* b = boxAt("b", V2f(x + 2.0f, 0.0f), V2f(1.0f));
        s.selectObject(a);
        s.addObject(b);
        key(Key::G, true);
        // Two roots would also have equal parents, both null, which is why the next line asks for
        // a real one.
        ASSERT_EQ(a->parent(), b->parent());
        ASSERT_TRUE(a->parent());
        names.emplace_back(a->parent()->name().c_str());
    }
    // The first group is still in the level when the second is made, so the second gets the
    // numbered name.
    EXPECT_EQ(names, (std::vector<std::string>{"group", "group_001"}));

    Node* pedestal = root(R"(<node name="pedestal" layer="main" persistent="true"><Sizer size="1 1"/></node>)");
    Node* post = boxAt("post", V2f(20.0f, 0.0f), V2f(1.0f));
    ASSERT_TRUE(pedestal && pedestal->persistent());
    s.selectObject(pedestal);
    s.addObject(post);
    const size_t mark = gui.noticeMark();
    key(Key::G, true);
    EXPECT_EQ(pedestal->parent(), nullptr);
    // One persistent node stops the whole grouping: the plain post beside it must not end up in a
    // group by itself.
    EXPECT_EQ(post->parent(), nullptr);
    ASSERT_EQ(gui.noticeMark(), mark + 1);
    EXPECT_EQ(gui.notifications().back().text.rfind("pedestal: ", 0), 0u) << gui.notifications().back().text;
}

// An edge handle dragged onto the frame's centre flattens a plain box, but a
// node with a body (its own or a child's) keeps a scale its body's shape
// survives: the least the physics takes where the body has a shape, its own
// where nothing but zero bounds it. No drag leaves a body without shape.
TEST_F(TransformTest, AScaleDragToTheCentreFlattensNoBody)
{
    // What the drag leaves of the x scale: Flat is 0, Kept is the 1 it started with, and Least is
    // the smallest value Box2dFixture gives for the node.
    enum Outcome { Flat, Kept, Least };
    struct Case {
        const char* what;
        const char* extra;
        Outcome outcome;
    };
    const Case cases[] = {
        {"a plain box", "", Flat},
        {"a body", "<Box2dBody bodyType=\"static\"/>", Kept},
        {"a child's body", "<node name=\"inner\"><Box2dBody bodyType=\"static\"/></node>", Kept},
        {"a body's shape",
         "<Path points=\"-2 -2, 2 -2, 2 2, -2 2\"/><Box2dBody bodyType=\"static\"/><Box2dFixture/>", Least}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* box = boxAt("box", V2f(0.0f), V2f(4.0f), c.extra);
        select(box);
        hover(screenOf(V2f(30.0f, 30.0f)));
        const V2f right = ed->storedGeometry().handles[5];
        const V2f centre = ed->storedGeometry().center;
        const V2u from = screenOf(right);
        const V2u to = screenOf(centre);
        const float least = Box2dFixture::leastNodeScale(box).x;
        // Confirms the setup: a least scale above zero is reported just for the box whose body has
        // a shape, and 0 for the others.
        EXPECT_EQ(least > 0.0f, c.outcome == Least) << least;
        // The distance is taken between two whole pixels, so the drag ends on the very pixel of
        // the centre and not one beside it.
        dragBy(from, V2f(float(to.x) - float(from.x), float(to.y) - float(from.y)), 1);
        const float expected = c.outcome == Flat ? 0.0f : c.outcome == Kept ? 1.0f : least;
        EXPECT_FLOAT_EQ(box->scale().x, expected);
        // The saved scale needs the same bound: otherwise a level saved after the drag would load
        // with a flattened body.
        EXPECT_FLOAT_EQ(box->savedDef()->scale.x, expected);
        EXPECT_FLOAT_EQ(box->scale().y, 1.0f);
        NodeManager::destroy(box, false);
        gui.objectSelection().clear();
    }
}

// A shear goes into the history under the name scaleTo and not shearTo, so whoever looks for it
// there has to look for that.
TEST_F(TransformTest, AShearDragRecordsScaleTo)
{
    Node* box = boxAt("box", V2f(0.0f), V2f(4.0f));
    select(box);
    hover(screenOf(V2f(30.0f, 30.0f)));
    const V2f top = ed->storedGeometry().handles[4];
    key(Key::LALT, false, false, true);
    hover(screenOf(top));
    ASSERT_EQ(ed->operation(), GraphicalEditor::Operation::Shear);
    // Twenty pixels are 2 units sideways, along the top edge that was taken.
    dragBy(screenOf(top), V2f(20.0f, 0.0f));
    EXPECT_NE(box->shear(), V2f(0.0f));
    const std::vector<std::string> names = commandNames();
    EXPECT_GT(count(names, "scaleTo"), 0);
    EXPECT_EQ(count(names, "shearTo"), 0);
}

// The parent has no body of its own, but its child has, and that is enough: in the running game
// the arrow key neither moves it nor records a step.
TEST_F(TransformTest, PhysicalNodesOfTheRunningGameAreNotMoved)
{
    the<Korrin>()->setPaused(false);
    Node* parent = root("<node name=\"p\"><Sizer size=\"2 2\"/><node name=\"c\"><Box2dBody/></node></node>");
    ASSERT_TRUE(parent && parent->hasPhysicalChild());
    select(parent);
    key(Key::RIGHT);
    EXPECT_EQ(parent->position(), V2f(0.0f));
    EXPECT_TRUE(the<UndoManager>()->commands().empty());
}

TEST_F(TransformTest, APressOnARunningDynamicBodyGrabsIt)
{
    the<Korrin>()->setPaused(false);
    // Box2D puts a resting body to sleep unless this is off; the crate has to stay awake for the
    // joint to pull it.
    Node* crate = root("<node name=\"crate\" position=\"0 0\"><Box2dBody allowSleep=\"false\"/></node>");
    ASSERT_TRUE(crate);
    select(crate);
    dragBy(screenOf(V2f(0.0f)), V2f(0.0f, 0.0f), 0);
    const V2u s = screenOf(V2f(0.0f));
    hover(s);
    ed->onMouseDown(s.x, s.y, Mouse::Left);
    EXPECT_TRUE(ed->mouseJoint());
    ed->onMouseMoved(s.x + 40, s.y);
    // The joint moves the crate through the physics, so the drag must not leave a moveTo to undo.
    EXPECT_EQ(count(commandNames(), "moveTo"), 0);
    // A second of the game, the editor's update among its frames: the joint
    // pulls the crate 4 units right.
    Box2dBody* body = crate->getComponent<Box2dBody>();
    // The clocks start afresh here, as a level's start starts them.
    FrameDriver::restart();
    FrameDriver::frames(60);
    FrameDriver::stop();
    // Forty pixels are 4 units. The joint pulls the body there over time and does not set its
    // position, hence the wide tolerance.
    EXPECT_NEAR(body->position().x, 4.0f, 0.2f);
    EXPECT_NEAR(body->position().y, 0.0f, 0.2f);
    ed->onMouseUp(s.x + 40, s.y, Mouse::Left);
    EXPECT_FALSE(ed->mouseJoint());
}

TEST_F(TransformTest, ARightPressTellsTheHighlightedNode)
{
    Node* box = boxAt("box", V2f(0.0f), V2f(2.0f));
    TextCatcher catcher;
    Event* event = the<EventManager>()->getEvent(Symbolize("nodeRightClicked"));
    event->connectMethod<TextCatcher, &TextCatcher::onNode>(&catcher);
    const V2u s = screenOf(V2f(0.0f));
    hover(s);
    // The press is reported through the event but not consumed: false leaves it to whoever handles
    // input next.
    EXPECT_FALSE(ed->onMouseDown(s.x, s.y, Mouse::Right));
    event->disconnect(&catcher);
    EXPECT_EQ(catcher.payload, box);
}

TEST_F(TransformTest, WithXHeldAPressJumpsTheSelectionToThePointer)
{
    // A pair of roots: their middle lands on the pointer.
    Node* a = boxAt("a", V2f(0.0f), V2f(1.0f));
    Node* b = boxAt("b", V2f(4.0f, 0.0f), V2f(1.0f));
    ObjectSelection& s = gui.objectSelection();
    s.selectObject(a);
    s.addObject(b);
    // X is set in the input state itself and not sent as a key press. That state is shared, so it
    // is released again further down, before the test ends.
    InputManager::setKeyDown(Key::X, true);
    const V2u pointer = screenOf(V2f(10.0f, 5.0f));
    hover(pointer);
    EXPECT_TRUE(ed->onMouseDown(pointer.x, pointer.y, Mouse::Left));
    ed->onMouseUp(pointer.x, pointer.y, Mouse::Left);
    // The middle of 0 and 4 is 2, so reaching (10, 5) is a jump of (8, 5) for both: a goes to 8
    // and b to 12, still 4 apart.
    EXPECT_NEAR(a->position().x, 8.0f, 1e-3f);
    EXPECT_NEAR(a->position().y, 5.0f, 1e-3f);
    EXPECT_NEAR(b->position().x, 12.0f, 1e-3f);
    EXPECT_NEAR(b->savedDef()->position.x, 12.0f, 1e-3f);

    // A child of a parent scaled by 2 moves by the jump measured in its parent's units.
    Node* parent = root("<node name=\"p\" position=\"20 0\" scale=\"2 2\"><node name=\"c\" position=\"1 0\">"
                        "<Sizer size=\"1 1\"/></node></node>");
    Node* child = parent->children().front();
    s.selectObject(child);
    const V2u far = screenOf(V2f(26.0f, 2.0f));
    hover(far);
    EXPECT_TRUE(ed->onMouseDown(far.x, far.y, Mouse::Left));
    ed->onMouseUp(far.x, far.y, Mouse::Left);
    InputManager::setKeyDown(Key::X, false);
    // The child at 1 stands at world 20 + 2 * 1 = 22. The jump to (26, 2) is (4, 2) in the world
    // and (2, 1) in the parent's units, which gives (3, 1) and puts it at 26.
    EXPECT_NEAR(child->position().x, 3.0f, 1e-3f);
    EXPECT_NEAR(child->position().y, 1.0f, 1e-3f);
    EXPECT_NEAR(child->worldPosition().x, 26.0f, 1e-3f);
}

// The node inside the second child stays unselected, and the selection keeps the order of the
// children. Outside isolation the key is not taken and selects nothing.
TEST_F(TransformTest, CtrlAInIsolationSelectsTheRootsChildrenOnly)
{
    Node* group = root("<node name=\"g\"><node name=\"one\"><Sizer size=\"1 1\"/></node>"
                       "<node name=\"two\" position=\"3 0\"><node name=\"deep\"/></node></node>");
    ObjectSelection& s = gui.objectSelection();
    EXPECT_FALSE(key(Key::A, true)) << "outside isolation";
    EXPECT_TRUE(s.empty());
    ed->isolate(group->handle, false);
    EXPECT_TRUE(key(Key::A, true));
    std::vector<PoolHandle> children;
    for (Node* child : group->children())
        children.push_back(child->handle);
    EXPECT_EQ(s.items(), children);
}

// The boxes cover x from -1 to 1, 3 to 5 and 19 to 21. Plain, the band takes what lies wholly
// inside it; with Alt, a box it only cuts is enough. The last band is 7 pixels long with no height
// and touches nothing.
TEST_F(TransformTest, ARubberBandSelectsTheBoxesInsideOrWithAltThoseItCrosses)
{
    Node* a = boxAt("a", V2f(0.0f), V2f(2.0f));
    Node* b = boxAt("b", V2f(4.0f, 0.0f), V2f(2.0f));
    Node* c = boxAt("c", V2f(20.0f, 0.0f), V2f(2.0f));
    ObjectSelection& s = gui.objectSelection();
    struct Case {
        V2f from, to;
        bool alt;
        std::vector<Node*> selected;
    };
    // The band reaches over half of c: inside it are a and b, c only crosses it.
    for (const Case& k : {Case{V2f(-3.0f, 3.0f), V2f(20.0f, -3.0f), false, {a, b}},
                          Case{V2f(10.0f, 3.0f), V2f(20.0f, -3.0f), true, {c}},
                          Case{V2f(-3.0f, 3.0f), V2f(-2.3f, 3.0f), false, {}}}) {
        SCOPED_TRACE(k.alt);
        // Each band starts from an empty selection, so the result cannot hold anything left by the
        // case before.
        s.clear();
        if (k.alt)
            key(Key::LALT, false, false, true);
        const V2u from = screenOf(k.from);
        // The distance is worked out in pixels from both ends, because dragBy takes pixels while
        // the cases are given in world units.
        dragBy(from, V2f(screenOf(k.to)) - V2f(from));
        if (k.alt)
            ed->onKeyReleased(Key::LALT, false, false, false);
        std::vector<PoolHandle> expected;
        for (Node* node : k.selected)
            expected.push_back(node->handle);
        EXPECT_EQ(s.items(), expected);
    }
}

// The link is one way and kept by full name: the selected way point lists the one under the
// pointer, which itself stays unchanged.
TEST_F(TransformTest, ARightPressOnAWayPointLinksItToTheSelectedOne)
{
    Node* a = root("<node name=\"wpA\" layer=\"main\"><Sizer size=\"2 2\"/><WayPoint/></node>");
    Node* b = root("<node name=\"wpB\" layer=\"main\" position=\"10 0\"><Sizer size=\"2 2\"/><WayPoint/></node>");
    ASSERT_TRUE(a && b);
    select(a);
    const V2u s = screenOf(V2f(10.0f, 0.0f));
    hover(s);
    ASSERT_EQ(ed->highlighted(), b->handle);
    auto* from = a->getComponent<WayPoint>();
    ed->onMouseDown(s.x, s.y, Mouse::Right);
    ed->onMouseUp(s.x, s.y, Mouse::Right);
    EXPECT_EQ(from->neighbourNames, std::vector<Symbol>{b->fullName()});
    EXPECT_TRUE(b->getComponent<WayPoint>()->neighbourNames.empty()) << "only the selected one links";
    // The same press again with the pointer still, so it meets the same way point and takes the
    // link away instead of adding a second entry.
    ed->onMouseDown(s.x, s.y, Mouse::Right);
    ed->onMouseUp(s.x, s.y, Mouse::Right);
    EXPECT_TRUE(from->neighbourNames.empty()) << "a second press unlinks";
}

} // namespace
} // namespace KRN::Test
