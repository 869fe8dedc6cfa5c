// The path editor: picking, box selection, dragging with snapping, appending,
// the whole-path keys, welding, undo of every edit and the grid's guards.
#include "PathEditorFixture.h"

#include "actions/EditActions.h"
#include "actions/UndoManager.h"

#include <functional>

namespace KRN::Test {
namespace {

// The points sit 1.0 and 0.5 units from the press, both inside the 1.5 unit reach, so list order
// decides and index 0 wins although point 1 is nearer.
TEST_F(PathEditorTest, APressTakesTheFirstListedPointWithinFifteenPixelsNotTheNearest)
{
    // 15 px are 1.5 world units here: both points answer a press at (5, 0).
    Path* path = pathNode({V2f(6.0f, 0.0f), V2f(5.5f, 0.0f), V2f(20.0f, 0.0f)});
    ASSERT_TRUE(path);
    EXPECT_EQ(ed->queryPathNode(5.0f, 0.0f), 0);
    // From (5, 1.6) the points are about 1.89 and 1.68 units away, both beyond 1.5, and -1 reports
    // that nothing was hit.
    EXPECT_EQ(ed->queryPathNode(5.0f, 1.6f), -1);
    press(V2f(5.0f, 0.0f));
    ASSERT_EQ(ed->selectedPathNodes().size(), 1u);
    EXPECT_EQ(ed->selectedPathNodes()[0].index, 0u);
    EXPECT_EQ(ed->activePathNode(), 0u);
    release(V2f(5.0f, 0.0f));
}

// Both points start selected, and the Shift press on point 1 takes it out and leaves no active
// point. The pointer then travels to (14, 3) with the button down, yet point 0, still selected,
// must stay put as well.
TEST_F(PathEditorTest, ShiftClickOnASelectedPointDeselectsItAndTheDragMovesNothing)
{
    Path* path = pathNode({V2f(0.0f), V2f(10.0f, 0.0f)});
    ASSERT_TRUE(path);
    selectPoints({0, 1});
    const V2u s = screenOf(V2f(10.0f, 0.0f));
    ed->onMouseMoved(s.x, s.y);
    mods(false, true);
    ed->onMouseDown(s.x, s.y, Mouse::Left);
    EXPECT_EQ(ed->selectedPathNodes().size(), 1u);
    EXPECT_EQ(ed->activePathNode(), PathEditor::None);
    hover(V2f(14.0f, 3.0f));
    release(V2f(14.0f, 3.0f));
    expectPoints(path->points, {V2f(0.0f), V2f(10.0f, 0.0f)});
}

// Selection order is part of the check: the Shift case keeps 2 in front and appends 0 and 1. In
// the Shift+Alt case point 1 is in the box but was not selected, so removing it has no effect and
// 2 remains.
TEST_F(PathEditorTest, ABoxReselectsShiftAddsShiftAltRemoves)
{
    Path* path = pathNode({V2f(0.0f), V2f(4.0f, 0.0f), V2f(20.0f, 0.0f)});
    ASSERT_TRUE(path);
    struct Case {
        bool shift, alt;
        std::vector<uint64_t> before;
        std::vector<uint64_t> after;
    };
    // The box covers points 0 and 1.
    for (const Case& c : {Case{false, false, {2}, {0, 1}}, Case{true, false, {2}, {2, 0, 1}},
                          Case{true, true, {0, 2}, {2}}}) {
        SCOPED_TRACE(std::to_string(c.shift) + std::to_string(c.alt));
        selectPoints({});
        // selectPoints takes an initializer list, which a vector cannot be passed as, so the same
        // lookup is repeated here. Entries are pushed in the order of c.before.
        for (uint64_t i : c.before)
            for (const auto& n : ed->pathNodes())
                if (n.index == i)
                    ed->selectedPathNodes().push_back(n);
        mods(false, c.shift, c.alt);
        ed->selectPathNodesInside(V2f(-1.0f, -1.0f), V2f(5.0f, 1.0f));
        std::vector<uint64_t> got;
        for (const auto& n : ed->selectedPathNodes())
            got.push_back(n.index);
        EXPECT_EQ(got, c.after);
    }
}

TEST_F(PathEditorTest, DragRoundsToTheGridSnapsToOtherPointsAndCtrlFrees)
{
    // Manager grid 0.4 is 2 world units at this zoom.
    struct Case {
        bool grid, ctrl;
        V2f target, expected;
        bool snappedX, snappedY;
    };
    // With the grid, 2.9 / 2 = 1.45 goes to cell 1 and -1.1 / 2 = -0.55 to cell -1, giving (2,
    // -2). Ctrl leaves the point at the pointer. Without the grid, x = 10.3 is 0.3 from the other
    // point's 10 and takes its value, while y = 7 is 4 away from 3 and stays free.
    for (const Case& c : {Case{true, false, V2f(2.9f, -1.1f), V2f(2.0f, -2.0f), false, false},
                          Case{true, true, V2f(2.9f, -1.1f), V2f(2.9f, -1.1f), false, false},
                          Case{false, false, V2f(10.3f, 7.0f), V2f(10.0f, 7.0f), true, false}}) {
        SCOPED_TRACE(std::to_string(c.grid) + std::to_string(c.ctrl));
        gui.setGrid(V2f(0.4f, 0.4f));
        gui.setShowGrid(c.grid);
        Path* path = pathNode({V2f(0.0f), V2f(10.0f, 3.0f)});
        ASSERT_TRUE(path);
        if (c.grid) {
            // The expected values rest on a 2 unit cell, so a different zoom stops the test here
            // instead of failing later with puzzling coordinates.
            ASSERT_NEAR(ed->grid().x, 2.0f, 1e-5f);
        }
        // d = 5 px = 0.5: the candidate (10, 3) fixes x only.
        mods(c.ctrl, false);
        press(V2f(0.0f));
        hover(c.target);
        // The pointer is given in whole pixels of 0.1 units, so a dragged point can be half a
        // pixel, 0.05, off the target.
        EXPECT_NEAR(path->points[0].x, c.expected.x, 0.06f);
        EXPECT_NEAR(path->points[0].y, c.expected.y, 0.06f);
        if (!c.grid && !c.ctrl) {
            // A snapped coordinate is copied from the candidate and not from the pointer, so it
            // carries no pixel error and can be compared exactly.
            EXPECT_FLOAT_EQ(path->points[0].x, 10.0f);
            EXPECT_TRUE(ed->snappedX());
            EXPECT_FALSE(ed->snappedY());
        }
        release(c.target);
        mods(false, false);
        EXPECT_NEAR(defPoints(path)[0].x, path->points[0].x, 1e-6f) << "the Def follows the drag";
        // The next case puts a new path at the same origin. Without this the old node would stay
        // selected and its points would answer presses and act as snap candidates.
        forget(path);
    }
}

TEST_F(PathEditorTest, SelectedOrOffViewCandidatesAreNotSnappedTo)
{
    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected);
        // (10, 3) selected in one case; (100, 7.2) lies outside the view in both.
        Path* path = pathNode({V2f(0.0f), V2f(10.0f, 3.0f), V2f(100.0f, 7.2f)});
        ASSERT_TRUE(path);
        if (selected)
            selectPoints({0, 1});
        // Pressing a point that is already selected must keep the whole selection. Were it reduced
        // to point 0, (10, 3) would become a candidate again and x would snap.
        press(V2f(0.0f));
        hover(V2f(10.3f, 7.0f));
        EXPECT_EQ(ed->snappedX(), !selected);
        EXPECT_FALSE(ed->snappedY());
        release(V2f(10.3f, 7.0f));
        forget(path);
    }
}

