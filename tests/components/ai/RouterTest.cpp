// Way points and routing: links and their names, groups, the route search
// with its drop-angle pass, editor linking and the renderer's colours.
#include "components/ai/AiFixture.h"

#include "components/ai/Router.h"
#include "components/ai/WayPoint.h"
#include "components/ai/WayPointRenderer.h"
#include "core/EditorSelection.h"
#include "core/PropertyManager.h"
#include "core/TemplateManager.h"

#include <cmath>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Tests build small graphs of way points, ask a router for a route and compare it as text. Way
// points are loaded before those that link to them and before the router. Selection is simulated
// through the editor's query hook, which the fixture replaces for the length of each test.
class RouterTest : public AiTest {
protected:
    void SetUp() override
    {
        AiTest::SetUp();
        // The list is static because the query is a plain function without access to the fixture,
        // so picks from an earlier test would otherwise remain.
        s_selected.clear();
        // setQuery returns the query it replaces, which is kept here and put back in TearDown.
        m_editorsSelection = EditorSelection::setQuery(&selected);
    }
    void TearDown() override
    {
        EditorSelection::setQuery(m_editorsSelection);
        AiTest::TearDown();
    }

    // The editor's selection as the way points ask for it.
    static bool selected(PoolHandle node) { return std::find(s_selected.begin(), s_selected.end(), node) != s_selected.end(); }
    static inline std::vector<PoolHandle> s_selected;
    EditorSelection::Query m_editorsSelection = nullptr;

    // A way point node at p linking to the named nodes, in the groups.
    static WayPoint* wayPoint(const char* name, V2f p, const char* neighbours = "", const char* groups = "")
    {
        // Neighbours and groups are comma-separated lists. Left empty, they give a way point
        // without links and without a group.
        const std::string xml = std::string("<node name=\"") + name + "\" position=\"" + at(p) +
                                "\"><WayPoint neighbours=\"" + neighbours + "\" groups=\"" + groups + "\"/></node>";
        return load(xml.c_str())->getComponent<WayPoint>();
    }
    static Router* router(const char* attributes = "")
    {
        return load((std::string("<node name=\"fox\"><Router ") + attributes + "/></node>").c_str())
            ->getComponent<Router>();
    }
    // The route as "x y" of each point, a dropped point in brackets.
    static std::vector<std::string> points(const Route::List& route)
    {
        std::vector<std::string> out;
        for (const Route::Point& p : route) {
            char text[64];
            // A dropped point stays in the list with active false, so it is shown in brackets
            // instead of being left out. The %g format writes 5.0 as "5", which keeps the expected
            // strings short.
            std::snprintf(text, sizeof text, p.active ? "%g %g" : "(%g %g)", double(p.position.x), double(p.position.y));
            out.emplace_back(text);
        }
        return out;
    }
    static std::vector<std::string> names(const std::vector<Symbol>& symbols)
    {
        std::vector<std::string> out;
        for (Symbol s : symbols)
            out.emplace_back(s.c_str());
        return out;
    }
    using Strings = std::vector<std::string>;
};

TEST_F(RouterTest, StartAndGoalNearOneWayPointRouteThroughItUnlessItTurnsBackTooFar)
{
    struct Case {
        const char* angle;
        Strings route;
    };
    // From (0, 0) up to the way point at (5, 5) and down again to (10, 0): a turn of 90 degrees.
    for (const Case& c : {Case{"180", {"0 0", "5 5", "10 0"}}, Case{"100", {"0 0", "5 5", "10 0"}},
                          Case{"80", {"0 0", "(5 5)", "10 0"}}}) {
        SCOPED_TRACE(c.angle);
        wayPoint("only", V2f(5.0f, 5.0f));
        Router* r = router((std::string("wayPointDropAngle=\"") + c.angle + "\"").c_str());
        // The way up runs along (5, 5) and the way down along (5, -5), a turn of 90 degrees.
        // Limits of 180 and 100 allow it, while 80 does not, so the point becomes inactive but
        // remains in the route.
        r->findRoute(V2f(0.0f, 0.0f), V2f(10.0f, 0.0f));
        EXPECT_TRUE(r->found);
        EXPECT_EQ(points(r->route), c.route);
        // A new route is followed from its first point, which is the start position itself.
        EXPECT_EQ(r->currentRoutePoint, r->route.begin());
        releaseComponents();
        startComponents(512);
    }
}

