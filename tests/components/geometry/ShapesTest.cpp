// Generated paths: NURBS curves, pie slices, parametric shapes, L-systems.
#include "components/geometry/LSystem.h"
#include "components/geometry/NurbsPath.h"
#include "components/geometry/Path.h"
#include "components/geometry/PiePath.h"
#include "components/geometry/Shaper.h"

#include "common/ComponentSupport.h"
#include "common/NoticeRecorder.h"
#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"
#include "memory/Poison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// Counts how often a connected event fires and ignores the payload. Tests connect it after loading
// a node, so the drawing done during the load stays out of the count.
struct Recorder {
    int calls = 0;
    void on(void*) { ++calls; }
};

// Shared setup for the path generators. A test loads a node from XML, whose generator fills its
// own points or those of the Path beside it, then changes a value and looks at the points again.
class ShapesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KRN::Test::startComponents(64);
        // The generators redraw from their setters once the scene counts as loaded. In the
        // SceneLoading state a setter stores its value and draws nothing, which one pie test below
        // relies on.
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneObjectsLoaded);
    }
    void TearDown() override
    {
        KRN::Test::releaseComponents();
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
        // The event manager is a singleton, so it is destroyed after the components are released.
        // Otherwise a subscription made in one test could reach into the next.
        Singleton<EventManager>::destroyInstance();
    }

    static Node* load(const std::string& xml)
    {
        return KRN::Test::createNode(xml.c_str());
    }

    KRN::Test::NoticeRecorder notices;
};

void expectPointNear(V2f actual, V2f expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// The size check comes first because the loop indexes both lists. A fatal assertion here leaves
// this helper but not the calling test, so the caller's later checks still run.
void expectPointsNear(const std::vector<V2f>& actual, const std::vector<V2f>& expected, float tolerance = 1e-3f)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        expectPointNear(actual[i], expected[i], tolerance);
    }
}

// ---- NURBS

TEST_F(ShapesTest, NurbsKnotsAreUniformAndClamped)
{
    Node* node = load(R"(<node name="n"><NurbsPath useLinkpoints="false" /></node>)");
    auto* nurbs = node->getComponent<NurbsPath>();
    // Six equal points, so that their number alone shapes the expected knots. Degree 3 needs 6 + 3
    // + 1 = 10 knots: four zeros clamp the start, four threes clamp the end, and 1 and 2 lie
    // between.
    const std::vector<V2f> six(6);
    std::vector<float> knots;
    for (unsigned i = 0; i < 10; ++i)
        knots.push_back(nurbs->getStandardKnot(six, i));
    EXPECT_EQ(knots, (std::vector<float>{0, 0, 0, 0, 1, 2, 3, 3, 3, 3}));
    // At an interior knot both neighbouring first-order spans count.
    EXPECT_EQ(nurbs->coxDeBoor(six, 1.0f, 3, 1), 1.0f);
    // Knots 3, 4 and 5 are 0, 1 and 2. The parameter 1.0 therefore ends span 3 and begins span 4,
    // and both count it as inside.
    EXPECT_EQ(nurbs->coxDeBoor(six, 1.0f, 4, 1), 1.0f);
}

