// The themed levels of play, each a place to fly through: it loads without
// a notice, its frame holds every body, its path and wind grids cover the
// frame, its start lies inside and its exit leads on to the next level.
// (Their loads without stand-ins and their starts as drawn are checked
// with every level's in Play_gl_test.cpp.)
#include "games/Tarnvale/levels/Walkthrough.h"

#include "components/rendering/GradientRenderer.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

struct ThemedLevel {
    const char* name;
    const char* nextKind;
    const char* next;
};

const ThemedLevel themedLevels[] = {
    {"forest", "Singleplayer", "cliffs"},
    {"cliffs", "Singleplayer", "hazards"},
    {"hazards", "Singleplayer", "wind"},
    {"wind", "Singleplayer", "ruins"},
    {"ruins", "Singleplayer", "ice"},
    {"ice", "Chase", "chase"},
    {"chase", "Credits", "sp_credits"},
};

void PrintTo(const ThemedLevel& level, std::ostream* os) { *os << level.name; }

class EveryThemedLevel : public LevelPlay, public ::testing::WithParamInterface<ThemedLevel> {};

class LevelSky : public LevelPlay, public ::testing::WithParamInterface<const char*> {};

bool inside(V2f p, const V4f& frame)
{
    return p.x >= frame.x && p.y >= frame.y && p.x <= frame.x + frame.z && p.y <= frame.y + frame.w;
}

} // namespace

