// The flightYard's cases, each on its yard level ("yard_flightYard").
#include "games/Tarnvale/yards/Upright.h"
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class FlightYard : public YardLevel {};

} // namespace

// The player's bird: let go, it idles in the air and sinks gently, lands
// on the ground below, and takes off again when steered; the HUD label
// names its state each time.
TEST_F(FlightYard, ThePlayersBirdSinksLandsAndTakesOffWhileTheHudNamesItsState)
{
    loadYard("flightYard");
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    Node* labelNode = NodeManager::getNode(Symbolize("flightYard.birdState"));
    ASSERT_TRUE(player && labelNode);
    auto* label = labelNode->getComponent<PropertyLabel>();
    ASSERT_NE(label, nullptr);
    Box2dBody* body = player->getComponent<Box2dBody>();
    auto run = [](int frames) { FrameDriver::frames(frames); };
    auto state = [&] {
        Symbol name;
        player->getPropertyValue("BirdStateMachine", "currentState", &name);
        return std::string(name.c_str());
    };
    run(1);
    EXPECT_EQ(state(), "idleAir") << "nobody steers";
    EXPECT_EQ(label->displayText(), "bird: idleAir");
    const float startY = body->position().y;
    run(60);
    EXPECT_LT(body->position().y, startY - 0.5f) << "sinking";
    EXPECT_GT(body->velocity().y, -3.0f) << "gently";
    // Over the open turf east of the water yard, to land on flat ground.
    body->setModelPosition(V2f(5.0f, -6.0f));
    int frames = 0;
    while (state() != "landed" && frames++ < 900)
        run(1);
    // On the ground the player's bird stands in "landed", below "idleGround".
    ASSERT_EQ(state(), "landed");
    EXPECT_TRUE(player->getComponent<KorrinGames::BirdStateMachine>()->isInState(Symbolize("idleGround")));
    EXPECT_EQ(label->displayText(), "bird: landed");
    run(120);
    const V2f landed = body->position();
    run(60);
    EXPECT_NEAR(body->position().y, landed.y, 0.05f) << "standing on the ground";

    InputManager::setKeyDown(Key::UP, true);
    run(60);
    InputManager::setKeyDown(Key::UP, false);
    Symbol flying;
    player->getPropertyValue("BirdStateMachine", "currentState", &flying);
    EXPECT_TRUE(player->getComponent<KorrinGames::BirdStateMachine>()->isInState(Symbolize("activeFlight")))
        << flying.c_str();
    EXPECT_EQ(label->displayText(), std::string("bird: ") + flying.c_str());
    EXPECT_GT(body->position().y, landed.y + 0.5f) << "taken off";
}

TEST_F(FlightYard, ThePlayersKeysFlyTheBirdRightAndSpaceFlapsItUpThroughThePhases)
{
    loadYard("flightYard");
    Node* bird = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_NE(bird, nullptr);
    PlayerBirdFrames frames(bird);
    ASSERT_NE(frames.body, nullptr);
    const V2f start = frames.body->position();
    InputManager::setKeyDown(Key::RIGHT, true);
    frames.play(60);
    InputManager::setKeyDown(Key::RIGHT, false);
    EXPECT_GT(frames.body->position().x, start.x + 1.0f) << "RIGHT flies it right";

    // Climbing straight up at full speed, a flap: the down-stroke pushes it up.
    InputManager::setKeyDown(Key::UP, true);
    frames.play(60);
    frames.phases.clear();
    InputManager::setKeyDown(Key::SPACE, true);
    frames.play(2);
    InputManager::setKeyDown(Key::SPACE, false);
    frames.play(120);
    InputManager::setKeyDown(Key::UP, false);
    EXPECT_EQ(frames.phases,
              (std::vector<std::string>{"enterBuildupFlap", "enterDoTheFlap", "enterFinishFlap", "enterFly"}));
    EXPECT_GT(frames.fastestClimb, frames.climbAtDownStroke + 2.0f) << "the down-stroke lifts it";

    // S ("attract") calls: the indicator points to the sliver above the start.
    InputManager::setKeyDown(Key::S, true);
    frames.play(2);
    InputManager::setKeyDown(Key::S, false);
    const auto* character = bird->getComponent<KorrinGames::PlayableCharacter>();
    ASSERT_NE(character, nullptr);
    const Node* target = NodeManager::getNode(character->indicatorTarget());
    ASSERT_NE(target, nullptr);
    EXPECT_STREQ(target->name().c_str(), "hoopoeSliver");
    EXPECT_NE(NodeManager::getNode(character->indicatorNode()), nullptr);
}

TEST_F(FlightYard, GoldifyTurnsThePlayersWingGold)
{
    loadYard("flightYard");
    Node* bird = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_NE(bird, nullptr);
    Node* feathers = bird->getChild(Symbolize("feathers"), true);
    ASSERT_NE(feathers, nullptr);
    Camera2D* camera = manager->getCamera("camera1");
    ASSERT_NE(camera, nullptr);
    auto look = [&] {
        holdCamera1(manager, feathers->worldPosition(), V2f(0.2f, 0.2f));
        FrameDriver::frame(true);
        return std::array<int, 3>{channel(32, 32, 0), channel(32, 32, 1), channel(32, 32, 2)};
    };
    const std::array<int, 3> plain = look();
    EXPECT_NEAR(plain[0], 196, 4);
    EXPECT_NEAR(plain[1], 120, 4);
    EXPECT_NEAR(plain[2], 72, 4);
    ASSERT_TRUE(bird->triggerPropertyCallback("BirdAnimator", "goldify"));
    const std::array<int, 3> gold = look();
    EXPECT_NEAR(gold[0], 240, 4);
    EXPECT_NEAR(gold[1], 190, 4);
    EXPECT_NEAR(gold[2], 40, 4);
}

