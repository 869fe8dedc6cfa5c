/*
 * Checks editing, measuring, sampling, splitting and saving of a list of points held by a node.
 * The cases load small levels from XML, change the path through its methods or straight through
 * its public point list, and compare the points with the size and centre the path has stored.
 * Those stored bounds are separate state: some edits refresh them and others leave them old until
 * a resize. Several cases also follow the points into world space, to show that moving the node
 * and shifting the points cancel out. Components and event listeners are reset around each case,
 * because both live in shared managers.
 */
#include "components/geometry/Path.h"

#include "common/ComponentSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <string>
#include <vector>

using namespace KRN;

namespace {

constexpr float kTolerance = 1e-5f;

::testing::AssertionResult v2Near(V2f actual, V2f expected)
{
    // Both axes are compared on their own. Written with <=, the test also fails for NaN, since a
    // comparison with NaN is false.
    if (std::fabs(actual.x - expected.x) <= kTolerance && std::fabs(actual.y - expected.y) <= kTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x << ", "
                                         << expected.y << ")";
}

// A macro rather than a function, so that a failure is reported at the line of the case and
// further text can be streamed after it.
#define EXPECT_V2_NEAR(a, b) EXPECT_TRUE(v2Near((a), (b)))

class PathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KRN::Test::startComponents(64);
        // Some cases emit events that are not tied to one node, so listeners from an earlier case
        // must not be left to hear them.
        Singleton<EventManager>::instance()->clear();
    }
    void TearDown() override
    {
        KRN::Test::releaseComponents();
        Singleton<EventManager>::instance()->clear();
    }

    static Node* load(const std::string& xml)
    {
        TiXmlDocument document;
        document.Parse(xml.c_str());
        // Malformed text is reported here, but the load still goes on and may return null.
        EXPECT_FALSE(document.Error()) << xml;
        return NodeManager::createFromXml(document.FirstChildElement(), FixedSymbolize("level"));
    }
    // A node carrying a path of these points (attributes of the element
    // follow).
    static Path* path(const std::string& points, const std::string& pathAttributes = "",
                      const std::string& nodeAttributes = "")
    {
        // Takes the node's attributes and the path's attributes separately, since a case may need
        // both a placed node and an open path.
        Node* node = load("<node name=\"p\" " + nodeAttributes + "><Path points=\"" + points + "\" " +
                          pathAttributes + "/></node>");
        return node ? node->getComponent<Path>() : nullptr;
    }
    // The points in world coordinates.
    static std::vector<V2f> world(Path* p)
    {
        // Goes through the node's transform at the time of the call, so a list taken before a
        // change can be compared with one taken after it.
        std::vector<V2f> out;
        for (const V2f& q : p->points)
            out.push_back(p->owner()->localToGlobal(q));
        return out;
    }
};

// The corners of a 4 x 2 rectangle, counter-clockwise. The point strings of several cases spell
// out the same values, so changing one means changing the other.
const V2f A(0, 0), B(4, 0), C(4, 2), D(0, 2);

TEST_F(PathTest, IsASpatialComponentWithItsProperties)
{
    EXPECT_TRUE(ComponentManager::implements(Path::_info.type, Spatial2d::_info.type, false));
    const FixedSymbol path = FixedSymbolize("Path");
    for (const char* name : {"points", "closed", "autoreverse", "size", "center"})
        EXPECT_NE(ComponentManager::getComponentProperty(path, name), nullptr) << name;
    for (const char* name : {"points", "closed", "autoreverse"})
        EXPECT_NE(ComponentManager::getComponentDefProperty(path, name), nullptr) << name;
    // The property exists on the live component but is marked as not saved, as is reverse. The
    // round trip case at the end relies on that.
    PropertyBase* autoCenter = ComponentManager::getComponentProperty(path, "autoCenter");
    ASSERT_NE(autoCenter, nullptr);
    EXPECT_FALSE(autoCenter->saved());
    EXPECT_FALSE(ComponentManager::getComponentProperty(path, "reverse")->saved());
}

