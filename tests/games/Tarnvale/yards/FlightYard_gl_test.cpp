// The flightYard's cases, each on its yard level ("yard_flightYard").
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
    while (state() != "idleGround" && frames++ < 900)
        run(1);
    ASSERT_EQ(state(), "idleGround");
    EXPECT_EQ(label->displayText(), "bird: idleGround");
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