TEST_F(ShapesTest, NurbsSamplesLodPointsPerControlPointFromItsSourcePath)
{
    Node* node = load(R"(<node name="n"><Path points="0 0, 10 0, 10 10, 20 10" closed="false" />
        <NurbsPath useLinkpoints="false" /></node>)");
    auto* nurbs = node->getComponent<NurbsPath>();
    // Four control points at the default of three samples each give 12.
    ASSERT_EQ(nurbs->points.size(), 12u);
    expectPointNear(nurbs->points.front(), V2f(0.0f, 0.0f));
    // The tolerance is wider here because the last sample needs to come close to the last control
    // point, not hit it.
    expectPointNear(nurbs->points.back(), V2f(20.0f, 10.0f), 0.1f);
    EXPECT_NE(nurbs->points[5], nurbs->points[6]);

    // A new source shows after "pathChanged", not before.
    auto* source = node->getComponent<Path>();
    // Writing the points directly raises no event, so the update that follows still yields the 12
    // samples of the old four control points. After the event the five new ones yield 5 * 3 = 15.
    source->points = {V2f(0, 0), V2f(0, 10), V2f(10, 10), V2f(10, 20), V2f(30, 30)};
    nurbs->update(UpdateStage::FrameAnimate);
    EXPECT_EQ(nurbs->points.size(), 12u);
    the<EventManager>()->emitNodeEvent(node, "pathChanged", source);
    nurbs->update(UpdateStage::FrameAnimate);
    EXPECT_EQ(nurbs->points.size(), 15u);
    expectPointNear(nurbs->points.back(), V2f(30.0f, 30.0f), 0.1f);
}

TEST_F(ShapesTest, NurbsWithLod1ShowsItsMarkersAndLod0KeepsItsPoints)
{
    Node* node = load(R"(<node name="n"><NurbsPath lod="1" />
        <node name="a" position="1 2"><LinkPointRenderer /></node>
        <node name="b" position="3 4"><LinkPointRenderer /><node name="c" position="1 1"><LinkPointRenderer /></node></node>
        </node>)");
    auto* nurbs = node->getComponent<NurbsPath>();
    // With lod 1 the points are the marker positions themselves. Marker c sits at 1 1 below b at 3
    // 4, so it appears at 4 5: positions are added up through the nested nodes.
    expectPointsNear(nurbs->points, {{1, 2}, {3, 4}, {4, 5}});
    node->getChild(Symbolize("a"), false)->setPosition(V2f(-1.0f, 0.0f));
    // A moved marker is picked up by the next update without any event, unlike a changed source
    // path.
    nurbs->update(UpdateStage::FrameAnimate);
    expectPointNear(nurbs->points[0], V2f(-1.0f, 0.0f));

    Node* still = load(R"(<node name="s"><NurbsPath lod="0" /><node name="a"><LinkPointRenderer /></node></node>)");
    auto* kept = still->getComponent<NurbsPath>();
    EXPECT_TRUE(kept->points.empty());
    // Points planted by hand show that an update at lod 0 leaves the list alone instead of
    // clearing or refilling it.
    kept->points = {V2f(7, 7), V2f(8, 9)};
    kept->update(UpdateStage::FrameAnimate);
    expectPointsNear(kept->points, {{7, 7}, {8, 9}});
}

TEST_F(ShapesTest, NurbsWithoutControlPointsEmptiesItsCurveFromLod2AndKeepsItsPointsBelow)
{
    struct Case {
        const char* xml;
        unsigned lod;
        bool kept;
    };
    const char* noSource = R"(<node name="n"><NurbsPath useLinkpoints="false" lod="%u" /></node>)";
    // The child has a position but no LinkPointRenderer, so it does not count as a control point.
    const char* noMarker = R"(<node name="n"><NurbsPath lod="%u" /><node name="plain" position="5 5" /></node>)";
    const Case cases[] = {
        {noSource, 0, true}, {noSource, 1, true}, {noSource, 3, false},
        {noMarker, 0, true}, {noMarker, 1, true}, {noMarker, 3, false},
    };
    for (const Case& c : cases) {
        // Both templates stay well below 160 characters with a one-digit lod, so the XML is not
        // cut short.
        char xml[160];
        std::snprintf(xml, sizeof xml, c.xml, c.lod);
        SCOPED_TRACE(xml);
        Node* node = load(xml);
        auto* nurbs = node->getComponent<NurbsPath>();
        // Planted after loading, so that a list which was kept can be told from one which was
        // emptied.
        nurbs->points = {V2f(7, 7), V2f(8, 9)};
        nurbs->update(UpdateStage::FrameAnimate);
        if (c.kept)
            expectPointsNear(nurbs->points, {{7, 7}, {8, 9}});
        else
            EXPECT_TRUE(nurbs->points.empty());
        NodeManager::destroy(node, false);
    }
}

