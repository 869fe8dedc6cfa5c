#pragma once
// The game's components over a real physics world (gravity off) and a small
// wind grid: camera1 over the frame (0, 0) to (30, 18), in cells of 6, so
// 5 x 3 cells centred on x 0, 6, .. 24 and y 0, 6, 12, all in view.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "components/spatial/ForceGrid.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/window/RenderContext.h"
#include "resources/ForceGridResourceManager.h"

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace KorrinGames::Test {

// The grid on the node "forceGrid" and its camera, for any game fixture.
class WindGridSupport {
public:
    static constexpr float CellSize = 6.0f;

    void start()
    {
        KRN::RenderContext* window = Singleton<KRN::RenderContext>::instance();
        window->setHeadless(true);
        window->setWindowSize(KRN::V2u(150, 90));
        KRN::Camera2D* camera = Singleton<KRN::RenderManager>::instance()->addCamera("camera1", true);
        const KRN::V4f frame(0.0f, 0.0f, 30.0f, 18.0f);
        camera->setWorldFrame(frame);
        camera->setSize(KRN::V2f(30.0f, 18.0f));
        camera->setPosition(KRN::V2f(15.0f, 9.0f));
        KRN::ForceGridResource::Def def;
        def.cells = KRN::V2u(5, 3);
        def.forces.assign(15, KRN::V2f(0.0f, 0.0f));
        def.scope = KRN::FixedSymbolize("level");
        Singleton<KRN::ForceGridResourceManager>::instance()->load(KRN::FixedSymbolize("staticgrid0"), &def);
        m_node = KRN::Test::createNode("<node name=\"forceGrid\"><ForceGrid cellSize=\"6\"/></node>");
        m_grid = m_node->getComponent<KRN::ForceGrid>();
    }
    void stop()
    {
        Singleton<KRN::RenderManager>::instance()->unloadCameras();
        Singleton<KRN::ForceGridResourceManager>::destroyInstance();
    }

    KRN::ForceGrid* grid() const { return m_grid; }
    KRN::Node* gridNode() const { return m_node; }
    // The cell whose centre is at world (x, y).
    KRN::ForceGrid::GridPoint& cell(float x, float y)
    {
        KRN::ForceGrid::GridPoint* found = nullptr;
        m_grid->getGridPoint(KRN::V2f(x, y), &found);
        return *found;
    }
    u32 indexOf(float x, float y) { return u32(&cell(x, y) - m_grid->cells().data()); }
    // The cells centred on these columns of these rows.
    std::set<u32> indicesOf(const std::vector<float>& xs, const std::vector<float>& ys)
    {
        std::set<u32> indices;
        for (float x : xs)
            for (float y : ys)
                indices.insert(indexOf(x, y));
        return indices;
    }
    // The cells with a dynamic force.
    std::set<u32> blownCells() const
    {
        std::set<u32> indices;
        for (size_t i = 0; i < m_grid->cells().size(); ++i)
            if (m_grid->cells()[i].dynamicForce != KRN::V2f(0.0f, 0.0f))
                indices.insert(u32(i));
        return indices;
    }
    void calm()
    {
        for (KRN::ForceGrid::GridPoint& c : m_grid->cells())
            c.dynamicForce = KRN::V2f(0.0f, 0.0f);
    }
    // Painted wind, its length stored as the build stores it.
    void paint(float x, float y, KRN::V2f force)
    {
        cell(x, y).staticForce = force;
        cell(x, y).staticStrength = glm::length(force);
    }
    void paintEverywhere(KRN::V2f force)
    {
        for (KRN::ForceGrid::GridPoint& c : m_grid->cells()) {
            c.staticForce = force;
            c.staticStrength = glm::length(force);
        }
    }

private:
    KRN::Node* m_node = nullptr;
    KRN::ForceGrid* m_grid = nullptr;
};

// A shape over the grid and the cells under it: these columns of these rows.
struct ShapeOverCells {
    const char* name;
    KRN::V2f position;
    KRN::V2f half;
    std::vector<float> xs;
    std::vector<float> ys;
};

// A case's shape inside the grid, then shapes far off or far larger than the
// grid (a scan of a whole box would never end), each with the cells under it.
inline std::vector<ShapeOverCells> farOrHugeShapes(ShapeOverCells inside)
{
    const std::vector<float> columns{0.0f, 6.0f, 12.0f, 18.0f, 24.0f};
    const std::vector<float> rows{0.0f, 6.0f, 12.0f};
    return {
        std::move(inside),
        {"far at 1e8", {1e8f, 1e8f}, {4.0f, 2.0f}, {}, {}},
        {"far at -1e8 on x alone", {-1e8f, 6.0f}, {4.0f, 2.0f}, {}, {}},
        // The lattice from -89988 in steps of 6 passes 0, 6, .. 24.
        {"huge, 1.8e5 across over the grid", {12.0f, 6.0f}, {9e4f, 9e4f}, columns, rows},
        // From x 13: 13, 19, 25.
        {"huge, its left edge at x 13", {90013.0f, 6.0f}, {9e4f, 9e4f}, {12.0f, 18.0f, 24.0f}, rows},
        // A shape reaching that far from its body is refused: no shape, but
        // the bounding box is still that large.
        {"1e7 across", {12.0f, 6.0f}, {5e6f, 5e6f}, {}, {}},
        {"1e7 across and far", {1e8f, -1e8f}, {5e6f, 5e6f}, {}, {}},
    };
}

class WindTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
        wind.start();
    }
    void TearDown() override
    {
        wind.stop();
        EnvironmentTest::TearDown();
    }

    // A dynamic box of the given half size around (0, 0) of its node, or
    // around `centre` of it, of density 1.
    static std::string box(KRN::V2f half, KRN::V2f centre = KRN::V2f(0.0f, 0.0f))
    {
        auto pt = [&](float sx, float sy) {
            return std::to_string(centre.x + sx * half.x) + " " + std::to_string(centre.y + sy * half.y);
        };
        return "<Path points=\"" + pt(-1, -1) + ", " + pt(1, -1) + ", " + pt(1, 1) + ", " + pt(-1, 1) +
               "\"/><Box2dFixture density=\"1\" collisionCategory=\"dynamic\" collisionMask=\"environment\"/>";
    }
    static std::string at(KRN::V2f p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

    // One frame of 1/60 s ending at game time t: the grid's fade
    // (FrameAnimate), then the brushes (FrameDraw), as the frame loop runs them.
    static void windFrame(double t)
    {
        the<KRN::GameClock>()->setCurrentTime(t);
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::FrameAnimate);
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::FrameDraw);
    }

    WindGridSupport wind;
};

} // namespace KorrinGames::Test
