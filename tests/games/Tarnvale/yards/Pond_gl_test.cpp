// The pond's walkers on their yard level ("yard_pondwalkYard"), the pond
// level's fish tank on the level's own path grid.
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/environment/Water.h"
#include "components/box2d/Box2dBody.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class Pond : public YardLevel {};

} // namespace

// The pond's west: the stroller walks home, rests there and strolls around
// that home within its stretch, to both sides or back home from too far;
// the penned bird, sent "lost", sweeps round itself past the roof and the
// east wall, finds its way only through the hedge and ends up outside the
// pen, where its brain leaves "lost".
TEST_F(Pond, ThePondsStrollerWalksAroundItsHomeAndItsPennedBirdEvacuatesThroughTheHedge)
{
    loadYard("pondwalkYard");
    Node* stroller = NodeManager::getNode(Symbolize("pondwalkStroller"));
    Node* bird = NodeManager::getNode(Symbolize("pondwalkBird"));
    ASSERT_TRUE(stroller && bird);
    auto* strollerBrain = stroller->getComponent<KorrinGames::GameBrain>();
    auto* stroll = stroller->getComponent<KorrinGames::WalkAroundBehaviour>();
    auto* birdBrain = bird->getComponent<KorrinGames::GameBrain>();
    auto* evacuate = bird->getComponent<KorrinGames::EvacuateBehaviour>();
    auto* flight = bird->getComponent<Navigate>();
    ASSERT_TRUE(strollerBrain && stroll && birdBrain && evacuate && flight);
    auto state = [](KRN::Brain* b) { return std::string(b->currentStateName().c_str()); };
    const V2f penned = bird->worldPosition();

    // Home first; at rest there it strolls.
    FrameDriver::frames(60);
    EXPECT_EQ(state(strollerBrain), "resting");
    EXPECT_NEAR(stroll->homePosition().x, -15.0f, 0.35f) << "it came home before it rested";
    EXPECT_TRUE(stroller->getComponent<PilotGround>()->isWalking);
    const float home = stroll->homePosition().x;

    bool lost = false, leftLost = false, backFromFar = false;
    unsigned foundAt = 0;
    V2f target(0.0f, 0.0f), from(0.0f, 0.0f);
    float west = home, east = home, farthest = 0.0f;
    for (int frame = 0; frame < 420; ++frame) {
        const V2f birdBefore = bird->worldPosition();
        FrameDriver::frame();
        const float away = stroller->worldPosition().x - home;
        west = std::min(west, away);
        east = std::max(east, away);
        farthest = std::max(farthest, std::fabs(away));
        backFromFar = backFromFar || (farthest > stroll->maxDistance && std::fabs(away) < 1.0f);
        lost = lost || state(birdBrain) == "lost";
        if (!foundAt && evacuate->foundTarget()) {
            foundAt = evacuate->candidateIndex();
            target = flight->target();
            from = birdBefore;
        }
        leftLost = leftLost || (lost && state(birdBrain) != "lost");
    }
    EXPECT_EQ(state(strollerBrain), "resting") << "its own arrivals never end the rest";
    EXPECT_GT(east - west, 1.0f) << "it strolls";
    EXPECT_TRUE((west < -0.5f && east > 0.5f) || backFromFar)
        << "both sides of home, or home again from too far: " << west << " " << east << " " << farthest;
    EXPECT_LE(farthest, stroll->maxDistance + stroll->distanceRange.y + 0.35f) << "never past its stretch";

    EXPECT_TRUE(lost) << "sent lost in its pen";
    ASSERT_EQ(foundAt, 6u) << "four candidates on the roof and one on the east wall, the sixth through the hedge";
    EXPECT_NEAR(penned.x, from.x, 0.1f) << "found from where it sat";
    EXPECT_NEAR(target.x, from.x - 10.0f * std::sin(0.6f), 0.01f);
    EXPECT_NEAR(target.y, from.y + 10.0f * std::cos(0.6f), 0.01f);
    EXPECT_LT(bird->worldPosition().x, -10.5f) << "out of the pen, west of the hedge: " << bird->worldPosition().x;
    EXPECT_TRUE(leftLost) << "arrived, it is no longer lost: " << state(birdBrain);
}