TEST_P(EveryThemedLevel, LoadsWithoutNoticeItsFrameHoldsItsBodiesItsGridsCoverItAndItsExitLeadsOn)
{
    const ThemedLevel level = GetParam();
    expectLoadsWithoutNotice(level.name);
    ASSERT_EQ(stateName(), levelState(level.name));

    Camera2D* camera = manager->firstActiveCam();
    ASSERT_NE(camera, nullptr);
    const V4f frame = camera->worldFrame();
    EXPECT_LT(frame.z, 1000.0f) << "a frame of its own, not the unbounded one";
    std::vector<Component*> bodies;
    ComponentManager::getComponents(bodies, Box2dBody::_info.type);
    for (Component* body : bodies) {
        Node* node = body->owner();
        EXPECT_TRUE(inside(node->worldPosition(), frame))
            << node->fullName().c_str() << " at " << node->worldPosition().x << ", " << node->worldPosition().y;
    }

    // The path grid and the wind grid lie over the whole frame.
    Node* grid = NodeManager::getNode(Symbolize("navGrid"));
    ASSERT_NE(grid, nullptr);
    auto* cells = grid->getComponent<CollisionGrid>();
    ASSERT_NE(cells, nullptr);
    EXPECT_GE(float(cells->gridWidth()) * cells->cellSize(), frame.z);
    EXPECT_GE(float(cells->gridHeight()) * cells->cellSize(), frame.w);
    const V2f first = cells->worldPoint(V2u(0, 0));
    EXPECT_NEAR(first.x - 0.5f * cells->cellSize(), frame.x, 0.01f);
    EXPECT_NEAR(first.y - 0.5f * cells->cellSize(), frame.y, 0.01f);
    Node* windNode = NodeManager::getNode(Symbolize("forceGrid"));
    ASSERT_NE(windNode, nullptr);
    auto* wind = windNode->getComponent<ForceGrid>();
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->gridSize().x, u32(frame.z / wind->cellSize()));
    EXPECT_EQ(wind->gridSize().y, u32(frame.w / wind->cellSize()));
    EXPECT_NEAR(wind->cellCenter(0, 0).x, frame.x, 0.01f);
    EXPECT_NEAR(wind->cellCenter(0, 0).y, frame.y, 0.01f);
    // Its static forces from the level's force file.
    int windy = 0;
    for (const ForceGrid::GridPoint& cell : wind->cells())
        windy += cell.staticStrength > 0.1f;
    EXPECT_GT(windy, 0) << "no wind anywhere";

    // The bird begins at the start.
    Node* start = NodeManager::getNode(Symbolize("start"));
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(inside(start->worldPosition(), frame));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_NE(player, nullptr);
    EXPECT_LT(glm::length(player->worldPosition() - start->worldPosition()), 0.5f) << "two frames after the load";

    // The exit: a trigger the player touches, inside the frame, leading on.
    Node* exit = NodeManager::getNode(Symbolize("exit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_TRUE(inside(exit->worldPosition(), frame));
    FixedSymbol kind, next;
    ASSERT_TRUE(exit->getPropertyValue("LoadLevel", "levelKind", &kind));
    ASSERT_TRUE(exit->getPropertyValue("LoadLevel", "levelName", &next));
    EXPECT_STREQ(kind.c_str(), level.nextKind);
    EXPECT_STREQ(next.c_str(), level.next);
    ASSERT_NE(exit->getComponent<Trigger>(), nullptr);
    auto* sensor = exit->getComponent<Box2dFixture>();
    ASSERT_NE(sensor, nullptr);
    EXPECT_TRUE(sensor->sensor());
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryThemedLevel, ::testing::ValuesIn(themedLevels),
                         [](const ::testing::TestParamInfo<ThemedLevel>& info) { return std::string(info.param.name); });

// A level's own sky, opaque, nearer than the project's and over the whole
// frame its camera keeps to, hides the project's wherever the camera goes:
// in play the project's is switched off, a pass over the whole window less
// for the software GL to shade, and the picture stays the same to the
// pixel. A level without such a sky keeps the project's.
TEST_P(LevelSky, TheProjectsSkyIsOffInPlayWhereTheLevelsOwnHidesIt)
{
    startInLevel(GetParam());
    frames(2);
    ASSERT_EQ(stateName(), levelState(GetParam()));
    Camera2D* camera = manager->firstActiveCam();
    ASSERT_NE(camera, nullptr);
    const V4f bounds = camera->worldFrame();
    std::vector<Component*> skies;
    ComponentManager::getComponents(skies, GradientRenderer::_info.type);
    GradientRenderer* project = nullptr;
    for (Component* sky : skies)
        if (sky->owner()->name() == Symbolize("sky"))
            project = static_cast<GradientRenderer*>(sky);
    ASSERT_NE(project, nullptr);
    std::string hiddenBy;
    for (Component* component : skies) {
        auto* sky = static_cast<GradientRenderer*>(component);
        Node* node = sky->owner();
        const bool over = sky != project && sky->active() && node->active() &&
                          node->effectiveLayer() == project->owner()->effectiveLayer() &&
                          Layer::depth(sky) > Layer::depth(project);
        if (!over || sky->blendcolorTop.a < 1.0f || sky->blendcolorBottom.a < 1.0f)
            continue;
        const V2f low = node->localToGlobal(-0.5f * sky->size()), high = node->localToGlobal(0.5f * sky->size());
        if (low.x <= bounds.x && low.y <= bounds.y && high.x >= bounds.x + bounds.z && high.y >= bounds.y + bounds.w)
            hiddenBy = node->fullName().c_str();
    }
    EXPECT_EQ(project->active(), hiddenBy.empty()) << "hidden by " << hiddenBy;
    if (hiddenBy.empty())
        return;
    // Drawn again, it changes no pixel: two pictures of one moment.
    the<GameClock>()->setPaused(true);
    frame(true);
    const std::vector<unsigned char> without = wholeScreen();
    project->setActive(true);
    frame(true);
    const std::vector<unsigned char> with = wholeScreen();
    project->setActive(false);
    the<GameClock>()->setPaused(false);
    EXPECT_EQ(pixelsThatDiffer(without, with), 0u);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelSky,
                         ::testing::Values("meadow", "pond", "forest", "cliffs", "hazards", "wind", "ruins", "ice",
                                           "chase", "workshop"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
