// The aiflightYard's cases, each on its yard level ("yard_aiflightYard").
#include "games/Tarnvale/yards/Upright.h"
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/bird/BirdFoldMovement.h"
#include "Tarnvale/bird/Pilot.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class AiflightYard : public YardLevel {};

} // namespace

// The crow in its tree: the player coming near alarms it; it flies
// down to its pebble, snatches it and, accomplished, stops flying and drops.
// However it turns on the way, and folded on the ground, it stays upright.
TEST_F(AiflightYard, ItsCrowIsAlarmedByThePlayerSnatchesItsPebbleAndDropsWithIt)
{
    loadYard("aiflightYard");
    Node* crow = NodeManager::getNode(Symbolize("aiflightCrow"));
    Node* pebble = NodeManager::getNode(Symbolize("aiflightPebble"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(crow && pebble && player);
    auto* brain = crow->getComponent<KorrinGames::CreatureBrain>();
    auto mood = [&] { return std::string(brain->currentStateName().c_str()); };
    UprightWatch upright({crow});
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            FrameDriver::frame();
            upright.look();
        }
    };
    run(60);
    EXPECT_EQ(mood(), "routine");
    const V2f perch = crow->worldPosition();
    EXPECT_LT(glm::length(perch - V2f(270.0f, -3.1f)), 0.3f) << "it sits on its branch";

    player->getComponent<Box2dBody>()->setModelPosition(V2f(280.0f, -2.0f));
    run(20);
    EXPECT_EQ(mood(), "alarm");
    int frames = 0;
    for (; frames < 360 && mood() != "accomplished"; frames += 5)
        run(5);
    ASSERT_EQ(mood(), "accomplished") << "it got its pebble";
    EXPECT_GT(frames, 20) << "after a moment";
    EXPECT_GT(glm::length(crow->worldPosition() - perch), 8.0f) << "it flew down to the pebble";
    const auto* grabable = pebble->getComponent<KorrinGames::Grabable>();
    EXPECT_TRUE(grabable->isGrabbedBy(crow));
    // Folded, its state machine dives it as the player's: the fold servo
    // drives it in the air, and on the ground it is spring-locked.
    EXPECT_TRUE(crow->getComponent<KorrinGames::Pilot>()->isFolding()) << "it folded its wings";
    const auto* machine = crow->getComponent<KorrinGames::BirdStateMachine>();
    const auto* fold = crow->getComponent<KorrinGames::BirdFoldMovement>();
    std::string state;
    for (int i = 0; i < 30; ++i) {
        run(1);
        state = machine->currentStateName().c_str();
        EXPECT_EQ(fold->active(), state == "nosedive") << state;
    }
    EXPECT_TRUE(state == "nosedive" || state == "springLocked") << state;
    V2f landed = crow->worldPosition();
    for (int i = 0; i < 120 && landed.y >= -11.0f; i += 5) {
        run(5);
        landed = crow->worldPosition();
    }
    EXPECT_TRUE(grabable->isGrabbedBy(crow)) << "it keeps the pebble";
    EXPECT_LT(landed.y, -11.0f) << "dropped to the ground";
    // Seeded as the yard loads, it comes down here every run.
    EXPECT_NEAR(landed.x, 257.0f, 2.0f);
    run(60);
    EXPECT_STREQ(machine->currentStateName().c_str(), "springLocked") << "still folded, down";
    upright.expectUpright();
}