TEST_F(PathEditorTest, HeldDAppendsEverySquareRootOfTwoUntilTheRelease)
{
    Path* path = pathNode({V2f(0.0f)});
    ASSERT_TRUE(path);
    // This click selects the path's one point before D goes down.
    press(V2f(0.0f));
    release(V2f(0.0f));
    EXPECT_TRUE(key(Key::D));
    const V2u s = screenOf(V2f(0.0f));
    ed->onMouseDown(s.x, s.y, Mouse::Left);
    // 1.4 lies just under the square root of 2, about 1.414, and 1.5 just over it, so the two
    // moves bracket the spacing at which a point is appended.
    hover(V2f(1.4f, 0.0f));
    EXPECT_EQ(path->points.size(), 1u);
    hover(V2f(1.5f, 0.0f));
    ASSERT_EQ(path->points.size(), 2u);
    EXPECT_NEAR(path->points[1].x, 1.5f, 0.06f);
    // The pointer is 2.0 from the first point but 0.5 from the one appended at 1.5, so a third
    // point here would mean the distance was taken from the wrong one.
    hover(V2f(2.0f, 0.0f));
    EXPECT_EQ(path->points.size(), 2u) << "measured from the last appended point";
    release(V2f(2.0f, 0.0f));
    EXPECT_EQ(defPoints(path).size(), 2u) << "the appended point reaches the Def on release";
    EXPECT_FALSE(ed->appendMode());
    hover(V2f(6.0f, 0.0f));
    EXPECT_EQ(path->points.size(), 2u) << "the release ended appending while D is still down";
    undo();
    EXPECT_EQ(path->points.size(), 1u);
}

