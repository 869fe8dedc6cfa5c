// The player's rig, in the open air of the dive yard's level: head, neck,
// legs, feet and the ragdoll wings are light bodies on motored hinges that
// the bird's animators drive.
#include "games/Tarnvale/yards/YardLevel.h"

#include "math/Math.h"

#include <cmath>

using namespace KRN;
using namespace KRN::Test;

namespace {

class PlayerRig : public YardLevel {
protected:
    void TearDown() override
    {
        for (Key::Code key : {Key::LEFT, Key::RIGHT, Key::UP, Key::DOWN, Key::SPACE, Key::E})
            InputManager::setKeyDown(key, false);
        YardLevel::TearDown();
    }
    // The player's bird west of the yard's start, at rest in open air.
    Node* birdInTheOpen()
    {
        Node* bird = NodeManager::getNode(Symbolize("thePlayer"));
        if (!bird)
            return nullptr;
        body = bird->getComponent<Box2dBody>();
        body->setModelPosition(V2f(-14.0f, 14.0f));
        body->setVelocity(V2f(0.0f, 0.0f));
        run(5);
        return bird;
    }
    // Frames of the game's loop, not drawn.
    static void run(int frames) { FrameDriver::frames(frames); }
    static std::string state(Node* bird)
    {
        return bird->getComponent<KorrinGames::BirdStateMachine>()->currentStateName().c_str();
    }
    static Node* part(Node* bird, const char* name) { return bird->getChild(Symbolize(name), true); }
    // The part's hinge angle to the body it hangs on; NaN without a hinge.
    static float hinge(Node* bird, const char* name)
    {
        auto* joint = part(bird, name)->getComponent<Box2dRevoluteJoint>();
        return joint ? joint->jointTransformation() : std::nanf("");
    }
    // The part's body angle, seen from the bird's body; NaN without a body.
    float turn(Node* bird, const char* name) const
    {
        auto* own = part(bird, name)->getComponent<Box2dBody>();
        return own ? Math<float>::UnwrapRadian(own->angle() - body->angle()) : std::nanf("");
    }
    // A point of the bird's node space in the world, as its body stands now.
    V2f onBird(V2f local) const
    {
        const float a = body->angle();
        return body->position() + V2f(std::cos(a) * local.x - std::sin(a) * local.y,
                                      std::sin(a) * local.x + std::cos(a) * local.y);
    }
    // The colour drawn at the world point `at` gives as the frame draws,
    // seen through a small camera there.
    static std::array<int, 3> colourAt(const std::function<V2f()>& at)
    {
        drawFrameOn(V2f(0.06f, 0.06f), at);
        return {channel(32, 32, 0), channel(32, 32, 1), channel(32, 32, 2)};
    }

    Box2dBody* body = nullptr;
};

// The texel colour of the head's texture "hoopoeHead".
bool isHeadColour(const std::array<int, 3>& c)
{
    return std::abs(c[0] - 228) <= 6 && std::abs(c[1] - 140) <= 6 && std::abs(c[2] - 100) <= 6;
}

} // namespace

