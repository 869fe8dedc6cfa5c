// The diveYard's cases, each on its yard level ("yard_diveYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class DiveYard : public YardLevel {};

} // namespace

// E folds the player's wings into a steep dive until it is let go; in the
// dive yard's cloud bank the bird is above the clouds and skydives, and
// sinking out of the bank's floor ends the skydive.
TEST_F(DiveYard, EFoldsThePlayersBirdIntoASteepDiveAndTheCloudBankMakesItSkydive)
{
    loadYard("diveYard");
    Node* bird = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_NE(bird, nullptr);
    PlayerBirdFrames frames(bird);
    auto state = [&] {
        return std::string(bird->getComponent<KorrinGames::BirdStateMachine>()->currentStateName().c_str());
    };
    auto fold = [&](const char* property) {
        bool value = false;
        EXPECT_TRUE(bird->getPropertyValue("BirdFoldMovement", property, &value));
        return value;
    };
    auto putBird = [&](V2f p) {
        frames.body->setModelPosition(p);
        frames.body->setVelocity(V2f(0.0f, 0.0f));
    };
    // In open air west of the start.
    putBird(V2f(-14.0f, 14.0f));
    frames.play(5);
    InputManager::setKeyDown(Key::E, true);
    frames.play(30);
    EXPECT_EQ(state(), "nosedive");
    EXPECT_TRUE(fold("active"));
    EXPECT_LT(frames.body->velocity().y, -8.0f) << "a steep dive";
    EXPECT_LT(std::fabs(frames.body->velocity().x), 1.0f);
    InputManager::setKeyDown(Key::E, false);
    frames.play(2);
    EXPECT_NE(state(), "nosedive");
    EXPECT_FALSE(fold("active"));

    // In the cloud bank it is above the clouds and skydives.
    putBird(V2f(14.0f, 21.0f));
    int f = 0;
    while (state() != "skydive" && f++ < 30)
        frames.play(1);
    ASSERT_EQ(state(), "skydive");
    EXPECT_TRUE(fold("isAboveClouds"));
    EXPECT_TRUE(fold("active"));
    // It sinks out through the bank's floor at y 20 and flies again.
    f = 0;
    while (state() == "skydive" && f++ < 300)
        frames.play(1);
    EXPECT_FALSE(fold("isAboveClouds"));
    EXPECT_LT(frames.body->position().y, 20.0f);
    EXPECT_FALSE(fold("active"));
}
