// The themed levels of play, each a place to fly through: it loads without
// a notice, its frame holds every body, its path and wind grids cover the
// frame, its start lies inside and its exit leads on to the next level; no
// creature moves on a stand-in; its start as drawn.
#include "games/Tarnvale/levels/Walkthrough.h"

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
    {"hazards", "Credits", "sp_credits"},
};

void PrintTo(const ThemedLevel& level, std::ostream* os) { *os << level.name; }

class EveryThemedLevel : public LevelPlay, public ::testing::WithParamInterface<ThemedLevel> {};

bool inside(V2f p, const V4f& frame)
{
    return p.x >= frame.x && p.y >= frame.y && p.x <= frame.x + frame.z && p.y <= frame.y + frame.w;
}

} // namespace

TEST_P(EveryThemedLevel, LoadsWithoutNoticeItsFrameHoldsItsBodiesItsGridsCoverItAndItsExitLeadsOn)
{
    const ThemedLevel level = GetParam();
    expectLoadsWithoutNotice(level.name);
    ASSERT_EQ(stateName(), std::string("Singleplayer.") + level.name);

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

// Checked by loading: every creature of the level moves on its real
// movement, none on the stand-in mover.
TEST_P(EveryThemedLevel, NoCreatureMovesOnAStandIn)
{
    const ThemedLevel level = GetParam();
    const std::map<std::string, std::vector<std::string>> movements = expectLoadsWithoutNotice(level.name);
    ASSERT_EQ(stateName(), std::string("Singleplayer.") + level.name);
    EXPECT_FALSE(movements.empty()) << "creatures live here";
    for (const auto& [creature, classes] : movements)
        for (const std::string& name : classes)
            EXPECT_NE(name, "StandInCreatureMover") << creature;
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryThemedLevel, ::testing::ValuesIn(themedLevels),
                         [](const ::testing::TestParamInfo<ThemedLevel>& info) { return std::string(info.param.name); });

namespace {

class ThemedLevelStart : public LevelPlay, public ::testing::WithParamInterface<ThemedLevel> {
protected:
    // The view drawn again, the game held still, and read back (64 x 36,
    // rows from the bottom).
    std::vector<unsigned char> shot()
    {
        ComponentManager::updateComponents(UpdateStage::FrameDraw);
        ComponentManager::updateComponents(UpdateStage::FrameDrawLate);
        manager->draw();
        glFinish();
        Framebuffer::activatePrimary({0, 0, 64, 36});
        std::vector<unsigned char> rgba(64 * 36 * 4);
        glReadPixels(0, 0, 64, 36, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
    // The pixels of `with` that `without` shows otherwise.
    static std::vector<int> changed(const std::vector<unsigned char>& with, const std::vector<unsigned char>& without)
    {
        std::vector<int> pixels;
        for (int i = 0; i < 64 * 36; ++i)
            if (std::memcmp(&with[std::size_t(i) * 4], &without[std::size_t(i) * 4], 3) != 0)
                pixels.push_back(i);
        return pixels;
    }
    // Hides or shows every renderer of the classes named.
    static std::vector<RenderBase2D*> renderers(std::initializer_list<const char*> classes)
    {
        std::vector<RenderBase2D*> found;
        for (const char* name : classes) {
            std::vector<Component*> components;
            ComponentManager::getComponents(components, FixedSymbolize(name));
            for (Component* c : components)
                found.push_back(static_cast<RenderBase2D*>(c));
        }
        return found;
    }
};

} // namespace

// The start as drawn: the bird in the middle third of the view, drawn
// there; no wind stream leaves a dark speck; nothing of the debug drawing:
// not the debug stage, no creature's state written on the screen.
TEST_P(ThemedLevelStart, ShowsTheBirdInTheMiddleThirdAndNoSpeckOrDebugDrawing)
{
    const ThemedLevel level = GetParam();
    startInLevel(level.name);
    ASSERT_EQ(stateName(), std::string("Singleplayer.") + level.name);
    // The camera settles on the bird.
    frames(30);
    EXPECT_FALSE(Singleton<Korrin>::instance()->editMode());
    EXPECT_FALSE(the<GameClock>()->debugStageActive());
    frame(true);
    const std::vector<unsigned char> start = shot();
    ASSERT_TRUE(changed(shot(), start).empty()) << "the same view drawn twice";

    V2f where(-1.0f, -1.0f);
    ASSERT_TRUE(birdInView(&where));
    EXPECT_GT(where.x, 1.0f / 3.0f);
    EXPECT_LT(where.x, 2.0f / 3.0f);
    EXPECT_GT(where.y, 1.0f / 3.0f);
    EXPECT_LT(where.y, 2.0f / 3.0f);
    // Its body's colour, about where the view puts it.
    const int bx = int(where.x * 64.0f), by = int(where.y * 36.0f);
    bool drawn = false;
    for (int y = std::max(0, by - 2); y <= std::min(35, by + 2); ++y)
        for (int x = std::max(0, bx - 2); x <= std::min(63, bx + 2); ++x) {
            const unsigned char* p = &start[std::size_t(y * 64 + x) * 4];
            drawn = drawn || (p[0] > 220 && p[1] > 150 && p[1] < 215 && p[2] < 60);
        }
    EXPECT_TRUE(drawn) << "the bird's pixels near " << bx << ", " << by;

    // Whatever the wind streams draw is not dark.
    std::vector<RenderBase2D*> streams = renderers({"GpuWindStreamsDraw", "GpuWindStreamsParticleDraw"});
    for (RenderBase2D* stream : streams)
        stream->setVisible(false);
    const std::vector<unsigned char> calm = shot();
    for (RenderBase2D* stream : streams)
        stream->setVisible(true);
    for (int i : changed(start, calm)) {
        const unsigned char* p = &start[std::size_t(i) * 4];
        EXPECT_GT(std::max({p[0], p[1], p[2]}), 60) << "a dark speck at " << i % 64 << ", " << i / 64;
    }

    // A creature's state written on the screen is the debug stage's: in
    // play no label that writes one is shown.
    for (RenderBase2D* r : renderers({"PropertyLabel"})) {
        auto* label = static_cast<PropertyLabel*>(r);
        for (Symbol path : label->properties())
            if (std::string(path.c_str()).find("currentState") != std::string::npos) {
                bool shown = label->visible();
                for (Node* node = label->owner(); node && shown; node = node->parent())
                    shown = node->active();
                EXPECT_FALSE(shown) << label->owner()->fullName().c_str() << " writes " << path.c_str();
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ThemedLevelStart, ::testing::ValuesIn(themedLevels),
                         [](const ::testing::TestParamInfo<ThemedLevel>& info) { return std::string(info.param.name); });
