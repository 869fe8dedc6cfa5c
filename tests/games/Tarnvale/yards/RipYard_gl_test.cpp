// The rip yard's cases, each on its yard level ("yard_ripYard"): the gate
// plank yanked off, the bridge plank ripped by the rock, and the living
// branch with a shard and with the player.
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/environment/LivingTreeBranch.h"
#include "Tarnvale/environment/Ripable.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/InverseKinemator.h"
#include "components/logic/Trigger.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class RipYard : public YardLevel {};


// The bird set down at a point, at rest.
void putBird(PlayerBirdFrames& frames, V2f at)
{
    frames.body->setModelPosition(at);
    frames.body->setModelVelocity(V2f(0.0f, 0.0f));
}

// The colour drawn at the middle of the twig, half-way to its hinge, through
// a small view of camera1.
std::array<int, 3> twigColour(RenderManager* manager, const Box2dBody* twig)
{
    const float angle = twig->body()->GetAngle();
    const V2f at = twig->position() + 0.4f * V2f(std::cos(angle), std::sin(angle));
    holdCamera1(manager, at, V2f(0.1f, 0.1f));
    FrameDriver::frame(true);
    return {channel(32, 32, 0), channel(32, 32, 1), channel(32, 32, 2)};
}

} // namespace

// Q at the gate plank's free end takes it; flown up and down, the bird drives
// it against its stops: three hits within the grab tear it off, and let go
// it falls to the ground.
TEST_F(RipYard, TheGatePlankYankedAgainstItsStopsThreeTimesTearsOff)
{
    loadYard("ripYard");
    Node* bird = NodeManager::getNode(Symbolize("thePlayer"));
    Node* plank = NodeManager::getNode(Symbolize("ripGate.plank"));
    ASSERT_TRUE(bird && plank);
    auto* ripable = plank->getComponent<KorrinGames::Ripable>();
    ASSERT_NE(ripable, nullptr);
    ASSERT_TRUE(ripable->isAttached());
    PlayerBirdFrames frames(bird);
    YardEars ears;
    std::vector<float> limits;
    ears.onHear = [&](const std::string& name, void* payload) {
        if (name == "hitLimit")
            limits.push_back(*static_cast<float*>(payload));
    };
    ears.listen(plank, {"hitLimit", "rip"});
    frames.play(10);
    putBird(frames, plank->localToGlobal(V2f(2.6f, 0.0f)) + V2f(0.0f, 1.2f));
    InputManager::setKeyDown(Key::Q, true);
    frames.play(20);
    auto* grabber = bird->getComponent<KorrinGames::Grabber>();
    ASSERT_TRUE(grabber->hasTarget());
    ASSERT_EQ(grabber->targetGrabable(), plank->getComponent<KorrinGames::Grabable>());

    // Pushes up and down, each until the next hit, at most 2 s each.
    float push = 12.0f;
    for (int leg = 0; leg < 4 && ears.count("rip") == 0; ++leg) {
        const int hits = ears.count("hitLimit");
        for (int f = 0; f < 120 && ears.count("hitLimit") == hits; ++f) {
            frames.body->setModelVelocity(V2f(0.0f, push));
            frames.play(1);
        }
        push = -push;
    }
    ASSERT_EQ(ears.count("rip"), 1);
    EXPECT_EQ(ears.count("hitLimit"), 3);
    for (float a : limits)
        EXPECT_NEAR(std::abs(a), 0.5f, 0.05f) << "at a stop";
    EXPECT_FALSE(ripable->isAttached());
    EXPECT_FALSE(ripable->active());

    InputManager::setKeyDown(Key::Q, false);
    putBird(frames, V2f(10.0f, 0.0f));
    frames.play(90);
    EXPECT_LT(plank->getComponent<Box2dBody>()->position().y, -11.8f) << "fallen to the ground";
}

// The rock dropped on the bridge plank's free end rips it from the bank.
TEST_F(RipYard, TheRockDroppedOnTheBridgeRipsItsPlank)
{
    loadYard("ripYard");
    Node* bird = NodeManager::getNode(Symbolize("thePlayer"));
    Node* plank = NodeManager::getNode(Symbolize("ripBridge.plank"));
    Node* rock = NodeManager::getNode(Symbolize("ripRock"));
    ASSERT_TRUE(bird && plank && rock);
    auto* ripable = plank->getComponent<KorrinGames::Ripable>();
    PlayerBirdFrames frames(bird);
    YardEars ears;
    ears.listen(plank, {"rip"});
    frames.play(60);
    ASSERT_TRUE(ripable->isAttached()) << "it carries itself";
    const float y = plank->getComponent<Box2dBody>()->position().y;

    Box2dBody* body = rock->getComponent<Box2dBody>();
    body->setPosition(plank->localToGlobal(V2f(2.5f, 0.0f)) + V2f(0.0f, 2.0f));
    body->setVelocity(V2f(0.0f, 0.0f));
    for (int f = 0; f < 90 && ears.count("rip") == 0; ++f)
        frames.play(1);
    ASSERT_EQ(ears.count("rip"), 1);
    EXPECT_FALSE(ripable->isAttached());
    frames.play(30);
    EXPECT_LT(plank->getComponent<Box2dBody>()->position().y, y - 0.5f) << "it fell";
}

