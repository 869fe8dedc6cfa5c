// The observer over real trigger areas, bodies and ray casts: which trigger
// it takes, whom it gathers and chooses, and when the intruder is visible.
#include "components/ai/AiFixture.h"

#include "components/ai/Observer.h"
#include "components/ai/WorldView.h"
#include "components/logic/Prioritizer.h"
#include "components/logic/Trigger.h"

#include <glm/geometric.hpp>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Each test loads its nodes from XML, moves bodies with place() and then calls look(), so the
// observer chooses from contacts that match the new positions. Nodes stay in the world for the
// whole test, which is why the loop over cases releases and restarts the components after each
// case.
class ObserverTest : public AiTest {
protected:
    // An owl at the origin seeing through a static 30 x 30 sensor "sight".
    static Observer* owl(const std::string& observer = "", const std::string& view = "", const std::string& more = "",
                         const char* mask = "environment,dynamic")
    {
        // Box2D lets two fixtures touch only if each one's mask holds the other's category. The
        // sight is a creature that accepts dynamic, so it notices mouse(), whose mask holds
        // creature, but not screen(). The view and observer arguments are pasted in as attributes,
        // while more goes in as XML before the closing node tag.
        const std::string xml = "<node name=\"owl\"><Box2dBody bodyType=\"static\"/>"
                                "<Path points=\"-15 -15, 15 -15, 15 15, -15 15\"/>"
                                "<Box2dFixture collisionCategory=\"creature\" collisionMask=\"dynamic\"/>"
                                "<Trigger name=\"sight\"/><WorldView " +
                                view + "/><Observer viewCollisionCategories=\"" + mask + "\" " + observer +
                                "/>" + more + "</node>";
        return load(xml.c_str())->getComponent<Observer>();
    }
    // A dynamic 2 x 2 box far away.
    static Node* mouse(const char* name = "mouse")
    {
        // The start at (100, 100) lies outside every sight built here, so a mouse counts only
        // after place() has moved it in. Sleep is off because Box2D stops updating contacts
        // between a sleeping body and a static one.
        const std::string xml = std::string("<node name=\"") + name +
                                "\" position=\"100 100\"><Box2dBody allowSleep=\"false\"/>"
                                "<Path points=\"-1 -1, 1 -1, 1 1, -1 1\"/>"
                                "<Box2dFixture collisionCategory=\"dynamic\" collisionMask=\"environment,dynamic,creature\"/></node>";
        return load(xml.c_str());
    }
    // A static 1 x 20 box at x, solid or a sensor.
    static Node* screen(float x, bool sensor)
    {
        // At x 5 the box spans 4.5 to 5.5 and stands between an owl at 0 and a mouse at 10. Its
        // category is environment, so whether it can block the view depends on the mask given to
        // owl().
        const std::string xml = "<node name=\"screen\" position=\"" + at(V2f(x, 0.0f)) +
                                "\"><Box2dBody bodyType=\"static\"/><Path points=\"-0.5 -10, 0.5 -10, 0.5 10, -0.5 10\"/>"
                                "<Box2dFixture collisionCategory=\"environment\" collisionMask=\"dynamic\" sensor=\"" +
                                (sensor ? "true" : "false") + "\"/></node>";
        return load(xml.c_str());
    }
    static void place(Node* node, V2f p)
    {
        // Node and body are moved together so that neither starts the next tick from an old
        // position. Zeroing the velocity drops any speed left from earlier ticks.
        node->setPosition(p);
        Box2dBody* body = bodyOf(node);
        body->setPosition(p);
        body->setVelocity(V2f(0.0f, 0.0f));
    }
    // Contacts, the trigger's batch, then the observer's frame.
    static void look()
    {
        // In the opposite order the observer would choose from the contacts of the tick before.
        tick();
        frameLogic();
    }
    static WorldView* viewOf(Observer* o) { return o->owner()->getComponent<WorldView>(); }
};

