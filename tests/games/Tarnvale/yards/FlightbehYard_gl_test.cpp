// The flightbehYard's cases, each on its yard level ("yard_flightbehYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class FlightbehYard : public YardLevel {};

} // namespace

// The flight yard's roamer flies leg after leg at its roaming speed while
// it sees no one and zig-zags away at full speed from the player it sees;
// its hopper hops from perch to perch away from the player.
TEST_F(FlightbehYard, ItsFlightYardRoamerRoamsAndZigZagsAwayAndItsHopperHopsAlongThePerches)
{
    loadYard("flightbehYard");
    Node* roamer = NodeManager::getNode(Symbolize("flightbehRoamer"));
    Node* hopper = NodeManager::getNode(Symbolize("flightbehHopper"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(roamer && hopper && player);
    auto run = [](int frames) { FrameDriver::frames(frames); };
    auto mood = [](Node* n) { return std::string(n->getComponent<Brain>()->currentStateName().c_str()); };
    auto* flight = roamer->getComponent<KorrinGames::FlyToPosition>();
    const V2f farAbove(-5.0f, 30.0f);
    player->getComponent<Box2dBody>()->setModelPosition(farAbove);
    std::set<std::pair<float, float>> legs;
    const V2f roamerStart = roamer->worldPosition();
    for (int half = 0; half < 8; ++half) {
        run(30);
        legs.insert({flight->target().x, flight->target().y});
        EXPECT_NE(mood(roamer), "alarm");
    }
    EXPECT_GE(legs.size(), 3u) << "a new leg after each stop";
    EXPECT_GT(glm::length(roamer->worldPosition() - roamerStart), 1.0f);
    EXPECT_FLOAT_EQ(flight->speedFactor(), 0.6f) << "roaming speed";

    // The player beside the roamer: it flies away at full speed.
    const V2f beside = roamer->worldPosition() + V2f(-2.0f, 0.5f);
    player->getComponent<Box2dBody>()->setModelPosition(beside);
    run(20);
    EXPECT_EQ(mood(roamer), "alarm");
    EXPECT_FLOAT_EQ(flight->speedFactor(), 1.0f);
    run(40);
    EXPECT_GT(glm::length(roamer->worldPosition() - player->position()), 3.0f) << "it got away";

    // Beside the hopper: it hops to a perch farther from the player.
    const V2f perches[] = {{322.0f, -6.0f}, {327.0f, -2.0f}, {334.0f, -5.0f}, {328.0f, -9.5f}};
    player->getComponent<Box2dBody>()->setModelPosition(hopper->worldPosition() + V2f(-2.0f, 0.0f));
    const V2f seenAt = player->position();
    run(20);
    EXPECT_EQ(mood(hopper), "alarm");
    auto* hop = hopper->getComponent<KorrinGames::FleeToWayPointNeighbourBehaviour>();
    ASSERT_NE(hop->targetWayPoint(), nullptr);
    const V2f perch = hop->targetWayPoint()->owner()->worldPosition();
    EXPECT_TRUE(std::any_of(std::begin(perches), std::end(perches), [&](V2f p) { return p == perch; }));
    EXPECT_GT(glm::length(perch - seenAt), 5.0f) << "the farthest of its neighbours";
    run(60);
    EXPECT_GT(glm::length(hopper->worldPosition() - seenAt), 4.0f) << "it flew off";
}

// The flight yard's real bird roams on random legs of 4 to 7 units at its roaming pace,
// braking down to its factor as it nears each leg's end, and zig-zags away at
// full speed from the player it sees, its brakes off.
TEST_F(FlightbehYard, ItsFlightYardBirdRoamsBrakingAtItsTargetsAndZigZagsAwayFromThePlayer)
{
    loadYard("flightbehYard");
    Node* bird = NodeManager::getNode(Symbolize("flightbehBird"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(bird && player);
    auto mood = [&] { return std::string(bird->getComponent<KorrinGames::GameBrain>()->currentStateName().c_str()); };
    auto* flight = bird->getComponent<KorrinGames::FlyToPosition>();
    auto* wings = bird->getComponent<KorrinGames::BirdFlyingMovement>();
    ASSERT_TRUE(flight && wings);
    player->getComponent<Box2dBody>()->setModelPosition(V2f(-5.0f, 30.0f));
    std::set<std::pair<float, float>> legs;
    float slowest = 1.0f;
    for (int frame = 0; frame < 300; ++frame) {
        FrameDriver::frame();
        const V2f target = flight->target();
        if (legs.insert({target.x, target.y}).second) {
            // Set this frame, from where the bird then was (it moves at most 0.2 a frame).
            const float leg = glm::length(target - bird->worldPosition());
            EXPECT_TRUE(leg > 3.8f && leg < 7.2f) << "a leg of " << leg;
        }
        const float scale = wings->maxVelocity() / wings->savedMaxVelocity();
        slowest = std::min(slowest, scale);
        EXPECT_NE(mood(), "alarm");
    }
    EXPECT_GE(legs.size(), 2u) << "a new leg after a stop";
    EXPECT_FLOAT_EQ(flight->speedFactor(), 0.6f) << "roaming pace";
    EXPECT_NEAR(slowest, 0.4f, 1e-4f) << "braked down to its factor near its targets";

    // The bird up in the yard's air, the player beside it: away at full speed, unbraked.
    bird->getComponent<Box2dBody>()->setModelPosition(V2f(315.0f, 0.0f));
    bird->getComponent<Box2dBody>()->setModelVelocity(V2f(0.0f, 0.0f));
    player->getComponent<Box2dBody>()->setModelPosition(V2f(313.0f, 0.5f));
    player->getComponent<Box2dBody>()->setModelVelocity(V2f(0.0f, 0.0f));
    for (int frame = 0; frame < 60 && mood() != "alarm"; ++frame)
        FrameDriver::frame();
    ASSERT_EQ(mood(), "alarm") << "bird at " << bird->worldPosition().x << " " << bird->worldPosition().y << ", player at "
                               << player->position().x << " " << player->position().y;
    EXPECT_FLOAT_EQ(flight->speedFactor(), 1.0f);
    EXPECT_FLOAT_EQ(wings->maxVelocity(), wings->savedMaxVelocity()) << "the brakes restored";
    EXPECT_GT(glm::dot(flight->target() - bird->worldPosition(), bird->worldPosition() - player->position()), 0.0f)
        << "its leg leads away from the player";
    FrameDriver::frames(40);
    EXPECT_GT(glm::length(bird->worldPosition() - player->position()), 4.0f) << "it got away";
}
