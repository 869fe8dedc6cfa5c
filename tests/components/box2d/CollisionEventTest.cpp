// Collision events: impacts weighed by approach speed per other body and
// tick, thresholds, intervals, squashes, and the specific decision.
#include "components/box2d/CollisionFixture.h"

#include "components/box2d/CollisionEvent.h"

#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Copies every payload, so a test can still read it after the emit has returned. Events reach the
// recorder through its own address, so it has to stay where it is for as long as they can fire.
struct CollisionContactRecorder {
    std::vector<CollisionEvent::Contact> seen;
    // The payload is untyped and the cast unchecked, so connect this only to events that carry a
    // Contact.
    void on(void* payload) { seen.push_back(*static_cast<CollisionEvent::Contact*>(payload)); }
    void listen(Node* node, const char* name)
    {
        the<EventManager>()->getEvent(node, name)->connectMethod<CollisionContactRecorder, &CollisionContactRecorder::on>(this);
    }
};

// A test builds its crate, feeds solver impulses with hit and then calls evaluate, which is where
// the component judges the sums and sends its event. The recorder is therefore read after
// evaluate, not after hit.
class CollisionEventTest : public CollisionTest {
protected:
    // A crate on the floor with a collision event, approaching the floor at
    // 1 unit per second, so an impact's strength is its summed impulse.
    void SetUp() override
    {
        CollisionTest::SetUp();
        floor = floorNode();
    }

    // A failed ASSERT in here leaves only this method and not the calling test; event is then null
    // and the recorder is not connected.
    void makeCrate(const std::string& attributes, const char* cls = "CollisionEvent")
    {
        crate = crateNode("<" + std::string(cls) + " " + attributes + "/>");
        // hit needs a contact that already exists, and contacts come from a step. The evaluation
        // inside settle runs before listen, so whatever that step measured does not reach the
        // recorder.
        settle();
        event = crate->getComponent<CollisionEvent>();
        ASSERT_NE(event, nullptr);
        // Set after the step, because the solver would take away a velocity that points into the
        // floor.
        bodyOf(crate)->setVelocity(V2f(0.0f, -1.0f));
        recorder.listen(crate, "collision");
    }

    Node* floor = nullptr;
    Node* crate = nullptr;
    CollisionEvent* event = nullptr;
    CollisionContactRecorder recorder;
};

TEST_F(CollisionEventTest, AnImpactCountsFromTheThresholdOnWithTheTickTimeAndTheOtherBody)
{
    struct Case {
        float impulse;
        size_t events;
    };
    // The two values lie on either side of the default threshold. Each is split over the two
    // contact points, so 0.21 arrives as 0.105 and 0.105 and counts only because the points are
    // summed.
    for (const Case c : {Case{0.19f, 0u}, Case{0.21f, 1u}}) {
        SCOPED_TRACE(c.impulse);
        makeCrate("");
        hit(crate, floor, c.impulse * 0.5f, c.impulse * 0.5f);
        evaluate(10.25);
        ASSERT_EQ(recorder.seen.size(), c.events);
        EXPECT_EQ(event->done(), c.events > 0);
        if (c.events) {
            const CollisionEvent::Contact& got = recorder.seen.front();
            EXPECT_NEAR(got.impactStrength, c.impulse, 1e-4f);
            EXPECT_FLOAT_EQ(got.time, 10.25f);
            EXPECT_EQ(got.body, bodyOf(floor));
            EXPECT_NEAR(got.normal.x, 0.0f, 1e-5f);
            EXPECT_NEAR(got.normal.y, -1.0f, 1e-5f) << "from the crate towards the floor";
            EXPECT_NEAR(got.point.y, 1.0f, 0.05f);
        }
        // The next tick starts empty.
        evaluate(20.0);
        EXPECT_EQ(recorder.seen.size(), c.events);
        recorder.seen.clear();
        // The next pass loads another crate with the same name at the same spot, so this one is
        // switched off first.
        crate->setActive(false);
    }
}

