// The grabYard's cases, each on its yard level ("yard_grabYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class GrabYard : public YardLevel {
protected:
    // A case stopped by a failure leaves no key held for the next.
    void TearDown() override
    {
        for (Key::Code key : {Key::Q, Key::RIGHT, Key::LEFT, Key::SPACE})
            InputManager::setKeyDown(key, false);
        YardLevel::TearDown();
    }
    // Frames of the game's loop, not drawn.
    static void run(int frames) { FrameDriver::frames(frames); }

    // Flies the bird as a player would until it hovers over `over`: the
    // arrow key towards it, let go at a gliding pace (4 units a second), and
    // a tap of SPACE to flap whenever it sinks below `over`. False when it
    // does not get there within 400 frames.
    static bool flyTo(Box2dBody* bird, const std::function<V2f()>& over)
    {
        int sinceFlap = 1000;
        for (int f = 0; f < 400; ++f) {
            const V2f at = bird->position(), velocity = bird->velocity(), to = over();
            if (std::fabs(at.x - to.x) < 0.3f) {
                for (Key::Code key : {Key::LEFT, Key::RIGHT, Key::SPACE})
                    InputManager::setKeyDown(key, false);
                return true;
            }
            InputManager::setKeyDown(Key::LEFT, at.x > to.x && velocity.x > -4.0f);
            InputManager::setKeyDown(Key::RIGHT, at.x < to.x && velocity.x < 4.0f);
            if (at.y < to.y && velocity.y < 0.0f && sinceFlap > 25)
                sinceFlap = 0;
            InputManager::setKeyDown(Key::SPACE, sinceFlap++ < 2);
            run(1);
        }
        return false;
    }
};

} // namespace

// Q near the grab yard's crates: the nearest hangs on both claws' ropes with
// safety lines to the hips, goes along with the bird and drops when Q is let go.
// The player flies there from the start and presses Q hovering over it (the
// shelf is too close below for the bird to hover on its own: idle, it lands).
// The ropes reel the crate in and the slack safety lines leave it be: it
// neither jumps to the claws nor whips round them on the way.
TEST_F(GrabYard, QGrabsTheNearestCrateOnTwoRopesAndLettingGoDropsIt)
{
    loadYard("grabYard");
    Node* bird = NodeManager::getNode(Symbolize("thePlayer"));
    Node* crate = NodeManager::getNode(Symbolize("grabYard.crateEast"));
    ASSERT_NE(bird, nullptr);
    ASSERT_NE(crate, nullptr);
    auto* grabber = bird->getComponent<KorrinGames::Grabber>();
    ASSERT_NE(grabber, nullptr);
    ASSERT_EQ(grabber->grabJoints().size(), 2u);
    Box2dBody* birdBody = bird->getComponent<Box2dBody>();
    Box2dBody* crateBody = crate->getComponent<Box2dBody>();
    run(10);
    const V2f rest = crateBody->position();
    ASSERT_TRUE(flyTo(birdBody, [&] { return crateBody->position() + V2f(0.0f, 1.6f); }));

    InputManager::setKeyDown(Key::Q, true);
    for (int f = 0; f < 20 && !grabber->hasTarget(); ++f)
        run(1);
    ASSERT_TRUE(grabber->hasTarget());
    EXPECT_EQ(grabber->targetGrabable(), crate->getComponent<KorrinGames::Grabable>()) << "the nearest of three";
    auto line = [&](const char* name) {
        return static_cast<Box2dRopeJoint*>(
            bird->getComponentByType(Box2dRopeJoint::_info.type, false, Symbolize(name)));
    };
    for (Box2dRopeJoint* rope : grabber->grabJoints())
        EXPECT_NE(rope->joint(), nullptr);
    EXPECT_NE(line("safetyLine0")->joint(), nullptr);
    EXPECT_NE(line("safetyLine1")->joint(), nullptr);
    EXPECT_EQ(line("safetyLine2")->joint(), nullptr) << "a crate has no chain of its own";
    // Reeled in at the ropes' pace (10 units a second, a sixth of a unit a
    // frame), not snatched up at once.
    run(1);
    EXPECT_LT(crateBody->position().y - rest.y, 0.2f) << "it comes up with the ropes";
    EXPECT_LT(std::fabs(crateBody->angularVelocity()), 2.0f) << "and is not set spinning";

    // Carried off to the east, it hangs under the claws and swings there,
    // never turned over.
    const float start = crateBody->position().x;
    float turned = 0.0f;
    InputManager::setKeyDown(Key::RIGHT, true);
    for (int f = 0; f < 60; ++f) {
        run(1);
        turned = std::max(turned, std::fabs(crateBody->angle()));
    }
    InputManager::setKeyDown(Key::RIGHT, false);
    EXPECT_TRUE(grabber->hasTarget());
    EXPECT_GT(crateBody->position().x, start + 3.0f) << "it went along";
    EXPECT_LT(glm::length(crateBody->position() - birdBody->position()), 1.2f) << "close under the bird";
    EXPECT_LT(turned, 3.14f) << "it swings under the claws, not round them";

    // Let go, it drops: at some time within the first second, as the demo's
    // roaming creatures may have it land on one of them or bump it first.
    InputManager::setKeyDown(Key::Q, false);
    float fastestFall = 0.0f;
    for (int f = 0; f < 60; ++f) {
        run(1);
        if (f == 29) {
            EXPECT_FALSE(grabber->hasTarget());
            for (Box2dRopeJoint* rope : grabber->grabJoints())
                EXPECT_EQ(rope->joint(), nullptr);
            EXPECT_EQ(line("safetyLine0")->joint(), nullptr);
            EXPECT_FALSE(crate->getComponent<KorrinGames::Grabable>()->isGrabbed());
        }
        fastestFall = std::min(fastestFall, crateBody->velocity().y);
    }
    EXPECT_LT(fastestFall, -1.0f) << "let go, it drops";
}

