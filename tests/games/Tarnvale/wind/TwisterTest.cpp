// The twister on a real trigger with real bodies, gravity off, the twister
// at the origin: the pull, the fling, catching one body at a time, its
// active state, and bodies or twisters that go away mid-hold.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/wind/Twister.h"
#include "math/Math.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// Each test loads a twister and bodies around it, ticks so the trigger reports them, and reads the
// bodies back. The tests lean on the order inside tick(): contacts from a step reach the twister
// in postPhysics, after the pull of that tick, so the first tick only catches a body and the
// second is the first to move it.
class TwisterTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        // With gravity off, a velocity change comes from the twister alone, so the tests can
        // compare velocities with worked-out values.
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
        std::srand(1);
    }

    // A twister whose trigger covers -12..12 on both axes.
    Twister* twister(const std::string& attributes = "", const std::string& children = "")
    {
        // The node has no position, so positions given to crate() are also offsets from the
        // whirl's centre. The children text goes in beside the components, as child nodes of the
        // twister.
        m_twister = load(R"(<node name="twister"><Box2dBody bodyType="static"/>
            <Path points="-12 -12, 12 -12, 12 12, -12 12"/>
            <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/><Trigger/>
            <Twister )" + attributes + "/>" + children + "</node>");
        return m_twister->getComponent<Twister>();
    }
    // A crate of half size 0.5 at p, configured with dampings 0.5 and 0.3
    // and gravity scale 0.5; crates do not touch each other.
    static KRN::Node* crate(const std::string& name, KRN::V2f p, float density = 1.0f, const std::string& more = "")
    {
        // The box measures 1 by 1, so the mass equals the density: 1 by default, 3 with density 3.
        // The collision mask names only the twister's category.
        return load("<node name=\"" + name + "\" position=\"" + std::to_string(p.x) + " " + std::to_string(p.y) +
                    R"("><Box2dBody linearDamping="0.5" angularDamping="0.3" gravityScale="0.5"/>
            <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
            <Box2dFixture density=")" + std::to_string(density) +
                    R"(" collisionCategory="dynamic" collisionMask="environment"/>)" + more + "</node>");
    }
    // A tick as the loop runs it, the twister's stage included.
    static void tick()
    {
        control();
        // The held body's pull must come before step() for the same tick to turn it into velocity.
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
        step();
        postPhysics();
    }
    // Frames of three ticks and the due tasks, up to game time t.
    void runTo(double t)
    {
        // The small margin keeps a sum of 1/60 steps that lands a hair short of t from costing one
        // more frame. A t between two frames is overshot by less than 1/60 s.
        while (the<KRN::GameClock>()->gameTime() < t - 1e-9) {
            // Three ticks to a frame of 1/60 s make a tick 1/180 s, which is where the 180 in the
            // pull test comes from.
            for (int i = 0; i < 3; ++i)
                tick();
            endFrame(1.0 / 60.0);
            // Called after the frame's tasks, so it already sees a release that came due in this
            // frame.
            if (onFrame)
                onFrame(the<KRN::GameClock>()->gameTime());
        }
    }
    static double now() { return the<KRN::GameClock>()->gameTime(); }

    // The node of the latest twister() call. It is a bare pointer and dangles once the node is
    // destroyed, so a test that may destroy it early keeps the handle instead.
    KRN::Node* m_twister = nullptr;
    // Outlives the locals its lambda captures by reference: a test that calls runTo() again after
    // those are gone must clear it first.
    std::function<void(double)> onFrame;
};

void expectNearTwist(KRN::V2f actual, KRN::V2f expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

} // namespace

TEST_F(TwisterTest, RegistersItsSixValuesInOrderWithTheirDefaults)
{
    // The comparison is of whole lists, so a new, renamed or reordered property fails here.
    const std::vector<std::string> names{"twistDurationRange", "distanceRange", "twistAngleRange",
                                         "twistForceRange",    "damping",       "spitOutForce"};
    EXPECT_EQ(classPropertyNames("Twister"), names);
    // Each value differs from its default below, so an attribute that is not read shows up as a
    // mismatch.
    Twister* t = twister(R"(twistDurationRange="2 3" distanceRange="1 9" twistAngleRange="10 80" )"
                         R"(twistForceRange="50 60" damping="4" spitOutForce="7")");
    EXPECT_EQ(t->twistDurationRange, KRN::V2f(2.0f, 3.0f));
    EXPECT_EQ(t->distanceRange, KRN::V2f(1.0f, 9.0f));
    EXPECT_EQ(t->twistAngleRange, KRN::V2f(10.0f, 80.0f));
    EXPECT_EQ(t->twistForceRange, KRN::V2f(50.0f, 60.0f));
    EXPECT_EQ(t->damping, 4.0f);
    EXPECT_EQ(t->spitOutForce, 7.0f);
    // Built without any XML, so these are the defaults of the definition itself.
    const Twister::Def d;
    EXPECT_EQ(d.twistDurationRange, KRN::V2f(1.0f, 1.0f));
    EXPECT_EQ(d.distanceRange, KRN::V2f(0.5f, 7.0f));
    EXPECT_EQ(d.twistAngleRange, KRN::V2f(20.0f, 70.0f));
    EXPECT_EQ(d.twistForceRange, KRN::V2f(100.0f, 300.0f));
    EXPECT_EQ(d.damping, 2.0f);
    EXPECT_EQ(d.spitOutForce, 20.0f);
}

