// The wind follower: where it lands, how it fades, flees and moves, and how
// it is switched off.
#include "games/Tarnvale/wind/FollowerFixture.h"

#include "components/box2d/Box2dBody.h"

#include <cmath>

namespace KorrinGames::Test {

namespace {

constexpr float followerPi = 3.14159265f;

bool insideView(KRN::V2f q) { return q.x >= -50.0f && q.x <= 50.0f && q.y >= -40.0f && q.y <= 40.0f; }

} // namespace

TEST_F(FollowerTest, JumpsLandWhereTheWindIsStrongEnoughOrFailWithTheSystemsOff)
{
    // The last painted column is centred on x -10 and the column on 0 stays calm, so a landing at
    // x >= 0 would be in still air.
    paint(KRN::V2f(5.0f, 0.0f), [](KRN::V2f c) { return c.x < 0.0f; });
    follower(steadyFlights("0.05"));
    int jumps = 0;
    for (int frame = 0; frame < 600; ++frame) {
        const float before = movement()->elapsedTime();
        // Three ticks a frame at 180 ticks a second: a flight of 0.05 s takes about nine, so 600
        // frames leave room for some 200 jumps, far above the 50 asked for.
        run(3);
        // A jump restarts the clock after the frame's ticks: the node is where it landed.
        if (movement()->needsPosition() || !(movement()->elapsedTime() < before))
            continue;
        ++jumps;
        const KRN::V2f q = node->position();
        EXPECT_LT(q.x, 0.0f);
        EXPECT_TRUE(insideView(q)) << q.x << " " << q.y;
        EXPECT_TRUE(particles()->enabled());
    }
    EXPECT_GT(jumps, 50);
    // No wind anywhere: the search fails every frame, the systems stay off.
    paint(KRN::V2f(0.0f, 0.0f));
    // With nowhere to land this runs out its 100 ticks, more than ten flights long, and leaves the
    // follower searching. The frames below only animate: the search is retried there, without
    // ticks.
    untilJump(100);
    for (int frame = 0; frame < 5; ++frame) {
        animate();
        EXPECT_TRUE(movement()->needsPosition());
        EXPECT_FALSE(particles()->enabled());
    }
}

TEST_F(FollowerTest, OnlyOutsideItLandsInTheStripsWhereTheWindBlowsIntoTheView)
{
    paint(KRN::V2f(-5.0f, 0.0f));
    follower("onlySpawnOutside=\"true\"");
    int found = 0;
    for (int i = 0; i < 500; ++i) {
        KRN::V2f q(0.0f, 0.0f);
        // A single search may miss, which is no failure; the count after the loop keeps the checks
        // from passing on nothing.
        if (!movement()->findPosition(&q))
            continue;
        ++found;
        EXPECT_FALSE(q.x > -50.0f && q.x < 50.0f && q.y > -40.0f && q.y < 40.0f) << q.x << " " << q.y;
        const KRN::V2f d = q; // the view's centre is (0, 0)
        // The wind blows to the left, so it enters the view from the right. The direction from the
        // centre may lean at most acos(0.8), about 37 degrees, from the x axis: (60, 45) is 75
        // long and 0.8 * 75 = 60, just on the limit.
        EXPECT_GE(d.x, 0.8f * glm::length(d) - 1e-4f) << q.x << " " << q.y;
    }
    EXPECT_GT(found, 100);
}

TEST_F(FollowerTest, TheFadeFollowsTheFlightAndAZeroDurationIsNoFade)
{
    struct Row {
        const char* fades;
        int ticks;
        float fade;
    };
    // At 180 ticks a second 18 ticks are 0.1 s, half of the fade-in; 522 are 2.9 s, half-way
    // through a fade-out that starts at 2.8; 539 are one tick short of the end at 3. With 0 ticks
    // and no fade-in the first frame already shows the follower whole.
    const Row rows[] = {
        {"fadeInDuration=\"0.2\" fadeOutDuration=\"0.2\"", 18, 0.5f},
        {"fadeInDuration=\"0.2\" fadeOutDuration=\"0.2\"", 180, 1.0f},
        {"fadeInDuration=\"0.2\" fadeOutDuration=\"0.2\"", 522, 0.5f},
        {"fadeInDuration=\"0\" fadeOutDuration=\"0.2\"", 0, 1.0f},
        {"fadeInDuration=\"0.2\" fadeOutDuration=\"0\"", 539, 1.0f},
    };
    for (const Row& row : rows) {
        follower(steadyFlights("3", row.fades));
        run(row.ticks);
        EXPECT_NEAR(movement()->lastAlpha(), row.fade, 1e-3f) << row.fades << " " << row.ticks;
        EXPECT_NEAR(sprite()->blendColor().a, 0.8f * row.fade, 1e-3f) << "the recorded alpha times the fade";
        KRN::NodeManager::destroy(node, false);
    }
}

// Without a fade-out the follower stays whole to the end of its flight: the
// frame that reaches the fade-out's start, the jump's, keeps the alpha.
TEST_F(FollowerTest, AZeroFadeOutKeepsTheAlphaWholeToTheJumpsFrame)
{
    follower(steadyFlights("3", "fadeInDuration=\"0.2\" fadeOutDuration=\"0\""));
    run(539);
    const float whole = sprite()->blendColor().a;
    ASSERT_NEAR(whole, 0.8f, 1e-3f);
    bool reached = false;
    // The jump is due at tick 540; the spare ticks allow for rounding in the summed clock. No wind
    // is painted, so the flight may end in a search that goes on instead of a restarted clock, and
    // both count as reached.
    for (int i = 0; i < 10 && !reached; ++i) {
        run(1);
        reached = movement()->needsPosition() || movement()->elapsedTime() < 1.0f;
        // Dividing by the fade-out's length of 0 would show here as infinity or NaN.
        EXPECT_TRUE(std::isfinite(movement()->lastAlpha()));
        EXPECT_TRUE(std::isfinite(sprite()->blendColor().a));
        EXPECT_EQ(sprite()->blendColor().a, whole);
    }
    EXPECT_TRUE(reached) << "the flight ended";
}

TEST_F(FollowerTest, EvacuationContinuesFromThePresentAlphaAndSeenFollowersStayVisible)
{
    paint(KRN::V2f(5.0f, 0.0f));
    follower(steadyFlights("3", "evacuate=\"true\""));
    run(18);
    ASSERT_NEAR(movement()->lastAlpha(), 0.5f, 1e-3f);
    // Too weak a wind starts the evacuation. The clock jumps to where the fade-out has the present
    // alpha, so the sprite does not flicker: 3 - 0.5 * 0.2 = 2.9.
    paint(KRN::V2f(0.5f, 0.0f));
    run(1);
    EXPECT_NEAR(movement()->elapsedTime(), 2.9f, 1e-3f);
    EXPECT_NEAR(movement()->lastAlpha(), 0.5f, 1e-3f);
    paint(KRN::V2f(5.0f, 0.0f)); // the flight ends all the same
    // From 2.9 the flight has 18 ticks left. After 17 the fade is one tick from its end, 1 / 180 /
    // 0.2 = 0.028, within the tolerance; the next brings it to 0.
    run(17);
    EXPECT_NEAR(movement()->lastAlpha(), 0.0f, 0.03f);
    run(1);
    EXPECT_NEAR(movement()->lastAlpha(), 0.0f, 1e-3f) << "0 by the end of the flight";
    for (int i = 0; i < 10 && movement()->elapsedTime() > 1.0f; ++i)
        run(1);
    EXPECT_LT(movement()->elapsedTime(), 1.0f) << "a new flight";
    EXPECT_FALSE(movement()->evacuating());

    KRN::NodeManager::destroy(node, false);
    follower(steadyFlights("3"));
    run(522);
    // Set at 2.9 s, with the fade-out half done and the follower in view. Instead of fading on,
    // the clock goes back to the end of the fade-in, 0.2 s, where alpha is 1.
    movement()->dontJumpInCamera = true;
    run(1);
    EXPECT_NEAR(movement()->elapsedTime(), 0.2f, 1e-4f);
    EXPECT_NEAR(movement()->lastAlpha(), 1.0f, 1e-4f);
}

TEST_F(FollowerTest, TheForceAlphaSettlesOnTheWindStrength)
{
    struct Row {
        float wind;
        const char* limits;
        float alpha;
    };
    // Half of the upper limit gives 0.6, not the plain ratio 0.5; winds at or past that limit give
    // 1. Limits of 5 and 5 span nothing and give 1 too, even for a wind below them.
    for (const Row& row : {Row{6.5f, "0 13", 0.6f}, Row{13.0f, "0 13", 1.0f}, Row{20.0f, "0 13", 1.0f},
                           Row{3.0f, "5 5", 1.0f}}) {
        paint(KRN::V2f(0.0f, row.wind));
        follower(std::string("jumpTime=\"100\" mapForceToAlpha=\"true\" requiredForce=\"0 30\" forceLimits=\"") +
                 row.limits + "\"");
        run(60);
        // Frames without ticks: the force alpha nears its value frame by frame, so it needs many
        // before the tight comparison holds.
        for (int i = 0; i < 100; ++i)
            animate();
        EXPECT_NEAR(movement()->forceAlpha(), row.alpha, 1e-3f) << row.wind << " " << row.limits;
        KRN::NodeManager::destroy(node, false);
    }
}

TEST_F(FollowerTest, AfterAJumpItMovesWithTheWind)
{
    paint(KRN::V2f(2.0f, 0.0f));
    // Kinematic: the acceleration per tick is capped at the speed.
    follower(steadyFlights("0.01", "speed=\"50\""));
    // Three ticks are longer than the flight of 0.01 s, but without a frame's animation no jump
    // takes place.
    for (int i = 0; i < 3; ++i)
        control();
    EXPECT_EQ(node->position(), KRN::V2f(0.0f, 0.0f)) << "no motion before the first jump";
    // Raised before the jump, so that the motion after it is measured without another jump in
    // between.
    movement()->jumpTime = 100.0f;
    untilJump();
    KRN::V2f before = node->position();
    control();
    EXPECT_NEAR(node->position().x - before.x, 50.0f / 180.0f, 1e-4f);
    EXPECT_NEAR(node->position().y, before.y, 1e-5f);
    KRN::NodeManager::destroy(node, false);

    landedFollower(steadyFlights("0.01", "speed=\"5\" forceIndependentSpeed=\"true\" accelerationFactor=\"0.001\""));
    for (int i = 0; i < 5; ++i) {
        control();
        EXPECT_NEAR(glm::length(movement()->velocity()), 5.0f, 1e-4f);
    }
    KRN::NodeManager::destroy(node, false);

    // A body: the acceleration is the force times the speed at any mass,
    // and the jump turns its up axis into the painted wind.
    for (float density : {1.0f, 3.0f}) {
        landedFollower(steadyFlights("0.01", "speed=\"50\""), density);
        KRN::Box2dBody* body = bodyOf(node);
        // In radians: turning the up axis (0, 1) by -90 degrees points it along (1, 0), the
        // painted wind.
        EXPECT_NEAR(body->angle(), -followerPi / 2.0f, 1e-4f);
        EXPECT_EQ(body->velocity(), KRN::V2f(0.0f, 0.0f));
        tick();
        // Force 2 times speed 50 is an acceleration of 100, gained over 1 / 180 s. The box is 2 by
        // 2, so the densities make masses of 4 and 12 with the same result.
        EXPECT_NEAR(body->velocity().x, 100.0f / 180.0f, 1e-3f) << density;
        tick();
        EXPECT_NEAR(body->velocity().x, 200.0f / 180.0f, 1e-3f) << density;
        KRN::NodeManager::destroy(node, false);
    }
}

TEST_F(FollowerTest, TheUpAxisTurnsIntoTheStaticWind)
{
    EXPECT_NEAR(KRN::ForceGridWindMovement::upAlong(KRN::V2f(0.0f, 5.0f), 5.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(KRN::ForceGridWindMovement::upAlong(KRN::V2f(5.0f, 0.0f), 5.0f), -followerPi / 2.0f, 1e-5f);
    // 5 / 4 = 1.25 lies outside what an arc cosine takes; the result has to be that of 1, the
    // angle 0.
    const float stale = KRN::ForceGridWindMovement::upAlong(KRN::V2f(0.0f, 5.0f), 4.0f);
    EXPECT_FALSE(std::isnan(stale)) << "a stale length puts d.y past 1";
    EXPECT_NEAR(stale, 0.0f, 1e-5f);
}

TEST_F(FollowerTest, ASwitchOffWaitsForTheNextJumpUnlessRepeated)
{
    paint(KRN::V2f(2.0f, 0.0f));
    follower(steadyFlights("0.5"));
    // During a flight the first switch-off is only noted as pending, and the next jump carries it
    // out. A second call while one is pending acts at once, as the end of the test shows.
    movement()->setActive(false);
    EXPECT_TRUE(movement()->active());
    EXPECT_TRUE(movement()->deactivationPending());
    run(30);
    EXPECT_TRUE(movement()->active()) << "it flies on";
    // Disabled by hand so that the jump can be seen enabling it again. enabled() and active() are
    // separate: afterwards the system is enabled yet inactive.
    particles()->disable();
    untilJump();
    EXPECT_FALSE(movement()->active());
    EXPECT_TRUE(particles()->enabled()) << "reset and enabled at the new place first";
    EXPECT_FALSE(particles()->active());
    EXPECT_FALSE(sprite()->active());

    movement()->setActive(true);
    EXPECT_TRUE(movement()->active());
    EXPECT_TRUE(particles()->active());
    movement()->setActive(false);
    movement()->setActive(false);
    EXPECT_FALSE(movement()->active()) << "twice: at once";
    EXPECT_FALSE(sprite()->active());
}

TEST_F(FollowerTest, WithoutASpawnAreaOrAGridNothingHappens)
{
    paint(KRN::V2f(2.0f, 0.0f));
    // With neither a camera nor a node to land in, the clock does not even start, though 30 ticks
    // are far more than jumpTime.
    follower("spawnInCamera=\"nowhere\" jumpTime=\"0.01\"");
    EXPECT_EQ(movement()->camera(), nullptr);
    run(30);
    EXPECT_EQ(movement()->elapsedTime(), 0.0f);
    EXPECT_FALSE(movement()->needsPosition());
    KRN::NodeManager::destroy(node, false);

    follower("jumpTime=\"0.01\"");
    run(1);
    const float elapsed = movement()->elapsedTime();
    ASSERT_GT(elapsed, 0.0f);
    KRN::NodeManager::destroy(gridNode, false);
    EXPECT_EQ(movement()->grid(), nullptr) << "a removed grid counts as missing";
    run(30);
    EXPECT_EQ(movement()->elapsedTime(), elapsed);
    EXPECT_EQ(sprite()->blendColor().a, 0.8f * movement()->lastAlpha());
}

TEST_F(FollowerTest, InsideANodeItLandsInTheNodesBox)
{
    paint(KRN::V2f(2.0f, 0.0f));
    load("<node name=\"patch\" position=\"30 20\"><SpriteRenderer size=\"10 6\"/></node>");
    // No camera has this name, which leaves the node's box as the only area: 10 by 6 around (30,
    // 20), so x from 25 to 35 and y from 17 to 23.
    follower("spawnInCamera=\"nowhere\" spawnInsideNodeName=\"patch\"");
    ASSERT_NE(movement()->spawnInsideNode(), nullptr);
    for (int i = 0; i < 50; ++i) {
        KRN::V2f q(0.0f, 0.0f);
        ASSERT_TRUE(movement()->findPosition(&q));
        EXPECT_GE(q.x, 25.0f - 1e-3f);
        EXPECT_LE(q.x, 35.0f + 1e-3f);
        EXPECT_GE(q.y, 17.0f - 1e-3f);
        EXPECT_LE(q.y, 23.0f + 1e-3f);
    }
    // The node removed and its slot handed to another elsewhere: no area is left.
    const u16 slot = movement()->spawnInsideNode()->handle.index();
    KRN::NodeManager::destroy(KRN::Node::find(KRN::Symbolize("patch")), false);
    KRN::Node* other = load("<node name=\"elsewhere\" position=\"-30 -20\"><SpriteRenderer size=\"10 6\"/></node>");
    ASSERT_EQ(other->handle.index(), slot) << "the freed slot is handed out again";
    // A bare slot index would now lead to the other node and to landings around (-30, -20), so
    // what the follower keeps must tell the two apart.
    EXPECT_EQ(movement()->spawnInsideNode(), nullptr);
    KRN::V2f q(0.0f, 0.0f);
    EXPECT_FALSE(movement()->findPosition(&q)) << q.x << " " << q.y;
}

// A part removed from a flying follower is left alone from then on, even when
// its freed slot goes to the same class on another node.
TEST_F(FollowerTest, ARemovedBodyParticleSystemOrSpriteIsLeftAloneOnceItsSlotIsReused)
{
    paint(KRN::V2f(2.0f, 0.0f));
    // Removes the part, loads the other node and checks it took the slot.
    const auto reuse = [this](KRN::Component* part, const std::string& inner) -> KRN::Node* {
        // Read before the removal, after which the component must not be used. The inner element
        // has to be of the removed part's class to be given its slot.
        const u16 slot = part->handle.index();
        node->removeComponent(part, true);
        KRN::Node* other = load("<node name=\"other\" position=\"30 30\">" + inner + "</node>");
        KRN::Component* taken = other->components().front();
        EXPECT_EQ(taken->handle.index(), slot) << "the freed slot is handed out again";
        return other;
    };

    {
        SCOPED_TRACE("body");
        landedFollower(steadyFlights("0.01", "speed=\"50\""), 1.0f);
        KRN::Node* other = reuse(bodyOf(node), "<Box2dBody bodyType=\"dynamic\" gravityScale=\"0\" linearDamping=\"0\" "
                                               "allowSleep=\"false\"/>");
        const KRN::V2f before = node->position();
        for (int i = 0; i < 5; ++i)
            tick();
        EXPECT_EQ(bodyOf(other)->velocity(), KRN::V2f(0.0f, 0.0f)) << "no wind pushed on the other body";
        EXPECT_GT(node->position().x, before.x) << "the follower flies on without its body";
        KRN::NodeManager::destroy(other, false);
        KRN::NodeManager::destroy(node, false);
    }
    {
        SCOPED_TRACE("particle system");
        follower(steadyFlights("0.05"));
        KRN::Node* other = reuse(particles(), "<ParticleSystem needsCamera=\"false\"/>");
        KRN::ParticleSystem* system = other->getComponent<KRN::ParticleSystem>();
        // Disabled by hand: a jump that acted through the old slot would enable it.
        system->disable();
        untilJump();
        ASSERT_FALSE(movement()->needsPosition()) << "it jumped";
        EXPECT_FALSE(system->enabled()) << "the jump reset and enabled only its own systems";
        KRN::NodeManager::destroy(other, false);
        KRN::NodeManager::destroy(node, false);
    }
    {
        SCOPED_TRACE("sprite");
        follower(steadyFlights("3", "fadeInDuration=\"0.2\""));
        KRN::Node* other = reuse(sprite(), "<SpriteRenderer size=\"2 2\" blendColor=\"1 1 1 0.3\"/>");
        run(18);
        // The fade runs on without a sprite; applied through the reused slot, it would have
        // changed the other sprite's alpha of 0.3.
        ASSERT_NEAR(movement()->lastAlpha(), 0.5f, 1e-3f) << "half faded in";
        EXPECT_EQ(other->getComponent<KRN::SpriteRenderer>()->blendColor().a, 0.3f);
        KRN::NodeManager::destroy(other, false);
        KRN::NodeManager::destroy(node, false);
    }
}

} // namespace KorrinGames::Test
