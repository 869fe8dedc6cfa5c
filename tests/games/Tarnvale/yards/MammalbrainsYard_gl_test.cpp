// The mammalbrainsYard's cases, each on its yard level ("yard_mammalbrainsYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class MammalbrainsYard : public YardLevel {};

} // namespace

// The mammal brains yard: a lynx on the walking rig.
// The player beside the lynx alarms it; holding the yard's stick (a weapon)
// while not below the lynx turns it cautious; the stick dropped, it is back
// in alarm.
TEST_F(MammalbrainsYard, ItsLynxTurnsCautiousBeforeThePlayerWithTheStick)
{
    loadYard("mammalbrainsYard");
    Node* lynx = NodeManager::getNode(Symbolize("mammalbrainsLynx"));
    Node* stick = NodeManager::getNode(Symbolize("mammalbrainsStick"));
    Node* bird = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(lynx && stick && bird);
    auto mood = [](Node* n, u32 type) {
        return std::string(static_cast<KRN::Brain*>(n->getComponentByType(type))->currentStateName().c_str());
    };
    const u32 lynxType = KorrinGames::LynxBrain::_info.type;
    PlayerBirdFrames frames(bird);
    frames.play(120);
    EXPECT_EQ(mood(lynx, lynxType), "routine");
    EXPECT_TRUE(lynx->getComponent<KorrinGames::MammalMovement>()->nearGround()) << "stands on its rig";

    frames.body->setModelPosition(stick->getComponent<Box2dBody>()->position() + V2f(0.0f, 1.4f));
    frames.body->setModelVelocity(V2f(0.0f, 0.0f));
    frames.play(10);
    EXPECT_EQ(mood(lynx, lynxType), "alarm") << "the player, unarmed";
    // The bird sinks with the stick it grabs, on to the ground below the
    // lynx's rig: what counts is that it was above the lynx as the lynx
    // turned cautious, and the lynx keeps to it.
    InputManager::setKeyDown(Key::Q, true);
    float birdAtTurn = 0.0f, lynxAtTurn = 0.0f;
    bool turned = false;
    for (int f = 0; f < 20; ++f) {
        frames.play(1);
        if (!turned && mood(lynx, lynxType) == "cautious") {
            turned = true;
            birdAtTurn = bird->position().y;
            lynxAtTurn = lynx->position().y;
        }
    }
    ASSERT_TRUE(bird->getComponent<KorrinGames::Grabber>()->hasTarget());
    ASSERT_TRUE(turned);
    EXPECT_GT(birdAtTurn, lynxAtTurn);
    EXPECT_EQ(mood(lynx, lynxType), "cautious");
    InputManager::setKeyDown(Key::Q, false);
    frames.play(20);
    EXPECT_EQ(mood(lynx, lynxType), "alarm") << "the stick dropped";
}