TEST_F(PathTest, APathWithoutPointsGetsTheDefaultTriangle)
{
    Node* node = load(R"(<node name="n"><Path/></node>)");
    Path* p = node->getComponent<Path>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->points, (std::vector<V2f>{{-2, -2}, {2, -2}, {0, 2.8f}}));
    // The box runs from -2 to 2 and from -2 to 2.8, so it is 4 by 4.8 with its centre at y = 0.4.
    EXPECT_V2_NEAR(p->size(), V2f(4.0f, 4.8f));
    EXPECT_V2_NEAR(p->center(), V2f(0.0f, 0.4f));
    EXPECT_TRUE(p->closed);
    EXPECT_FALSE(p->dirty());
    // The node's box follows the path's.
    EXPECT_V2_NEAR(node->localBoundingBox().min, V2f(-2.0f, -2.0f));
    EXPECT_V2_NEAR(node->localBoundingBox().max, V2f(2.0f, 2.8f));
}

TEST_F(PathTest, InsertPointClampsItsIndex)
{
    const V2f p(9, 9);
    struct Case {
        int index;
        int expected;
        std::vector<V2f> result;
    };
    // The index is held between 0 and the last existing index. With three points both 3 and 100
    // become 2, so the new point lands before the last one. Adding at the very end is the work of
    // appendPoint.
    for (const Case& c : {Case{3, 2, {A, B, p, C}}, Case{100, 2, {A, B, p, C}}, Case{-5, 0, {p, A, B, C}},
                          Case{1, 1, {A, p, B, C}}}) {
        Path* path = this->path("0 0, 4 0, 4 2");
        EXPECT_EQ(path->insertPoint(p, c.index), c.expected) << c.index;
        EXPECT_EQ(path->points, c.result) << c.index;
        EXPECT_V2_NEAR(path->size(), V2f(9.0f, 9.0f));
    }
    // An empty path has to be made by clearing the list, because loading one without points yields
    // the default triangle.
    Path* empty = path("0 0");
    empty->points.clear();
    EXPECT_EQ(empty->insertPoint(p, 7), 0);
    EXPECT_EQ(empty->points, std::vector<V2f>{p});
    EXPECT_EQ(empty->appendPoint(A), 1);
}

TEST_F(PathTest, EditsRefreshTheBoundsExceptSetPointAndTranslate)
{
    Path* p = path("0 0, 4 0, 4 2, 0 2");
    EXPECT_V2_NEAR(p->size(), V2f(4, 2));
    EXPECT_V2_NEAR(p->center(), V2f(2, 1));

    // Point 1 becomes (10, 0) and the shift then takes it to (11, 1). Neither call touches the
    // stored size and centre.
    p->setPoint(V2f(10, 0), 1);
    p->translate(V2f(1, 1));
    EXPECT_EQ(p->points[1], V2f(11, 1));
    EXPECT_V2_NEAR(p->size(), V2f(4, 2)) << "stale until the next resize";
    EXPECT_V2_NEAR(p->center(), V2f(2, 1));
    p->setPoint(V2f(5, 5), 4); // out of range: ignored
    p->setPoint(V2f(5, 5), -1);
    EXPECT_EQ(p->points.size(), 4u);

    p->resize();
    // The points are now (1, 1), (11, 1), (5, 3) and (1, 3), so the box is 10 by 2 around (6, 2).
    EXPECT_V2_NEAR(p->size(), V2f(10, 2));
    EXPECT_V2_NEAR(p->center(), V2f(6, 2));

    // The vector is an offset, not a target: (1, 1) plus (0, 7) gives (1, 8).
    p->movePoint(V2f(0, 7), 0);
    EXPECT_EQ(p->points[0], V2f(1, 8));
    EXPECT_V2_NEAR(p->size(), V2f(10, 7));
    p->movePoint(V2f(0, 7), 9); // no such point, but the bounds are refreshed
    EXPECT_EQ(p->points[0], V2f(1, 8));

    p->removePoint(0);
    EXPECT_V2_NEAR(p->size(), V2f(10, 2));
    // Three points are left, so index 3 is one past the end. It and -1 must leave the list alone.
    p->removePoint(3);
    p->removePoint(-1);
    EXPECT_EQ(p->points.size(), 3u);

    p->addControlPoints({V2f(-10, 0), V2f(0, -10)});
    EXPECT_EQ(p->points.size(), 5u);
    // With the two added points x runs from -10 to 11 and y from -10 to 3, hence 21 by 13.
    EXPECT_V2_NEAR(p->size(), V2f(21, 13));
}

