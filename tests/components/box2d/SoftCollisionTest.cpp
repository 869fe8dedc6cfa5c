// Soft and one-way contacts: counted hard collisions, the one-way test,
// filters, forwarding and the reports of bodies touching.
#include "components/box2d/CollisionFixture.h"

#include "components/box2d/Box2dFixture.h"
#include "components/box2d/SoftCollision.h"

#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

// Drives soft collisions through real physics steps and checks which contacts get solved, which
// are let through and what is reported. Scenes are built from XML strings: a static slab carries
// the soft collision, and small balls are set in or above it. Results are read in two ways: run()
// steps the world while recorders collect the touch events, and held() replays the pre-solve event
// on a contact that is already there. held() therefore needs a run() before it, so that the
// contact exists. The filter component is registered here so that scene strings can use it as a
// tag.
KRN_REGISTER_COMPONENT(NameFilter)

namespace {

// The counterpart of the slab, which has the category environment and the mask dynamic. Balls also
// name dynamic, so they can touch each other and have to be placed apart.
const char* const kSoftMask = "collisionCategory=\"dynamic\" collisionMask=\"dynamic,environment\"";

// Counts the solved steps of a body: post-solve comes only for enabled contacts.
struct SolveCounter {
    int solved = 0;
    void on(void*) { ++solved; }
};

// Keeps names as copies, so the list can be read without the nodes. It connects itself by address
// and so has to stay in place while it listens. One recorder may listen to several nodes, and
// their events then share one list in order of arrival.
struct NodeRecorder {
    std::vector<std::string> names;
    void on(void* payload) { names.push_back(static_cast<Node*>(payload)->name().c_str()); }
    void listen(Node* node, const char* name)
    {
        the<EventManager>()->getEvent(node, name)->connectMethod<NodeRecorder, &NodeRecorder::on>(this);
    }
};

class SoftCollisionTest : public CollisionTest {
protected:
    // A static slab 20 x 1 about (0, 0) carrying a soft collision and filters.
    Node* slab(const std::string& soft, float rotation = 0.0f, const std::string& extra = "")
    {
        // The path is 1 high about the origin, so the unrotated top lies at y 0.5 and the bottom
        // at -0.5. A ball of radius 0.5 just touches at a centre height of 1.0 or -1.0; the
        // positions in the tests are chosen around these numbers.
        const std::string xml = R"(<node name="slab" rotation=")" + std::to_string(rotation) +
                                R"("><Box2dBody bodyType="static"/><Path points="-10 -0.5, 10 -0.5, 10 0.5, -10 0.5"/>
            <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/><SoftCollision )" +
                                soft + "/>" + extra + "</node>";
        Node* node = load(xml.c_str());
        // Both recorders belong to the fixture object, which gtest makes anew for each test.
        // Within one test, each further slab adds to the same lists.
        begins.listen(node, "beginContact");
        ends.listen(node, "endContact");
        return node;
    }

    // A ball of radius 0.5 at p, with node tags.
    static Node* ball(V2f p, const char* name = "ball", u64 tags = 0, const char* body = "")
    {
        // The path is a unit square, which shapeType="circle" turns into the round shape. Sleep is
        // switched off so that a slow or resting ball goes on being stepped.
        const std::string xml = std::string("<node name=\"") + name + "\" position=\"" + std::to_string(p.x) + " " +
                                std::to_string(p.y) + "\"><Box2dBody allowSleep=\"false\" " +
                                body + "/><Path points=\"-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5\"/><Box2dFixture " +
                                kSoftMask + " shapeType=\"circle\"/></node>";
        Node* node = load(xml.c_str());
        // Tags go on before the caller's first step, so the first contact already finds them.
        node->addTags(tags, false);
        return node;
    }

    // Steps the physics first and then runs the post-physics stage of the components, so whatever
    // they do there follows the contacts of the same step. Swapping the two would show the
    // components a world one step old.
    static void run(int n)
    {
        for (int i = 0; i < n; ++i) {
            Box2dManager::update(float(Korrin::TICK_DURATION));
            ComponentManager::updateComponents(UpdateStage::TickPostPhysics);
        }
    }

    // Whether slab's pre-solve leaves the contact with other enabled.
    static bool held(Node* soft, Node* other)
    {
        // A missing contact is reported by EXPECT and an early return, because the ASSERT macros
        // of gtest can't be used in a function that returns a value.
        b2Contact* contact = contactBetween(soft, other);
        EXPECT_NE(contact, nullptr);
        if (!contact)
            return false;
        // Box2D enables a contact again each time it updates it, before pre-solve. The same is
        // done here, so a contact disabled by an earlier call doesn't count as refused in this
        // one.
        contact->SetEnabled(true);
        Box2dContact record;
        record.contact = contact;
        // Box2D decides by itself which fixture is A. The record is filled with the soft one
        // first, whichever side it is on.
        const bool softIsA = contact->GetFixtureA()->GetBody() == bodyOf(soft)->body();
        fillContactData(&record, softIsA ? contact->GetFixtureA() : contact->GetFixtureB(),
                        softIsA ? contact->GetFixtureB() : contact->GetFixtureA());
        // The record lives on the stack, so listeners may use it only during the emit. Their
        // answer is the enabled flag of the contact itself.
        the<EventManager>()->getEvent(soft, "onPreSolveCollision")->emit(&record);
        return contact->IsEnabled();
    }

    NodeRecorder begins;
    NodeRecorder ends;
};