// The pond level's fish tank: its path grid takes the water for passage and
// the walls and the ground for rock, so a fish there seized by the player's
// claws finds its dive targets, drags the player down in zig-zags from side
// to side and, let go, rises into its routine. Its pike, alarmed by the
// player in the tank, dives, darts up off the floor and zig-zags.
TEST_F(Pond, ThePondsSeizedFishZigZagsDownToTargetsOnItsGridAndRisesWhenLetGo)
{
    loadLevel("pond");
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.pond");
    Node* fish = NodeManager::getNode(Symbolize("pondDiverWest"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    Node* grid = NodeManager::getNode(Symbolize("navGrid"));
    Node* pike = NodeManager::getNode(Symbolize("pondPike"));
    ASSERT_TRUE(fish && player && grid && pike);
    auto* cells = grid->getComponent<CollisionGrid>();
    auto* dive = fish->getComponent<KorrinGames::DiveOnGrabbed>();
    auto* pathfinder = fish->getComponent<Pathfinder>();
    ASSERT_TRUE(cells && dive && pathfinder);

    // The walls and the ground are rock; the fish passes the water away
    // from them, not the open air, which others of the grid may pass.
    auto cell = [&](float x, float y) { return int(cells->value(cells->gridPoint(V2f(x, y)))); };
    const int fishPasses = pathfinder->unpassableCost();
    for (float y = -11.5f; y <= -3.5f; y += 1.0f) {
        for (float x = 7.5f; x <= 21.5f && y > -11.0f; x += 1.0f)
            EXPECT_LT(cell(x, y), fishPasses) << "water at " << x << ", " << y;
        EXPECT_GE(cell(5.5f, y), 200) << "west wall at " << y;
        EXPECT_GE(cell(23.5f, y), 200) << "east wall at " << y;
    }
    for (float x = 7.5f; x <= 21.5f; x += 1.0f) {
        EXPECT_GE(cell(x, -13.5f), 200) << "ground at " << x;
        EXPECT_GE(cell(x, -0.5f), fishPasses) << "air at " << x;
        EXPECT_LT(cell(x, -0.5f), 200) << "air at " << x;
    }

    auto* brain = fish->getComponent<KorrinGames::CreatureBrain>();
    auto mood = [&] { return std::string(brain->currentStateName().c_str()); };
    // Leaps from the water included, not over the walls (their tops at 1).
    auto inTank = [](V2f p) { return p.x > 6.0f && p.x < 23.0f && p.y > -12.5f && p.y < 1.0f; };
    FrameDriver::frames(30);
    ASSERT_EQ(mood(), "routine");
    ASSERT_TRUE(inTank(fish->worldPosition()));
    auto* pikeBrain = pike->getComponent<KorrinGames::CreatureBrain>();
    EXPECT_EQ(std::string(pikeBrain->currentStateName().c_str()), "routine");

    // Seized by the player's claws with the grab key ("onAttach" is its
    // "onFishGrabbed"), it dives for its targets as long as the key is held.
    // The player's bird, far the stronger, takes it about the tank (in the
    // pike's watch) and lifts it again and again: it turns (below), and
    // its heading shows its own dive. The player holds Down
    // too, so that a catch lifted out comes back into the water at once
    // (let go, the bird would idle in the air over the tank with it).
    ASSERT_TRUE(seizeWithTheClaws(player, fish));
    ASSERT_EQ(mood(), "zigZag");
    holdKey(Key::DOWN, true);
    const float start = fish->worldPosition().y;
    float lowest = start;
    std::vector<V2f> targets;
    std::set<int> sides;
    bool swamLeft = false, swamRight = false, foundWay = false;
    int headedForTarget = 0;
    // Ten seconds at least; its turns come every 1.5 to 2.5 s, but a turn
    // towards a wall it is dragged along finds no target there and turns
    // back at once, so up to ten more while it has not shown both sides.
    int heldFrames = 0;
    std::string pikeMoods = " ";
    for (int f = 0; f < 600 || (sides.size() < 2 && f < 1200); ++f, ++heldFrames) {
        FrameDriver::frame();
        ASSERT_EQ(mood(), "zigZag") << "while the player holds on, frame " << f;
        const V2f p = fish->worldPosition();
        EXPECT_TRUE(inTank(p)) << p.x << ", " << p.y;
        lowest = std::min(lowest, p.y);
        if (glm::dot(fish->getComponent<PilotBase>()->direction(), dive->currentTarget() - p) > 0.0f)
            ++headedForTarget;
        if (dive->hasTarget() && (targets.empty() || targets.back() != dive->currentTarget()))
            targets.push_back(dive->currentTarget());
        sides.insert(dive->side());
        foundWay = foundWay || pathfinder->found();
        const float vx = fish->getComponent<Box2dBody>()->velocity().x;
        swamLeft = swamLeft || vx < -1.0f;
        swamRight = swamRight || vx > 1.0f;
        const std::string m = std::string(pikeBrain->currentStateName().c_str()) + " ";
        if (pikeMoods.find(" " + m) == std::string::npos)
            pikeMoods += m;
        EXPECT_TRUE(inTank(pike->worldPosition()))
            << "the pike at " << pike->worldPosition().x << ", " << pike->worldPosition().y;
    }
    EXPECT_LT(lowest, start - 1.0f) << "it dived";
    ASSERT_GE(targets.size(), 2u) << "targets handed to its navigation";
    EXPECT_TRUE(foundWay) << "which found its way through the water";
    EXPECT_GT(headedForTarget, heldFrames * 95 / 100) << "and steered for them";
    for (const V2f& target : targets) {
        EXPECT_TRUE(pathfinder->isReachable(target)) << target.x << ", " << target.y;
        EXPECT_TRUE(inTank(target) && target.y < -3.5f) << target.x << ", " << target.y;
    }
    EXPECT_EQ(sides.size(), 2u) << "it turned from side to side";
    EXPECT_TRUE(swamLeft && swamRight) << "and swam both ways";
    for (const char* m : {" alarm ", " zigZagUp ", " zigZag "})
        EXPECT_NE(pikeMoods.find(m), std::string::npos) << pikeMoods << "the pike's" << m;

    // Let go deep ("onDetach" is its "onFishReleased"): it rises into its
    // routine. The bird lifts its catch to the surface now and then, so the
    // key is held until the dive has it well down. The loop reads the key
    // after its frame's ticks, so the claws open in a later frame.
    for (int f = 0; f < 300 && fish->worldPosition().y > start; ++f)
        FrameDriver::frame();
    ASSERT_LT(fish->worldPosition().y, start) << "deep when let go";
    holdKey(Key::DOWN, false);
    holdKey(grabKey(), false);
    for (int f = 0; f < 5 && mood() == "zigZag"; ++f)
        FrameDriver::frame();
    EXPECT_EQ(mood(), "accomplished");
    // From the lowest point after the release: the claws open a few frames
    // after the key and the dive's way down carries on a little.
    float afterRelease = fish->worldPosition().y;
    float rise = 0.0f;
    for (int f = 0; f < 300 && mood() != "routine"; ++f) {
        FrameDriver::frame();
        const float y = fish->worldPosition().y;
        afterRelease = std::min(afterRelease, y);
        rise = std::max(rise, y - afterRelease);
    }
    EXPECT_EQ(mood(), "routine");
    EXPECT_GT(rise, 1.0f) << "it rose";
    EXPECT_TRUE(inTank(fish->worldPosition()));

    // Seized again in its routine, it dives again.
    EXPECT_TRUE(seizeWithTheClaws(player, fish));
    EXPECT_EQ(mood(), "zigZag");
}

// Over the fish tank's water (its surface at -3.5, a volume of the category
// environment) the bird, let go 1.5 above it with no key, idles in the air,
// not on the water as on ground, until it is in the water.
TEST_F(Pond, OverTheFishTanksWaterTheBirdIdlesInTheAirNotOnItAsOnGround)
{
    loadLevel("pond");
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_NE(player, nullptr);
    const auto* machine = player->getComponent<KorrinGames::BirdStateMachine>();
    Box2dBody* body = player->getComponent<Box2dBody>();
    ASSERT_TRUE(machine && body);
    for (const float x : {9.0f, 14.5f, 20.0f}) {
        SCOPED_TRACE(testing::Message() << "over x " << x);
        // Held still long enough for the probe (every 0.2 s) to look down.
        for (int f = 0; f < 30; ++f) {
            body->setModelPosition(V2f(x, -2.0f));
            body->setModelVelocity(V2f(0.0f, 0.0f));
            FrameDriver::frame();
        }
        int idleInAir = 0, idleOnWater = 0;
        for (int f = 0; f < 120 && !player->hasAnyTags(KorrinGames::Water::UnderwaterTag); ++f) {
            FrameDriver::frame();
            idleInAir += machine->isInState(Symbolize("idleAir"));
            idleOnWater += machine->isInState(Symbolize("idleGround"));
        }
        EXPECT_GT(idleInAir, 0);
        EXPECT_EQ(idleOnWater, 0);
        EXPECT_TRUE(player->hasAnyTags(KorrinGames::Water::UnderwaterTag)) << "it came down into the water";
    }
}