// From rest, with no damping, one tick of the pull gives velocity F / 180
// whatever the mass: the force acts as an acceleration.
TEST_F(TwisterTest, PullsInAndTurnsCounterClockwiseByDistance)
{
    struct Case {
        const char* what;
        const char* distanceRange;
        KRN::V2f at;
        KRN::V2f force;
    };
    // Distance picks a point between both pairs of ends. At 3.75 in 0.5 to 7 it is (3.75 - 0.5) /
    // 6.5 = 0.5, so the angle is 20 + 0.5 * 50 = 45 degrees and the force 100 + 0.5 * 200 = 200.
    // The inward direction (-1, 0) turned by 45 degrees and scaled gives (-141.42, -141.42).
    // Outside the range the nearer end counts, and equal ends must not divide by zero.
    const Case cases[] = {
        {"halfway: 45 degrees, 200", "0.5 7", {3.75f, 0.0f}, {-141.42f, -141.42f}},
        {"at the centre: along (1, 0) turned 20 degrees, 100", "0.5 7", {0.0f, 0.0f}, {93.97f, 34.20f}},
        {"beyond the far end: 70 degrees, 300", "0.5 7", {10.0f, 0.0f}, {-102.61f, -281.91f}},
        {"equal ends, near: the far end", "5 5", {1.0f, 0.0f}, {-102.61f, -281.91f}},
        {"equal ends, far: the far end", "5 5", {0.0f, 9.0f}, {281.91f, -102.61f}},
    };
    for (float density : {1.0f, 3.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (density == 1.0f ? ", density 1" : ", density 3"));
            // Damping 0 keeps the physics step from shaving the velocity, which would spoil the
            // exact F / 180.
            Twister* t = twister(std::string("damping=\"0\" twistDurationRange=\"5 5\" distanceRange=\"") +
                                 c.distanceRange + "\"");
            KRN::Box2dBody* body = bodyOf(crate("crate", c.at, density));
            tick();
            ASSERT_TRUE(t->holding());
            // Caught after the step, so nothing has pulled it yet; the next tick is the first and
            // only one measured.
            ASSERT_EQ(body->velocity(), KRN::V2f(0.0f, 0.0f));
            tick();
            expectNearTwist(body->velocity(), c.force / 180.0f, 0.002f, "velocity after one tick");
            // Ends the case by dropping all components, so t and body must not be used past this
            // point. Without it, the next case would share the world with this twister and crate.
            KRN::Test::releaseComponents();
            KRN::Test::startComponents(512);
        }
    }
}

