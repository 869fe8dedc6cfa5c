#pragma once
// Creatures with a brain and the behaviours of one test, in a physics world
// whose scene runs: nodes from XML come up to LevelStarted, and the brain
// starts in "routine". Tests drive the behaviours' updates, the brain's
// state and the clock themselves, so no transition moves the brain.
#include "components/ai/AiFixture.h"

#include "components/ai/Brain.h"
#include "components/logic/AStar.h"
#include "components/spatial/CollisionGrid.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/window/RenderContext.h"

#include <string>
#include <vector>

namespace KRN::Test {

class BehavioursTest : public AiTest {
protected:
    void TearDown() override
    {
        if (Singleton<RenderManager>::exists())
            Singleton<RenderManager>::instance()->unloadCameras();
        AiTest::TearDown();
    }

    static Node* node(const std::string& xml) { return load(xml.c_str()); }
    static void enter(Node* creature, const char* state)
    {
        creature->getComponent<Brain>()->setCurrentStateName(Symbolize(state));
    }
    // Game time moves to t and the due tasks run.
    static void runTo(double t)
    {
        the<GameClock>()->setCurrentTime(t);
        the<TaskManager>()->update();
    }
    // Only the notices that name the class.
    std::vector<std::string> noticesAbout(const char* className) const
    {
        std::vector<std::string> out;
        for (const NoticeRecorder::Notice& n : notifications())
            if (n.text.find(className) != std::string::npos)
                out.push_back(n.text);
        return out;
    }

    // The collision grid "grid" of 10-unit cells from the origin up and right, weight 100
    // everywhere but in the cells listed (weight 255), with its AStar.
    static CollisionGrid* grid(u32 width, u32 height, const std::vector<V2u>& blocked = {})
    {
        RenderContext* window = Singleton<RenderContext>::instance();
        window->setHeadless(true);
        window->setWindowSize(V2u(100, 80));
        Camera2D* c = Singleton<RenderManager>::instance()->addCamera("camera1", true);
        const V4f frame(0.0f, 0.0f, float(width) * 10.0f, float(height) * 10.0f);
        c->setWorldFrame(frame);
        c->setSize(V2f(100.0f, 80.0f));
        c->setPosition(V2f(frame.z * 0.5f, frame.w * 0.5f));
        // The grid is centred on its node.
        const std::string centre = std::to_string(frame.z * 0.5f) + " " + std::to_string(frame.w * 0.5f);
        Node* n = load(("<node name=\"grid\" position=\"" + centre +
                        "\"><CollisionGrid cellSize=\"10\"/><AStar/></node>").c_str());
        std::vector<u8> cells(size_t(width) * height, 100);
        for (V2u b : blocked)
            cells[size_t(b.y) * width + b.x] = 255;
        n->getComponent<CollisionGrid>()->setCells(width, height, cells);
        return n->getComponent<CollisionGrid>();
    }
};

} // namespace KRN::Test
