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
    frames.run(120);
    EXPECT_EQ(mood(lynx, lynxType), "routine");
    EXPECT_TRUE(lynx->getComponent<KorrinGames::MammalMovement>()->nearGround()) << "stands on its rig";

    frames.body->setModelPosition(stick->getComponent<Box2dBody>()->position() + V2f(0.0f, 1.4f));
    frames.body->setModelVelocity(V2f(0.0f, 0.0f));
    frames.run(10);
    EXPECT_EQ(mood(lynx, lynxType), "alarm") << "the player, unarmed";
    InputManager::setKeyDown(Key::Q, true);
    frames.run(20);
    ASSERT_TRUE(bird->getComponent<KorrinGames::Grabber>()->hasTarget());
    EXPECT_GT(bird->position().y, lynx->position().y);
    EXPECT_EQ(mood(lynx, lynxType), "cautious");
    InputManager::setKeyDown(Key::Q, false);
    frames.run(20);
    EXPECT_EQ(mood(lynx, lynxType), "alarm") << "the stick dropped";
}