// Released where it sits, at rest, by its task's call or by switching the
// twister off: the impulse along the whirl's tangent, full when it points
// up, a fifth when down; the body's own settings back but gravity scale 1;
// "recover" a second later.
TEST_F(TwisterTest, FlingsAlongTheTangentAndTheBodyRecoversASecondLater)
{
    struct Case {
        KRN::V2f at;
        // The crate is at rest and has mass 1, so the impulse, the velocity change and the final
        // velocity are the same number.
        KRN::V2f change;
        bool switchedOff;
    };
    // The whirl runs clockwise: up on the left, right at the top, down on the right, left at the
    // bottom. With the default spitOutForce of 20, up gives 20, down 20 / 5 = 4, and the two
    // sideways cases 12, midway between them.
    const Case cases[] = {
        {{-3.0f, 0.0f}, {0.0f, 20.0f}, false},
        {{3.0f, 0.0f}, {0.0f, -4.0f}, false},
        {{0.0f, -3.0f}, {-12.0f, 0.0f}, false},
        {{0.0f, 3.0f}, {12.0f, 0.0f}, false},
        {{-3.0f, 0.0f}, {0.0f, 20.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + " " + std::to_string(c.at.y) + (c.switchedOff ? " switched off" : ""));
        // A hold of 5 s outlasts the whole case, so the release is the one made here and not the
        // timed one.
        Twister* t = twister(R"(twistDurationRange="5 5")");
        KRN::Node* node = crate("crate", c.at);
        KRN::Box2dBody* body = bodyOf(node);
        EnvironmentEars ears;
        ears.listen(node, {"recover"});
        // Exactly one tick: the body is caught but not yet pulled, so it is still at rest when
        // flung.
        tick();
        ASSERT_TRUE(t->holding());
        const double released = now();
        if (c.switchedOff)
            t->setActive(false);
        else
            t->spitOut();
        expectNearTwist(body->velocity(), c.change, 1e-4f, "velocity change");
        EXPECT_FLOAT_EQ(body->angularVelocity(), 10.0f);
        EXPECT_FLOAT_EQ(body->linearDamping(), 0.5f);
        EXPECT_FLOAT_EQ(body->angularDamping(), 0.3f);
        EXPECT_FLOAT_EQ(body->gravityScale(), 1.0f);
        EXPECT_FALSE(t->holding());
        EXPECT_FALSE(t->active());
        // An early release has to take the timed one with it, or that task would come due later
        // with no hold to end.
        EXPECT_FALSE(the<KRN::TaskManager>()->isPending(t->spitOutTask()));
        onFrame = [&](double time) {
            if (!ears.names.empty() && ears.payloads.size() == 1 && time - released < 0.99)
                ADD_FAILURE() << "recover early, at " << time - released;
        };
        // The two checks sit either side of one second, each by more than a frame of 0.0167 s: a
        // frame overshot from 0.98 still ends before 1, and 1.02 leaves room for the task to have
        // run.
        runTo(released + 0.98);
        EXPECT_TRUE(ears.names.empty());
        runTo(released + 1.02);
        EXPECT_EQ(ears.names, std::vector<std::string>{"recover"});
        EXPECT_EQ(ears.payloads, std::vector<void*>{nullptr});
        // The lambda refers to ears and released, which end with this pass of the loop.
        onFrame = nullptr;
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
}

TEST_F(TwisterTest, CatchesOneBodyAtATimeAndTheOneStillInsideWhenItLetsGo)
{
    Twister* t = twister(R"(twistDurationRange="1.5 1.5")");
    EXPECT_FALSE(t->active()) << "free, without particle systems";
    KRN::Node* first = crate("first", {-4.0f, 0.0f});
    KRN::Box2dBody* body = bodyOf(first);
    EnvironmentEars ears;
    ears.listen(first, {"whirl", "recover"});
    tick();
    const double caught = now();
    ASSERT_EQ(ears.names, std::vector<std::string>{"whirl"});
    EXPECT_EQ(ears.payloads.at(0), t);
    EXPECT_TRUE(t->holding());
    EXPECT_EQ(t->body(), body);
    EXPECT_TRUE(t->active()) << "catching activates it";
    // The twister's damping, 2 by default, replaces both of the crate's own, 0.5 and 0.3, for the
    // length of the hold.
    EXPECT_FLOAT_EQ(body->linearDamping(), 2.0f);
    EXPECT_FLOAT_EQ(body->angularDamping(), 2.0f);
    EXPECT_FLOAT_EQ(body->gravityScale(), 0.2f);

    // A second crate comes in while the first is held: passed over until
    // the first goes, then caught where it stays.
    KRN::Node* second = crate("second", {6.0f, 6.0f});
    EnvironmentEars others;
    others.listen(second, {"whirl"});
    double released = -1.0;
    bool whirledWhileHeld = false;
    onFrame = [&](double time) {
        // Asks for the body rather than holding(): the twister can take the second crate as it
        // drops the first, and holding() would then read true throughout.
        if (released < 0.0 && t->body() != body)
            released = time;
        // Runs after released is set, so a whirl sent in the very frame of the release does not
        // count as sent during the hold.
        whirledWhileHeld = whirledWhileHeld || (released < 0.0 && !others.names.empty());
    };
    // The second hold starts about 1.5 s after the first and lasts 1.5 s itself, so at 2 s the
    // second crate is still held.
    runTo(caught + 2.0);
    // The release is noticed once a frame, hence up to one frame of slack.
    EXPECT_NEAR(released - caught, 1.5, 1.0 / 60.0 + 1e-6);
    EXPECT_FALSE(whirledWhileHeld) << "one body at a time";
    EXPECT_EQ(others.names, std::vector<std::string>{"whirl"});
    EXPECT_EQ(t->body(), bodyOf(second)) << "the one inside, at the release";
    EXPECT_FLOAT_EQ(body->gravityScale(), 1.0f) << "the first let go";
    EXPECT_EQ(std::count(ears.names.begin(), ears.names.end(), std::string("whirl")), 1) << "not the one it let go";
}

// Switched off while holding, it lets go and catches nothing else.
TEST_F(TwisterTest, SwitchedOffItCatchesNoneOfWhatIsInside)
{
    Twister* t = twister(R"(twistDurationRange="1.5 1.5")");
    KRN::Node* first = crate("first", {-4.0f, 0.0f});
    tick();
    ASSERT_EQ(t->body(), bodyOf(first));
    KRN::Node* second = crate("second", {6.0f, 6.0f});
    // The second crate needs this tick to enter the trigger; otherwise there would be nothing
    // inside to refuse.
    tick();
    t->setActive(false);
    EXPECT_FALSE(t->holding());
    EXPECT_EQ(t->body(), nullptr) << "the second stays free";
    // Its own damping; a held body would show the twister's 2.
    EXPECT_FLOAT_EQ(bodyOf(second)->linearDamping(), 0.5f);
}

// The inward pull turned counter-clockwise drives the body the other way
// round: its polar angle about the centre falls all the way.
TEST_F(TwisterTest, TheHeldBodyCirclesTheCentre)
{
    Twister* t = twister(R"(twistDurationRange="1.5 1.5")");
    KRN::Box2dBody* body = bodyOf(crate("crate", {4.0f, 0.0f}));
    tick();
    ASSERT_TRUE(t->holding());
    float turned = 0.0f;
    float before = std::atan2(body->position().y, body->position().x);
    onFrame = [&](double) {
        if (!t->holding())
            return;
        const float angle = std::atan2(body->position().y, body->position().x);
        // The angle from atan2 jumps at the negative x axis: going from -3.1 to 3.1 reads as +6.2,
        // which unwraps to the true step of about -0.08.
        const float step = KRN::Math<float>::UnwrapRadian(angle - before);
        EXPECT_LT(step, 0.0f);
        turned -= step;
        before = angle;
    };
    // Stops short of the 1.5 s hold, so the fling does not enter the measured turn.
    runTo(now() + 1.4);
    EXPECT_GT(turned, 3.14159f) << "at least half a turn";
}

TEST_F(TwisterTest, AStunnedBirdPassesThrough)
{
    Twister* t = twister();
    KRN::Node* bird = load(R"(<node name="bird" position="2 0"><Box2dBody/>
        <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
        <Box2dFixture density="1" collisionCategory="dynamic" collisionMask="environment"/>
        <Health/><Stunnable/><BirdStateMachine/></node>)");
    auto* machine = bird->getComponent<BirdStateMachine>();
    EnvironmentEars ears;
    ears.listen(bird, {"whirl"});
    // A tick taken apart: the overlap arises in step() but is delivered in postPhysics(), and the
    // bird has to be stunned between the two. After a full tick() it would already be caught.
    control();
    step();
    machine->changeState(KRN::Symbolize("stunned"));
    ASSERT_EQ(std::string(machine->currentStateName().c_str()), "stunned");
    postPhysics();
    EXPECT_TRUE(ears.names.empty());
    EXPECT_FALSE(t->holding());
    EXPECT_FLOAT_EQ(bodyOf(bird)->gravityScale(), 1.0f);
}

TEST_F(TwisterTest, StaysOffWhileFreeUnlessItHasParticleSystems)
{
    Twister* bare = twister();
    // Without particle systems a free twister refuses to be switched on; only a catch activates
    // it.
    bare->setActive(true);
    EXPECT_FALSE(bare->active());
    KRN::Test::releaseComponents();
    KRN::Test::startComponents(512);
    // The particle system sits on a child node, so the count has to reach below the twister's own
    // node.
    Twister* dusty = twister("", R"(<node name="dust"><ParticleSystem/></node>)");
    EXPECT_EQ(dusty->particleSystemCount(), 1u);
    EXPECT_FALSE(dusty->active()) << "switched off at scene load";
    dusty->setActive(true);
    EXPECT_TRUE(dusty->active());
}

TEST_F(TwisterTest, ACaughtBodyDestroyedMidHoldEndsTheHold)
{
    Twister* t = twister(R"(twistDurationRange="1 1")");
    KRN::Node* node = crate("crate", {-3.0f, 0.0f});
    tick();
    ASSERT_TRUE(t->holding());
    KRN::NodeManager::destroy(node, false);
    // The hold is checked after one more tick, which gives the twister a chance to find its body
    // gone.
    tick();
    EXPECT_FALSE(t->holding());
    EXPECT_FALSE(t->active());
    EXPECT_FALSE(the<KRN::TaskManager>()->isPending(t->spitOutTask()));
    // A crate in the same slot is a stranger: caught afresh, untouched till then.
    KRN::Node* next = crate("next", {3.0f, 0.0f});
    EnvironmentEars ears;
    ears.listen(next, {"whirl", "recover"});
    // Still the crate's configured scale, neither the 0.2 of a hold nor the 1 left by a release,
    // so the old hold did not reach it.
    EXPECT_FLOAT_EQ(bodyOf(next)->gravityScale(), 0.5f);
    // Room for the whole course: caught in the first ticks, flung about 1 s later, "recover"
    // another second after that.
    runTo(now() + 3.0);
    EXPECT_EQ(ears.names, (std::vector<std::string>{"whirl", "recover"}));
}

TEST_F(TwisterTest, ATwisterRemovedMidHoldGivesTheBodyBackWithoutFlingOrRecover)
{
    twister(R"(twistDurationRange="1 1")");
    KRN::Node* node = crate("crate", {-3.0f, 0.0f});
    KRN::Box2dBody* body = bodyOf(node);
    EnvironmentEars ears;
    ears.listen(node, {"recover"});
    tick();
    // The second tick gives the crate some speed, so the later comparison checks a moving body and
    // not merely zero against zero.
    tick();
    const KRN::V2f before = body->velocity();
    KRN::NodeManager::destroy(m_twister, false);
    EXPECT_FLOAT_EQ(body->linearDamping(), 0.5f);
    EXPECT_FLOAT_EQ(body->angularDamping(), 0.3f);
    EXPECT_FLOAT_EQ(body->gravityScale(), 1.0f);
    EXPECT_EQ(body->velocity(), before) << "no impulse";
    // Past both the 1 s hold and the second that "recover" would take after it, so a task left
    // behind would show.
    runTo(now() + 3.0);
    EXPECT_TRUE(ears.names.empty());
}

// However a hold ends while the node lives, the node hears it is let go at
// once, by the twister that took it: what stands a held bird down goes by that.
TEST_F(TwisterTest, TheCaughtNodeHearsItIsHeldAndLetGoHoweverTheHoldEnds)
{
    struct Case {
        const char* what;
        std::function<void(Twister*)> end;
    };
    const Case cases[] = {
        {"its time up", [this](Twister*) { runTo(now() + 1.2); }},
        {"switched off", [](Twister* t) { t->setActive(false); }},
        {"removed", [this](Twister*) { KRN::NodeManager::destroy(m_twister, false); }},
    };
    for (const Case& c : cases) {
        Twister* t = twister(R"(twistDurationRange="1 1")");
        KRN::Node* node = crate("crate", {-3.0f, 0.0f});
        // One of the cases destroys the twister's node, after which m_twister cannot be asked
        // anything; a handle can still be looked up.
        const KRN::PoolHandle whirl = m_twister->handle;
        EnvironmentEars ears;
        ears.listen(node, {"heldByForce", "letGoByForce"});
        tick();
        ASSERT_TRUE(t->holding()) << c.what;
        EXPECT_EQ(ears.names, (std::vector<std::string>{"heldByForce"})) << c.what;
        // Payloads arrive as void*, so the addresses match only if taken through the same base
        // class as the sender's; a Component address need not equal the Twister address.
        void* holder = static_cast<KRN::Component*>(t);
        c.end(t);
        EXPECT_EQ(ears.names, (std::vector<std::string>{"heldByForce", "letGoByForce"})) << c.what;
        EXPECT_EQ(ears.payloads, (std::vector<void*>{holder, holder})) << c.what;
        // In the "removed" case the lookup gives null and there is nothing left to destroy.
        if (KRN::Node* left = KRN::NodeManager::getNode(whirl))
            KRN::NodeManager::destroy(left, false);
        KRN::NodeManager::destroy(node, false);
    }
}

TEST_F(TwisterTest, ANodeWithoutABodyIsIgnored)
{
    Twister* t = twister();
    KRN::Node* ghost = load(R"(<node name="ghost"/>)");
    EnvironmentEars ears;
    ears.listen(ghost, {"whirl"});
    // A node without a body cannot touch the trigger, so the message is sent by hand, and then
    // once more with no node at all.
    send(m_twister, "onEnter", ghost);
    send(m_twister, "onEnter", nullptr);
    EXPECT_TRUE(ears.names.empty());
    EXPECT_FALSE(t->holding());
    EXPECT_FALSE(t->active());
}

} // namespace KorrinGames::Test