TEST_F(PathEditorTest, WholePathKeys)
{
    {
        Path* path = pathNode({V2f(0.0f), V2f(4.0f, 0.0f), V2f(4.0f, 4.0f)}, false, "smooth");
        ASSERT_TRUE(key(Key::A));
        // The inserted points agree with (-a + 9b + 9c - d) / 16 over four neighbours, the end
        // points counted twice. For the first segment x = (36 - 4) / 16 = 2 and y = -4 / 16 =
        // -0.25. The original points keep their places.
        expectPoints(path->points,
                     {V2f(0.0f), V2f(2.0f, -0.25f), V2f(4.0f, 0.0f), V2f(4.25f, 2.0f), V2f(4.0f, 4.0f)});
        expectPoints(defPoints(path), path->points);
        // Clearing the selection is enough to keep this path out of the next key press, since
        // pathNode refreshes the editor with the new node selected.
        gui.objectSelection().clear();
    }
    // Thinning drops the even indices, the first point included, but keeps the last one whatever
    // its index. Five points show the exception, as 4 is even and survives; with six the last
    // index, 5, is odd anyway.
    for (const int n : {5, 6}) {
        SCOPED_TRACE(n);
        PointList points;
        for (int i = 0; i < n; ++i)
            points.push_back(V2f(float(i), float(i * i)));
        Path* path = pathNode(points, false, "thin");
        ASSERT_TRUE(key(Key::R));
        const PointList expected = n == 5 ? PointList{points[1], points[3], points[4]}
                                          : PointList{points[1], points[3], points[5]};
        expectPoints(path->points, expected);
        expectPoints(defPoints(path), expected);
        gui.objectSelection().clear();
    }
    {
        // A fixed seed gives the same std::rand sequence on each run. The checks below are bounds
        // and directions, so they do not depend on the particular numbers drawn.
        std::srand(7);
        Path* path = pathNode({V2f(0.0f), V2f(1.0f, 1.0f), V2f(5.0f, 1.0f), V2f(5.0f, 6.0f)}, false, "jitter");
        const PointList before = path->points;
        ASSERT_TRUE(key(Key::Z));
        // The first point has no step leading to it and stays exactly where it was; the others may
        // move by at most 2 units.
        EXPECT_EQ(path->points[0], V2f(0.0f));
        for (size_t i = 1; i < before.size(); ++i)
            EXPECT_LE(glm::length(path->points[i] - before[i]), 2.0f + 1e-5f);
        // Along (d.y, d.x): a diagonal step moves along y = x.
        EXPECT_NEAR(path->points[1].x, path->points[1].y, 1e-5f);
        gui.objectSelection().clear();
    }
}

// The values tell flooring from rounding: 3.9 goes to 2 and -0.1 to -2, where rounding to the 2
// unit cell would give 4 and 0. Point 0 is not selected and moves all the same.
TEST_F(PathEditorTest, SFloorsEveryPointToTheGridSelectedOrNot)
{
    gui.setGrid(V2f(0.4f, 0.4f));
    Path* path = pathNode({V2f(3.9f, -0.1f), V2f(5.9f, 2.1f)});
    selectPoints({1});
    ASSERT_TRUE(key(Key::S));
    expectPoints(path->points, {V2f(2.0f, -2.0f), V2f(4.0f, 2.0f)});
}