TEST_F(ShapesTest, NurbsCurveStaysInSampleOrderAndLeavesItsNodeWhereItIs)
{
    // An open counter-clockwise curve with autoreverse: the samples still run
    // from the first control point to the last; the bounds are the curve's.
    Node* node = load(R"(<node name="n"><Path points="0 0, 10 0, 10 10, 0 10" closed="false" />
        <NurbsPath useLinkpoints="false" closed="false" autoreverse="true" /></node>)");
    auto* nurbs = node->getComponent<NurbsPath>();
    ASSERT_EQ(nurbs->points.size(), 12u);
    expectPointNear(nurbs->points.front(), V2f(0.0f, 0.0f));
    expectPointNear(nurbs->points.back(), V2f(0.0f, 10.0f), 0.1f);
    // Four clamped points of degree 3 give x = 30t(1 - t), which peaks at 7.5 for t = 0.5. Twelve
    // samples at t = i/11 miss that peak, and the largest is 30 * 5/11 * 6/11 = 7.438. The bounds
    // thus come from the samples, not from the control points, which reach 10.
    expectPointNear(nurbs->size(), V2f(7.438f, 10.0f), 0.01f);
    expectPointNear(nurbs->center(), V2f(3.719f, 5.0f), 0.01f);

    // Markers below the node ride along with it, so moving the node onto the
    // curve would move the curve again on every frame.
    Node* linked = load(R"(<node name="m"><NurbsPath />
        <node name="a" position="10 0"><LinkPointRenderer /></node><node name="b" position="20 0"><LinkPointRenderer /></node>
        <node name="c" position="20 10"><LinkPointRenderer /></node><node name="d" position="10 10"><LinkPointRenderer /></node>
        </node>)");
    auto* curve = linked->getComponent<NurbsPath>();
    curve->autoCenter = true;
    // A shift that feeds on itself would grow from frame to frame, so several updates run before
    // the position is checked.
    for (int frame = 0; frame < 3; ++frame)
        curve->update(UpdateStage::FrameAnimate);
    EXPECT_EQ(linked->position(), V2f(0.0f, 0.0f));
    expectPointNear(curve->points.front(), V2f(10.0f, 0.0f));
}

TEST_F(ShapesTest, NurbsRefusesADegreeThatWouldOverflowOrExplode)
{
    Node* node = load(R"(<node name="n"><NurbsPath degree="255" useLinkpoints="false" /></node>)");
    auto* nurbs = node->getComponent<NurbsPath>();
    // The refused 255 leaves the degree at 3. A value out of range is dropped with a notice, and
    // the degree set before stays in force.
    EXPECT_EQ(nurbs->degree(), 3);
    nurbs->setDegree(NurbsPath::MaxDegree);
    EXPECT_EQ(nurbs->degree(), NurbsPath::MaxDegree);
    nurbs->setDegree(NurbsPath::MaxDegree + 1);
    EXPECT_EQ(nurbs->degree(), NurbsPath::MaxDegree);
    EXPECT_FALSE(notices.notices().empty());
}

// ---- Pie slices

