// The pond's kingfisher over a minute of the game's frames: the player's bird
// on the bank in its watch area, then gone. It fishes after every alarm,
// every fish it takes goes back into the pond, and it ends on its perch.
#include "games/Tarnvale/levels/Walkthrough.h"

#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/environment/Water.h"
#include "components/box2d/Box2dBody.h"

#include <cmath>
#include <map>

using namespace KRN;
using namespace KRN::Test;

namespace {

class PondKingfisher : public LevelPlay {};

} // namespace

TEST_F(PondKingfisher, ItFishesAfterEachAlarmLetsEveryFishBackIntoThePondAndEndsOnItsPerch)
{
    startInLevel("pond");
    ASSERT_EQ(stateName(), levelState("pond"));
    Node* kingfisher = Node::find(Symbolize("kingfisher"));
    ASSERT_NE(kingfisher, nullptr);
    const auto* brain = kingfisher->getComponent<KorrinGames::CreatureBrain>();
    const auto* machine = kingfisher->getComponent<KorrinGames::BirdStateMachine>();
    const char* const fishNames[] = {"fishA", "fishB", "fishOnBank", "fishDiver"};
    std::map<std::string, Node*> fish;
    for (const char* name : fishNames) {
        fish[name] = Node::find(Symbolize(name));
        ASSERT_NE(fish[name], nullptr) << name;
    }
    auto mood = [&] { return std::string(brain->currentStateName().c_str()); };

    // Seconds each fish has lain out of the water, neither held nor falling.
    std::map<std::string, int> dryFrames, longestDry;
    int alarms = 0, alarmsFished = 0;
    bool alarmed = false, plunged = false;
    auto play = [&](int frameCount, V2f playerAt) {
        for (int f = 0; f < frameCount; ++f) {
            Box2dBody* body = bird()->getComponent<Box2dBody>();
            body->setModelPosition(playerAt);
            body->setModelVelocity(V2f(0.0f, 0.0f));
            frame();
            const bool now = mood() == "alarm";
            if (now && !alarmed) {
                ++alarms;
                plunged = false;
            }
            alarmed = now;
            if (alarmed && !plunged && machine->isInState(Symbolize("underWater"))) {
                plunged = true;
                ++alarmsFished;
            }
            for (const auto& [name, node] : fish) {
                const auto* grabable = node->getComponent<KorrinGames::Grabable>();
                const bool dry = !node->hasAnyTags(KorrinGames::Water::UnderwaterTag) &&
                                 !(grabable && grabable->isGrabbed()) &&
                                 node->getComponent<Box2dBody>()->velocityLength() < 2.0f;
                dryFrames[name] = dry ? dryFrames[name] + 1 : 0;
                longestDry[name] = std::max(longestDry[name], dryFrames[name]);
            }
        }
    };
    // The player on the bank by the post, in its watch area, for 40 s; then
    // gone east, out of it, for 20 s.
    play(40 * 60, V2f(-67.5f, -9.0f));
    const int alarmsWhileThere = alarms;
    play(20 * 60, V2f(-40.0f, 0.0f));

    EXPECT_GE(alarmsWhileThere, 1);
    // An alarm still running at the end may not have come to its plunge yet.
    EXPECT_GE(alarmsFished, alarms - (alarmed ? 1 : 0)) << "a plunge after each alarm";
    for (const auto& [name, node] : fish) {
        SCOPED_TRACE(testing::Message() << name << " at " << node->worldPosition().x << ", " << node->worldPosition().y);
        EXPECT_TRUE(node->hasAnyTags(KorrinGames::Water::UnderwaterTag)) << "in the pond at the end";
        EXPECT_LE(longestDry[name], 6 * 60) << "never long on dry ground";
    }
    EXPECT_EQ(mood(), "routine") << "calm again once the player has gone";
    // Back on its perch, the post's top, 0.4 wide: it stands there, its body a
    // circle of 0.4.
    Node* post = Node::find(Symbolize("kingfisherPost"));
    ASSERT_NE(post, nullptr);
    const V2f perch = post->worldPosition() + V2f(0.0f, 5.5f + 0.4f);
    const V2f at = kingfisher->worldPosition();
    EXPECT_LE(std::fabs(at.x - perch.x), 0.2f) << "on its perch at " << at.x << ", " << at.y;
    EXPECT_NEAR(at.y, perch.y, 0.1f) << "on its perch at " << at.x << ", " << at.y;
    EXPECT_LT(kingfisher->getComponent<Box2dBody>()->velocityLength(), 0.1f);
    EXPECT_TRUE(machine->isInState(Symbolize("idleGround")));
}