// Points 0 and 1 are 0.0005 apart and both move to their mean, 0.00025. The third is 0.0009 from
// the second but 0.0014 from the first, which is over the limit. Welding keeps the number of
// points, so the result still has four.
TEST_F(PathEditorTest, WeldMeansAGroupAgainstItsFirstMember)
{
    ed->weldDistance = 0.001f;
    Path* path = pathNode({V2f(0.0f), V2f(0.0005f, 0.0f), V2f(0.0014f, 0.0f), V2f(5.0f, 0.0f)});
    ASSERT_TRUE(key(Key::W, true, true));
    // The third lies within 0.001 of the second only: it stays apart.
    expectPoints(path->points, {V2f(0.00025f, 0.0f), V2f(0.00025f, 0.0f), V2f(0.0014f, 0.0f), V2f(5.0f, 0.0f)},
                 1e-6f);
    undo();
    expectPoints(path->points, {V2f(0.0f), V2f(0.0005f, 0.0f), V2f(0.0014f, 0.0f), V2f(5.0f, 0.0f)}, 1e-7f);
}

// Each case starts from the same three points with an empty history, makes one edit and undoes
// once. An edit split over two steps, or one that left the Def behind, would fail to get back to
// the start.
TEST_F(PathEditorTest, EveryEditIsOneUndoStepForPointsAndDef)
{
    const PointList start{V2f(0.0f), V2f(4.0f, 0.0f), V2f(4.0f, 4.0f)};
    struct Case {
        const char* name;
        std::function<void(PathEditorTest&)> edit;
    };
    const std::vector<Case> cases{
        {"plus", [](PathEditorTest& t) { t.selectPoints({1}); t.key(Key::PLUS); }},
        {"insert click", [](PathEditorTest& t) {
             t.key(Key::I);
             t.press(V2f(2.0f, 1.0f));
             t.release(V2f(2.0f, 1.0f));
             // The key helper sends no release, so a case that holds a letter lets go of it
             // itself; otherwise the mode would carry over into the next case.
             t.ed->onKeyReleased(Key::I, false, false, false);
         }},
        {"append drag", [](PathEditorTest& t) {
             // D pressed over the last point, then one drag appending one point.
             t.hover(V2f(4.0f, 4.0f));
             t.key(Key::D);
             const V2u s = screenOf(V2f(4.0f, 4.0f));
             t.ed->onMouseDown(s.x, s.y, Mouse::Left);
             // Two units exceed the 1.414 spacing, so this single move appends one point.
             t.hover(V2f(4.0f, 6.0f));
             t.release(V2f(4.0f, 6.0f));
             t.ed->onKeyReleased(Key::D, false, false, false);
         }},
        {"removal", [](PathEditorTest& t) { t.selectPoints({0, 2}); t.key(Key::DEL); }},
        {"point drag", [](PathEditorTest& t) { t.drag(V2f(4.0f, 0.0f), V2f(7.0f, -3.0f)); }},
        {"smooth", [](PathEditorTest& t) { t.key(Key::A); }},
        {"thin out", [](PathEditorTest& t) { t.key(Key::R); }},
        {"replace", [](PathEditorTest& t) {
             Path* p = t.gui.objectSelection().firstObject()->getComponent<Path>();
             // This call is made directly, outside the key and mouse handling, so the case marks
             // the end of the step itself to make it undoable as one.
             t.ed->replacePathPoints(p, {V2f(1.0f), V2f(2.0f)});
             the<UndoManager>()->mark();
             t.ed->updatePathNodes(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Path* path = pathNode(start);
        // Building the path may leave commands behind, and the single undo below must have nothing
        // but the edit to act on.
        the<UndoManager>()->clear();
        c.edit(*this);
        // Without this check an edit that did nothing would pass the undo checks unnoticed.
        EXPECT_NE(path->points, start) << "the edit changed nothing";
        EXPECT_EQ(defPoints(path), path->points) << "the Def follows the edit";
        undo();
        expectPoints(path->points, start);
        expectPoints(defPoints(path), start);
        forget(path);
    }
}

// "+" and Insert insert the midpoint before each selected point, "+" with
// Shift too (Shift+= is "+" on many keyboards); Ctrl+Shift adds a path
// instead.
TEST_F(PathEditorTest, PlusAndInsertWithOrWithoutShiftInsertAMidpoint)
{
    struct Case {
        const char* name;
        Key::Code key;
        bool shift;
    };
    for (const Case c : {Case{"+", Key::PLUS, false}, Case{"Shift+=", Key::PLUS, true}, Case{"Insert", Key::INS, false},
                         Case{"Shift+Insert", Key::INS, true}}) {
        SCOPED_TRACE(c.name);
        Path* path = pathNode({V2f(0.0f), V2f(4.0f, 0.0f)});
        // The new point goes before the selected one, so selecting point 1 puts it between (0, 0)
        // and (4, 0), at (2, 0).
        selectPoints({1});
        the<UndoManager>()->clear();
        EXPECT_TRUE(key(c.key, false, c.shift));
        expectPoints(path->points, {V2f(0.0f), V2f(2.0f, 0.0f), V2f(4.0f, 0.0f)});
        EXPECT_EQ(defPoints(path), path->points);
        undo();
        expectPoints(path->points, {V2f(0.0f), V2f(4.0f, 0.0f)});
        forget(path);
    }
}

// Shift+Right moves the point by 1 unit and a plain Up by 0.1, which takes (4, 0) to (5, 0.1). The
// Def follows at once, but no marker closes the step, so consecutive nudges stay in one open undo
// step.
TEST_F(PathEditorTest, ArrowNudgesPushCommandsWithoutAStepMarker)
{
    Path* path = pathNode({V2f(0.0f), V2f(4.0f, 0.0f)});
    selectPoints({1});
    the<UndoManager>()->clear();
    ASSERT_TRUE(key(Key::RIGHT, false, true));
    ASSERT_TRUE(key(Key::UP));
    EXPECT_NEAR(path->points[1].x, 5.0f, 1e-5f);
    EXPECT_NEAR(path->points[1].y, 0.1f, 1e-5f);
    EXPECT_EQ(defPoints(path)[1], path->points[1]);
    for (Actions::Command* c : the<UndoManager>()->commands())
        EXPECT_STREQ(c->name().c_str(), "movePathNodeTo");
}

TEST_F(PathEditorTest, CtrlShiftBackspaceNeedsExactlyOnePoint)
{
    Path* path = pathNode({V2f(0.0f), V2f(4.0f, 0.0f)});
    // The node is kept because the path pointer must not be used once the component has been
    // removed.
    Node* node = path->owner();
    selectPoints({0, 1});
    // With two points selected the key still counts as handled, but the path and its points stay
    // as they were.
    ASSERT_TRUE(key(Key::BACKSPACE, true, true));
    ASSERT_TRUE(node->getComponent<Path>());
    EXPECT_EQ(node->getComponent<Path>()->points.size(), 2u);
    selectPoints({1});
    ASSERT_TRUE(key(Key::BACKSPACE, true, true));
    EXPECT_FALSE(node->getComponent<Path>());
}

// Ctrl+T adds every trigger's node to the selection, their paths editable
// and no point selected; Ctrl+Shift+PLUS gives the first node a path of the
// class's default, with a Def of its own, and selects that node alone.
TEST_F(PathEditorTest, CtrlTSelectsTheTriggersAndCtrlShiftPlusGivesTheFirstNodeAPath)
{
    Node* gate = root(R"(<node name="gate" layer="main" position="3 0"><Box2dBody bodyType="static"/>)"
                      R"(<Path points="-1 -1, 1 -1, 1 1, -1 1"/>)"
                      R"(<Box2dFixture collisionCategory="environment" collisionMask="dynamic"/><Trigger/></node>)");
    ASSERT_TRUE(gate);
    Path* fence = pathNode({V2f(0.0f), V2f(4.0f, 0.0f)});
    selectPoints({1});
    ASSERT_TRUE(key(Key::T, true));
    EXPECT_EQ(selected(), (std::vector<std::string>{"fence", "gate"}));
    // Two points of the fence and four of the gate: the trigger's path becomes editable beside the
    // one already selected.
    EXPECT_EQ(ed->pathNodes().size(), 6u);
    EXPECT_TRUE(ed->selectedPathNodes().empty());
    EXPECT_EQ(ed->activePathNode(), PathEditor::None);
    EXPECT_FALSE(key(Key::T)) << "T alone is no key of the mode";

    Node* crate = boxAt("crate", V2f(-3.0f, 0.0f));
    ASSERT_TRUE(crate);
    gui.objectSelection().clear();
    // Order matters here: the crate is added first, so it is the node that receives the path,
    // while the fence behind it already has one and must keep its two points.
    gui.objectSelection().addObject(crate);
    gui.objectSelection().addObject(fence->owner());
    ed->refresh();
    ASSERT_TRUE(key(Key::PLUS, true, true));
    Path* added = crate->getComponent<Path>();
    ASSERT_TRUE(added);
    EXPECT_FALSE(added->autoCenter);
    EXPECT_TRUE(added->def());
    EXPECT_EQ(selected(), std::vector<std::string>{"crate"});
    // An empty path would make the comparison of sizes below pass without showing anything.
    ASSERT_FALSE(added->points.empty());
    EXPECT_EQ(ed->pathNodes().size(), added->points.size());
    EXPECT_EQ(fence->points.size(), 2u) << "the second node's path is left alone";
}

// Isolation offers a second source of editable paths: with nothing selected, the points come from
// the node named by isolationRoot. That field holds a pool handle, which is read before the
// selection is cleared.
TEST_F(PathEditorTest, AnIsolationRootsPathsAreEditableWithAnEmptySelection)
{
    Path* path = pathNode({V2f(0.0f), V2f(4.0f, 0.0f)});
    ObjectSelection& s = gui.objectSelection();
    const PoolHandle root = path->owner()->handle;
    s.clear();
    s.isolation = true;
    s.isolationRoot = root;
    // The selection was changed directly, so the editor has to be told to rebuild its list of
    // points.
    ed->refresh();
    EXPECT_EQ(ed->pathNodes().size(), 2u);
    drag(V2f(4.0f, 0.0f), V2f(4.0f, 3.0f));
    EXPECT_NEAR(path->points[1].y, 3.0f, 0.06f);
}

// The payload names the sender: a listener gets the editor's own pointer here, while edits made
// from the panel carry the panel's.
TEST_F(PathEditorTest, EditsSendPathChangedWithTheEditorAndSaveTheConfiguration)
{
    Path* path = pathNode({V2f(0.0f), V2f(4.0f, 0.0f)});
    struct Catcher {
        void* payload = nullptr;
        void on(void* p) { payload = p; }
    } catcher;
    Event* changed = the<EventManager>()->getEvent(path->owner(), "pathChanged");
    ASSERT_TRUE(changed);
    changed->connectMethod<Catcher, &Catcher::on>(&catcher);
    drag(V2f(4.0f, 0.0f), V2f(6.0f, 0.0f));
    EXPECT_EQ(catcher.payload, ed);
    // The catcher lives on this test's stack, so it has to be disconnected before the test
    // returns, or the event would keep a dangling pointer.
    changed->disconnect(&catcher);
    EXPECT_TRUE(the<ConfigurationManager>()->getEntry("snapDistance", "editor"));
    EXPECT_TRUE(the<ConfigurationManager>()->getEntry("weldDistance", "editor"));
    // SetUp clears the pause just before it switches to the path mode, so a pause seen here was
    // set after that.
    EXPECT_TRUE(the<Korrin>()->paused()) << "entering the mode paused the game";
}

TEST_F(PathEditorTest, AnUnusableGridIsNeitherDrawnNorSnappedTo)
{
    // A zero cell would turn a division into infinity or NaN, a negative one has no meaning as a
    // size, and NaN slips through a plain "<= 0" test because comparisons with it are false.
    for (const V2f g : {V2f(0.0f), V2f(-1.0f, 1.0f), V2f(NAN, 1.0f)}) {
        gui.setGrid(g);
        gui.setShowGrid(true);
        Path* path = pathNode({V2f(0.0f), V2f(4.0f, 0.0f)});
        ed->draw();
        drag(V2f(4.0f, 0.0f), V2f(5.0f, 1.0f));
        key(Key::S);
        key(Key::D);
        // The drag starts on the point moved to (5, 1). With D held it appends instead of moving
        // that point, so its x must still be 5 afterwards, which also shows that S left it alone.
        drag(V2f(5.0f, 1.0f), V2f(9.0f, 1.0f));
        ed->onKeyReleased(Key::D, false, false, false);
        EXPECT_TRUE(finite(path->points));
        EXPECT_TRUE(finite(defPoints(path)));
        EXPECT_NEAR(path->points[1].x, 5.0f, 0.06f);
        forget(path);
    }
}

} // namespace
} // namespace KRN::Test
