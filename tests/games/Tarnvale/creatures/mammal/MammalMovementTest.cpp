// The mammal's locomotion on the fox rig: probing, forces by state, the
// jump, the ballistic queries, sticky wheels and permeability.
#include "games/Tarnvale/creatures/mammal/MammalFixture.h"

#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "components/box2d/Box2dUtils.h"
#include "components/logic/NodeFilter.h"

#include <cmath>

namespace KorrinGames::Test {

namespace {
constexpr u64 kMoveUnderwaterTag = u64(1) << 35;
constexpr u64 kMoveHeavyRockTag = u64(1) << 27;
constexpr float kMovePi = 3.14159265f;

using Side = MammalMovement::Side;
} // namespace

TEST_F(MammalTest, TheFoxStandsOnFlatGroundWithBothWheels)
{
    foxOnFlatGround();
    MammalMovement* m = movement();
    ASSERT_FALSE(m->inert());
    EXPECT_TRUE(m->nearGroundFront());
    EXPECT_TRUE(m->nearGroundRear());
    EXPECT_NEAR(m->wheel(MammalMovement::Front).ray.normal.y, 1.0f, 1e-4f);
    EXPECT_TRUE(m->canMove());
    EXPECT_TRUE(fox->hasAnyTags(KRN::SoftCollision::TagUseSemipermeability));
}

TEST_F(MammalTest, ASleepingRootGetsNoForce)
{
    foxOnFlatGround();
    KRN::PilotGround* p = pilotOf();
    p->setEnabled(true);
    p->setDirection(KRN::V2f(1.0f, 0.0f));
    root()->setAwake(false);
    KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickControl);
    KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
    EXPECT_FALSE(root()->awake());
    EXPECT_EQ(root()->velocity(), KRN::V2f(0.0f, 0.0f));
}

TEST_F(MammalTest, InJumpNeitherWheelIsNearTheGround)
{
    foxOnFlatGround();
    ASSERT_TRUE(movement()->nearGround());
    setState("jump");
    mammalTicks(10);
    EXPECT_FALSE(movement()->nearGroundFront());
    EXPECT_FALSE(movement()->nearGroundRear());
    EXPECT_FALSE(movement()->canMove());
}

// Without ground in reach each wheel probes along its default diagonal, the
// back wheel down and back, the front one down and forward. A flipped fox
// exchanges the two on every other probe. A wall just behind the back wheel
// shows which way its ray went (its face is too steep to stand on, so the
// defaults stay).
TEST_F(MammalTest, AFlippedFoxSwapsTheDefaultRayDirectionsOnEveryOtherProbe)
{
    KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "facing +x");
        makeFox(0.0f, 20.0f);
        setState("fall");
        if (flipped)
            fox->getComponent<KRN::AnimationController>()->setFlip(true);
        ASSERT_EQ(fox->getComponent<KRN::AnimationController>()->isFlipped(), flipped);
        const KRN::V2f back = bodyOf(wheelNode(MammalMovement::Back))->position();
        // Behind the back wheel: at smaller x facing +x, at larger x flipped.
        const float behind = flipped ? 0.5f : -0.5f;
        KRN::Node* wall = box("wall", back.x + behind - 0.05f, back.y - 1.0f, back.x + behind + 0.05f, back.y);
        std::vector<bool> hits;
        for (int probe = 0; probe < 4; ++probe) {
            movement()->update(KRN::UpdateStage::TickControl);
            hits.push_back(movement()->wheel(MammalMovement::Back).ray.hit);
            EXPECT_FALSE(movement()->nearGroundRear());
            EXPECT_FALSE(movement()->wheel(MammalMovement::Front).ray.hit);
        }
        if (flipped) {
            for (int i = 1; i < 4; ++i)
                EXPECT_NE(hits[i], hits[i - 1]) << i;
        } else {
            EXPECT_EQ(hits, std::vector<bool>(4, true));
        }
        KRN::NodeManager::destroy(fox, false);
        KRN::NodeManager::destroy(wall, false);
    }
}