TEST_F(RouterTest, AOneWayLinkLeadsFromAToBButNotBack)
{
    // A way point's neighbours must exist when it resolves them.
    wayPoint("b", V2f(10.0f, 0.0f));
    // Only a names b, and no link back is made from that.
    wayPoint("a", V2f(0.0f, 0.0f), "b");
    Router* r = router();
    // The start is nearest to a and the goal nearest to b, so the route is start, a, b, goal.
    // Swapping the two ends needs a link from b, which has none.
    r->findRoute(V2f(-1.0f, 0.0f), V2f(11.0f, 0.0f));
    EXPECT_TRUE(r->found);
    EXPECT_EQ(points(r->route), (Strings{"-1 0", "0 0", "10 0", "11 0"}));
    r->findRoute(V2f(11.0f, 0.0f), V2f(-1.0f, 0.0f));
    EXPECT_FALSE(r->found);
    EXPECT_EQ(points(r->route), (Strings{"11 0", "-1 0"})) << "a failed search still gives [from, to]";
}

TEST_F(RouterTest, ARouterUsesTheWayPointsOfItsGroupAndAnEmptyGroupThoseWithoutGroups)
{
    struct Case {
        const char* routerGroup;
        const char* wayPointGroups;
        bool used;
    };
    for (const Case& c : {Case{"", "", true}, Case{"", "caves", false}, Case{"caves", "", false},
                          Case{"caves", "caves", true}, Case{"caves", "perches,caves", true},
                          Case{"caves", "perches", false}}) {
        SCOPED_TRACE(std::string(c.routerGroup) + " / " + c.wayPointGroups);
        wayPoint("w", V2f(5.0f, 5.0f), "", c.wayPointGroups);
        Router* r = router((std::string("group=\"") + c.routerGroup + "\"").c_str());
        // The group filter is checked on the router's own list before any search. An empty group
        // is not a wildcard: it takes only way points that have no group.
        EXPECT_EQ(r->wayPoints.size(), c.used ? 1u : 0u);
        // Without a usable way point the search fails, even though the straight line from start to
        // goal is free.
        r->findRoute(V2f(0.0f, 0.0f), V2f(10.0f, 0.0f));
        EXPECT_EQ(r->found, c.used);
        releaseComponents();
        startComponents(512);
    }
}

TEST_F(RouterTest, EqualChainsFollowTheOrderOfTheWayPointList)
{
    // a to d over b or over c, both 20 long; the one listed first wins.
    for (bool bFirst : {true, false}) {
        SCOPED_TRACE(bFirst);
        wayPoint("d", V2f(10.0f, 10.0f));
        if (bFirst) {
            wayPoint("b", V2f(10.0f, 0.0f), "d");
            wayPoint("c", V2f(0.0f, 10.0f), "d");
        } else {
            wayPoint("c", V2f(0.0f, 10.0f), "d");
            wayPoint("b", V2f(10.0f, 0.0f), "d");
        }
        // The links are given as "b,c" in both rounds, so the difference in the result can only
        // come from the order in which b and c were loaded.
        wayPoint("a", V2f(0.0f, 0.0f), "b,c");
        Router* r = router();
        r->findRoute(V2f(0.0f, 0.0f), V2f(10.0f, 10.0f));
        ASSERT_TRUE(r->found);
        // Index 2 is the middle of the chain: index 0 is the start position and index 1 is the way
        // point a.
        EXPECT_EQ(points(r->route)[2], bFirst ? "10 0" : "0 10");
        releaseComponents();
        startComponents(512);
    }
}

TEST_F(RouterTest, TheCheaperChainWinsAndADestroyedWayPointDropsOut)
{
    wayPoint("d", V2f(10.0f, 20.0f));
    wayPoint("far", V2f(30.0f, 30.0f), "d");
    WayPoint* nearer = wayPoint("near", V2f(5.0f, 10.0f), "d");
    // The dearer neighbour is named and loaded first, so order alone would pick it. Over near the
    // chain is about 11.2 + 11.2 = 22.4 long, over far about 42.4 + 22.4 = 64.8.
    wayPoint("a", V2f(0.0f, 0.0f), "far,near");
    Router* r = router();
    r->findRoute(V2f(0.0f, 0.0f), V2f(10.0f, 20.0f));
    // Start and goal lie exactly on way points, so the first and the last position each appear
    // twice.
    EXPECT_EQ(points(r->route), (Strings{"0 0", "0 0", "5 10", "10 20", "10 20"}));
    // The neighbour goes without any call to the router or to a, and the next search must do
    // without it.
    NodeManager::destroy(nearer->owner(), false);
    r->findRoute(V2f(0.0f, 0.0f), V2f(10.0f, 20.0f));
    EXPECT_TRUE(r->found);
    EXPECT_EQ(points(r->route), (Strings{"0 0", "0 0", "30 30", "10 20", "10 20"}));
}

