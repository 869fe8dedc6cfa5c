#pragma once
// Wind followers over a real physics world (gravity off): camera1 sees
// (-50, -40) to (50, 40); its frame, and so the grid, spans (-70, -60) to
// (70, 60) in cells of 10, centred on x -70, -60, .. 60 and y -60, .. 50.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/wind/ForceGridWindMovement.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/SpriteRenderer.h"
#include "components/spatial/ForceGrid.h"
#include "core/NodeManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/window/RenderContext.h"
#include "resources/ForceGridResourceManager.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace KorrinGames::Test {

class FollowerTest : public EnvironmentTest {
protected:
    static constexpr float Tick = float(KRN::GameClock::TICK_DURATION);

    void SetUp() override
    {
        EnvironmentTest::SetUp();
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
        std::srand(7);
        KRN::RenderContext* window = Singleton<KRN::RenderContext>::instance();
        window->setHeadless(true);
        window->setWindowSize(KRN::V2u(125, 100));
        camera = Singleton<KRN::RenderManager>::instance()->addCamera("camera1", true);
        camera->setWorldFrame(KRN::V4f(-70.0f, -60.0f, 140.0f, 120.0f));
        camera->setSize(KRN::V2f(100.0f, 80.0f));
        camera->setPosition(KRN::V2f(0.0f, 0.0f));
        KRN::ForceGridResource::Def def;
        def.cells = KRN::V2u(14, 12);
        def.forces.assign(14 * 12, KRN::V2f(0.0f, 0.0f));
        def.scope = KRN::FixedSymbolize("level");
        Singleton<KRN::ForceGridResourceManager>::instance()->load(KRN::FixedSymbolize("staticgrid0"), &def);
        gridNode = load("<node name=\"forceGrid\"><ForceGrid cellSize=\"10\"/></node>");
        grid = gridNode->getComponent<KRN::ForceGrid>();
    }
    void TearDown() override
    {
        Singleton<KRN::RenderManager>::instance()->unloadCameras();
        Singleton<KRN::ForceGridResourceManager>::destroyInstance();
        EnvironmentTest::TearDown();
    }

    // Static wind on every cell whose centre passes the test.
    void paint(KRN::V2f force, const std::function<bool(KRN::V2f)>& where = nullptr)
    {
        const KRN::V2u size = grid->gridSize();
        for (u32 y = 0; y < size.y; ++y)
            for (u32 x = 0; x < size.x; ++x) {
                if (where && !where(grid->cellCenter(x, y)))
                    continue;
                KRN::ForceGrid::GridPoint& cell = grid->cells()[x + y * size.x];
                cell.staticForce = force;
                cell.staticStrength = glm::length(force);
            }
    }

    // A follower at (0, 0) with a sprite of alpha 0.8 and a particle system;
    // `body` adds a dynamic box of that density.
    KRN::Node* follower(const std::string& attributes, float density = 0.0f)
    {
        std::string xml = "<node name=\"leaf\"><SpriteRenderer size=\"2 2\" blendColor=\"1 1 1 0.8\"/>"
                          "<ParticleSystem needsCamera=\"false\"/>";
        if (density > 0.0f)
            xml += "<Box2dBody bodyType=\"dynamic\" gravityScale=\"0\" linearDamping=\"0\" allowSleep=\"false\"/>"
                   "<Path points=\"-1 -1, 1 -1, 1 1, -1 1\"/><Box2dFixture density=\"" +
                   std::to_string(density) + "\" collisionCategory=\"dynamic\" collisionMask=\"environment\"/>";
        node = load(xml + "<ForceGridWindMovement " + attributes + "/></node>");
        return node;
    }
    // The follower's attributes for flights of exactly jumpTime seconds
    // (no random range), then the others given.
    static std::string steadyFlights(const char* jumpTime, const std::string& more = "")
    {
        return std::string("jumpTime=\"") + jumpTime + "\" jumpTimeRange=\"0\"" + (more.empty() ? "" : " " + more);
    }
    // A follower that has made its first jump and then flies on for good.
    KRN::Node* landedFollower(const std::string& attributes, float density = 0.0f)
    {
        follower(attributes, density);
        movement()->jumpTime = 100.0f;
        untilJump();
        return node;
    }
    KRN::ForceGridWindMovement* movement() const { return node->getComponent<KRN::ForceGridWindMovement>(); }
    KRN::SpriteRenderer* sprite() const { return node->getComponent<KRN::SpriteRenderer>(); }
    KRN::ParticleSystem* particles() const { return node->getComponent<KRN::ParticleSystem>(); }

    static void animate() { KRN::ComponentManager::updateComponents(KRN::UpdateStage::FrameAnimate); }
    // Ticks of the follower alone, then one frame's animation.
    static void run(int tickCount)
    {
        for (int i = 0; i < tickCount; ++i)
            control();
        animate();
    }
    // Runs tick by tick until the follower has jumped: its clock restarted
    // and it is no longer searching.
    void untilJump(int maxTicks = 20000)
    {
        for (int i = 0; i < maxTicks; ++i) {
            const float before = movement()->elapsedTime();
            run(1);
            if (!movement()->needsPosition() && movement()->elapsedTime() < before)
                return;
        }
    }

    KRN::Camera2D* camera = nullptr;
    KRN::Node* gridNode = nullptr;
    KRN::ForceGrid* grid = nullptr;
    KRN::Node* node = nullptr;
};

} // namespace KorrinGames::Test
