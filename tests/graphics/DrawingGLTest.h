#pragma once

// Drawing under Xvfb: the global resources loaded, a 64 x 64 screen (the
// test window's) seen by "camera1" one world unit per pixel, and frames
// drawn and read back.

#include "DrawingTestSupport.h"
#include "GraphicsTestSupport.h"

#include "base/Initializer.h"
#include "common/GLTestContext.h"
#include "componentsystem/ComponentManager.h"
#include "graphics/Primitives.h"
#include "graphics/RenderChain.h"
#include "platform/OpenGL/Framebuffer.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <string>

namespace KRN::Test {

// World (0, 0) is at pixel (32, 32).
class DrawingGL : public DrawingTest {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        if (!GLTestContext::ensure(&error))
            return;
        Initializer::Initialize();
        ComponentManager::init();
        ComponentManager::recreatePools();
        DrawingTest::SetUpTestSuite();
        loaded = loadGlobalResources();
    }

    static void TearDownTestSuite()
    {
        Singleton<FontManager>::instance()->unloadAll();
        Singleton<TextureAtlasManager>::instance()->unloadAll();
        Singleton<MaterialManager>::instance()->unloadAll();
        Singleton<TextureManager>::instance()->shutdown();
        Singleton<ShaderManager>::instance()->unloadAll();
    }

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(GLTestContext::ensure(&error)) << error;
        ASSERT_TRUE(loaded) << "the global resources did not load";
        // Slots are handed out from a fresh pool's order, whatever earlier tests released.
        ComponentManager::recreatePools();
        DrawingTest::SetUp();
        if (!manager->renderChain())
            manager->init();
        manager->setPostProcessing(false);
        Singleton<RenderContext>::instance()->setWindowSize(V2u(64, 64));
        configure("camera1", "used", "true");
        configure("camera1", "size", "64 64");
        configure("camera1", "dontDraw", "KorrinDirectorsCam.fb0, camera2.fb0");
        Framebuffer::activatePrimary({0, 0, 64, 64});
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void TearDown() override
    {
        manager->setPostProcessing(false);
        manager->setPostProcessingMaterials({});
        if (RenderChain* chain = manager->renderChain())
            chain->destroyFramebuffers();
        RenderChain::spriteNodes() = {};
        DrawingTest::TearDown();
        manager->clearFaces();
        Framebuffer::activatePrimary({0, 0, 64, 64});
    }

    Camera2D* loadCameras()
    {
        manager->loadCameras();
        return manager->getCamera("camera1");
    }

    // One frame's drawing, then the screen is read.
    void drawFrame()
    {
        manager->draw();
        glFinish();
        Framebuffer::activatePrimary({0, 0, 64, 64});
    }

    static std::array<int, 4> at(int x, int y) { return pixelAt(x, y); }

    // The strongest value of a channel over the pixels around (x, y): thin
    // lines fall on pixel edges and are smoothed, so they show at part strength.
    static int brightestNear(int x, int y, int channel)
    {
        int best = 0;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                best = std::max(best, at(x + dx, y + dy)[size_t(channel)]);
        return best;
    }

    static void box(V2f min, V2f max, const V4f& colour, Layer::Value layer, float z = 8.0f)
    {
        Primitives::drawSolidAABB(min, max, M23f(1.0f), colour, false, layer, z);
    }

    static inline bool loaded = false;
};

} // namespace KRN::Test