// Steered up, the bird bends head and neck up towards the direction and
// legs and feet the other way, each hinge on its own limits, and the head
// is drawn where its body went; steered down it bends the other way.
TEST_F(PlayerRig, HeadAndNeckBendTowardsTheSteeringAndTheHeadIsDrawnWhereItsBodyIs)
{
    loadYard("diveYard");
    Node* bird = birdInTheOpen();
    ASSERT_NE(bird, nullptr);
    for (const char* name : {"neck", "head", "legBack", "footBack", "legFront", "footFront"})
        EXPECT_LT(std::fabs(hinge(bird, name)), 0.05f) << name << " at rest";
    const V2f headAtRest = part(bird, "head")->worldPosition() - body->position();

    InputManager::setKeyDown(Key::UP, true);
    run(10);
    ASSERT_TRUE(bird->getComponent<KorrinGames::BirdStateMachine>()->isInState(Symbolize("activeFlight")))
        << state(bird);
    auto* headAnimator = part(bird, "head")->getComponent<PhysicsAnimator>();
    EXPECT_TRUE(headAnimator->isRemoteControlled());
    EXPECT_GT(headAnimator->snapshotKeyframe().target, 0.0f);
    EXPECT_GT(hinge(bird, "neck"), 0.25f);
    EXPECT_GT(hinge(bird, "head"), 0.3f);
    EXPECT_LE(hinge(bird, "head"), 0.52f) << "within its limits";
    EXPECT_GT(turn(bird, "head"), 0.55f) << "the head's body turned up with the neck's";
    for (const char* name : {"legBack", "legFront"})
        EXPECT_LT(hinge(bird, name), -0.3f) << name;

    // The head's sprite is drawn where its body is, not where it rested.
    Node* headSprite = part(part(bird, "head"), "sprite");
    ASSERT_NE(headSprite, nullptr);
    const std::array<int, 3> atHead = colourAt([&] { return headSprite->worldPosition(); });
    EXPECT_TRUE(isHeadColour(atHead)) << atHead[0] << " " << atHead[1] << " " << atHead[2];
    const std::array<int, 3> atRest = colourAt([&] { return onBird(headAtRest + V2f(0.1f, 0.0f)); });
    EXPECT_FALSE(isHeadColour(atRest)) << "nothing of the head left where it rested";

    InputManager::setKeyDown(Key::UP, false);
    InputManager::setKeyDown(Key::DOWN, true);
    run(12);
    EXPECT_LT(hinge(bird, "neck"), -0.2f);
    EXPECT_LT(hinge(bird, "head"), -0.2f);
    EXPECT_LT(turn(bird, "head"), -0.4f);
    for (const char* name : {"legBack", "legFront"})
        EXPECT_GT(hinge(bird, name), 0.3f) << name;
}

// E folds the wings: the legs swing back, the front one further, and head
// and neck bow; let go, the parts come back to rest.
TEST_F(PlayerRig, TheDivePoseTurnsLegsNeckAndHeadAndLettingGoBringsThemBack)
{
    loadYard("diveYard");
    Node* bird = birdInTheOpen();
    ASSERT_NE(bird, nullptr);
    InputManager::setKeyDown(Key::E, true);
    run(10);
    ASSERT_EQ(state(bird), "nosedive");
    EXPECT_GT(turn(bird, "legBack"), 0.15f);
    EXPECT_GT(turn(bird, "legFront"), 0.3f);
    EXPECT_GT(hinge(bird, "legFront"), hinge(bird, "legBack") + 0.1f) << "the front leg's extra swing";
    EXPECT_LT(hinge(bird, "neck"), -0.15f);
    EXPECT_LT(hinge(bird, "head"), -0.15f);
    EXPECT_LT(turn(bird, "head"), -0.3f);

    InputManager::setKeyDown(Key::E, false);
    run(40);
    EXPECT_NE(state(bird), "nosedive");
    for (const char* name : {"neck", "head", "legBack", "legFront"})
        EXPECT_LT(std::fabs(hinge(bird, name)), 0.1f) << name << " back at rest";
}