TEST_F(CollisionEventTest, NothingCountsWithinMinIntervalOfTheLastAcceptedImpact)
{
    struct Case {
        double gap;
        size_t events;
    };
    // The first impact is accepted at 10.0. With an interval of 0.5 the second is dropped at 10.3
    // and accepted at 10.6.
    for (const Case c : {Case{0.3, 1u}, Case{0.6, 2u}}) {
        SCOPED_TRACE(c.gap);
        makeCrate("minInterval=\"0.5\"");
        hit(crate, floor, 1.0f);
        evaluate(10.0);
        hit(crate, floor, 1.0f);
        evaluate(10.0 + c.gap);
        EXPECT_EQ(recorder.seen.size(), c.events);
        recorder.seen.clear();
        crate->setActive(false);
    }
}

TEST_F(CollisionEventTest, TwoBodiesInOneTickSendOneEventWithTheFirstInKeyOrder)
{
    makeCrate("");
    // The lid's bottom is at 2.98 and the crate's top at 2.99, so they overlap by 0.01 and touch,
    // as the crate and the floor do.
    Node* lid = crateNode("", "lid", 3.98f);
    // The lid came after settle, so it needs a step of its own for its contact. The evaluation
    // clears what that step measured, and the velocity is set again because the step may have
    // changed it.
    Box2dManager::update(float(Korrin::TICK_DURATION));
    evaluate(0.0);
    bodyOf(crate)->setVelocity(V2f(0.0f, -1.0f));
    hit(crate, floor, 1.0f);
    hit(crate, lid, 1.0f);
    evaluate(10.0);
    ASSERT_EQ(recorder.seen.size(), 1u);
    // Both impacts have the same impulse, so strength does not pick the winner; the lower b2Body
    // address does. Which body that is depends on allocation, so it is worked out here. std::less
    // orders unrelated pointers, which a plain comparison does not guarantee.
    b2Body* first = std::min(bodyOf(floor)->body(), bodyOf(lid)->body(), std::less<b2Body*>());
    EXPECT_EQ(recorder.seen.front().body->body(), first);
}

TEST_F(CollisionEventTest, OnceStopsListeningAfterTheFirstEvent)
{
    makeCrate("once=\"true\"");
    hit(crate, floor, 1.0f);
    evaluate(10.0);
    // Stronger than the first and ten seconds later. The last contact still shows 10.0 afterwards,
    // so the impact was not even noted.
    hit(crate, floor, 5.0f);
    evaluate(20.0);
    EXPECT_EQ(recorder.seen.size(), 1u);
    EXPECT_TRUE(event->done());
    EXPECT_FLOAT_EQ(event->lastContact().time, 10.0f);
}

TEST_F(CollisionEventTest, AnEmptyEventSendsNothingButStillStampsTheLastContact)
{
    makeCrate("event=\"\"");
    hit(crate, floor, 1.0f);
    evaluate(10.0);
    EXPECT_TRUE(recorder.seen.empty());
    // done follows the sending and not the accepting: the impact was strong enough to be stamped,
    // yet the event does not count as done.
    EXPECT_FALSE(event->done());
    EXPECT_FLOAT_EQ(event->lastContact().time, 10.0f);
    EXPECT_NEAR(event->lastContact().impactStrength, 1.0f, 1e-4f);
}