TEST_F(SoftCollisionTest, ABallIsSolvedOnceThenPassesWithItsArrivalVelocity)
{
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    Node* s = slab("");
    Node* b = ball(V2f(0.0f, 1.5f));
    bodyOf(b)->setVelocity(V2f(2.0f, -3.0f));
    // Post-solve events have to be switched on for the body, or the counter would stay at 0.
    bodyOf(b)->setUsePostSolveEvent(true);
    SolveCounter counter;
    the<EventManager>()->getEvent(b, "onPostSolveCollision")->connectMethod<SolveCounter, &SolveCounter::on>(&counter);
    // Until its first contact, which is solved in the step it begins.
    int steps = 0;
    V2f arrival;
    // The velocity is taken before each step, so at the end it is the one the ball had going into
    // the step of first contact. The limit of 180 steps turns a contact that never comes into a
    // failed assertion instead of an endless loop.
    while (begins.names.empty() && steps++ < 180) {
        arrival = bodyOf(b)->velocity();
        run(1);
    }
    ASSERT_EQ(begins.names, std::vector<std::string>{"ball"});
    EXPECT_EQ(counter.solved, 1) << "one hard collision";
    EXPECT_NEAR(bodyOf(b)->velocity().x, arrival.x, 1e-4f) << "given back its arrival velocity";
    // The comparison is with the velocity before the step, so the gravity of that step is not in
    // the returned value either.
    EXPECT_NEAR(bodyOf(b)->velocity().y, arrival.y, 1e-4f);
    run(180);
    EXPECT_EQ(counter.solved, 1);
    // Below -1.0 the ball has left the underside at -0.5 by more than its radius.
    EXPECT_LT(bodyOf(b)->position().y, -1.0f) << "through the slab";
    EXPECT_EQ(begins.names.size(), 1u);
    EXPECT_EQ(ends.names, std::vector<std::string>{"ball"});
    EXPECT_EQ(s->getComponent<SoftCollision>()->numBodiesInside(), 0u);
    EXPECT_TRUE(s->hasAnyTags(SoftCollision::TagSoftCollision | SoftCollision::TagSemipermeable));
    EXPECT_TRUE(s->hasAnyTags(SoftCollision::TagSingleSoftCollision));
}

TEST_F(SoftCollisionTest, NumHardCollisionsIsTheNumberOfSolvedSteps)
{
    for (const u32 n : {0u, 3u}) {
        SCOPED_TRACE(n);
        Node* s = slab("numHardCollisions=\"" + std::to_string(n) + "\"");
        // The single-collision tag goes with the default of one hard collision; neither 0 nor 3
        // carries it.
        EXPECT_FALSE(s->hasAnyTags(SoftCollision::TagSingleSoftCollision));
        Node* b = ball(V2f(0.0f, 1.0f));
        bodyOf(b)->setVelocity(V2f(0.0f, -3.0f));
        bodyOf(b)->setUsePostSolveEvent(true);
        SolveCounter counter;
        the<EventManager>()->getEvent(b, "onPostSolveCollision")->connectMethod<SolveCounter, &SolveCounter::on>(&counter);
        run(120);
        EXPECT_EQ(counter.solved, int(n));
        // Takes both out of the world, since the next round builds its slab and ball at the same
        // places.
        s->setActive(false);
        b->setActive(false);
    }
}

TEST_F(SoftCollisionTest, OneWayObjectsHoldTaggedBodiesFromAboveOnly)
{
    struct Case {
        const char* name;
        V2f at;
        float slabRotation;
        const char* body;
        bool held;
    };
    // Each ball overlaps the slab by 0.01, so one step is enough to make a contact: 0.99 against
    // 0.5 + 0.5 from above and below, 10.49 against 10 + 0.5 from the side. On the slope the ball
    // lies 0.99 along (-0.6, 0.8), a unit vector, as 0.6435011 has the sine 0.6 and the cosine
    // 0.8. The upward part 0.8 fails the ball's own 0.9 but meets the default.
    for (const Case c : {Case{"on top", V2f(0.0f, 0.99f), 0.0f, "", true},
                         Case{"from below", V2f(0.0f, -0.99f), 0.0f, "", false},
                         Case{"from the side", V2f(10.49f, 0.0f), 0.0f, "", false},
                         Case{"slope (0.6, 0.8), own angle 0.9", V2f(-0.6f, 0.8f) * 0.99f, -0.6435011f,
                              "semipermeabilityAngle=\"0.9\"", false},
                         Case{"slope (0.6, 0.8), default", V2f(-0.6f, 0.8f) * 0.99f, -0.6435011f, "", true}}) {
        SCOPED_TRACE(c.name);
        Node* s = slab("", c.slabRotation);
        Node* b = ball(c.at, "ball", SoftCollision::TagUseSemipermeability, c.body);
        run(1);
        EXPECT_EQ(held(s, b), c.held);
        // A counted collision would be used up by now; the one-way answer depends on the direction
        // and stays.
        EXPECT_EQ(held(s, b), c.held) << "the same every step";
        s->setActive(false);
        b->setActive(false);
    }
}

