// OnCollision: point 0's normal impulse, per unit of mass, on the frame clock,
// against named nodes.
#include "components/box2d/CollisionFixture.h"

#include "components/box2d/Box2dFixture.h"
#include "components/box2d/OnCollision.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

// Each test puts a crate on a floor, feeds it chosen impulses with hit() and lets evaluate() turn
// the pending impact into an event. The recorder counts those events, while the component's
// getters tell what was stored. The game clock is set by hand before the hits, because acceptance
// depends on the time since the last counted one.
class OnCollisionTest : public CollisionTest {
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        floor = floorNode();
    }

    // A crate of mass 2 on the floor.
    void makeCrate(const std::string& attributes)
    {
        crate = crateNode("<OnCollision " + attributes + "/>");
        settle();
        b2MassData mass{};
        mass.mass = 2.0f;
        mass.I = 1.0f;
        // Replaces the mass Box2D computed from the fixtures, so that impulses divide by exactly
        // 2. Creating another fixture with density on the body would recompute it.
        bodyOf(crate)->body()->SetMassData(&mass);
        reaction = crate->getComponent<OnCollision>();
        ASSERT_NE(reaction, nullptr);
        // Connected after settling, so contacts made while the crate comes to rest are not
        // counted.
        recorder.listen(crate, "collision");
    }

    Node* floor = nullptr;
    Node* crate = nullptr;
    OnCollision* reaction = nullptr;
    EventRecorder recorder;
};

TEST_F(OnCollisionTest, PointZerosImpulsePerMassIsComparedWithTheThreshold)
{
    struct Case {
        const char* name;
        float j0, j1;
        int events;
        float strength;
    };
    // 0.5 / 2 = 0.25 passes and 0.3 / 2 = 0.15 does not, so the default threshold lies between
    // them. Point 1's 50 would be 25 per unit of mass, yet it is ignored.
    for (const Case c : {Case{"0.5 over mass 2", 0.5f, 0.0f, 1, 0.25f}, Case{"0.3 over mass 2", 0.3f, 0.0f, 0, 0.0f},
                         Case{"point 1 only", 0.0f, 50.0f, 0, 0.0f}}) {
        SCOPED_TRACE(c.name);
        makeCrate("");
        the<Korrin>()->setCurrentTime(10.0);
        hit(crate, floor, c.j0, c.j1);
        evaluate(10.0);
        EXPECT_EQ(recorder.calls, c.events);
        EXPECT_FLOAT_EQ(reaction->lastImpactStrength(), c.strength);
        if (c.events) {
            EXPECT_EQ(recorder.last, reaction) << "the payload is the component";
            EXPECT_EQ(reaction->lastOtherBody(), bodyOf(floor));
            EXPECT_NEAR(reaction->lastPoint().y, 1.0f, 0.05f);
        }
        // The recorder is cleared in place, because the events hold its address. The old crate is
        // switched off so that it takes no part in the next case.
        recorder = EventRecorder();
        crate->setActive(false);
    }
}

TEST_F(OnCollisionTest, OnlyExactNodeNamesCount)
{
    struct Case {
        const char* nodes;
        int events;
    };
    // An impulse of 2 over mass 2 is well above the threshold, so the name alone decides. "flo" is
    // only a prefix of "floor" and must fail, while one match in a comma-separated list is enough.
    for (const Case c : {Case{"floor", 1}, Case{"flo", 0}, Case{"wall,floor", 1}}) {
        SCOPED_TRACE(c.nodes);
        makeCrate(std::string("nodes=\"") + c.nodes + "\"");
        the<Korrin>()->setCurrentTime(10.0);
        hit(crate, floor, 2.0f);
        evaluate(10.0);
        EXPECT_EQ(recorder.calls, c.events);
        recorder = EventRecorder();
        crate->setActive(false);
    }
}

