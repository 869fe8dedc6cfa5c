#pragma once

// Renderer components on nodes loaded from XML, with the render manager and
// "camera1" (64 x 64 world units at the origin). RenderingTest runs without
// a GL context, so no material or texture is loaded; RenderingGL has the
// global resources and draws into the 64 x 64 test screen, world (0, 0) at
// pixel (32, 32), one world unit per pixel.

#include "graphics/DrawingGLTest.h"
#include "graphics/DrawingTestSupport.h"
#include "graphics/GraphicsTestSupport.h"

#include "componentsystem/ComponentManager.h"
#include "components/rendering/BitmapFontLabel.h"
#include "components/rendering/GradientRenderer.h"
#include "components/rendering/MovingTextureRenderer.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Initializer.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"

#include <gtest/gtest.h>

#include <string>

namespace KRN::Test {

// Nodes made from XML and brought to the stage a running level gives them.
struct RenderingNodes {
    static Node* load(const char* xml)
    {
        XmlElement element(xml);
        Node* node = NodeManager::createFromXml(element.get(), FixedSymbolize("level"));
        if (node)
            node->callInit(nullptr);
        return node;
    }

    template <class T>
    static T* loadRenderer(const char* xml)
    {
        Node* node = load(xml);
        return node ? node->getComponent<T>() : nullptr;
    }

    // The faces the camera got this frame.
    static size_t faces(const Camera2D* camera) { return camera ? camera->renderer()->faceCount() : 0; }
};

class RenderingTest : public DrawingTest, public RenderingNodes {
protected:
    static void SetUpTestSuite()
    {
        Initializer::Initialize();
        ComponentManager::init();
        ComponentManager::recreatePools();
        DrawingTest::SetUpTestSuite();
    }

    void SetUp() override
    {
        DrawingTest::SetUp();
        Singleton<RenderContext>::instance()->setWindowSize(V2u(64, 64));
        configure("camera1", "used", "true");
        configure("camera1", "size", "64 64");
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    }

    void TearDown() override
    {
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
        DrawingTest::TearDown();
        Singleton<FontManager>::instance()->unloadAll();
    }

    Camera2D* loadCameras()
    {
        manager->loadCameras();
        return manager->getCamera("camera1");
    }

    // The layout test font of the graphics fixtures (line height 10), as "layout".
    static Font* loadLayoutFont()
    {
        Font::Def def;
        def.filename = FixedSymbolize(graphicsFixture("fonts/layout.fnt").c_str());
        return Singleton<FontManager>::instance()->load(FixedSymbolize("layout"), &def);
    }
};

class RenderingGL : public DrawingGL, public RenderingNodes {
protected:
    void SetUp() override
    {
        DrawingGL::SetUp();
        camera = loadCameras();
        ASSERT_NE(camera, nullptr);
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    }

    void TearDown() override
    {
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
        DrawingGL::TearDown();
    }

    // What the main loop does for a frame's drawing: the node manager's
    // refresh, the draw stage, the cameras, into a cleared screen.
    void frame()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        NodeManager::update();
        ComponentManager::updateComponents(UpdateStage::FrameDraw);
        drawFrame();
    }

    // Registration only: the frame's faces stay with the cameras until drawn
    // or cleared.
    void registerFrame()
    {
        NodeManager::update();
        ComponentManager::updateComponents(UpdateStage::FrameDraw);
    }

    Camera2D* camera = nullptr;
};

} // namespace KRN::Test