TEST_F(ShapesTest, PieSliceHoldsTheCentreAndItsRimPoints)
{
    Node* node = load(R"(<node name="p"><PiePath vertices="50" wedges="20" activeWedges="5" radius="20" /></node>)");
    auto* pie = node->getComponent<PiePath>();
    // Five of 20 wedges on 50 vertices cover 50 * 5 / 20 = 12.5, cut down to 12 steps. Twelve
    // steps have 13 rim points, and the centre makes 14.
    ASSERT_EQ(pie->points.size(), 14u);
    EXPECT_EQ(pie->points[0], V2f(0.0f, 0.0f));
    expectPointNear(pie->points[1], V2f(20.0f, 0.0f));
    const float last = 12.0f * 2.0f * 3.14159265f / 50.0f;
    expectPointNear(pie->points[13], V2f(20.0f * std::cos(last), 20.0f * std::sin(last)));
    // The bounds are those of the full circle of radius 20, though just a quarter of it is drawn.
    // They do not change with the number of active wedges.
    EXPECT_EQ(pie->size(), V2f(40.0f, 40.0f));
    EXPECT_EQ(pie->center(), V2f(0.0f, 0.0f));

    pie->setActiveWedges(20);
    // The full circle has 50 steps and so 51 rim points, the last lying on the first, plus the
    // centre.
    ASSERT_EQ(pie->points.size(), 52u);
    expectPointNear(pie->points.back(), pie->points[1]);
    pie->setActiveWedges(0);
    expectPointsNear(pie->points, {{0, 0}, {20, 0}});
    // Zero wedges leave the centre alone, without a rim point. This case has to be caught before
    // the share of active wedges is worked out, since that divides by the number of wedges.
    pie->setWedges(0);
    expectPointsNear(pie->points, {{0, 0}});
}

TEST_F(ShapesTest, PieSliceIsBoundedByItsVertexLimitAndTheWholeCircle)
{
    struct Case {
        const char* attributes;
        u16 vertices;
        size_t points;
        bool reported;
    };
    // Values over a limit are cut back and reported. The row with 4096 vertices also guards the
    // arithmetic: 4096 * 20 = 81920 does not fit in 16 bits, and a wrapped product would give far
    // fewer points than the expected 4098.
    const Case cases[] = {
        {R"(vertices="65535" wedges="1" activeWedges="100")", PiePath::MaxVertices, PiePath::MaxVertices + 2u, true},
        {R"(vertices="40000" wedges="2" activeWedges="2")", PiePath::MaxVertices, PiePath::MaxVertices + 2u, true},
        {R"(vertices="50" wedges="20" activeWedges="21")", 50, 52, true},
        {R"(vertices="4096" wedges="20" activeWedges="20")", 4096, 4098, false},
        {R"(vertices="50" wedges="20" activeWedges="5")", 50, 14, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Taken before the load, because the notice about a value out of range is raised while the
        // node is being created.
        const size_t noticesBefore = notices.mark();
        Node* node = load(std::string(R"(<node name="p"><PiePath )") + c.attributes + " /></node>");
        auto* pie = node->getComponent<PiePath>();
        EXPECT_EQ(pie->vertices(), c.vertices);
        ASSERT_EQ(pie->points.size(), c.points);
        // Whole circles close on their first rim point.
        if (c.points > 14)
            expectPointNear(pie->points.back(), pie->points[1]);
        EXPECT_EQ(notices.mark() > noticesBefore, c.reported);
        NodeManager::destroy(node, false);
    }
}

TEST_F(ShapesTest, PieSettersBeforeSceneLoadedOnlyStore)
{
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
    Node* node = load(R"(<node name="p"><PiePath /></node>)");
    auto* pie = node->getComponent<PiePath>();
    const std::vector<V2f> before = pie->points;
    pie->setActiveWedges(10);
    EXPECT_EQ(pie->points, before);
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneObjectsLoaded);
    node->callInit(nullptr);
    // The stored value takes effect at init. Ten wedges give 27 points, which matches 50 vertices
    // and 20 wedges: 25 steps, 26 rim points and the centre.
    EXPECT_EQ(pie->points.size(), 27u);
}

// ---- Shaper