// A flap swings the ragdoll wings up and beats them down; gliding after it,
// the shown wings keep to their ragdolls' hinges as these come back level.
TEST_F(PlayerRig, TheRagdollWingsBeatWithTheFlapAndTheWingsShowThemWhileGliding)
{
    loadYard("diveYard");
    Node* bird = birdInTheOpen();
    ASSERT_NE(bird, nullptr);
    // Faster than its top speed the bird glides ("fly"); below it flutters.
    auto glide = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            body->setVelocity(V2f(18.0f, 0.0f));
            run(1);
        }
    };
    InputManager::setKeyDown(Key::RIGHT, true);
    glide(5);
    ASSERT_EQ(state(bird), "fly");
    InputManager::setKeyDown(Key::SPACE, true);
    glide(2);
    InputManager::setKeyDown(Key::SPACE, false);
    std::map<std::string, float> highest, lowest;
    int glided = 0, frames = 0;
    float firstGlided = 0.0f, lastGlided = 0.0f;
    for (; frames < 200 && glided < 8; ++frames) {
        glide(1);
        const std::string now = state(bird);
        for (const char* side : {"wingBackRagdoll", "wingFrontRagdoll"}) {
            const float a = turn(bird, side);
            EXPECT_NEAR(a, hinge(bird, side), 0.01f) << "its body hangs on its hinge";
            highest[now] = std::max(highest.count(now) ? highest[now] : -9.0f, a);
            lowest[now] = std::min(lowest.count(now) ? lowest[now] : 9.0f, a);
        }
        if (now != "fly" || highest.count("finishFlap") == 0)
            continue;
        // The shown wings are the ragdolls' hinges, frame by frame.
        EXPECT_NEAR(part(bird, "wingBack")->rotation(), hinge(bird, "wingBackRagdoll"), 0.02f);
        EXPECT_NEAR(part(bird, "wingFront")->rotation(), hinge(bird, "wingFrontRagdoll"), 0.02f);
        lastGlided = hinge(bird, "wingFrontRagdoll");
        if (glided++ == 0)
            firstGlided = lastGlided;
    }
    ASSERT_EQ(glided, 8) << "no glide after the flap: " << state(bird);
    EXPECT_GT(highest["buildupFlap"], 0.7f) << "raised";
    EXPECT_LT(lowest["doTheFlap"], -0.7f) << "beaten down";
    EXPECT_GT(lastGlided, firstGlided + 0.05f) << "the wing came up while shown";
}

// Turned round to the left, the rig is mirrored across the bird's heading:
// the head leads on the left, the feet hang below, and the head still bends
// towards the steering; after the level loads again the rig works as before.
TEST_F(PlayerRig, TurnedRoundTheRigStaysUprightAndItWorksAgainAfterTheLevelLoadsAgain)
{
    loadYard("diveYard");
    Node* bird = birdInTheOpen();
    ASSERT_NE(bird, nullptr);
    InputManager::setKeyDown(Key::LEFT, true);
    run(40);
    const V2f s = bird->scale();
    ASSERT_TRUE(s.x < 0.0f || s.y < 0.0f) << "it turned round";
    const V2f head = part(bird, "head")->worldPosition() - body->position();
    const V2f foot = part(bird, "footFront")->worldPosition() - body->position();
    EXPECT_LT(head.x, -0.3f) << "the head leads";
    EXPECT_GT(head.y, foot.y + 0.5f) << "the feet hang below";

    // Steered up from there the head bends up, towards the steering.
    InputManager::setKeyDown(Key::LEFT, false);
    const float before = part(bird, "head")->worldPosition().y - onBird(V2f(0.0f, 0.0f)).y;
    InputManager::setKeyDown(Key::UP, true);
    run(6);
    InputManager::setKeyDown(Key::UP, false);
    EXPECT_GT(part(bird, "head")->worldPosition().y - body->position().y, before + 0.1f);

    switchToYard("diveYard");
    bird = birdInTheOpen();
    ASSERT_NE(bird, nullptr);
    for (const char* name :
         {"neck", "head", "legBack", "footBack", "legFront", "footFront", "wingBackRagdoll", "wingFrontRagdoll"}) {
        auto* joint = part(bird, name)->getComponent<Box2dRevoluteJoint>();
        ASSERT_NE(joint, nullptr) << name;
        EXPECT_NE(joint->joint(), nullptr) << name << " hinged again";
    }
    InputManager::setKeyDown(Key::UP, true);
    run(10);
    EXPECT_GT(hinge(bird, "head"), 0.3f);
}
