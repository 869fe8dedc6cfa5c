// The walls and posts of the themed levels guide the bird: steering up and
// into one, it climbs along the face and over the top, in the game's own
// loop with the player's keys, instead of staying pinned where it hit.
#include "games/Tarnvale/levels/Walkthrough.h"
#include "games/Tarnvale/levels/LevelGeometry.h"

#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"

#include <box2d/b2_fixture.h>

using namespace KRN;
using namespace KRN::Test;

namespace {

struct Wall {
    const char* level;
    const char* node;
    float side; // -1: the bird comes from the west and steers right; 1: from the east, steering left
};

const Wall walls[] = {
    {"forest", "animalsYard.westWall", 1.0f},
    {"forest", "ripGate", -1.0f},
    {"pond", "pondfishYard.tankWestWall", -1.0f},
    {"wind", "gustYard.lampPost", -1.0f},
    {"ruins", "standingColumn", -1.0f},
};

void PrintTo(const Wall& wall, std::ostream* os) { *os << wall.level << " " << wall.node; }

class WallsGuide : public LevelPlay, public ::testing::WithParamInterface<Wall> {};

} // namespace

TEST_P(WallsGuide, SteeringUpIntoItClimbsAlongItAndOverItsTop)
{
    const Wall wall = GetParam();
    startInLevel(wall.level);
    frames(2);
    Node* node = NodeManager::getNode(Symbolize(wall.node));
    V2f low, high;
    ASSERT_TRUE(worldBox(node, &low, &high)) << wall.node;
    const float face = wall.side < 0.0f ? low.x : high.x;
    // Half a unit off the face (the bird's radius and a little), two and a
    // half units below the top.
    const V2f start(face + wall.side * 0.6f, high.y - 2.5f);
    Node* player = bird();
    ASSERT_NE(player, nullptr);
    auto* body = player->getComponent<Box2dBody>();
    body->setModelPosition(start);
    body->setModelVelocity(V2f(0.0f, 0.0f));
    hold({sf::Keyboard::Up, wall.side < 0.0f ? sf::Keyboard::Right : sf::Keyboard::Left});
    float closest = std::fabs(body->position().x - face);
    int f = 0;
    for (; f < 300 && body->position().y < high.y + 0.5f; ++f) {
        frame();
        if (body->position().y < high.y)
            closest = std::min(closest, (body->position().x - face) * wall.side);
    }
    hold({});
    EXPECT_GT(body->position().y, high.y + 0.5f)
        << "from " << start.y << " to " << body->position().y << " in " << f << " frames; the top at " << high.y;
    // The bird's radius, less the physics' contact slop and a little.
    EXPECT_GT(closest, 0.45f) << "along the face, never into it";
}

INSTANTIATE_TEST_SUITE_P(Levels, WallsGuide, ::testing::ValuesIn(walls),
                         [](const ::testing::TestParamInfo<Wall>& info) {
                             std::string name = std::string(info.param.level) + "_" + info.param.node;
                             for (char& c : name)
                                 if (c == '.')
                                     c = '_';
                             return name;
                         });
