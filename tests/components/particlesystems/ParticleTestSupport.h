#pragma once

// Particle systems on nodes loaded from XML, with the render manager and
// "camera1" (64 x 64 world units at the origin), ticks and frames driven by
// hand.

#include "../rendering/RenderingTest.h"

#include "Korrin/Korrin.h"
#include "components/particlesystems/ParticleSystem.h"

#include <cstdlib>
#include <string>

namespace KRN::Test {

class ParticleTest : public CameraRenderingTest {
protected:
    void SetUp() override
    {
        CameraRenderingTest::SetUp();
        Singleton<Korrin>::instance()->setDt(0.0);
        Singleton<Korrin>::instance()->setCurrentTime(0.0);
        std::srand(1);
    }

    void TearDown() override
    {
        CameraRenderingTest::TearDown();
        Singleton<Korrin>::destroyInstance();
    }

    // A node "p" carrying a ParticleSystem with the given attributes (and
    // any further components), needing no camera unless the attributes say so.
    ParticleSystem* emitter(const std::string& attributes, const std::string& more = "",
                            const std::string& nodeAttributes = "")
    {
        const bool camera = attributes.find("needsCamera") != std::string::npos;
        const std::string xml = "<node name=\"p\" " + nodeAttributes + "><ParticleSystem " +
                                (camera ? "" : "needsCamera=\"false\" ") + attributes + "/>" + more + "</node>";
        Node* node = load(xml.c_str());
        return node ? node->getComponent<ParticleSystem>() : nullptr;
    }

    // One frame's camera test, on bounds the node manager brought up to date.
    static void simulate(ParticleSystem* s)
    {
        NodeManager::update();
        s->update(UpdateStage::FrameSimulate);
    }
    static void tick(ParticleSystem* s, int n = 1)
    {
        for (int i = 0; i < n; ++i)
            s->update(UpdateStage::TickPostPhysics);
    }
    // A frame of dt seconds: its ticks are not run, only the given stage.
    static void frameStage(UpdateStage::Enum stage, double dt)
    {
        Singleton<Korrin>::instance()->setDt(dt);
        ComponentManager::updateComponents(stage);
    }
};

inline void expectNear(V2f actual, V2f expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

inline void expectNear(const Color4f& actual, const Color4f& expected, float tolerance = 1e-4f)
{
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(actual[k], expected[k], tolerance) << "channel " << k;
}

} // namespace KRN::Test