namespace {

// The colour at the middle of a small view on a world point, drawn in a frame.
std::array<int, 3> grabYardColourAt(V2f at)
{
    drawFrameOn(V2f(0.2f, 0.2f), at);
    return {channel(32, 32, 0), channel(32, 32, 1), channel(32, 32, 2)};
}

bool shardBurning(Node* node)
{
    bool value = false;
    node->getPropertyValue("Burnable", "isBurning", &value);
    return value;
}

} // namespace

// The player takes the shard beside the post with Q and lets it go above
// the post: taken and released once each, and the shard on the post's top
// lights the lamp.
TEST_F(GrabYard, AShardTakenAndDroppedOnThePostLightsItsLamp)
{
    loadYard("grabYard");
    Node* bird = NodeManager::getNode(Symbolize("thePlayer"));
    Node* shard = NodeManager::getNode(Symbolize("postShard"));
    Node* post = NodeManager::getNode(Symbolize("shardYard.post"));
    ASSERT_NE(bird, nullptr);
    ASSERT_NE(shard, nullptr);
    ASSERT_NE(post, nullptr);
    Node* lamp = post->getChildByPath("lamp");
    ASSERT_NE(lamp, nullptr);
    Box2dBody* birdBody = bird->getComponent<Box2dBody>();
    YardEars ears;
    ears.listen(shard, {"shardTaken", "shardReleased"});
    ears.listen(post, {"shardCollision"});
    Box2dBody* shardBody = shard->getComponent<Box2dBody>();
    run(10);
    const std::array<int, 3> dark = grabYardColourAt(lamp->worldPosition());
    EXPECT_LT(dark[0], 120) << "dark before";

    birdBody->setModelPosition(shardBody->position() + V2f(0.0f, 1.2f));
    birdBody->setModelVelocity(V2f(0.0f, 0.0f));
    InputManager::setKeyDown(Key::Q, true);
    run(20);
    ASSERT_EQ(ears.count("shardTaken"), 1);

    // Bird and shard together above the post.
    const V2f hang = shardBody->position() - birdBody->position();
    const V2f above = post->worldPosition() + V2f(0.0f, 3.5f);
    birdBody->setModelPosition(above);
    birdBody->setModelVelocity(V2f(0.0f, 0.0f));
    shardBody->setPosition(above + hang);
    shardBody->setVelocity(V2f(0.0f, 0.0f));
    run(5);
    // Q let go: the loop reads the key after its frame's ticks, so the
    // claws open in a later frame; then the bird leaves.
    InputManager::setKeyDown(Key::Q, false);
    for (int f = 0; f < 5 && ears.count("shardReleased") == 0; ++f)
        run(1);
    EXPECT_EQ(ears.count("shardReleased"), 1);
    birdBody->setModelPosition(above + V2f(-3.0f, 0.0f)); // out of its way
    for (int f = 0; f < 90 && ears.count("shardCollision") == 0; ++f)
        run(1);
    EXPECT_EQ(ears.count("shardReleased"), 1);
    ASSERT_GT(ears.count("shardCollision"), 0) << "it struck the post";
    const std::array<int, 3> lit = grabYardColourAt(lamp->worldPosition());
    EXPECT_GT(lit[0], 200);
    EXPECT_GT(lit[1], 180);
    EXPECT_LT(lit[2], 120);
}