// Indices wrap both ways. In C++ -4 % 3 is -1, so a negative remainder needs the count added to
// reach 2, the last point. An empty path has no count to wrap by and answers the origin, while the
// search for the closest point answers -1.
TEST_F(PathTest, GetPointWrapsAndGetClosestPointPrefersTheFirst)
{
    Path* p = path("0 0, 4 0, 4 2");
    EXPECT_EQ(p->getPoint(1), B);
    EXPECT_EQ(p->getPoint(3), A);
    EXPECT_EQ(p->getPoint(4), B);
    EXPECT_EQ(p->getPoint(-1), C);
    EXPECT_EQ(p->getPoint(-4), C);

    EXPECT_EQ(p->getClosestPoint(V2f(3.9f, 0.1f)), 1);
    EXPECT_EQ(p->getClosestPoint(V2f(2, 0)), 0) << "A and B are equally near";
    EXPECT_EQ(p->getClosestPoint(V2f(4, 1)), 1) << "B and C are equally near";

    p->points.clear();
    EXPECT_EQ(p->getPoint(0), V2f(0, 0));
    EXPECT_EQ(p->getPoint(-3), V2f(0, 0));
    EXPECT_EQ(p->getClosestPoint(V2f(1, 1)), -1);
}

TEST_F(PathTest, InsertAvgPoint)
{
    struct Case {
        const char* name;
        const char* attributes;
        int index;
        int expected;
        std::vector<V2f> result;
    };
    const V2f node(7, 8);
    // The new point goes in front of the given index, halfway between that point and the one
    // before it. A closed path finds a neighbour across the seam, so indices 0 and 4 give the same
    // result. An open path has none there and falls back to the node's position in front and to a
    // copy of the last point at the end.
    const std::vector<Case> cases = {
        {"closed front wraps to the last point", "", 0, 0, {(A + D) * 0.5f, A, B, C, D}},
        {"closed inner edge", "", 2, 2, {A, B, (B + C) * 0.5f, C, D}},
        {"closed past the end wraps", "", 4, 0, {(A + D) * 0.5f, A, B, C, D}},
        {"open front takes the node's position", "closed=\"false\"", 0, 0, {node, A, B, C, D}},
        {"open past the end copies the last point", "closed=\"false\"", 4, 4, {A, B, C, D, D}},
        {"open inner edge", "closed=\"false\"", 3, 3, {A, B, C, (C + D) * 0.5f, D}},
    };
    for (const Case& c : cases) {
        Path* p = path("0 0, 4 0, 4 2, 0 2", c.attributes, "position=\"7 8\"");
        EXPECT_EQ(p->insertAvgPoint(c.index), c.expected) << c.name;
        EXPECT_EQ(p->points, c.result) << c.name;
    }

    // A midpoint on an existing point (an edge of length zero) inserts nothing.
    Path* p = path("0 0, 4 0, 4 0, 0 2");
    // The result 0 also stands for an insertion at the front, so the size has to be checked to
    // tell that nothing was added.
    EXPECT_EQ(p->insertAvgPoint(2), 0);
    EXPECT_EQ(p->points.size(), 4u);
    // The midpoint of the first edge is (2, 0), and the point in the way is the third one, which
    // is not on that edge. The comparison therefore covers more than the two ends.
    Path* near = path("0 0, 4 0, 2 0.0001, 0 2");
    EXPECT_EQ(near->insertAvgPoint(1), 0) << "within 3.45e-4 of the midpoint";
    EXPECT_EQ(near->points.size(), 4u);

    Path* empty = path("0 0", "", "position=\"7 8\"");
    empty->points.clear();
    EXPECT_EQ(empty->insertAvgPoint(3), 0);
    EXPECT_EQ(empty->points, std::vector<V2f>{node});
}

