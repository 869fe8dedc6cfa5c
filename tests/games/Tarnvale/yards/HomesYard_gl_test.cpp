// The homesYard's cases, each on its yard level ("yard_homesYard", "yard_homesYard_flightbehYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class HomesYard : public YardLevel {};

} // namespace

// The homes yard's nest: its housing's two spawners share one pool of three
// birds, each told the nest is home; they fly to it, the player below the
// nest alarms them all, and once it has gone they fly home again.
TEST_F(HomesYard, ItsNestSpawnsThreeBirdsThatFlyHomeAndAreAlarmedTogether)
{
    loadYard("homesYard");
    Node* nest = NodeManager::getNode(Symbolize("homesNest"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(nest && player);
    std::vector<Node*> birds;
    const auto& pool = NodeManager::nodes();
    for (u32 k = 0; k < NodeManager::numNodes(); ++k) {
        Node* node = const_cast<Node*>(&pool[pool.usedIds()[k]]);
        // The fish yard's kingfisher has a home of its own.
        if (node->name() == Symbolize("kingfisher"))
            continue;
        if (auto* dweller = node->getComponent<KorrinGames::Dweller>()) {
            EXPECT_EQ(dweller->housingNode(), nest);
            birds.push_back(node);
        }
    }
    ASSERT_EQ(birds.size(), 3u) << "two from the first spawner, one from the second";
    auto run = [](int frames) { FrameDriver::frames(frames); };
    auto mood = [](Node* n) { return std::string(n->getComponent<KorrinGames::CreatureBrain>()->currentStateName().c_str()); };
    player->getComponent<Box2dBody>()->setModelPosition(V2f(-5.0f, 30.0f));
    run(300);
    for (Node* bird : birds) {
        EXPECT_EQ(mood(bird), "routine");
        EXPECT_LT(glm::length(bird->worldPosition() - nest->pivotWorldPosition()), 1.0f) << "at home";
    }
    player->getComponent<Box2dBody>()->setModelPosition(nest->pivotWorldPosition() + V2f(0.0f, -5.0f));
    run(10);
    for (Node* bird : birds)
        EXPECT_EQ(mood(bird), "alarm");
    player->getComponent<Box2dBody>()->setModelPosition(V2f(-5.0f, 30.0f));
    run(10);
    for (Node* bird : birds)
        EXPECT_EQ(mood(bird), "routine");
}

// The homes yard's shard: carried by the player it shows the "huntedEffect"
// and speeds the bird up, the flight yard's bird follows it, and the roamer
// east of the nest, which keeps to its area, stops roaming once on screen;
// let go, all of it ends.
TEST_F(HomesYard, ItsShardCarriedSpeedsThePlayerUpDrawsTheFollowerAndStopsTheRoamerOnScreen)
{
    loadYard("homesYard_flightbehYard");
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    Node* shard = NodeManager::getNode(Symbolize("homesShard"));
    Node* follower = NodeManager::getNode(Symbolize("flightbehBird"));
    Node* roamer = NodeManager::getNode(Symbolize("homesRoamer"));
    Node* hunted = NodeManager::getNode(Symbolize("thePlayer.dynamicEffects.huntedEffect"));
    Node* sparks = NodeManager::getNode(Symbolize("thePlayer.dynamicEffects.huntedEffect.sparks"));
    ASSERT_TRUE(player && shard && follower && roamer && hunted && sparks);
    auto run = [](int frames) { FrameDriver::frames(frames); };
    auto followerMood = [&] {
        return std::string(follower->getComponent<KorrinGames::GameBrain>()->currentStateName().c_str());
    };
    auto roamerMood = [&] {
        return std::string(roamer->getComponent<KorrinGames::CreatureBrain>()->currentStateName().c_str());
    };
    auto* roaming = roamer->getComponent<KorrinGames::RandomFlight>();
    auto* wings = player->getComponent<KorrinGames::BirdFlyingMovement>();
    auto* grabber = player->getComponent<KorrinGames::Grabber>();
    auto* glow = hunted->getComponent<SpriteRenderer>();
    auto* sparkles = sparks->getComponent<ParticleSystem>();
    Box2dBody* body = player->getComponent<Box2dBody>();
    ASSERT_TRUE(roaming && wings && grabber && glow && sparkles);
    EXPECT_FALSE(glow->active());
    EXPECT_FALSE(sparkles->enabled());

    // Roaming inside its area; strayed out, it heads back to the middle.
    body->setModelPosition(V2f(-5.0f, 30.0f));
    const V2f pivot(381.0f, -4.0f);
    std::set<std::pair<float, float>> targets;
    for (int f = 0; f < 180; ++f) {
        run(1);
        targets.insert({roaming->navigation()->target().x, roaming->navigation()->target().y});
        // Turned back once out of its area of 7, its speed carries it on a little.
        EXPECT_LT(glm::length(roamer->worldPosition() - pivot), 9.0f) << "kept near its area";
    }
    EXPECT_GE(targets.size(), 3u);
    roamer->getComponent<Box2dBody>()->setModelPosition(pivot + V2f(10.0f, 0.0f));
    run(2);
    EXPECT_TRUE(roaming->goingBack());
    EXPECT_EQ(roaming->navigation()->target(), pivot);
    run(120);
    EXPECT_FALSE(roaming->goingBack());
    EXPECT_LT(glm::length(roamer->worldPosition() - pivot), 7.0f) << "back inside";

    // The follower up in the air east of its yard; the player grabs the shard.
    follower->getComponent<Box2dBody>()->setModelPosition(V2f(334.0f, -2.0f));
    follower->getComponent<Box2dBody>()->setModelVelocity(V2f(0.0f, 0.0f));
    body->setModelPosition(shard->worldPosition() + V2f(0.0f, 1.4f));
    body->setModelVelocity(V2f(0.0f, 0.0f));
    InputManager::setKeyDown(Key::Q, true);
    run(20);
    ASSERT_TRUE(grabber->hasShard());
    EXPECT_TRUE(glow->active());
    EXPECT_TRUE(sparkles->enabled());
    EXPECT_FLOAT_EQ(wings->maxVelocity(), 1.2f * wings->savedMaxVelocity());
    EXPECT_FLOAT_EQ(wings->maxGlideVelocity(), 1.2f * wings->savedMaxGlideVelocity());
    EXPECT_FLOAT_EQ(wings->impulse(), 1.5f * wings->savedImpulse());
    EXPECT_EQ(followerMood(), "follow");
    auto* chase = follower->getComponent<KorrinGames::FollowShardCarrierBehaviour>();
    ASSERT_NE(chase, nullptr);
    EXPECT_EQ(chase->carrier(), player);
    EXPECT_EQ(roamerMood(), "routine") << "off screen it keeps roaming";
    EXPECT_TRUE(roaming->enabled());
    const float before = glm::length(follower->worldPosition() - player->worldPosition());
    run(120);
    EXPECT_LE(glm::length(follower->getComponent<KorrinGames::FlyToPosition>()->target() - player->position()), 10.0f);
    EXPECT_LT(glm::length(follower->worldPosition() - player->worldPosition()), before - 5.0f) << "it came after";

    // The roamer on screen stops roaming.
    Camera2D* camera = manager->getCamera("camera1");
    camera->setConstraints({{-3.4028235e38f, -3.4028235e38f}, {3.4028235e38f, 3.4028235e38f}});
    camera->setPosition(pivot);
    run(5);
    EXPECT_EQ(roamerMood(), "follow");
    EXPECT_FALSE(roaming->enabled());

    // Let go: all back.
    InputManager::setKeyDown(Key::Q, false);
    run(10);
    EXPECT_FALSE(grabber->hasTarget());
    EXPECT_FALSE(glow->active());
    EXPECT_FALSE(sparkles->enabled());
    EXPECT_FLOAT_EQ(wings->maxVelocity(), wings->savedMaxVelocity());
    EXPECT_FLOAT_EQ(wings->impulse(), wings->savedImpulse());
    EXPECT_NE(followerMood(), "follow");
    EXPECT_EQ(roamerMood(), "routine");
    EXPECT_TRUE(roaming->enabled());
}