TEST_F(SoftCollisionTest, UntaggedBodiesAreCountedAndStaticCollidersCollideButAreReported)
{
    Node* s = slab("");
    Node* b = ball(V2f(0.0f, 0.99f));
    run(1);
    // Placed like the "on top" case but without the tag, so counting decides. The step in run(1)
    // used up the one collision.
    EXPECT_FALSE(held(s, b)) << "counted: its one hard collision is spent";

    // A soft crate on a static floor: the floor collides normally, and is reported.
    Node* floor = floorNode("ground", -20.0f);
    // With 0 hard collisions a dynamic body would be let through at once, so being held here shows
    // that the static floor is not counted.
    Node* crate = crateNode("<SoftCollision numHardCollisions=\"0\"/>", "crate", -18.01f);
    begins.listen(crate, "beginContact");
    run(1);
    EXPECT_TRUE(held(crate, floor));
    EXPECT_TRUE(held(crate, floor));
    // The list already holds the ball from the slab, so the last entry is the one to look at.
    EXPECT_EQ(begins.names.back(), "ground");
}

TEST_F(SoftCollisionTest, PassAndBlockFiltersExemptBodiesWithoutReports)
{
    Node* s = slab(R"(passFilterName="pass" blockFilterName="block")", 0.0f,
                   R"(<NameFilter name="pass" accept="ghost"/><NameFilter name="block" accept="rock"/>)");
    // The balls stand 5 apart, so they touch the slab but not each other.
    Node* ghost = ball(V2f(-5.0f, 0.99f), "ghost");
    Node* rock = ball(V2f(5.0f, 0.99f), "rock");
    Node* plain = ball(V2f(0.0f, 0.99f), "plain");
    run(1);
    EXPECT_EQ(begins.names, std::vector<std::string>{"plain"});
    // Repeated to show that neither answer is used up: the count of one hard collision would have
    // changed by the second round.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(held(s, ghost));
        EXPECT_TRUE(held(s, rock));
    }
    EXPECT_FALSE(held(s, plain));
}

TEST_F(SoftCollisionTest, AForwardingChildHandsItsContactsToTheParent)
{
    // Only the plank has a fixture, and its contacts go one level up to the raft. The two numbers
    // differ on purpose: 0 lets the ball through, 5 would still hold it, so the answer tells whose
    // rule was applied.
    const std::string xml = std::string(R"(<node name="raft"><Box2dBody bodyType="static"/>
        <SoftCollision numHardCollisions="0"/>
        <node name="plank" position="0 0"><Box2dBody bodyType="static"/>
            <Path points="-10 -0.5, 10 -0.5, 10 0.5, -10 0.5"/>
            <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/>
            <SoftCollision forwardCount="1" numHardCollisions="5"/></node></node>)");
    Node* raft = load(xml.c_str());
    Node* plank = raft->getChild(Symbolize("plank"), false);
    ASSERT_NE(plank, nullptr);
    begins.listen(raft, "beginContact");
    NodeRecorder plankBegins;
    plankBegins.listen(plank, "beginContact");
    Node* b = ball(V2f(0.0f, 0.99f));
    run(1);
    EXPECT_EQ(begins.names, std::vector<std::string>{"ball"});
    EXPECT_TRUE(plankBegins.names.empty());
    EXPECT_NE(raft->getComponent<SoftCollision>()->bodyInside(bodyOf(b)), nullptr);
    EXPECT_EQ(plank->getComponent<SoftCollision>()->numBodiesInside(), 0u);
    // The event is emitted on the plank, because the touching fixture belongs to its body.
    EXPECT_FALSE(held(plank, b)) << "the parent's numHardCollisions 0 rules";
}

TEST_F(SoftCollisionTest, TheInclinationTestTakesItsOwnThresholdOutsideZeroToOne)
{
    Node* s = slab("");
    const SoftCollision* soft = s->getComponent<SoftCollision>();
    // True means an inclination under the threshold: 0.5 is not under 0.4, but it is under the
    // component's own threshold, which -1 and 1.5 fall back to. Together with the slope of 0.8
    // held above, this puts the default between 0.5 and 0.8.
    EXPECT_TRUE(soft->checkSemipermeableInclination(V2f(0.0f, 0.5f), -1.0f));
    EXPECT_FALSE(soft->checkSemipermeableInclination(V2f(0.0f, 0.5f), 0.4f));
    EXPECT_TRUE(soft->checkSemipermeableInclination(V2f(0.0f, 0.5f), 1.5f));
}

} // namespace