TEST_F(PathTest, InsertClosestPointGoesTowardsTheNearerNeighbour)
{
    // Near A: its neighbours are B (after) and C (before, wrapping).
    Path* p = path("0 0, 4 0, 0 4");
    // The distance to B is about 3.5 and to the last point about 4.1, so the new point goes after
    // A.
    EXPECT_EQ(p->insertClosestPoint(V2f(0.5f, -0.1f)), 1) << "nearer B: between A and B";
    EXPECT_EQ(p->points, (std::vector<V2f>{{0, 0}, {0.5f, -0.1f}, {4, 0}, {0, 4}}));

    Path* q = path("0 0, 4 0, 0 4");
    EXPECT_EQ(q->insertClosestPoint(V2f(-0.1f, 0.5f)), 0) << "nearer the last point: in front of A";
    EXPECT_EQ(q->points.front(), V2f(-0.1f, 0.5f));

    // Nearest the last point with the first nearer: c + 1 is clamped, so it
    // lands before the last point.
    Path* r = path("0 0, 4 0, 0 4");
    // The last point is nearest, and of its neighbours the first point is about 3.5 away and B
    // about 5.4. That asks for index 3, which insertPoint's limit turns into 2.
    EXPECT_EQ(r->insertClosestPoint(V2f(-0.1f, 3.5f)), 2);
    EXPECT_EQ(r->points[2], V2f(-0.1f, 3.5f));

    Path* empty = path("0 0");
    empty->points.clear();
    EXPECT_EQ(empty->insertClosestPoint(V2f(3, 3)), 0);
    EXPECT_EQ(empty->points, std::vector<V2f>{V2f(3, 3)});
}