// A shard lit in the brazier's flames goes out in the pool, which tells it
// through its multiplexer.
TEST_F(GrabYard, ABurningShardGoesOutInThePool)
{
    loadYard("grabYard");
    Node* shard = NodeManager::getNode(Symbolize("fireShard"));
    Node* brazier = NodeManager::getNode(Symbolize("shardYard.brazier"));
    Node* pool = NodeManager::getNode(Symbolize("shardYard.pool"));
    ASSERT_NE(shard, nullptr);
    ASSERT_NE(brazier, nullptr);
    ASSERT_NE(pool, nullptr);
    Box2dBody* body = shard->getComponent<Box2dBody>();
    run(2);
    body->setPosition(brazier->worldPosition() + V2f(0.0f, 1.0f));
    body->setVelocity(V2f(0.0f, 0.0f));
    for (int f = 0; f < 60 && !shardBurning(shard); ++f)
        run(1);
    ASSERT_TRUE(shardBurning(shard)) << "lit in the flames";

    YardEars ears;
    ears.listen(shard, {"waterExtinguish"});
    body->setPosition(pool->worldPosition() + V2f(0.0f, 0.5f));
    body->setVelocity(V2f(0.0f, 0.0f));
    for (int f = 0; f < 60 && shardBurning(shard); ++f)
        run(1);
    EXPECT_FALSE(shardBurning(shard));
    run(10);
    EXPECT_EQ(ears.count("waterExtinguish"), 1);
}

// The crate at the east end is let go at no more than 10 units a second:
// carried fast through the air and dropped, it falls almost straight.
TEST_F(GrabYard, TheCappedCrateLetGoInFlightDropsAlmostStraight)
{
    loadYard("grabYard");
    Node* bird = NodeManager::getNode(Symbolize("thePlayer"));
    Node* crate = NodeManager::getNode(Symbolize("shardYard.cappedCrate"));
    ASSERT_NE(crate, nullptr);
    Box2dBody* birdBody = bird->getComponent<Box2dBody>();
    Box2dBody* body = crate->getComponent<Box2dBody>();
    run(2);
    birdBody->setModelPosition(body->position() + V2f(0.0f, 1.2f));
    birdBody->setModelVelocity(V2f(0.0f, 0.0f));
    InputManager::setKeyDown(Key::Q, true);
    run(20);
    ASSERT_TRUE(crate->getComponent<KorrinGames::Grabable>()->isGrabbedBy(bird));

    // High up, bird and crate flying west at 40 units a second.
    const V2f hang = body->position() - birdBody->position();
    const V2f high(22.0f, 2.0f);
    birdBody->setModelPosition(high);
    body->setPosition(high + hang);
    birdBody->setModelVelocity(V2f(-40.0f, 0.0f));
    body->setVelocity(V2f(-40.0f, 0.0f));
    InputManager::setKeyDown(Key::Q, false);
    run(1);
    ASSERT_FALSE(crate->getComponent<KorrinGames::Grabable>()->isGrabbed());
    EXPECT_LE(std::abs(body->velocity().x), 10.01f) << "capped at the release";
    const float x = body->position().x;
    run(20);
    EXPECT_LT(std::abs(body->position().x - x), 3.5f) << "a third of a second at 10 (13 at the flight's speed)";
    EXPECT_LT(body->velocity().y, -1.0f) << "falling";
}
