// The navYard's cases, each on its yard level ("yard_navYard").
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/creatures/mammal/WalkToPosition.h"

#include <cmath>
#include <limits>

using namespace KRN;
using namespace KRN::Test;

namespace {

class NavYard : public YardLevel {};

} // namespace

// The nav yard's stoat patrols its loop of way points while the player is
// out of its sight, and heads for the player once it sees it.
TEST_F(NavYard, ItsStoatPatrolsItsWayPointsAndHeadsForThePlayerItSees)
{
    loadYard("navYard");
    Node* stoat = NodeManager::getNode(Symbolize("navYard.stoat"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(stoat && player);
    auto* navigate = stoat->getComponent<Navigate>();
    auto* view = stoat->getComponent<WorldView>();
    ASSERT_TRUE(navigate && view);
    auto run = [](int frames) { FrameDriver::frames(frames); };
    const V2f start = stoat->worldPosition();
    run(240);
    EXPECT_FALSE(view->hasIntruder()) << "the player is far above";
    EXPECT_GT(glm::length(stoat->worldPosition() - start), 3.0f) << "it walked its loop";
    const V2f wayPoints[] = {{-27.0f, -11.65f}, {-22.0f, -11.65f}, {-17.0f, -11.65f}};
    EXPECT_TRUE(std::any_of(std::begin(wayPoints), std::end(wayPoints),
                            [&](V2f w) { return glm::length(navigate->target() - w) < 1e-4f; }))
        << "heading for a way point";
    EXPECT_NE(navigate->target(), V2f(-22.0f, -11.65f)) << "past the first way point of its loop";

    // The player comes down beside it with nothing between them.
    const V2f beside = stoat->worldPosition() + V2f(4.0f, 1.0f);
    player->getComponent<Box2dBody>()->setModelPosition(beside);
    run(60);
    EXPECT_TRUE(view->intruderVisible());
    EXPECT_EQ(view->intruder(), player);
    EXPECT_LT(glm::length(navigate->target() - player->position()), 2.0f) << "heading for the player";
    EXPECT_LT(glm::length(stoat->worldPosition() - player->position()), 4.0f);
}

// The stoat (a half-size walker) walks its loop upright and at its walking
// pace. Its machine's walking state is "run": once under way in it, it
// moves within a fifth of its walkSpeed in every frame, and on each stretch
// comes up to that pace; it neither tips over nor is flung along.
TEST_F(NavYard, ItsStoatWalksUprightAtAWalkingPace)
{
    loadYard("navYard");
    Node* stoat = NodeManager::getNode(Symbolize("navYard.stoat"));
    ASSERT_TRUE(stoat);
    auto* body = stoat->getComponent<Box2dBody>();
    auto* machine = stoat->getComponent<AnimationStateMachine>();
    ASSERT_TRUE(body && machine);
    float walkSpeed = 0.0f;
    ASSERT_TRUE(stoat->getPropertyValue("MammalMovement", "walkSpeed", &walkSpeed));
    ASSERT_GT(walkSpeed, 0.0f);
    const V2f start = stoat->worldPosition();
    // Frames the walking state has lasted; the first quarter second it
    // speeds up (or slows from a landing).
    const int underWay = 15;
    int walking = 0;
    int walkFrames = 0;
    float maxTilt = 0.0f;
    float fastest = 0.0f;
    float stretchTop = 0.0f;
    std::vector<float> stretchTops;
    for (int i = 0; i < 240; ++i) {
        FrameDriver::frame();
        maxTilt = std::max(maxTilt, std::fabs(std::remainder(body->angle(), 6.2831853f)));
        const bool walkingNow = machine->currentStateName() == Symbolize("run");
        if (!walkingNow && walking > underWay)
            stretchTops.push_back(stretchTop);
        walking = walkingNow ? walking + 1 : 0;
        if (walking == 1)
            stretchTop = 0.0f;
        if (walking > underWay) {
            ++walkFrames;
            const float speed = glm::length(body->velocity());
            fastest = std::max(fastest, speed);
            stretchTop = std::max(stretchTop, speed);
        }
    }
    if (walking > underWay)
        stretchTops.push_back(stretchTop);
    EXPECT_LT(maxTilt, 0.6f) << "tipped over";
    ASSERT_GT(walkFrames, 60) << "it walked for a second at least";
    EXPECT_LE(fastest, 1.2f * walkSpeed) << "walkSpeed " << walkSpeed;
    for (float top : stretchTops)
        EXPECT_GE(top, 0.8f * walkSpeed) << "walkSpeed " << walkSpeed;
    EXPECT_GT(glm::length(stoat->worldPosition() - start), 2.0f) << "it walked";
}

// A hop rises as high as its numbers say: the stoat's navigation plans a
// leap to a point on the meadow ahead and hands the launch velocity to the
// pilot; the rig's mass centre, launched at it, peaks vy² / 2g above where
// it left (g the world's gravity times the bodies' scale), less vy h / 2 for
// the physics' steps of one tick h, which take the speed off before the
// move. (The root body alone swings on its suspension: the mass centre is
// the ballistic point.)
TEST_F(NavYard, ItsStoatsHopPeaksAsItsLaunchAndGravityGive)
{
    loadYard("navYard");
    Node* stoat = NodeManager::getNode(Symbolize("navYard.stoat"));
    ASSERT_TRUE(stoat);
    auto* walk = stoat->getComponent<KorrinGames::WalkToPosition>();
    auto* movement = stoat->getComponent<KorrinGames::MammalMovement>();
    auto* pilot = stoat->getComponent<PilotGround>();
    auto* root = stoat->getComponent<Box2dBody>();
    ASSERT_TRUE(walk && movement && pilot && root);
    std::vector<Component*> bodies;
    stoat->getComponents(&bodies, Box2dBody::_info.type, true, true, true);
    ASSERT_GT(bodies.size(), 1u);
    float mass = 0.0f;
    for (Component* c : bodies) {
        const auto* b = static_cast<Box2dBody*>(c);
        mass += b->mass();
        ASSERT_EQ(b->gravityScale(), root->gravityScale()) << "one gravity for the rig";
    }
    ASSERT_GT(mass, 0.0f);
    auto centre = [&] {
        V2f sum(0.0f, 0.0f), velocity(0.0f, 0.0f);
        for (Component* c : bodies) {
            const auto* b = static_cast<Box2dBody*>(c);
            sum += b->mass() * b->massCenter();
            velocity += b->mass() * b->velocity();
        }
        return std::make_pair(sum / mass, velocity / mass);
    };
    for (int i = 0; i < 240 && !(movement->nearGroundFront() && movement->nearGroundRear()); ++i)
        FrameDriver::frame();
    ASSERT_TRUE(movement->nearGroundFront() && movement->nearGroundRear()) << "on the meadow";
    const float ahead = root->velocity().x < 0.0f ? -3.0f : 3.0f;
    ASSERT_TRUE(walk->leapTo(movement->groundPosition() + V2f(ahead, 0.0f), false, false));
    ASSERT_TRUE(pilot->isJumping);
    const V2f launch = pilot->jumpVector;
    ASSERT_GT(launch.y, 1.0f);
    const float g = std::fabs(Box2dManager::gravity().y) * root->gravityScale();
    ASSERT_GT(g, 0.0f);
    // The machine jumps within a few frames; the frame that launches sets
    // the velocity after its ticks, so its mass centre is the take-off one.
    float ground = 0.0f;
    float peak = -std::numeric_limits<float>::max();
    bool launched = false;
    for (int i = 0; i < 180; ++i) {
        FrameDriver::frame();
        const auto [at, velocity] = centre();
        if (!launched && velocity.y > 0.5f * launch.y) {
            launched = true;
            ground = at.y;
            EXPECT_NEAR(velocity.y, launch.y, 0.01f * launch.y) << "the rig leaves as planned";
        } else if (launched) {
            peak = std::max(peak, at.y);
            if (velocity.y < 0.0f)
                break;
        }
    }
    ASSERT_TRUE(launched) << "it hopped";
    const float h = float(Korrin::TICK_DURATION);
    const float rise = launch.y * launch.y / (2.0f * g) - 0.5f * launch.y * h;
    // Frames sample the arc every third tick: near the top that misses at
    // most g (3h)² / 8.
    EXPECT_NEAR(peak - ground, rise, 0.003f) << "vy " << launch.y << " g " << g;
}