// The area is signed: counter-clockwise outlines are positive, clockwise ones negative, and two
// points enclose nothing. The sign is what decides whether an open path with autoreverse has to be
// turned round.
TEST_F(PathTest, AreaAndAutoreverse)
{
    Path* ccw = path("0 0, 1 0, 1 1, 0 1");
    EXPECT_FLOAT_EQ(ccw->area(), 1.0f);
    Path* cw = path("0 1, 1 1, 1 0, 0 0");
    EXPECT_FLOAT_EQ(cw->area(), -1.0f);
    EXPECT_FLOAT_EQ(path("0 0, 1 1")->area(), 0.0f);

    // Open with autoreverse: kept clockwise. Closed: never reordered.
    Path* open = path("0 0, 1 0, 1 1, 0 1", "closed=\"false\" autoreverse=\"true\"");
    EXPECT_EQ(open->points, (std::vector<V2f>{{0, 1}, {1, 1}, {1, 0}, {0, 0}}));
    Path* closed = path("0 0, 1 0, 1 1, 0 1", "autoreverse=\"true\"");
    EXPECT_EQ(closed->points, (std::vector<V2f>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    closed->reverse();
    EXPECT_FLOAT_EQ(closed->area(), -1.0f);
}

// Point i of n is reached at t = i / n, so with five points the last one comes at 0.8 and the
// curve rests there for larger t. Values below 0 stay on the first point.
TEST_F(PathTest, SamplersPassThroughThePointsAndStayOnTheEnds)
{
    Path* p = path("0 0, 4 0, 4 2, 0 2, -3 5");
    const float n = 5.0f;
    for (int i = 0; i < 5; ++i) {
        EXPECT_V2_NEAR(p->getCatmullRomPoint(static_cast<float>(i) / n), p->points[i]);
        EXPECT_V2_NEAR(p->getInterpolatedPoint(static_cast<float>(i) / n), p->points[i]);
    }
    // Infinity is in the list because it must be caught before t is turned into an index.
    for (float t : {0.81f, 0.9f, 1.0f, 7.0f, INFINITY})
        EXPECT_EQ(p->getCatmullRomPoint(t), p->points.back()) << t;
    for (float t : {0.9f, 1.0f, 7.0f})
        EXPECT_V2_NEAR(p->getInterpolatedPoint(t), p->points.back());
    EXPECT_V2_NEAR(p->getInterpolatedPoint(-1.0f), p->points.front());
    EXPECT_V2_NEAR(p->getCatmullRomPoint(-1.0f), p->points.front());
    EXPECT_V2_NEAR(p->getInterpolatedPoint(0.1f), V2f(2, 0)) << "halfway from A to B";
    // Ends clamped: the first span runs from A towards B through the curve
    // A, A, B, C.
    const V2f expected = 0.5f * (2.0f * A + (B - A) * 0.5f + (2.0f * A - 5.0f * A + 4.0f * B - C) * 0.25f +
                                 (-A + 3.0f * A - 3.0f * B + C) * 0.125f);
    EXPECT_V2_NEAR(p->getCatmullRomPoint(0.1f), expected);

    Path* one = path("3 4");
    for (float t : {0.0f, 0.3f, 1.0f})
        EXPECT_EQ(one->getCatmullRomPoint(t), V2f(3, 4));
    one->points.clear();
    EXPECT_EQ(one->getCatmullRomPoint(0.5f), V2f(0, 0));
    EXPECT_EQ(one->getInterpolatedPoint(0.5f), V2f(0, 0));
}

TEST_F(PathTest, CatmullRomPointsFillAListOfExactlyN)
{
    Path* p = path("0 0, 4 0, 4 2, 0 2, -3 5, -3 0, 1 1, 2 2");
    // The list starts empty, shorter and longer than 8, so a version that appended or kept old
    // entries would fail.
    for (std::size_t before : {0u, 3u, 40u}) {
        std::vector<V2f> out(before, V2f(99, 99));
        p->getCatmullRomPoints(&out, 8);
        ASSERT_EQ(out.size(), 8u) << before;
        // The last sample, i = 7, is at 0.875 * 0.5 = 0.4375. With eight points that is 3.5 spans
        // along, halfway between the fourth and fifth points.
        for (unsigned i = 0; i < 8; ++i)
            EXPECT_EQ(out[i], p->getCatmullRomPoint((i / 8.0f) * (4.0f / 8.0f))) << i;
    }
    std::vector<V2f> none(3);
    p->getCatmullRomPoints(&none, 0);
    EXPECT_TRUE(none.empty());
}

TEST_F(PathTest, ConvexPolygonsAreStrictlyConvexAndCounterClockwise)
{
    std::vector<b2Polygon> out(5);
    // A value the call would overwrite if it touched the list, so its survival shows that the
    // early return comes before any change.
    out[0].vertexCount = 42; // sentinel
    EXPECT_EQ(path("0 0, 1 0")->getConvexPolygons(out, 64), 0);
    EXPECT_EQ(out.size(), 5u) << "fewer than 3 points leave the list alone";
    EXPECT_EQ(out[0].vertexCount, 42);

    // An L, clockwise: two pieces, replacing what the list held.
    Path* l = path("0 0, 0 2, 1 2, 1 1, 2 1, 2 0");
    EXPECT_EQ(l->getConvexPolygons(out, 64), 2);
    ASSERT_EQ(out.size(), 2u);
    float total = 0.0f;
    for (b2Polygon& piece : out) {
        // A positive area also proves the winding: the outline is clockwise, but the pieces must
        // be counter-clockwise.
        EXPECT_GT(piece.GetArea(), 0.0f);
        total += piece.GetArea();
    }
    // The L is a 2 x 2 square without a 1 x 1 corner, so its pieces must add up to 4 - 1 = 3 with
    // no gap or overlap in the total.
    EXPECT_FLOAT_EQ(total, 3.0f);

    // A flat outline decomposes into pieces of zero area: none is kept, while
    // appending takes what the decomposition made.
    Path* flat = path("0 0, 1 0, 2 0, 3 0");
    EXPECT_EQ(flat->getConvexPolygons(out, 64), 0);
    EXPECT_TRUE(out.empty());
    std::vector<b2Polygon> appended(1);
    const int formed = flat->appendConvexPolygons(appended, 64);
    EXPECT_GT(formed, 0);
    EXPECT_EQ(appended.size(), 1u + static_cast<std::size_t>(formed));

    // Appending keeps what the list held and counts pieces beyond the limit.
    Path* u = path("0 0, 3 0, 3 3, 2 3, 2 1, 1 1, 1 3, 0 3");
    std::vector<b2Polygon> some(1);
    // The U splits into three pieces. With a limit of 2 just two are stored, 1 + 2 = 3 entries,
    // but the return value is still 3. A caller must not take it as the number of added entries.
    // getConvexPolygons with the same limit returns 2.
    EXPECT_EQ(u->appendConvexPolygons(some, 2), 3);
    EXPECT_EQ(some.size(), 3u);
    EXPECT_EQ(u->getConvexPolygons(out, 2), 2);
    EXPECT_EQ(u->appendConvexPolygons(some, 64), 3);
    EXPECT_EQ(some.size(), 6u);
}

TEST_F(PathTest, RecenterMovesTheNodeAndKeepsTheWorldPoints)
{
    // The three transforms range from a plain move to a rotated, mirrored and a sheared node, so
    // the shift of the node has to go through its whole transform and not just its position.
    for (const char* transform :
         {"position=\"5 5\"", "position=\"5 5\" rotation=\"0.7\" scale=\"2 -3\"", "position=\"-1 2\" shear=\"0.5 0\""}) {
        Path* p = path("2 2, 6 2, 6 4, 2 4", "", transform);
        Node* node = p->owner();
        const std::vector<V2f> before = world(p);
        // Must be taken before recenter, which sets the centre to zero and moves the node.
        const V2f centreInWorld = node->localToGlobal(p->center());
        p->recenter();
        EXPECT_EQ(p->center(), V2f(0, 0)) << transform;
        EXPECT_V2_NEAR(node->position(), centreInWorld);
        // The box centre is (4, 3), so (2, 2) becomes (-2, -1).
        EXPECT_V2_NEAR(p->points[0], V2f(-2, -1));
        const std::vector<V2f> after = world(p);
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_V2_NEAR(after[i], before[i]);
        EXPECT_V2_NEAR(p->size(), V2f(4, 2));
        EXPECT_V2_NEAR(node->localBoundingBox().min, V2f(-2, -1));
    }

    // With autoCenter every resize recenters.
    Path* automatic = path("2 2, 6 2, 6 4, 2 4", "autoCenter=\"true\"", "position=\"1 1\"");
    EXPECT_EQ(automatic->center(), V2f(0, 0));
    // The node starts at (1, 1) and moves by the centre (4, 3).
    EXPECT_V2_NEAR(automatic->owner()->position(), V2f(5, 4));
    automatic->appendPoint(V2f(4, 6)); // local: the box runs -2 .. 4 and -1 .. 6
    EXPECT_EQ(automatic->center(), V2f(0, 0));
    // The new box has its centre at (1, 2.5), which is added to the node's position (5, 4).
    EXPECT_V2_NEAR(automatic->owner()->position(), V2f(6, 6.5f));

    // A flattened node cannot hold the centre: nothing changes.
    Path* flat = path("2 2, 6 2, 6 4, 2 4", "", "position=\"5 5\" scale=\"0 1\"");
    flat->recenter();
    EXPECT_EQ(flat->owner()->position(), V2f(5, 5));
    EXPECT_EQ(flat->points[0], V2f(2, 2));
    EXPECT_V2_NEAR(flat->center(), V2f(4, 3));
}

// The points end up relative to their box centre in the target's frame, and that centre is
// returned. A caller has to add it back to find the place in the target, as the loop below does. A
// null target means world space.
TEST_F(PathTest, BakeExpressesThePointsInTheTargetFrame)
{
    Path* p = path("-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5", "", "position=\"10 0\"");
    EXPECT_V2_NEAR(p->bake(nullptr), V2f(10, 0));
    EXPECT_EQ(p->points, (std::vector<V2f>{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}));
    EXPECT_V2_NEAR(p->size(), V2f(1, 1));
    EXPECT_EQ(p->center(), V2f(0, 0));
    ASSERT_NE(p->def(), nullptr);
    // The def has to follow the live points, or a node rebuilt from it would return to the shape
    // before the bake.
    EXPECT_EQ(static_cast<Path::Def*>(p->def())->points, p->points) << "the saved state holds the baked points";

    // Scaled and rotated, into the frame of a moved and rotated target.
    Path* q = path("1 0, 3 0, 3 1, 1 1", "", "position=\"2 3\" rotation=\"1.5707963\" scale=\"2 2\"");
    Node* target = load(R"(<node name="t" position="-1 1" rotation="0.5"/>)");
    const std::vector<V2f> before = world(q);
    const V2f c = q->bake(target);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_V2_NEAR(target->localToGlobal(q->points[i] + c), before[i]);
    // The world box of 2 x 4 seen from a frame turned by 0.5.
    EXPECT_V2_NEAR(q->size(), V2f(2.0f * std::cos(0.5f) + 4.0f * std::sin(0.5f),
                                  2.0f * std::sin(0.5f) + 4.0f * std::cos(0.5f)));

    // An empty path stays as it is; the node's origin comes back.
    Path* empty = path("0 0", "", "position=\"4 5\"");
    empty->points.clear();
    const V2f sizeBefore = empty->size();
    EXPECT_V2_NEAR(empty->bake(nullptr), V2f(4, 5));
    EXPECT_TRUE(empty->points.empty());
    EXPECT_EQ(empty->size(), sizeBefore);
}

TEST_F(PathTest, SaveEventsZeroTheSizeUntilTheNextEdit)
{
    for (const char* event : {"userDataSaved", "transcendingNodeSaved"}) {
        Path* p = path("0 0, 4 0, 4 2");
        // The event names no node, so it reaches whatever paths are connected. The size is zeroed
        // while the centre and the points stay, and the next edit measures the box again.
        Singleton<EventManager>::instance()->getEvent(Symbolize(event))->emit(nullptr);
        EXPECT_EQ(p->size(), V2f(0, 0)) << event;
        EXPECT_V2_NEAR(p->center(), V2f(2, 1));
        p->appendPoint(V2f(0, 2));
        EXPECT_V2_NEAR(p->size(), V2f(4, 2));
    }
}

// A level left live when the next load rebuilds the pools: its paths are
// released with their deInit, so a later save reaches none of them (a call
// into a released slot is reported by the sanitizer build). This was a save
// of a later play-mode case reaching a path of an earlier case's level.
TEST_F(PathTest, APathLeftLiveWhenThePoolsAreRebuiltHearsNoLaterSave)
{
    Path* p = path("0 0, 4 0, 4 2");
    ASSERT_NE(p, nullptr);
    Event* saved = Singleton<EventManager>::instance()->getEvent(Symbolize("userDataSaved"));
    // Without this check the later one could pass for a path that had never been connected.
    ASSERT_TRUE(saved->isConnected(p));
    // From here on p is no live component. It serves below just to ask the event about the old
    // connection.
    ComponentManager::recreatePools();
    EXPECT_FALSE(saved->isConnected(p));
    saved->emit(nullptr);
}

TEST_F(PathTest, SurvivesAnXmlRoundTrip)
{
    Path* p = path("1 2, -3 0.5, 7 7", "closed=\"false\"");
    TiXmlElement root("root");
    // The root element lives on the stack until the end of the case and owns what is saved into
    // it, so the pointer to the Path element stays valid.
    ASSERT_TRUE(p->owner()->saveToXml(&root, false, false));
    const TiXmlElement* saved = root.FirstChildElement("node")->FirstChildElement("Path");
    ASSERT_NE(saved, nullptr);

    // The loader takes text, so the saved element is printed and wrapped in a new node. The lambda
    // returns the string by value, which lets it outlive the printer.
    Node* copy = load("<node name=\"copy\">" + [&] {
        TiXmlPrinter printer;
        saved->Accept(&printer);
        return printer.Str();
    }() + "</node>");
    Path* back = copy->getComponent<Path>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->points, p->points);
    EXPECT_FALSE(back->closed);
    EXPECT_V2_NEAR(back->size(), p->size());
    EXPECT_EQ(saved->Attribute("autoCenter"), nullptr) << "not saved";
}

} // namespace