TEST_F(MammalTest, ThePilotDrivesTheFoxToItsWalkingOrRunningSpeed)
{
    const struct {
        const char* what;
        bool walking;
        float expected;
    } cases[] = {{"walking", true, 10.0f}, {"running", false, 20.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        foxOnFlatGround(R"(runSpeedFactor="2")");
        setState("walk");
        KRN::PilotGround* p = pilotOf();
        p->isWalking = c.walking;
        p->setEnabled(true);
        p->setDirection(KRN::V2f(1.0f, 0.0f));
        mammalTicks(360);
        EXPECT_NEAR(root()->velocity().x, c.expected, 0.1f * c.expected);
        EXPECT_EQ(movement()->hasRunSpeed(), !c.walking);
        KRN::NodeManager::destroy(fox, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

// An upward direction gives no target speed, yet the pilot moves: the
// acceleration gain brakes. Without a direction it is the deceleration's.
TEST_F(MammalTest, AnUpwardPilotBrakesWithTheAccelerationGain)
{
    const struct {
        const char* what;
        bool enabled;
        float expectedBelow;
        float expectedAbove;
    } cases[] = {{"moving up", true, 2.0f, -1.0f}, {"not moving", false, 11.0f, 9.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        foxOnFlatGround(R"(acceleration="10" deceleration="0")");
        setState("walk");
        KRN::PilotGround* p = pilotOf();
        p->setEnabled(c.enabled);
        p->setDirection(KRN::V2f(0.0f, 1.0f));
        root()->setModelVelocity(KRN::V2f(10.0f, 0.0f));
        mammalTicks(90);
        EXPECT_LT(root()->velocity().x, c.expectedBelow);
        EXPECT_GT(root()->velocity().x, c.expectedAbove);
        if (!c.enabled) {
            EXPECT_TRUE(movement()->isBraking());
        }
        KRN::NodeManager::destroy(fox, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

TEST_F(MammalTest, ReadingNeedsToJumpBelowTheThresholdClearsIsJumping)
{
    const struct {
        KRN::V2f jump;
        bool needs;
    } cases[] = {{{0.5f, 0.5f}, false}, {{-2.0f, 0.0f}, true}, {{0.0f, 2.0f}, true}, {{1.0f, 1.0f}, false}};
    foxOnFlatGround(R"(jumpThreshold="1 1")");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.jump.x << " " << c.jump.y);
        pilotOf()->isJumping = true;
        pilotOf()->jumpVector = c.jump;
        EXPECT_EQ(movement()->needsToJump(), c.needs);
        EXPECT_EQ(pilotOf()->isJumping, c.needs);
    }
}

TEST_F(MammalTest, CarryingATargetOfEqualModelMassDoublesTheJumpImpulse)
{
    KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
    makeFox(0.0f, 10.0f, "", "<Grabber/>");
    auto* grabber = fox->getComponent<Grabber>();
    ASSERT_NE(grabber, nullptr);
    KRN::Node* rock = load(R"(<node name="rock" position="20 10"><Box2dBody gravityScale="0"/>
        <Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dFixture density="1" collisionCategory="dynamic"/>
        <Grabable/></node>)");
    // Same model mass as the fox.
    rock->getComponent<KRN::Box2dFixture>()->setDensity(root()->modelMass() / 4.0f);
    bodyOf(rock)->updateModelMass();
    ASSERT_NEAR(bodyOf(rock)->modelMass(), root()->modelMass(), 1e-3f);

    pilotOf()->jumpVector = KRN::V2f(3.0f, 4.0f);
    movement()->jump();
    const KRN::V2f alone = root()->velocity();
    grabber->setTargetGrabable(rock->getComponent<Grabable>());
    grabber->setGrabState(Grabber::Holding);
    movement()->jump();
    const KRN::V2f carrying = root()->velocity();
    EXPECT_GT(alone.y, 0.0f);
    EXPECT_NEAR(carrying.x, 2.0f * alone.x, 1e-3f);
    EXPECT_NEAR(carrying.y, 2.0f * alone.y, 1e-3f);
}

TEST_F(MammalTest, TheBallisticQueriesUnderGravity327)
{
    KRN::Box2dManager::setGravity(KRN::V2f(0.0f, -32.7f));
    makeFox(0.0f, 10.0f);
    MammalMovement* m = movement();
    const KRN::V2f p = root()->position();
    EXPECT_NEAR(m->jumpAngleToApex(p + KRN::V2f(10.0f, 5.0f)), kMovePi / 4.0f, 1e-5f);
    EXPECT_NEAR(m->jumpVelocityToPoint(p + KRN::V2f(10.0f, 0.0f), kMovePi / 4.0f), 18.08f, 0.01f);
    const struct {
        float jumpVelocity;
        bool ok;
    } cases[] = {{10.0f, false}, {20.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jumpVelocity);
        fox->setPropertyValue("MammalMovement", "jumpVelocity", &c.jumpVelocity);
        KRN::V2f out;
        EXPECT_EQ(m->jumpVectorToPoint(p + KRN::V2f(10.0f, 0.0f), kMovePi / 4.0f, &out), c.ok);
        EXPECT_NEAR(out.x, 18.08f * std::cos(kMovePi / 4.0f), 0.01f);
    }
}

TEST_F(MammalTest, ATouchingWheelInIdleSticksAfterTheDelayAndLetsGoOnAStateChange)
{
    const struct {
        const char* what;
        const char* movement;
        bool underwater;
        bool sticks;
    } cases[] = {
        {"default delay", R"(stickyDelay="0.05")", false, true},
        {"negative delay", R"(stickyDelay="-1")", false, false},
        {"underwater", R"(stickyDelay="0.05")", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        foxOnFlatGround(c.movement);
        if (c.underwater)
            fox->addTags(kMoveUnderwaterTag, false);
        mammalTicks(10);
        ASSERT_TRUE(movement()->wheel(MammalMovement::Front).touching);
        EXPECT_EQ(stickyJoint(MammalMovement::Front)->joint(), nullptr);
        endFrame(0.04);
        EXPECT_EQ(stickyJoint(MammalMovement::Front)->joint(), nullptr);
        endFrame(0.02);
        EXPECT_EQ(stickyJoint(MammalMovement::Front)->joint() != nullptr, c.sticks);
        EXPECT_EQ(stickyJoint(MammalMovement::Back)->joint() != nullptr, c.sticks);
        mammalTicks(5);
        setState("walk");
        EXPECT_EQ(stickyJoint(MammalMovement::Front)->joint(), nullptr);
        EXPECT_EQ(stickyJoint(MammalMovement::Back)->joint(), nullptr);
        EXPECT_FALSE(movement()->isSticky(MammalMovement::Front));
        KRN::NodeManager::destroy(fox, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

// Glued to the ground at rest, the fox stands still: five seconds of idle
// on its sticky wheels move its root by no more than a hair.
TEST_F(MammalTest, AFoxAtRestOnStickyWheelsStandsStill)
{
    foxOnFlatGround(R"(stickyDelay="0.05")");
    const float y0 = root()->position().y;
    float low = y0, high = y0, tilt = 0.0f;
    bool stuck = false;
    for (int frame = 0; frame < 300; ++frame) {
        mammalTicks(3);
        endFrame(3 * KRN::Korrin::TICK_DURATION);
        low = std::min(low, root()->position().y);
        high = std::max(high, root()->position().y);
        tilt = std::max(tilt, std::fabs(root()->angle()));
        stuck = stuck || stickyJoint(MammalMovement::Front)->joint() != nullptr;
    }
    EXPECT_TRUE(stuck) << "its wheels stuck";
    EXPECT_LT(high - low, 0.02f);
    EXPECT_LT(tilt, 0.02f);
    EXPECT_LT(root()->velocity().x * root()->velocity().x + root()->velocity().y * root()->velocity().y, 1e-4f);
}

// The ray records keep what they hit across ticks; the ground that goes
// before the sticky task runs must not be read (ASan watches).
TEST_F(MammalTest, GroundDestroyedBeforeTheStickyTaskIsNoHit)
{
    foxOnFlatGround();
    mammalTicks(10);
    ASSERT_TRUE(movement()->wheel(MammalMovement::Front).ray.hit);
    KRN::NodeManager::destroy(ground, false);
    EXPECT_FALSE(movement()->wheel(MammalMovement::Front).ray.liveHit());
    endFrame(0.1);
    EXPECT_EQ(stickyJoint(MammalMovement::Front)->joint(), nullptr);
    EXPECT_EQ(stickyJoint(MammalMovement::Back)->joint(), nullptr);
    mammalTicks(10);
    EXPECT_FALSE(movement()->nearGround());
}

TEST_F(MammalTest, NeedPermeabilityTagsTheFourFiltersForHalfASecond)
{
    const struct {
        const char* what;
        bool heavyRock;
        bool granted;
    } cases[] = {{"plain ground", false, true}, {"two wheels on heavy rock", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        withTorsoBack = true;
        foxOnFlatGround();
        ASSERT_TRUE(movement()->nearGroundFront() && movement()->nearGroundRear());
        if (c.heavyRock)
            ground->addTags(kMoveHeavyRockTag, false);
        std::vector<KRN::NodeFilter*> filters = {
            fox->getComponent<KRN::NodeFilter>(KRN::Symbolize("torsoMain")),
            fox->getChildByPath("torsoBack")->getComponent<KRN::NodeFilter>(),
            wheelNode(MammalMovement::Front)->getComponent<KRN::NodeFilter>(),
            wheelNode(MammalMovement::Back)->getComponent<KRN::NodeFilter>(),
        };
        for (KRN::NodeFilter* f : filters)
            ASSERT_NE(f, nullptr);
        send(fox, "needPermeability", nullptr);
        for (KRN::NodeFilter* f : filters)
            EXPECT_EQ((f->tagMask() & KRN::SoftCollision::TagSoftCollision) != 0, c.granted);
        endFrame(0.4);
        for (KRN::NodeFilter* f : filters)
            EXPECT_EQ((f->tagMask() & KRN::SoftCollision::TagSoftCollision) != 0, c.granted);
        endFrame(0.2);
        for (KRN::NodeFilter* f : filters)
            EXPECT_EQ(f->tagMask() & KRN::SoftCollision::TagSoftCollision, 0u);
        KRN::NodeManager::destroy(fox, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

// Each missing required sibling leaves the component inert and unreported.
TEST_F(MammalTest, AMissingRequiredSiblingLeavesTheComponentInert)
{
    // "plainMachine": the engine's machine in place of a mammal's does not count.
    const char* removed[] = {"PilotGround",     "MammalStateMachine", "AnimationController", "PhysicsAnimator",
                             "suspensionFront", "torsoMain",          "plainMachine"};
    for (const char* what : removed) {
        SCOPED_TRACE(what);
        std::string xml = foxXml(0.0f, 1.7f);
        if (std::string(what) == "suspensionFront") {
            const size_t at = xml.find("<node name=\"suspensionFront\"");
            const size_t end = xml.find("<node name=\"suspensionBack\"");
            xml.erase(at, end - at);
        } else if (std::string(what) == "plainMachine") {
            xml.replace(xml.find("<MammalStateMachine"), 19, "<AnimationStateMachine");
        } else if (std::string(what) == "torsoMain") {
            const size_t at = xml.find("name=\"torsoMain\" pathNode");
            xml.replace(at, 16, "name=\"torsoOther\"");
        } else {
            const size_t at = xml.find(std::string("<") + what);
            xml.erase(at, xml.find('>', at) + 1 - at);
        }
        ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
        fox = load(xml);
        ASSERT_NE(fox, nullptr);
        const size_t notices = noticeMark();
        MammalMovement* m = movement();
        EXPECT_TRUE(m->inert());
        if (KRN::PilotGround* p = pilotOf())
            p->setEnabled(true);
        mammalTicks(30);
        send(fox, "needPermeability", nullptr);
        send(fox, "enterJump", nullptr);
        m->jump();
        EXPECT_FALSE(m->nearGround());
        EXPECT_EQ(noticeMark(), notices);
        KRN::NodeManager::destroy(fox, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

// The jump vector is the launch velocity the walking navigation planned:
// a rig of any weight leaves with it and peaks where the plan says, halfway
// along a level leap at 45 degrees and a quarter of its length high.
TEST_F(MammalTest, AHopFollowsThePlannedArcWhateverTheRigWeighs)
{
    for (const char* density : {"0.25", "1", "4"}) {
        SCOPED_TRACE(density);
        ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
        std::string xml = foxXml(0.0f, 1.7f);
        const std::string torso = R"(pathNode="torsoShape" density="1")";
        xml.replace(xml.find(torso), torso.size(), std::string(R"(pathNode="torsoShape" density=")") + density + "\"");
        fox = load(xml);
        mammalTicks(90);
        const float jumpVelocity = 40.0f;
        fox->setPropertyValue("MammalMovement", "jumpVelocity", &jumpVelocity);
        const KRN::V2f start = root()->position();
        KRN::V2f launch;
        ASSERT_TRUE(movement()->jumpVectorToPoint(start + KRN::V2f(8.0f, 0.0f), kMovePi / 4.0f, &launch));
        setState("jump");
        pilotOf()->isJumping = true;
        pilotOf()->jumpVector = launch;
        movement()->jump();
        EXPECT_NEAR(root()->velocity().x, launch.x, 1e-3f);
        EXPECT_NEAR(root()->velocity().y, launch.y, 1e-3f);
        for (int i = 0; i < 300 && root()->velocity().y > 0.0f; ++i)
            mammalTick();
        const KRN::V2f apex = root()->position() - start;
        EXPECT_NEAR(apex.x, 4.0f, 0.5f);
        EXPECT_NEAR(apex.y, 2.0f, 0.2f);
        KRN::NodeManager::destroy(fox, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

// At the game's physics scale the rig turns easily beside its posture's
// torque. A take-off leaves the ground at once: from the launch to the top
// of its arc the model's centre of mass slows by gravity alone and rises
// as high as the launch velocity says (a tick's step peaks lower by up to
// half a tick's climb). Turned towards its flight while a wheel still
// pressed on the ground, the rig turned about that wheel and the ground
// pushed the whole model up, far above the plan.
TEST_F(MammalTest, ATakeOffRisesByGravityAloneAsHighAsItsLaunchSays)
{
    const GamePhysicsScale scale;
    const float g = std::fabs(KRN::Box2dManager::gravity().y);
    const float dt = float(KRN::Korrin::TICK_DURATION);
    struct Leap {
        const char* name;
        KRN::V2f to; // from the root
        float angle; // 0: the angle to `to` as an apex
    };
    const Leap leaps[] = {
        {"up onto a ledge, steep", KRN::V2f(1.5f, 1.5f), 0.0f},
        {"level, at 45 degrees", KRN::V2f(4.0f, 0.0f), kMovePi / 4.0f},
        {"down, flat", KRN::V2f(3.0f, -1.0f), 0.3f},
    };
    for (const Leap& leap : leaps) {
        SCOPED_TRACE(leap.name);
        foxOnFlatGround("jumpVelocity=\"20\"");
        ASSERT_TRUE(movement()->nearGroundFront() && movement()->nearGroundRear());
        const KRN::V2f start = root()->position();
        const float angle = leap.angle != 0.0f ? leap.angle : movement()->jumpAngleToApex(start + leap.to);
        KRN::V2f launch;
        ASSERT_TRUE(movement()->jumpVectorToPoint(start + leap.to, angle, &launch));
        setState("jump");
        pilotOf()->isJumping = true;
        pilotOf()->jumpVector = launch;
        movement()->jump();

        const float launchY = KRN::Box2dUtils::modelMassCenter(fox).y;
        float y = launchY;
        float vy = launch.y;
        float top = launchY;
        for (int i = 0; i < 200 && vy > 0.0f; ++i) {
            mammalTick();
            const float now = KRN::Box2dUtils::modelMassCenter(fox).y;
            const float v = (now - y) / dt;
            ASSERT_NEAR(v, vy - g * dt, 0.05f) << "tick " << i;
            y = now;
            vy = v;
            top = std::max(top, now);
        }
        EXPECT_LE(vy, 0.0f) << "it came down";
        const float planned = launch.y * launch.y / (2.0f * g);
        EXPECT_NEAR(top - launchY, planned - 0.5f * launch.y * dt, 0.5f * launch.y * dt + 0.005f);
        KRN::NodeManager::destroy(fox, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

} // namespace KorrinGames::Test