TEST_F(OnCollisionTest, HitsWithinMinIntervalOnTheFrameClockCountOnce)
{
    makeCrate("minInterval=\"0.5\"");
    // Before the clock passes minInterval nothing counts (the record starts at 0).
    the<Korrin>()->setCurrentTime(0.3);
    hit(crate, floor, 2.0f);
    evaluate(0.3);
    EXPECT_EQ(recorder.calls, 0);
    the<Korrin>()->setCurrentTime(10.0);
    hit(crate, floor, 2.0f);
    hit(crate, floor, 4.0f); // the same frame: blocked by the first
    evaluate(10.0);
    the<Korrin>()->setCurrentTime(10.2);
    hit(crate, floor, 2.0f);
    evaluate(10.2);
    EXPECT_EQ(recorder.calls, 1);
    // 2 / 2 = 1 comes from the first hit. The blocked second one would have left 4 / 2 = 2.
    EXPECT_FLOAT_EQ(reaction->lastImpactStrength(), 1.0f);
    // 10.6 is 0.6 after the hit counted at 10.0, but only 0.4 after the one blocked at 10.2. It
    // counts, so a blocked hit does not restart the interval.
    the<Korrin>()->setCurrentTime(10.6);
    hit(crate, floor, 2.0f);
    evaluate(10.6);
    EXPECT_EQ(recorder.calls, 2);
}

TEST_F(OnCollisionTest, AStaticOwnBodyComparesTheRawImpulse)
{
    // Mass 0 must not make every touch infinite.
    Node* rock = crateNode("<OnCollision/>", "rock", 1.99f, "static");
    Node* ball = crateNode("", "ball", 3.98f);
    Box2dManager::update(float(Korrin::TICK_DURATION));
    // Uses up any impact from the step itself before the recorder listens.
    evaluate(0.0);
    recorder.listen(rock, "collision");
    OnCollision* onRock = rock->getComponent<OnCollision>();
    the<Korrin>()->setCurrentTime(10.0);
    hit(rock, ball, 0.1f);
    evaluate(10.0);
    EXPECT_EQ(recorder.calls, 0);
    // The hit refused as too weak does not block this one at the same time.
    hit(rock, ball, 0.3f);
    evaluate(10.0);
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_FLOAT_EQ(onRock->lastImpactStrength(), 0.3f);
}

TEST_F(OnCollisionTest, DeactivatingUnsubscribesAndAnEmptyEventIsStillConsumed)
{
    makeCrate("event=\"\"");
    the<Korrin>()->setCurrentTime(10.0);
    hit(crate, floor, 2.0f);
    EXPECT_TRUE(reaction->pending());
    evaluate(10.0);
    EXPECT_FALSE(reaction->pending());
    EXPECT_EQ(recorder.calls, 0);
    reaction->setActive(false);
    // Ten seconds on, minInterval cannot be what stops the hit. Had it been taken, the strength
    // would read 8 / 2 = 4 instead of 1.
    the<Korrin>()->setCurrentTime(20.0);
    hit(crate, floor, 8.0f);
    EXPECT_FALSE(reaction->pending());
    EXPECT_FLOAT_EQ(reaction->lastImpactStrength(), 1.0f);
}

} // namespace

// The last impact's other body and both fixtures outlive the tick behind the
// getters: once their node is gone they read null, also after another node
// takes the freed slots.
TEST_F(OnCollisionTest, TheLastOtherBodyAndFixturesReadNullOnceTheyAreGone)
{
    makeCrate("");
    the<Korrin>()->setCurrentTime(10.0);
    hit(crate, floor, 2.0f);
    evaluate(10.0);
    ASSERT_EQ(recorder.calls, 1);
    ASSERT_EQ(reaction->lastOtherBody(), bodyOf(floor));
    ASSERT_EQ(reaction->lastOtherFixture(), floor->getComponent<Box2dFixture>());
    ASSERT_EQ(reaction->lastOwnFixture(), crate->getComponent<Box2dFixture>());

    NodeManager::destroy(floor, false);
    EXPECT_EQ(reaction->lastOtherBody(), nullptr);
    EXPECT_EQ(reaction->lastOtherFixture(), nullptr);
    // The crate still exists, so its own fixture stays readable: each reference lapses by itself.
    EXPECT_EQ(reaction->lastOwnFixture(), crate->getComponent<Box2dFixture>());

    // The new floor's body and fixture may land in the freed slots, where a lookup by slot alone
    // would return them as the old ones.
    floor = floorNode("newFloor", -5.0f);
    EXPECT_EQ(reaction->lastOtherBody(), nullptr);
    EXPECT_EQ(reaction->lastOtherFixture(), nullptr);
}