namespace {

// How far the bird's rig leans from upright, in degrees.
float leanFromUpright(Node* bird)
{
    return std::acos(std::clamp(uprightness(bird), -1.0f, 1.0f)) * 180.0f / 3.1415927f;
}

std::string birdState(Node* bird)
{
    return bird->getComponent<KorrinGames::BirdStateMachine>()->currentStateName().c_str();
}

} // namespace

// Landed on the meadow's turf, the bird walks with Left and Right along
// the ground, upright and facing the way it walks, and Up takes it off at
// once; let go, it stands where it is.
TEST_F(FlightYard, OnTheGroundLeftAndRightWalkItUprightAndUpTakesItOffAtOnce)
{
    loadYard("flightYard");
    Node* bird = placeBird(V2f(5.0f, -6.0f));
    ASSERT_NE(bird, nullptr);
    Box2dBody* body = bird->getComponent<Box2dBody>();
    auto* controller = bird->getComponent<AnimationController>();
    ASSERT_NE(controller, nullptr);
    int frames = 0;
    while (birdState(bird) != "landed" && frames++ < 900)
        FrameDriver::frame();
    ASSERT_EQ(birdState(bird), "landed");
    FrameDriver::frames(30);
    const float groundY = body->position().y;
    EXPECT_LT(leanFromUpright(bird), 3.0f) << "standing level";

    // Each way: two seconds of walking, every frame on the ground, upright.
    struct Walk {
        Key::Code key;
        float sign;
    };
    for (const Walk walk : {Walk{Key::RIGHT, 1.0f}, Walk{Key::LEFT, -1.0f}}) {
        const float startX = body->position().x;
        holdKey(walk.key, true);
        float worstLean = 0.0f, highest = groundY;
        for (int f = 0; f < 120; ++f) {
            FrameDriver::frame();
            if (f >= 10)
                worstLean = std::max(worstLean, leanFromUpright(bird));
            highest = std::max(highest, body->position().y);
            ASSERT_EQ(birdState(bird), "landed") << "frame " << f;
        }
        holdKey(walk.key, false);
        const float walked = (body->position().x - startX) * walk.sign;
        // At about walkSpeed (4 a second, less the ground's friction) for two seconds.
        EXPECT_GT(walked, 5.0f);
        EXPECT_LT(walked, 8.0f);
        EXPECT_LT(worstLean, 6.0f) << "upright, not nose down";
        EXPECT_LT(highest, groundY + 0.05f) << "along the ground";
        EXPECT_EQ(controller->isFlipped(), walk.sign < 0.0f) << "facing the way it walks";
        FrameDriver::frames(30);
        EXPECT_NEAR(body->velocity().x, 0.0f, 0.1f) << "let go, it stands";
        EXPECT_LT(leanFromUpright(bird), 3.0f);
    }

    // Up: flying at once, off the ground with a hop (takeOffForce 300 for a
    // tick: 1.7 a second) and climbing on its thrust.
    holdKey(Key::UP, true);
    FrameDriver::frame();
    EXPECT_TRUE(bird->getComponent<KorrinGames::BirdStateMachine>()->isInState(Symbolize("activeFlight")))
        << birdState(bird);
    EXPECT_GT(body->velocity().y, 1.5f);
    FrameDriver::frames(11);
    EXPECT_GT(body->velocity().y, 1.8f);
    EXPECT_GT(body->position().y, groundY + 0.3f);
    holdKey(Key::UP, false);
}

// Steering up and into the yard's post, the bird climbs along it and over
// its top (5.5) instead of staying pinned to its face.
TEST_F(FlightYard, SteeringUpIntoAWallClimbsAlongIt)
{
    loadYard("flightYard");
    Node* bird = placeBird(V2f(-13.0f, -6.0f));
    ASSERT_NE(bird, nullptr);
    Box2dBody* body = bird->getComponent<Box2dBody>();
    holdKey(Key::UP, true);
    holdKey(Key::LEFT, true);
    int frames = 0;
    while (body->position().x > -17.4f && frames++ < 240)
        FrameDriver::frame();
    ASSERT_LT(body->position().x, -17.4f) << "at the post's face (-18)";
    const float atPost = body->position().y;
    ASSERT_LT(atPost, 2.0f);
    float lowestX = body->position().x;
    // As fast as it climbs in the open: 7 units in three seconds from rest.
    for (int f = 0; f < 180 && body->position().y < 5.5f; ++f) {
        FrameDriver::frame();
        lowestX = std::min(lowestX, body->position().x);
    }
    EXPECT_GT(body->position().y, 5.5f) << "climbed from " << atPost << " in three seconds";
    // The post's face at -18 and the bird's radius 0.5: at most 0.05 into it.
    EXPECT_GT(lowestX, -17.55f) << "along the face, not through it";
}