// A shard let go at the twig is caught and carried to the hollow.
TEST_F(RipYard, TheBranchCarriesACaughtShardToTheHollow)
{
    loadYard("ripYard");
    Node* bird = NodeManager::getNode(Symbolize("thePlayer"));
    Node* branchNode = NodeManager::getNode(Symbolize("livingBranch"));
    Node* shard = NodeManager::getNode(Symbolize("ripShard"));
    Node* hollow = NodeManager::getNode(Symbolize("ripHollow"));
    ASSERT_TRUE(bird && branchNode && shard && hollow);
    auto* branch = branchNode->getComponent<KorrinGames::LivingTreeBranch>();
    ASSERT_NE(branch, nullptr);
    Node* tip = branch->kinemator()->owner();
    PlayerBirdFrames frames(bird);
    frames.play(10);
    EXPECT_EQ(branch->branchState(), KorrinGames::LivingTreeBranch::Seeking);

    Box2dBody* body = shard->getComponent<Box2dBody>();
    body->setPosition(tip->worldPosition());
    body->setVelocity(V2f(0.0f, 0.0f));
    frames.play(10);
    ASSERT_TRUE(branch->hasShard()) << "caught";
    EXPECT_EQ(branch->branchState(), KorrinGames::LivingTreeBranch::Carrying);
    EXPECT_EQ(branch->kinemator()->targetNode(), hollow);
    // The checks every 2 s find the tip at the hollow: it holds the shard there.
    frames.play(270);
    EXPECT_EQ(branch->branchState(), KorrinGames::LivingTreeBranch::Carrying);
    EXPECT_TRUE(branch->hasShard());
    EXPECT_LT(glm::length(tip->worldPosition() - hollow->worldPosition()), 5.0f);
}

// The player at the twig is caught, shaken in "panic" and let go after
// five seconds; for a second the branch does not reach.
TEST_F(RipYard, TheBranchHoldsThePlayerFiveSecondsThenRests)
{
    loadYard("ripYard");
    Node* bird = NodeManager::getNode(Symbolize("thePlayer"));
    Node* branchNode = NodeManager::getNode(Symbolize("livingBranch"));
    ASSERT_TRUE(bird && branchNode);
    auto* branch = branchNode->getComponent<KorrinGames::LivingTreeBranch>();
    auto* machine = branchNode->getComponent<AnimationStateMachine>();
    KorrinGames::Grabber* grabber = branch->branchGrabber();
    ASSERT_TRUE(machine && grabber);
    Node* tip = branch->kinemator()->owner();
    PlayerBirdFrames frames(bird);
    frames.play(10);
    EXPECT_EQ(branch->kinemator()->targetNode(), nullptr) << "nobody in sight";
    // Seen above the branch, out of the twig's reach: the tip turns to it.
    for (int f = 0; f < 20; ++f) {
        putBird(frames, branchNode->worldPosition() + V2f(-2.5f, 3.0f));
        frames.play(1);
    }
    EXPECT_EQ(branch->kinemator()->targetNode(), bird);
    EXPECT_FALSE(grabber->hasTarget());

    int caughtAt = -1;
    for (int f = 0; f < 60 && caughtAt < 0; ++f) {
        putBird(frames, tip->worldPosition());
        frames.play(1);
        if (grabber->hasTarget())
            caughtAt = f;
    }
    ASSERT_GE(caughtAt, 0) << "caught at the twig";
    EXPECT_EQ(grabber->targetGrabable(), bird->getComponent<KorrinGames::Grabable>());
    EXPECT_EQ(branch->branchState(), KorrinGames::LivingTreeBranch::TrashGrabbing);
    EXPECT_STREQ(machine->currentStateName().c_str(), "panic");
    const Box2dBody* twig = grabber->owner()->getComponent<Box2dBody>();
    const std::array<int, 3> panic = twigColour(manager, twig);
    EXPECT_GT(panic[0], 180) << "the twig red in panic " << panic[0] << " " << panic[1] << " " << panic[2];
    EXPECT_LT(panic[1], 90);

    int held = 0;
    while (grabber->hasTarget() && held < 360) {
        frames.play(1);
        ++held;
    }
    EXPECT_NEAR(held, 300, 2) << "let go after five seconds";
    EXPECT_EQ(branch->branchState(), KorrinGames::LivingTreeBranch::Waiting);
    EXPECT_STREQ(machine->currentStateName().c_str(), "idle");
    EXPECT_FALSE(branch->reachTrigger()->active());
    const std::array<int, 3> calm = twigColour(manager, twig);
    EXPECT_GT(calm[1], 120) << "green again";
    EXPECT_LT(calm[0], 120);

    // Kept at the twig, it is not taken for a second; then the branch reaches.
    for (int f = 0; f < 55; ++f) {
        putBird(frames, tip->worldPosition());
        frames.play(1);
        EXPECT_FALSE(grabber->hasTarget()) << "frame " << f;
    }
    frames.play(10);
    EXPECT_TRUE(branch->reachTrigger()->active());
    EXPECT_NE(branch->branchState(), KorrinGames::LivingTreeBranch::Waiting);
}