// Being chosen and being visible are separate results: in every case the mouse must be the
// intruder, and only the intruderVisible flag differs.
TEST_F(ObserverTest, VisibilityByRangeAndByARayAgainstTheViewMask)
{
    struct Case {
        const char* name;
        const char* view;
        const char* mask;
        int obstacle; // 0 none, 1 a wall at x 5, 2 a sensor at x 5
        float x;      // of the mouse
        bool visible;
        // The default is negative because 0 is a real case, a range equal to the distance.
        float beyondDistance = -1.0f; // >= 0: the range is the distance plus this
    };
    // The range test is strict: with about 10 between the nodes, a range of exactly that distance
    // sees nothing, and 0.01 more sees the mouse. The last case shows that the ray has to hit the
    // mouse itself: with a mask of environment alone nothing stands in the way, yet the mouse
    // stays invisible.
    for (const Case& c : {
             Case{"in range, nothing between", "", "environment,dynamic", 0, 10.0f, true},
             Case{"range 0", "visibleRange=\"0\"", "environment,dynamic", 0, 10.0f, false},
             Case{"range 0, always visible, behind a wall", "visibleRange=\"0\" intruderAlwaysVisible=\"true\"",
                  "environment,dynamic", 1, 10.0f, true},
             Case{"exactly at the range", "", "environment,dynamic", 0, 10.0f, false, 0.0f},
             Case{"just inside the range", "", "environment,dynamic", 0, 10.0f, true, 0.01f},
             Case{"a wall in the mask", "", "environment,dynamic", 1, 10.0f, false},
             Case{"a wall outside the mask", "", "dynamic", 1, 10.0f, true},
             Case{"a sensor", "", "environment,dynamic", 2, 10.0f, true},
             Case{"a mask without the mouse's category", "", "environment", 0, 10.0f, false},
         }) {
        SCOPED_TRACE(c.name);
        Observer* o = owl("", c.view, "", c.mask);
        if (c.obstacle)
            screen(5.0f, c.obstacle == 2);
        Node* m = mouse();
        place(m, V2f(c.x, 0.0f));
        look();
        // The first look() has already chosen the mouse with the default range. Only now is the
        // distance known exactly enough to place the range on it.
        if (c.beyondDistance >= 0.0f) {
            // The node positions as the bodies wrote them back.
            viewOf(o)->setSavedVisibleRange(glm::length(m->position() - o->owner()->position()) + c.beyondDistance);
            // Only the logic frame runs again, without a physics tick, so the distance just
            // measured still holds.
            frameLogic();
        }
        // This is an assertion because the flag read next says nothing about the mouse if another
        // node, or none, was chosen.
        ASSERT_EQ(viewOf(o)->intruder(), m);
        EXPECT_EQ(read<bool>(viewOf(o), "intruderVisible"), c.visible);
        // Without a fresh start the next case would share the world with this owl, mouse and wall.
        releaseComponents();
        startComponents(512);
    }
}

// Three ways to find triggers are checked in turn: a single trigger whatever its name, the one
// with the expected name among several, and an explicit list that replaces both.
TEST_F(ObserverTest, TheOnlyTriggerOrTheOneNamedObserverTriggerOrTheListed)
{
    Observer* only = owl();
    ASSERT_EQ(only->resolvedTriggers().size(), 1u);
    EXPECT_EQ(std::string(only->resolvedTriggers()[0]->name().c_str()), "sight");

    // The matching trigger sits between two others, so taking simply the first or the last one
    // would fail here.
    Node* node = load("<node name=\"heron\"><Trigger name=\"a\"/><Trigger name=\"observerTrigger\"/>"
                      "<Trigger name=\"b\"/><WorldView/><Observer/></node>");
    Observer* o = node->getComponent<Observer>();
    ASSERT_EQ(o->resolvedTriggers().size(), 1u);
    EXPECT_EQ(std::string(o->resolvedTriggers()[0]->name().c_str()), "observerTrigger");

    // Five entries give three triggers. A plain name is looked up on the observer's own node, and
    // a node path works with or without the trigger part. The two entries that match nothing are
    // skipped without disturbing the order, and the sight named twice is kept twice.
    o->setTriggers({Symbolize("b"), Symbolize("missing"), Symbolize(".owl:Trigger(sight)"), Symbolize(".owl"),
                    Symbolize(".nobody:Trigger(x)")});
    std::vector<std::string> names;
    for (Trigger* t : o->resolvedTriggers())
        names.emplace_back(std::string(t->owner()->name().c_str()) + "/" + t->name().c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"heron/b", "owl/sight", "owl/sight"}));
}