TEST_F(CollisionEventTest, BodiesThatDoNotApproachMakeNoImpactWhateverTheImpulse)
{
    makeCrate("threshold=\"0.001\"");
    // The speed along the floor's normal is zero, so even a summed impulse of 100 weighs nothing
    // against a threshold of 0.001.
    bodyOf(crate)->setVelocity(V2f(3.0f, 0.0f)); // sliding along the floor
    hit(crate, floor, 50.0f, 50.0f);
    evaluate(10.0);
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(CollisionEventTest, ADroppedCrateReportsItsLandingAndNothingWhileItRests)
{
    Box2dManager::setGravity(V2f(0.0f, -9.81f));
    // Built by hand, since makeCrate starts on the floor with a set velocity. Here the bottom
    // starts at 5 and falls to the floor's top at 1. With an interval of 0 no tick is skipped, so
    // resting contacts have no interval to hide behind.
    crate = crateNode("<CollisionEvent minInterval=\"0\" threshold=\"0.01\"/>", "crate", 6.0f);
    recorder.listen(crate, "collision");
    double t = 1.0;
    auto run = [&t](int n) {
        for (int i = 0; i < n; ++i) {
            Box2dManager::update(float(Korrin::TICK_DURATION));
            t += Korrin::TICK_DURATION;
            evaluate(t);
        }
    };
    run(180);
    ASSERT_GE(recorder.seen.size(), 1u) << "the landing";
    EXPECT_GT(recorder.seen.front().impactStrength, 0.1f);
    EXPECT_NEAR(recorder.seen.front().normal.y, -1.0f, 1e-3f);
    // The landing may send more than one event, so all are dropped before the resting phase is
    // watched.
    recorder.seen.clear();
    run(180);
    EXPECT_TRUE(recorder.seen.empty()) << "resting contact weighs about nothing";
}

TEST_F(CollisionEventTest, ASquashLetsAWeakImpactCountUntilTheNextTick)
{
    makeCrate("squashThreshold=\"1\" squashAngle=\"-0.5\"");
    Node* lid = crateNode("", "lid", 3.98f);
    Box2dManager::update(float(Korrin::TICK_DURATION));
    evaluate(0.0);
    // Each hit of 0.6 weighs 0.03, and all three together 0.09, which is below the default
    // threshold. Only the squash can let this impact through.
    bodyOf(crate)->setVelocity(V2f(0.0f, -0.05f)); // weak: strength 0.05 per unit of impulse
    // Pressed alternately from below and above, one point each time.
    hit(crate, floor, 0.6f, 0.0f, 1);
    hit(crate, lid, 0.6f, 0.0f, 1);
    hit(crate, floor, 0.6f, 0.0f, 1);
    // The first hit only sets the side. The second and third each come from the side opposite the
    // one before, a dot product of -1 against the limit of -0.5, and add 0.6 each. The sum of 1.2
    // passes the squash threshold of 1.
    EXPECT_NEAR(event->squashImpulse(), 1.2f, 1e-5f);
    evaluate(10.0);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_LT(recorder.seen.front().impactStrength, 0.2f);
    // The next tick's first pre-solve starts over; a weak impact is weak again.
    hit(crate, floor, 0.6f, 0.0f, 1);
    EXPECT_FLOAT_EQ(event->squashImpulse(), 0.0f) << "same side as the last normal";
    evaluate(20.0);
    EXPECT_EQ(recorder.seen.size(), 1u);
}

TEST_F(CollisionEventTest, TheSpecificEventFiltersByDirection)
{
    makeCrate("direction=\"0 2\" directionTolerance=\"0.3\"", "CollisionEventSpecific");
    struct Case {
        V2f normal;
        bool ignored;
    };
    // Against the unit direction (0, 1) the dot products are 1, 0.8 and 0.6, so the tolerance of
    // 0.3 draws its line between the last two. The length 2 of the given direction does not
    // matter.
    for (const Case c : {Case{V2f(0.0f, 1.0f), false}, Case{V2f(0.6f, 0.8f), false}, Case{V2f(0.8f, 0.6f), true}}) {
        SCOPED_TRACE(testing::Message() << c.normal.x << ", " << c.normal.y);
        CollisionEvent::Contact contact;
        contact.impactStrength = 1.0f;
        contact.time = 10.0f;
        contact.normal = c.normal;
        contact.body = bodyOf(floor);
        EXPECT_EQ(event->ignoreCollision(contact, c.normal), c.ignored);
    }
}

TEST_F(CollisionEventTest, TheSpecificEventHasItsOwnThresholdForPartnersStandingStill)
{
    makeCrate("thresholdStationary=\"1\"", "CollisionEventSpecific");
    Node* sleeper = crateNode("", "sleeper", 10.0f);
    Node* mover = crateNode("", "mover", 14.0f);
    // crateNode loads its bodies with allowSleep false, so sleeping is allowed before the body is
    // put to sleep.
    bodyOf(sleeper)->setAllowSleep(true);
    bodyOf(sleeper)->setAwake(false);
    struct Case {
        const char* name;
        Node* other;
        bool ignored;
    };
    // A strength of 0.5 passes the ordinary threshold, so only the stationary one of 1 can reject
    // it. The mover has no velocity either; being awake is what sets it apart.
    for (const Case c : {Case{"static", floor, true}, Case{"asleep", sleeper, true}, Case{"awake", mover, false}}) {
        SCOPED_TRACE(c.name);
        CollisionEvent::Contact contact;
        contact.impactStrength = 0.5f;
        contact.time = 10.0f;
        contact.normal = V2f(0.0f, -1.0f);
        contact.body = bodyOf(c.other);
        EXPECT_EQ(event->ignoreCollision(contact, contact.normal), c.ignored);
    }
    // Fed through the contact: against the static floor 0.5 is not enough.
    hit(crate, floor, 0.5f);
    evaluate(10.0);
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(CollisionEventTest, AFilterOfItsNameChoosesTheOtherSide)
{
    // Named "hit", with a filter of that name passing only the lid; the
    // filter is looked up once the level starts.
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    crate = crateNode(R"(<CollisionEvent name="hit"/><NameFilter name="hit" accept="lid"/>)");
    Node* lid = crateNode("", "lid", 3.98f);
    Box2dManager::update(float(Korrin::TICK_DURATION));
    evaluate(0.0);
    recorder.listen(crate, "collision");
    bodyOf(crate)->setVelocity(V2f(0.0f, -1.0f));
    // Far above the threshold, so only the filter can hold this impact back.
    hit(crate, floor, 5.0f);
    evaluate(10.0);
    EXPECT_TRUE(recorder.seen.empty()) << "the floor is filtered out";
    hit(crate, lid, 5.0f);
    evaluate(20.0);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen.front().body, bodyOf(lid));
}

TEST_F(CollisionEventTest, WithoutABodyTheComponentStaysInert)
{
    Node* loose = load(R"(<node name="loose"><CollisionEvent/></node>)");
    CollisionEvent* inert = loose->getComponent<CollisionEvent>();
    ASSERT_NE(inert, nullptr);
    EXPECT_EQ(inert->body(), nullptr);
    // Switching off and on again has to work with no body to connect to or let go of.
    inert->setActive(false);
    inert->setActive(true);
    evaluate(10.0);
    EXPECT_FALSE(inert->done());
}

} // namespace

