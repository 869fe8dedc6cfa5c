// The grabYard's cases, each on its yard level ("yard_grabYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class GrabYard : public YardLevel {};

} // namespace

// Q near the grab yard's crates: the nearest hangs on both claws' ropes with
// safety lines to the hips, goes along with the bird and drops when Q is let go.
TEST_F(GrabYard, QGrabsTheNearestCrateOnTwoRopesAndLettingGoDropsIt)
{
    loadYard("grabYard");
    Node* bird = NodeManager::getNode(Symbolize("thePlayer"));
    Node* crate = NodeManager::getNode(Symbolize("grabYard.crateEast"));
    ASSERT_NE(bird, nullptr);
    ASSERT_NE(crate, nullptr);
    PlayerBirdFrames frames(bird);
    auto* grabber = bird->getComponent<KorrinGames::Grabber>();
    ASSERT_NE(grabber, nullptr);
    ASSERT_EQ(grabber->grabJoints().size(), 2u);
    Box2dBody* crateBody = crate->getComponent<Box2dBody>();
    frames.run(10);
    frames.body->setModelPosition(crateBody->position() + V2f(0.0f, 1.4f));
    frames.body->setModelVelocity(V2f(0.0f, 0.0f));

    InputManager::setKeyDown(Key::Q, true);
    frames.run(20);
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

    // Carried off to the east, it hangs under the claws.
    const float start = crateBody->position().x;
    InputManager::setKeyDown(Key::RIGHT, true);
    frames.run(60);
    InputManager::setKeyDown(Key::RIGHT, false);
    EXPECT_TRUE(grabber->hasTarget());
    EXPECT_GT(crateBody->position().x, start + 3.0f) << "it went along";
    EXPECT_LT(glm::length(crateBody->position() - frames.body->position()), 1.2f) << "close under the bird";

    // Let go, it drops: at some time within the first second, as the demo's
    // roaming creatures may have it land on one of them or bump it first.
    InputManager::setKeyDown(Key::Q, false);
    float fastestFall = 0.0f;
    for (int f = 0; f < 60; ++f) {
        frames.run(1);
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