TEST_F(ShapesTest, ShaperDrawsItsShapesIntoThePathAndSaysSo)
{
    Node* node = load(R"(<node name="s"><Path /><Shaper /></node>)");
    auto* path = node->getComponent<Path>();
    expectPointsNear(path->points, {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}});

    Recorder changed;
    the<EventManager>()->getEvent(node, "pathChanged")->connectMethod<Recorder, &Recorder::on>(&changed);
    Node* line = load(R"(<node name="l"><Path /><Shaper shape="Line" size="4 2" /></node>)");
    // A shape is centred on the origin, so a line of size 4 2 runs from minus half its size to
    // plus half.
    expectPointsNear(line->getComponent<Path>()->points, {{-2, -1}, {2, 1}});

    auto* shaper = node->getComponent<Shaper>();
    shaper->setShape(Shape::Triangle);
    // A triangle draws nothing, but the old square is still removed and the change is announced.
    // The line drawn on the other node did not count here, as the event belongs to a node.
    EXPECT_TRUE(path->points.empty());
    EXPECT_EQ(changed.calls, 1);
    // These shapes have no outline of their own and fall back to the four corners of the square.
    for (Shape::Type square : {Shape::Point, Shape::CircleRim, Shape::Forcegrid}) {
        shaper->setShape(square);
        EXPECT_EQ(path->points.size(), 4u);
    }
}

TEST_F(ShapesTest, GeneratorsLeaveAPathReleasedFromTheirNodeAlone)
{
    // A released slot keeps its memory until reused: nothing may draw into it.
    // In sanitizer builds the slot is poisoned, so a write by a generator
    // would have been reported; elsewhere its points are read back.
    Node* shaped = load(R"(<node name="s"><Path /><Shaper /></node>)");
    auto* path = shaped->getComponent<Path>();
    shaped->removeComponent(path, true);
    std::vector<V2f> square;
    // Reading a poisoned slot would itself be reported, so the points are read just in builds
    // without poisoning.
    if constexpr (!Poison::enabled)
        square = path->points;
    // A line has two points and the square four, so a write through a stale pointer would show in
    // the comparison below.
    shaped->getComponent<Shaper>()->setShape(Shape::Line);
    EXPECT_TRUE(KRN::Test::isReleased(path));
    if constexpr (!Poison::enabled) {
        expectPointsNear(path->points, square);
    }

    Node* grown = load(R"(<node name="l"><Path /><LSystem /></node>)");
    path = grown->getComponent<Path>();
    grown->removeComponent(path, true);
    // Emptied first, because the walk of the default string would leave a point here.
    if constexpr (!Poison::enabled)
        path->points.clear();
    grown->triggerPropertyCallback("LSystem", "apply");
    EXPECT_TRUE(KRN::Test::isReleased(path));
    if constexpr (!Poison::enabled) {
        EXPECT_TRUE(path->points.empty());
    }
}

TEST_F(ShapesTest, ShaperEllipseHasAtMost64PointsCounterClockwiseFromPlusX)
{
    Node* node = load(R"(<node name="e"><Path /><Shaper shape="Circle" size="20 10" detail="100" /></node>)");
    auto* path = node->getComponent<Path>();
    ASSERT_EQ(path->points.size(), 64u);
    u32 detail = 0;
    ASSERT_TRUE(node->getPropertyValue("Shaper", "detail", &detail));
    // The limit is applied to the stored property too, so reading it back gives 64 and not the 100
    // that was asked for.
    EXPECT_EQ(detail, 64u);
    expectPointNear(path->points[0], V2f(10.0f, 0.0f));
    // Index 16 of 64 is a quarter turn, which puts the point at half the height, 10 / 2 = 5, on
    // the positive y axis.
    expectPointNear(path->points[16], V2f(0.0f, 5.0f));
    Node* none = load(R"(<node name="x"><Shaper shape="Circle" /></node>)");
    EXPECT_EQ(none->getComponent<Path>(), nullptr);
}