TEST_F(RouterTest, NothingHappensBeforeSceneLoadedAndNothingIsFoundWithoutWayPoints)
{
    // While the scene is loading, findRoute leaves the route empty. That differs from a failed
    // search, which still gives the two end points.
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
    Router* early = router();
    early->findRoute(V2f(0.0f, 0.0f), V2f(1.0f, 1.0f));
    EXPECT_TRUE(early->route.empty());
    EXPECT_FALSE(early->found);
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    Router* r = router();
    r->findRoute(V2f(0.0f, 0.0f), V2f(1.0f, 1.0f));
    EXPECT_FALSE(r->found);
    EXPECT_EQ(points(r->route), (Strings{"0 0", "1 1"}));
}

TEST_F(RouterTest, NeighboursResolveAtSceneLoadedAndLostNamesLeaveTheSavedList)
{
    // Three outcomes are set up: root.b is a way point in the same hierarchy, nowhere does not
    // exist, and root.plain exists but has no way point.
    Node* graph = load("<node name=\"graph\"><node name=\"a\" position=\"0 0\"><WayPoint neighbours=\"root.b,nowhere,root.plain\"/></node>"
                       "<node name=\"b\" position=\"3 4\"><WayPoint/></node><node name=\"plain\"/></node>");
    load("<node name=\"outside\" position=\"0 8\"><WayPoint/></node>");
    WayPoint* a = graph->getChild(Symbolize("a"), false)->getComponent<WayPoint>();
    EXPECT_EQ(names(a->neighbourNames), (Strings{"graph.b", "graph.plain"})) << "a node without a way point keeps its name";
    ASSERT_EQ(a->neighbourWayPoints().size(), 1u);
    ASSERT_EQ(a->weightedNeighbours().size(), 1u);
    // The weight of a link is its length, here 5 for the step from (0, 0) to (3, 4).
    EXPECT_FLOAT_EQ(a->weightedNeighbours()[0].second, 5.0f);
    ASSERT_NE(a->def(), nullptr);
    // The def keeps the form relative to the root, while the live names show the real root
    // "graph". It is also stricter: plain is still in the live list but no longer here.
    EXPECT_EQ(names(static_cast<WayPoint::Def*>(a->def())->neighbours), (Strings{"root.b"}));

    // The setter resolves the names at once, so both neighbours are available below without
    // reloading the scene.
    a->setNeighbours({Symbolize("root.b"), Symbolize("outside")});
    EXPECT_EQ(names(a->neighboursNames()), (Strings{"root.b", "outside"})) << "another hierarchy keeps its full name";
    std::vector<Node*> nodes;
    a->neighbours(&nodes, Symbol());
    EXPECT_EQ(nodes.size(), 2u);
}

TEST_F(RouterTest, RightClickingASecondTimeUnlinksAndOnlySelectedWayPointsListen)
{
    WayPoint* a = wayPoint("a", V2f(0.0f, 0.0f));
    WayPoint* b = wayPoint("b", V2f(10.0f, 0.0f));
    Node* plain = load("<node name=\"plain\"/>");
    // The event is fetched by name alone, without a node, so all way points hear the same click.
    // The payload is the node that was clicked.
    Event* clicked = the<EventManager>()->getEvent(Symbolize("nodeRightClicked"));

    clicked->emit(b->owner());
    EXPECT_TRUE(a->neighbourNames.empty()) << "not selected";

    // Only a is selected from here on, so each later click may change a's links and never b's.
    s_selected.push_back(a->owner()->handle);
    clicked->emit(b->owner());
    EXPECT_EQ(names(a->neighbourNames), (Strings{"b"}));
    // The link goes into the def as well as the live list, so both have to change together, here
    // and when unlinking.
    EXPECT_EQ(names(static_cast<WayPoint::Def*>(a->def())->neighbours), (Strings{"b"}));
    EXPECT_TRUE(b->neighbourNames.empty()) << "b is not selected";
    clicked->emit(plain);
    clicked->emit(a->owner());
    EXPECT_EQ(names(a->neighbourNames), (Strings{"b"})) << "no way point, or itself: nothing";
    // The same click works as a switch: b is already a neighbour, so it is removed.
    clicked->emit(b->owner());
    EXPECT_TRUE(a->neighbourNames.empty());
    EXPECT_TRUE(static_cast<WayPoint::Def*>(a->def())->neighbours.empty());
}

