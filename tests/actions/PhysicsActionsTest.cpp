// Physics actions on a body in a running world: the push as an acceleration
// times the model mass, its reversal, the damping moved by what is left,
// and a body destroyed under a running action.
#include "components/box2d/PhysicsFixture.h"

#include "actions/ActionManager.h"
#include "actions/PhysicsActions.h"

#include <cmath>
#include <functional>
#include <memory>

namespace KRN::Test {
namespace {

// The body has zero gravity scale and a mass other than 1, so the velocity read after a tick comes
// from the action alone and a missing mass factor would show.
class PhysicsActionsTest : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        actions = Singleton<ActionManager>::instance();
        actions->init();
        node = load(R"(<node name="fish"><Box2dBody gravityScale="0"/></node>)");
        body = bodyOf(node);
        box(body, V2f(1.0f, 1.0f), 3.0f); // a mass other than 1
    }
    void TearDown() override
    {
        // The manager comes from a singleton, so actions left by one test are killed here, before
        // the base class takes down the world their body lives in.
        actions->killAll();
        PhysicsTest::TearDown();
    }

    // The body's velocity gained in one tick from rest (world units per second).
    V2f velocityAfterOneTick()
    {
        ticks(1);
        // Copied before the body is put to sleep, because Box2D zeroes the velocity of a body set
        // asleep.
        const V2f v = body->velocity();
        body->setAwake(false); // at rest again, forces cleared
        return v;
    }

    static constexpr float h = float(Korrin::TICK_DURATION);
    ActionManager* actions = nullptr;
    Node* node = nullptr;
    Box2dBody* body = nullptr;
};

TEST_F(PhysicsActionsTest, AnAccelerationPushesTimesTheModelMassAndEndsWithTheSecondVector)
{
    // With a mass of 1, force and acceleration would be the same number and the test could not
    // tell them apart.
    ASSERT_GT(std::fabs(body->modelMass() - 1.0f), 0.5f) << "a mass other than 1";
    actions->runAction(new Actions::ApplyAcceleration(body, 1.0f, V2f(10.0f, 0.0f), V2f(0.0f, 0.0f)));
    // Half way from 10 to 0 the acceleration is 5, so one tick of h seconds gives a velocity of 5
    // * h.
    actions->advance(0.5f, 0.5f);
    const V2f first = velocityAfterOneTick();
    EXPECT_NEAR(first.x, 5.0f * h, 1e-4f) << "an acceleration, whatever the mass";
    EXPECT_NEAR(first.y, 0.0f, 1e-6f);
    EXPECT_EQ(actions->numActions(), 1u);

    actions->advance(0.5f, 0.5f);
    EXPECT_EQ(velocityAfterOneTick(), V2f(0.0f, 0.0f));
    EXPECT_EQ(actions->numActions(), 0u) << "retired after the second update";
}

TEST_F(PhysicsActionsTest, AReversedAccelerationRunsBackwardsAndTheOtherWay)
{
    Actions::ApplyAcceleration push(body, 1.0f, V2f(10.0f, 0.0f), V2f(2.0f, 0.0f));
    // Reversing swaps the two ends and negates both. At 0.25 the value is -2 + (-10 + 2) * 0.25 =
    // -4, and at 1 it is -10.
    push.reverse(); // from (-2, 0) to (-10, 0)
    push.update(0.25f);
    EXPECT_NEAR(velocityAfterOneTick().x, -4.0f * h, 1e-4f);
    push.update(0.75f);
    EXPECT_NEAR(velocityAfterOneTick().x, -10.0f * h, 1e-4f);
}

TEST_F(PhysicsActionsTest, ANonFiniteAccelerationIsRefusedByTheBodyAndTheActionStillEnds)
{
    actions->runAction(new Actions::ApplyAcceleration(body, 0.5f, V2f(NAN, 0.0f)));
    mark();
    actions->advance(0.5f, 0.5f);
    EXPECT_NE(logged().find("instable force (nan"), std::string::npos) << logged();
    // NaN compares unequal to everything, so this also fails if the bad force reached the
    // velocity.
    EXPECT_EQ(velocityAfterOneTick(), V2f(0.0f, 0.0f));
    EXPECT_EQ(actions->numActions(), 0u);
}

TEST_F(PhysicsActionsTest, DampingMovesByTheFractionOfWhatIsLeft)
{
    struct Case {
        const char* name;
        std::function<Actions::FiniteTimeAction*(Box2dBody*)> make;
        std::function<float(const Box2dBody*)> read;
    };
    const Case cases[] = {
        {"linear", [](Box2dBody* b) { return new Actions::ChangeLinearDamping(b, 1.0f, 4.0f); },
         [](const Box2dBody* b) { return b->linearDamping(); }},
        {"angular", [](Box2dBody* b) { return new Actions::ChangeAngularDamping(b, 1.0f, 4.0f); },
         [](const Box2dBody* b) { return b->angularDamping(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one body, but the linear one leaves the angular damping at 0, so the
        // start value holds for each.
        ASSERT_FLOAT_EQ(c.read(body), 0.0f);
        std::unique_ptr<Actions::FiniteTimeAction> change(c.make(body));
        change->update(0.5f);
        EXPECT_FLOAT_EQ(c.read(body), 2.0f);
        // The fraction is the elapsed share of the duration, now 1, applied to what is left: 2 +
        // (4 - 2) * 1 = 4.
        change->update(0.5f);
        EXPECT_FLOAT_EQ(c.read(body), 4.0f);
        EXPECT_TRUE(change->isDone());
    }
}

TEST_F(PhysicsActionsTest, ADampingChangeHalfWayReadsWhatOthersWroteMeanwhile)
{
    Actions::ChangeLinearDamping change(body, 1.0f, 4.0f);
    change.update(0.5f);
    // A start remembered from the beginning would give 0 + 4 * 0.75 = 3 below, so 3.25 proves the
    // current value is read.
    body->setLinearDamping(1.0f);
    change.update(0.25f); // at 0.75: 1 + (4 - 1) * 0.75
    EXPECT_FLOAT_EQ(body->linearDamping(), 3.25f);
}

TEST_F(PhysicsActionsTest, ABodyDestroyedMidActionIsLeftAloneAndTheActionsEnd)
{
    actions->runAction(new Actions::ApplyAcceleration(body, 1.0f, V2f(10.0f, 0.0f), V2f(0.0f, 0.0f)));
    actions->runAction(new Actions::ChangeLinearDamping(body, 1.0f, 4.0f));
    actions->runAction(new Actions::ChangeAngularDamping(body, 1.0f, 4.0f));
    actions->advance(0.5f, 0.5f);
    node->removeComponent(body, true);
    body = nullptr;
    // The actions still hold the body they were made with. They must notice it is gone and still
    // use up their second half.
    actions->advance(0.5f, 0.5f);
    EXPECT_EQ(actions->numActions(), 0u);
}

} // namespace
} // namespace KRN::Test
