// The fishYard's cases, each on its yard level ("yard_fishYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class FishYard : public YardLevel {
protected:
    // Frames of the game's loop, not drawn.
    static void run(int frames) { FrameDriver::frames(frames); }

    static std::string mood(Node* n)
    {
        return std::string(n->getComponent<KorrinGames::CreatureBrain>()->currentStateName().c_str());
    }
    // In the pond's water, or just leaping out of it.
    static bool inPond(Node* n)
    {
        const V2f p = n->worldPosition();
        return p.x > -88.0f && p.x < -69.5f && p.y > -18.5f && p.y < -12.5f + 0.5f;
    }
};

} // namespace

// The fish yard's pond: two fish swim back and forth, turning at its wall
// and bank and staying in its water; the western one darts away from the
// player that comes near; a fish on the bank flops until it slides back in;
// a log dropped from high above splashes in and settles level.
TEST_F(FishYard, ItsFishSwimBackAndForthFleeThePlayerFlopBackInAndItsLogFloatsLevel)
{
    loadYard("fishYard");
    Node* fishA = NodeManager::getNode(Symbolize("fishA"));
    Node* fishB = NodeManager::getNode(Symbolize("fishB"));
    Node* onBank = NodeManager::getNode(Symbolize("fishOnBank"));
    Node* log = NodeManager::getNode(Symbolize("floatLog"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(fishA && fishB && onBank && log && player);
    auto state = [](Node* n) {
        return std::string(n->getComponent<KorrinGames::FishStateMachine>()->currentStateName().c_str());
    };
    auto heading = [](Node* n) { return n->getComponent<PilotBase>()->direction(); };
    const float surface = -12.5f;
    auto inPond = [&](Node* n) {
        const V2f p = n->worldPosition();
        return p.x > -88.0f && p.x < -69.5f && p.y > -18.5f && p.y < surface;
    };

    run(6);
    EXPECT_EQ(state(onBank), "inAir");
    EXPECT_GT(onBank->worldPosition().y, surface) << "on the bank";
    EXPECT_GT(std::fabs(onBank->getComponent<Box2dBody>()->angularVelocity()), 1.0f) << "flopping";
    bool headedLeft[2] = {}, headedRight[2] = {};
    for (int second = 0; second < 12; ++second) {
        run(60);
        int i = 0;
        for (Node* n : {fishA, fishB}) {
            SCOPED_TRACE(std::string(n->name().c_str()) + " at second " + std::to_string(second));
            EXPECT_TRUE(state(n) == "swim" || state(n) == "finning") << state(n);
            EXPECT_TRUE(inPond(n));
            headedLeft[i] = headedLeft[i] || heading(n).x < 0.0f;
            headedRight[i] = headedRight[i] || heading(n).x > 0.0f;
            ++i;
        }
    }
    EXPECT_TRUE(headedLeft[0] && headedRight[0] && headedLeft[1] && headedRight[1]) << "back and forth";
    EXPECT_EQ(state(onBank), "swim");
    EXPECT_TRUE(inPond(onBank)) << "slid back in";
    auto* logBuoyancy = log->getComponent<KorrinGames::Buoyancy>();
    EXPECT_TRUE(logBuoyancy->isInsideWater());
    EXPECT_LT(std::fabs(log->getComponent<Box2dBody>()->angle()), 0.05f) << "level";
    EXPECT_NEAR(log->worldPosition().y, surface, 0.6f) << "afloat";

    // The western fish heads for the nearer end of the pond and the player comes
    // down just ahead of it: it turns and darts away into open water.
    const float fishX = fishA->worldPosition().x;
    const float ahead = fishX < -79.0f ? -1.0f : 1.0f;
    fishA->getComponent<PilotBase>()->setDirection(V2f(ahead, 0.0f));
    player->getComponent<Box2dBody>()->setModelPosition(fishA->worldPosition() + V2f(1.5f * ahead, 0.5f));
    run(2);
    EXPECT_LT(heading(fishA).x * ahead, 0.0f) << "turned away";
    EXPECT_LT(fishA->getComponent<Box2dBody>()->velocity().x * ahead, 0.0f) << "darting";
    run(30);
    EXPECT_LT((fishA->worldPosition().x - fishX) * ahead, 0.0f);
}

// The fish yard's pike patrols its pond with fin strokes and dives when the
// player comes near.
TEST_F(FishYard, ItsPikePatrolsAndDivesAtThePlayer)
{
    loadYard("fishYard");
    Node* pike = NodeManager::getNode(Symbolize("fishPike"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(pike && player);

    // Patrol: fin strokes in both directions, always in the pond.
    bool facedLeft = false, facedRight = false, stroked = false;
    for (int i = 0; i < 12; ++i) {
        run(30);
        EXPECT_EQ(mood(pike), "routine");
        EXPECT_TRUE(inPond(pike)) << pike->worldPosition().x << ", " << pike->worldPosition().y;
        facedLeft = facedLeft || pike->scale().x < 0.0f;
        facedRight = facedRight || pike->scale().x > 0.0f;
        stroked = stroked || std::fabs(pike->getComponent<Box2dBody>()->velocity().x) > 0.5f;
    }
    EXPECT_TRUE(facedLeft && facedRight && stroked);

    // The player above the pond alarms it: it dives for the floor.
    const float before = pike->worldPosition().y;
    player->getComponent<Box2dBody>()->setModelPosition(pike->worldPosition() + V2f(0.0f, 3.0f));
    player->getComponent<Box2dBody>()->setVelocity(V2f(0.0f, 0.0f));
    run(3);
    EXPECT_EQ(mood(pike), "alarm");
    float lowest = before;
    std::string seen = " ";
    for (int i = 0; i < 150; ++i) {
        run(1);
        lowest = std::min(lowest, pike->worldPosition().y);
        const std::string m = mood(pike) + " ";
        if (seen.find(" " + m) == std::string::npos)
            seen += m;
    }
    EXPECT_LT(lowest, before - 2.0f) << "it dived";
    EXPECT_NE(seen.find(" zigZagUp "), std::string::npos) << seen << "darted up off the floor";
    EXPECT_NE(seen.find(" zigZag "), std::string::npos) << seen << "and zig-zagged";
    player->getComponent<Box2dBody>()->setModelPosition(V2f(-5.0f, 4.0f));
    run(30);
    EXPECT_NE(mood(pike), "alarm");
}

// The fish yard's seizable fish, seized by the player's claws, takes up its
// dive while the player holds on and, let go, rises into its routine.
TEST_F(FishYard, ItsSeizedFishDivesUntilLetGo)
{
    loadYard("fishYard");
    Node* diver = NodeManager::getNode(Symbolize("fishDiver"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(diver && player);
    run(30);
    ASSERT_EQ(mood(diver), "routine");

    // The grab itself ("onAttach" is its "onFishGrabbed") sets it diving.
    ASSERT_TRUE(seizeWithTheClaws(player, diver));
    ASSERT_EQ(mood(diver), "zigZag");
    auto* dive = diver->getComponent<KorrinGames::DiveOnGrabbed>();
    EXPECT_TRUE(dive->active());
    EXPECT_TRUE(diver->getComponent<KorrinGames::FlyToPosition>()->active()) << "steering the dive";
    EXPECT_FLOAT_EQ(diver->getComponent<KorrinGames::FishMovement>()->flipThreshold(), 5.0f);
    // While the player holds on it stays diving at the claws, though not
    // always in its pond: the path grid takes this pond's water for rock, so
    // its dive finds no target, and a catch this light leaves the bird its
    // whole lift in the water, which takes the two up to the surface and out
    // (the pond level's tank shows a dive on a grid).
    for (int f = 0; f < 60; ++f) {
        run(1);
        ASSERT_EQ(mood(diver), "zigZag") << "while the player holds on, frame " << f;
    }
    // Let go: it rises into its routine. The loop reads the key after its
    // frame's ticks, so the claws open in a later frame.
    holdKey(grabKey(), false);
    for (int f = 0; f < 5 && mood(diver) == "zigZag"; ++f)
        run(1);
    // Let go near the surface it may be back in its routine at once;
    // deeper it rises first.
    const bool rising = mood(diver) == "accomplished";
    EXPECT_TRUE(rising || mood(diver) == "routine") << mood(diver);
    bool headedUp = false;
    for (int f = 0; f < 300 && mood(diver) != "routine"; ++f) {
        headedUp = headedUp || diver->getComponent<PilotBase>()->direction().y > 0.0f;
        run(1);
    }
    EXPECT_TRUE(headedUp || !rising) << "it steered up while rising";
    EXPECT_EQ(mood(diver), "routine");
    EXPECT_TRUE(inPond(diver));

    // Seized again in its routine, it dives again.
    EXPECT_TRUE(seizeWithTheClaws(player, diver));
    EXPECT_EQ(mood(diver), "zigZag");
}

// The fish yard's kingfisher sits on its post until the player comes by;
// then it picks a fish in the pond, plunges into the water after it, seizes
// it under water, strokes its way up and out with it, carries it homewards
// and lets go of it within 5 of home. Its strokes under water wait for its
// wing animation (a wing with nothing to play used to stroke every third
// tick, hold the bird in its water states for good and drive it off at 40
// units a second and more).
TEST_F(FishYard, ItsKingfisherWaitsAtItsPostThenPlungesForAFishAndDropsItAtHome)
{
    loadYard("fishYard");
    Node* bird = NodeManager::getNode(Symbolize("kingfisher"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(bird && player);
    auto* brain = bird->getComponent<KorrinGames::CreatureBrain>();
    auto* grabber = bird->getComponent<KorrinGames::TargetGrabber>();
    auto* machine = bird->getComponent<KorrinGames::BirdStateMachine>();
    const Box2dBody* body = bird->getComponent<Box2dBody>();
    auto mood = [&] { return std::string(brain->currentStateName().c_str()); };
    auto underWater = [&] { return machine->isInState(Symbolize("underWater")); };
    const V2f post(-66.0f, -4.8f);
    const float surface = -12.5f;
    run(60);
    EXPECT_EQ(mood(), "routine");
    EXPECT_LT(glm::length(bird->worldPosition() - post), 1.0f) << "it sits on its post";
    EXPECT_LT(body->velocityLength(), 0.1f);
    EXPECT_EQ(std::string(grabber->targetNodeName().c_str()), "");

    player->getComponent<Box2dBody>()->setModelPosition(V2f(-65.5f, -6.0f));
    player->getComponent<Box2dBody>()->setVelocity(V2f(0.0f, 0.0f));
    run(10);
    EXPECT_EQ(mood(), "alarm");
    const std::string first = grabber->targetNodeName().c_str();
    ASSERT_TRUE(first == "fishA" || first == "fishB") << "a fish in the pond: " << first;
    auto* fish = NodeManager::getNode(Symbolize(first.c_str()))->getComponent<KorrinGames::Grabable>();

    struct KingfisherStrokes {
        int n = 0;
        void on(void*) { ++n; }
    } strokes;
    Event* stroke = the<EventManager>()->getEvent(bird, "enterWaterflap");
    stroke->connectMethod<KingfisherStrokes, &KingfisherStrokes::on>(&strokes);

    // It plunges into the pond and seizes its fish under water.
    int frames = 0;
    for (; frames < 300 && !underWater(); ++frames)
        run(1);
    ASSERT_TRUE(underWater()) << "it took the water states";
    int wetFrames = 0;
    float fastest = 0.0f;
    bool seizedUnderWater = false;
    for (frames = 0; frames < 300 && underWater(); ++frames, ++wetFrames) {
        run(1);
        fastest = std::max(fastest, body->velocityLength());
        seizedUnderWater = seizedUnderWater || (fish->isGrabbedBy(bird) && bird->worldPosition().y < surface - 1.0f);
    }
    stroke->disconnect(&strokes);
    EXPECT_FALSE(underWater()) << "it came out of its water states";
    EXPECT_TRUE(seizedUnderWater) << "it took its fish a unit or more under the surface";
    EXPECT_EQ(mood(), "accomplished");
    EXPECT_GE(strokes.n, 1);
    EXPECT_LT(strokes.n * 10, wetFrames) << "a stroke a sixth of a second at most, not one a frame";
    EXPECT_LT(fastest, 25.0f) << "no run-away under water";

    // It carries the fish up out of the water and lets go of it at home.
    float highest = fish->owner()->worldPosition().y;
    for (frames = 0; frames < 240 && fish->isGrabbedBy(bird); ++frames) {
        run(1);
        highest = std::max(highest, fish->owner()->worldPosition().y);
    }
    EXPECT_FALSE(fish->isGrabbedBy(bird)) << "it let go";
    EXPECT_GT(highest, surface + 1.5f) << "the fish came out of the water";
    EXPECT_LT(glm::length(bird->worldPosition() - post), 5.5f) << "within its 5 of home";
}