TEST_F(RouterTest, TheRendererColoursItsGroupsAndLeavesMultiGroupPointsWhenExclusive)
{
    WayPoint* caves = wayPoint("caves", V2f(0.0f, 0.0f), "", "caves");
    WayPoint* both = wayPoint("both", V2f(5.0f, 0.0f), "", "caves,perches");
    // The second way point is in caves too, but also in perches. With exclusiveGroup set, a point
    // in more than one group gets no colour.
    Node* node = load("<node name=\"marker\"><WayPointRenderer visible=\"true\" groups=\"caves\" color=\"1 0 0 1\" "
                      "exclusiveGroup=\"true\"/></node>");
    WayPointRenderer* r = node->getComponent<WayPointRenderer>();
    ASSERT_EQ(caves->groupColors.size(), 1u);
    EXPECT_EQ(caves->groupColors.begin()->second, V4f(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(both->groupColors.empty());

    // A colour already on a way point is not replaced, so the red from loading stays although the
    // renderer is now green.
    r->setColor(V4f(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(caves->groupColors.begin()->second, V4f(1.0f, 0.0f, 0.0f, 1.0f)) << "a colour present stays";

    WayPoint* later = wayPoint("later", V2f(9.0f, 0.0f), "", "caves");
    EXPECT_TRUE(later->groupColors.empty());
    // A way point loaded after the renderer stays uncoloured until this update.
    r->update(UpdateStage::TickLogic);
    EXPECT_EQ(later->groupColors.size(), 1u) << "new way points are marked at the next update";

    // Hiding takes the colours away again, so they do not outlast the renderer's visible state.
    r->setVisible(false);
    EXPECT_TRUE(caves->groupColors.empty());
}

TEST_F(RouterTest, LinksInOnePlaceDrawWithoutOffsetAndAZeroScaleDrawsNoDisc)
{
    V2f from, end;
    // Two equal positions give no direction to shift or shorten along, so the ends come back
    // unchanged.
    WayPoint::linkEnds(V2f(3.0f, 3.0f), V2f(3.0f, 3.0f), 1.0f, &from, &end);
    EXPECT_EQ(from, V2f(3.0f, 3.0f));
    EXPECT_EQ(end, V2f(3.0f, 3.0f));
    // For a link of length 10 and a radius of 2 the end stops at x 8. Both ends move 0.1 to the
    // side, which keeps the two links of a pair apart.
    WayPoint::linkEnds(V2f(0.0f, 0.0f), V2f(10.0f, 0.0f), 2.0f, &from, &end);
    EXPECT_EQ(from, V2f(0.0f, 0.1f)) << "offset sideways by a tenth";
    EXPECT_EQ(end, V2f(8.0f, 0.1f)) << "stopping the radius short";

    // A scale of 0 on one axis is enough to bring the radius to 0, and the unscaled node below
    // must still give a finite one.
    Node* flat = load("<node name=\"flat\" scale=\"0 1\"><WayPoint/></node>");
    EXPECT_EQ(WayPoint::drawRadius(flat), 0.0f);
    EXPECT_TRUE(std::isfinite(WayPoint::drawRadius(load("<node name=\"round\"><WayPoint/></node>"))));
}

TEST_F(RouterTest, PropertiesAndDefaults)
{
    Router* r = router();
    // A turn cannot exceed 180 degrees, so by default no way point is dropped.
    EXPECT_EQ(r->wayPointDropAngle, 180.0f);
    EXPECT_EQ(r->getProperty("wayPointDropAngle")->description(),
              std::string("hint='angle threshold to drop first/last waypoint, to route more directly'"));
    WayPoint* w = wayPoint("w", V2f(0.0f, 0.0f));
    EXPECT_EQ(w->getProperty("neighbours")->description(), std::string("visible=false"));
    EXPECT_NE(Singleton<PropertyManager>::instance()->get("WayPointRenderer::Def.exclusiveGroup"), nullptr);
}

} // namespace