TEST_F(ObserverTest, TheNearestIsChosenAndTheObserversOwnPartsNever)
{
    // The talon is a dynamic box around (1, 1) whose mask accepts creature, so it does touch the
    // sight. Only its place below the observer's own node keeps it from being chosen.
    Observer* o = owl("", "", "<node name=\"talon\" position=\"1 1\"><Box2dBody allowSleep=\"false\"/>"
                               "<Path points=\"-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5\"/>"
                               "<Box2dFixture collisionCategory=\"dynamic\" collisionMask=\"creature\"/></node>");
    look();
    EXPECT_FALSE(o->hasIntruder()) << "its own talon is inside its sight";
    Node* far = mouse("far");
    Node* near = mouse("near");
    // Both boxes, at 12 and at 6, lie fully inside the sight, which reaches to 15, so distance
    // alone decides.
    place(far, V2f(12.0f, 0.0f));
    place(near, V2f(6.0f, 0.0f));
    look();
    // The talon is still inside the sight, but the count holds only the two mice.
    EXPECT_EQ(o->intruders().size(), 2u);
    EXPECT_EQ(viewOf(o)->intruder(), near);
    // The box moves from 12 to 3 without leaving the sight, so no new entry announces it. The
    // change of intruder has to come from comparing distances again, 3 against 6.
    place(far, V2f(3.0f, 0.0f));
    look();
    EXPECT_EQ(viewOf(o)->intruder(), far) << "the frame's nearest-node scan";
}

TEST_F(ObserverTest, LeavingOneOfTwoTriggersKeepsTheIntruderButEndsItsReselectionEvents)
{
    // The left area covers x from -15 to 5 and the right one from -5 to 15, so they overlap
    // between -5 and 5. A mouse at 0 spans -1 to 1 and is in both; at -12 it is in the left one
    // only.
    Node* node = load("<node name=\"owl\"><Box2dBody bodyType=\"static\"/>"
                      "<node name=\"left\"><Path points=\"-15 -10, 5 -10, 5 10, -15 10\"/></node>"
                      "<node name=\"right\"><Path points=\"-5 -10, 15 -10, 15 10, -5 10\"/></node>"
                      "<Box2dFixture name=\"fl\" pathNode=\"left\" collisionCategory=\"creature\" collisionMask=\"dynamic\"/>"
                      "<Box2dFixture name=\"fr\" pathNode=\"right\" collisionCategory=\"creature\" collisionMask=\"dynamic\"/>"
                      "<Trigger name=\"a\" fixture=\"fl\"/><Trigger name=\"b\" fixture=\"fr\"/>"
                      "<WorldView/><Observer triggers=\"a,b\" useRaycastForVisibility=\"false\"/></node>");
    Observer* o = node->getComponent<Observer>();
    Node* m = mouse();
    place(m, V2f(0.0f, 0.0f));
    look();
    EXPECT_EQ(o->intruders().size(), 2u) << "inside both: listed twice";
    EXPECT_EQ(viewOf(o)->intruder(), m);
    // The event is fetched once and kept, so the check after the move asks about the same
    // connection.
    Event* vincible = the<EventManager>()->getEvent(m, "vincible");
    EXPECT_TRUE(vincible->isConnected(o));

    // Leaving the right area removes one of the two entries and the event connection with it,
    // although the other entry keeps the mouse as intruder.
    place(m, V2f(-12.0f, 0.0f));
    look();
    EXPECT_EQ(o->intruders().size(), 1u);
    EXPECT_EQ(viewOf(o)->intruder(), m) << "still inside the left one";
    EXPECT_FALSE(vincible->isConnected(o)) << "its events no longer reselect";
}

TEST_F(ObserverTest, ADestroyedIntruderClearsTheViewWithOneEvent)
{
    Observer* o = owl();
    Node* m = mouse();
    place(m, V2f(5.0f, 0.0f));
    look();
    ASSERT_EQ(viewOf(o)->intruder(), m);
    // Listening starts after the mouse was chosen, so the event for that choice is not counted.
    AiHeard& changed = listen(o->owner(), "intruderChanged");
    NodeManager::destroy(m, false);
    // The first look notices the loss. The second shows that an already empty view is not
    // announced again.
    look();
    look();
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_EQ(changed.payloads[0], nullptr);
    EXPECT_FALSE(o->hasIntruder());
}

TEST_F(ObserverTest, AnEmptyPriorityListEmptiesThePrioritizersClassesAtLevelStart)
{
    // The prioritizer starts with the class WorldView, while the observer of the same name brings
    // no list. The observer's empty list replaces the loaded one instead of leaving it alone.
    Node* node = load("<node name=\"heron\"><Prioritizer name=\"eyes\" priorityList=\"WorldView\"/>"
                      "<Trigger/><WorldView/><Observer name=\"eyes\"/></node>");
    EXPECT_EQ(node->getComponent<Observer>()->prioritizer(), node->getComponent<Prioritizer>());
    EXPECT_TRUE(node->getComponent<Prioritizer>()->priorityList().empty());
}