// The kept last contact names its other body by handle: once that body's
// node is gone it reads null, also after another node takes the freed slot.
TEST_F(CollisionEventTest, TheLastContactsBodyReadsNullOnceItIsGone)
{
    // The return type turns the handle into a plain pointer, so the checks compare addresses and
    // null.
    auto bodyIn = [](const CollisionEvent::Contact& c) -> Box2dBody* { return c.body; };
    makeCrate("");
    hit(crate, floor, 0.5f, 0.5f);
    evaluate(10.0);
    ASSERT_EQ(recorder.seen.size(), 1u);
    ASSERT_EQ(bodyIn(event->lastContact()), bodyOf(floor));

    NodeManager::destroy(floor, false);
    EXPECT_EQ(bodyIn(event->lastContact()), nullptr);
    EXPECT_EQ(bodyIn(recorder.seen.front()), nullptr) << "a copy of the payload too";
    // A new body is made so that it can take the freed slot; a kept raw pointer would then name
    // this floor. Its top is at -4, well clear of the crate.
    floor = floorNode("newFloor", -5.0f);
    EXPECT_EQ(bodyIn(event->lastContact()), nullptr);
    // Only the handle goes null; the strength, 0.5 + 0.5 at speed 1, is kept by value.
    EXPECT_FLOAT_EQ(event->lastContact().impactStrength, 1.0f);
}