TEST_F(ShapesTest, AnAppliedDefRedrawsBeforeItsNewSizeOrRadiusIsTaken)
{
    Node* node = load(R"(<node name="s"><Path /><Shaper /></node>)");
    auto* shaper = node->getComponent<Shaper>();
    Shaper::Def line;
    line.shape = Shape::Line;
    line.size = V2f(4.0f, 2.0f);
    shaper->fromDef(&line, false);
    auto* path = node->getComponent<Path>();
    // The shape is already the line, but it is drawn with the old size of 10 by 10.
    expectPointsNear(path->points, {{-5, -5}, {5, 5}});
    // Setting the same shape again still redraws, and that brings in the size 4 2. A shortcut for
    // equal values in the setter would break this.
    shaper->setShape(Shape::Line);
    expectPointsNear(path->points, {{-2, -1}, {2, 1}});

    Node* slice = load(R"(<node name="p"><PiePath activeWedges="5" /></node>)");
    auto* pie = slice->getComponent<PiePath>();
    PiePath::Def wider;
    wider.activeWedges = 5;
    wider.radius = 30.0f;
    pie->fromDef(&wider, false);
    expectPointNear(pie->points[1], V2f(20.0f, 0.0f));
    pie->setActiveWedges(5);
    expectPointNear(pie->points[1], V2f(30.0f, 0.0f));
}

// ---- L-systems

TEST_F(ShapesTest, LSystemTurtleWalksItsString)
{
    struct Case {
        const char* attributes;
        const char* string;
        std::vector<V2f> points;
    };
    // Each symbol of the string adds the position reached after it, so turns and brackets repeat a
    // point. In F+F the turn is 22.5 degrees to the left: the second step of 10 moves by -3.827
    // and 9.239, from 0 10 to -3.827 19.239. A rule's replacement starts at its third character,
    // so F-FF yields FF, and the two-character FF yields nothing.
    const Case cases[] = {
        {"", "F", {{0, 10}}},
        {R"(rule0="F=F+F" iterations="1")", "F+F", {{0, 10}, {0, 10}, {-3.827f, 19.239f}}},
        {R"(rule0="F=F[+F]F" iterations="1" angle="90")", "F[+F]F", {{0, 10}, {0, 10}, {0, 10}, {-10, 10}, {0, 10}, {0, 20}}},
        {R"(axiom="FX")", "F", {{0, 10}}},
        {R"(axiom="")", "", {}},
        {R"(rule0="X=FF" axiom="X")", "X", {}},
        {R"(rule0="F-FF" iterations="1")", "FF", {{0, 10}, {0, 20}}},
        {R"(rule0="FF" iterations="1")", "", {}},
        // A ] with nothing to go back to keeps position and heading.
        {R"(rule0="F=F]F" iterations="1")", "F]F", {{0, 10}, {0, 10}, {0, 20}}},
        {R"(rule0="F=F+]F" iterations="1")", "F+]F", {{0, 10}, {0, 10}, {0, 10}, {-3.827f, 19.239f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Node* node = load(std::string(R"(<node name="t"><Path /><LSystem )") + c.attributes + " /></node>");
        EXPECT_EQ(node->getComponent<LSystem>()->string(), c.string);
        expectPointsNear(node->getComponent<Path>()->points, c.points);
        NodeManager::destroy(node, false);
    }
}

TEST_F(ShapesTest, LSystemStopsGrowingBelow1024AndRebuildsOnApply)
{
    Node* node = load(R"(<node name="t"><Path /><LSystem rule0="F=FF" iterations="32" /></node>)");
    auto* system = node->getComponent<LSystem>();
    // Doubling goes 1, 2, 4 up to 512, and the next pass would reach 1024. The result is one short
    // of MaxLength, so growth is cut off in the middle of a pass and not before it.
    EXPECT_EQ(system->string().size(), LSystem::MaxLength - 1);

    Node* once = load(R"(<node name="o"><Path /><LSystem rule0="F=FF" iterations="0" /></node>)");
    // Zero iterations still apply the rule once.
    EXPECT_EQ(once->getComponent<LSystem>()->string(), "FF");
    Recorder changed;
    the<EventManager>()->getEvent(once, "pathChanged")->connectMethod<Recorder, &Recorder::on>(&changed);
    once->triggerPropertyCallback("LSystem", "apply");
    EXPECT_EQ(changed.calls, 1);
    // Two points and not four: applying again replaces the points of the earlier walk instead of
    // adding to them.
    EXPECT_EQ(once->getComponent<Path>()->points.size(), 2u);
}

} // namespace