TEST_F(ObserverTest, ThePrioritizerRanksAndAChangeOfItsPrioritiesReselects)
{
    // The shared name "eyes" ties the observer to its prioritizer, and the list ranks nodes that
    // have a WorldView first.
    Observer* o = owl("name=\"eyes\" priorityList=\"WorldView\"", "",
                      "<Prioritizer name=\"eyes\"/>");
    Node* plain = mouse("plain");
    // Built like a mouse but with a WorldView, which puts it in the preferred class. Its mask
    // lacks dynamic, so it does not collide with the plain mouse.
    Node* watcher = load("<node name=\"watcher\" position=\"100 100\"><Box2dBody allowSleep=\"false\"/>"
                         "<Path points=\"-1 -1, 1 -1, 1 1, -1 1\"/><Box2dFixture collisionCategory=\"dynamic\" "
                         "collisionMask=\"creature\"/><WorldView/></node>");
    place(plain, V2f(3.0f, 0.0f));
    place(watcher, V2f(9.0f, 0.0f));
    look();
    EXPECT_EQ(viewOf(o)->intruder(), watcher) << "the better class beats the nearer node";
    // Both boxes are inside the sight, but the list holds one: nodes of a lower class are left
    // out, not just placed later.
    EXPECT_EQ(o->intruders().size(), 1u);
    // There is no look() after this call, so the new choice must be made inside the setter.
    o->setPriorityList({});
    EXPECT_EQ(viewOf(o)->intruder(), plain) << "no ranking: the nearest";
}

TEST_F(ObserverTest, MissingCompanionsAreReportedOnce)
{
    // Notices are counted from this mark, so any that were raised earlier do not matter.
    const size_t before = noticeMark();
    Node* blind = load("<node name=\"blind\"><Trigger/><Observer/></node>");
    frameLogic();
    frameLogic();
    // Two frames and one direct call all meet the missing WorldView, and together they may add one
    // notice only.
    blind->getComponent<Observer>()->selectTarget();
    ASSERT_EQ(noticeMark(), before + 1);
    EXPECT_EQ(notifications().back().text, "Observer: no WorldView on the node; nothing is observed");

    // An observer without a body, looking by ray: by range alone.
    Node* node = load("<node name=\"ghost\"><node name=\"eye\"><Box2dBody bodyType=\"static\"/>"
                      "<Path points=\"-15 -15, 15 -15, 15 15, -15 15\"/>"
                      "<Box2dFixture collisionCategory=\"creature\" collisionMask=\"dynamic\"/><Trigger/></node>"
                      "<WorldView/><Observer triggers=\".ghost.eye:Trigger\"/></node>");
    ASSERT_NE(node, nullptr);
    Observer* o = node->getComponent<Observer>();
    // The trigger sits on the child "eye", which has the body, while the observer's own node has
    // none. Checking that the trigger resolved rules out a bad path as the cause of a later
    // failure.
    ASSERT_EQ(o->resolvedTriggers().size(), 1u);
    Node* m = mouse();
    place(m, V2f(5.0f, 0.0f));
    look();
    look();
    ASSERT_EQ(viewOf(o)->intruder(), m);
    // Ray casting is on by default, but without a body to start from the mouse at distance 5 is
    // judged by the range, and counts as visible.
    EXPECT_TRUE(viewOf(o)->intruderVisible());
    // One notice comes from the blind node above and one from here, although look() ran twice.
    EXPECT_EQ(noticeMark(), before + 2);
    EXPECT_EQ(notifications().back().text, "Observer: no Box2dBody to look from; visibility by range alone");
}

TEST_F(ObserverTest, PropertiesAndDefaults)
{
    Observer* o = owl();
    EXPECT_TRUE(read<bool>(o, "selectClosest"));
    EXPECT_TRUE(read<bool>(o, "useRaycastForVisibility"));
    // Whether there is an intruder follows from the contacts, so it is not written to scene files.
    EXPECT_EQ(o->getProperty("hasIntruder")->saved(), false);
    // The mask text "environment,dynamic" from owl() becomes the two bits 2 and 32, or 34 as a
    // number.
    EXPECT_EQ(o->viewCollisionMask(), u16(2 | 32));
}

} // namespace
