// The search's debug drawing: the AStar's closed, open and path cells with
// the start and goal circles, and a visible Pathfinder's found path, as
// faces in their colours and on the screen.
#include "graphics/DrawingGLTest.h"

#include "common/ComponentSupport.h"
#include "components/logic/AStar.h"
#include "components/logic/Pathfinder.h"
#include "components/spatial/CollisionGrid.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"

#include <map>
#include <vector>

using namespace KRN;
using KRN::Test::DrawingGL;

namespace {

class PathDrawing : public DrawingGL {
protected:
    void SetUp() override
    {
        DrawingGL::SetUp();
        camera = loadCameras();
        NodeManager::initScene(64);
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneObjectsLoaded);
        // A grid of 3 x 3 cells of 8 from the world's origin, a wall in its middle.
        Node* node = KRN::Test::createNode("<node name=\"grid\"><CollisionGrid cellSize=\"8\"/>"
                                           "<AStar visible=\"true\"/></node>");
        grid = node->getComponent<CollisionGrid>();
        astar = node->getComponent<AStar>();
        grid->setCells(3, 3, {100, 100, 100, 100, 255, 100, 100, 100, 100});
        node->setPosition(V2f(12.0f, 12.0f));
        walker = KRN::Test::createNode("<node name=\"walker\"><Pathfinder collisionGrid=\"grid\" visible=\"true\"/>"
                                       "</node>")
                     ->getComponent<Pathfinder>();
        walker->fromPosition = V2f(12.0f, 4.0f);
        walker->toPosition = V2f(12.0f, 20.0f);
        walker->findPath();
        manager->clearFaces();
    }
    void TearDown() override
    {
        KRN::Test::releaseComponents();
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
        Singleton<EventManager>::instance()->clear();
        DrawingGL::TearDown();
    }

    // The number of faces drawn in each colour (from the first vertex).
    std::map<std::array<float, 4>, int> coloursOfFaces() const
    {
        std::map<std::array<float, 4>, int> out;
        for (const auto& [key, bucket] : camera->renderer()->buckets())
            for (const FaceInfo& face : bucket) {
                const RenderManager::RenderData* pool = manager->getRenderData(face.mask);
                const float* v = pool->vertices.data() + size_t(pool->faceOffsets[face.vertexRange]) * pool->vertexSize;
                ++out[{v[3], v[4], v[5], v[6]}];
            }
        return out;
    }

    Camera2D* camera = nullptr;
    CollisionGrid* grid = nullptr;
    AStar* astar = nullptr;
    Pathfinder* walker = nullptr;
};

TEST_F(PathDrawing, TheSearchShowsItsCellsByListAndItsStartAndGoal)
{
    ASSERT_TRUE(walker->found());
    ASSERT_EQ(astar->closedList().size(), 8u);
    ASSERT_EQ(astar->pathList().size(), 5u);
    astar->drawState();
    const std::map<std::array<float, 4>, int> colours = coloursOfFaces();
    // The closed cells redder the farther from the goal; the last search left nothing open.
    int closed = 0;
    for (const auto& [colour, count] : colours)
        if (colour[1] == 0.0f && colour[2] == 0.0f && colour[3] == 0.9f)
            closed += count;
    EXPECT_EQ(closed, 8);
    EXPECT_EQ(colours.count({0.7f, 0.7f, 0.0f, 0.9f}), 0u);
    EXPECT_EQ(colours.at({0.0f, 0.7f, 0.0f, 1.0f}), 5) << "the path";
    EXPECT_EQ(colours.at({1.0f, 0.0f, 1.0f, 1.0f}), 1) << "the start";
    EXPECT_EQ(colours.at({1.0f, 0.0f, 0.0f, 1.0f}), 1) << "the goal";

    // Only in the debug stage, and only while visible.
    manager->clearFaces();
    astar->setVisible(false);
    walker->visible = false;
    ComponentManager::updateComponents(UpdateStage::DebugDraw);
    EXPECT_TRUE(coloursOfFaces().empty());
}

TEST_F(PathDrawing, AVisiblePathfinderDrawsItsPathInGreenInTheDebugStage)
{
    astar->setVisible(false);
    ComponentManager::updateComponents(UpdateStage::DebugDraw);
    EXPECT_EQ(coloursOfFaces(), (std::map<std::array<float, 4>, int>{{{0.0f, 1.0f, 0.0f, 1.0f}, 1}}));
    drawFrame();
    // The path's first leg runs from the start cell's centre (12, 4) to the
    // left column's (4, 4): pixels 36 and 44 to the right of the origin's 32.
    EXPECT_GT(brightestNear(32 + 8, 32 + 4, 1), 100);
    EXPECT_LT(brightestNear(32 + 8, 32 + 4, 0), 60);
}

} // namespace
