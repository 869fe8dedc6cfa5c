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
#include "base/Initializer.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace KRN::Test {

// Nodes made from XML and brought to the stage a running level gives them.
struct RenderingNodes {
    static Node* load(const char* xml)
    {
        XmlElement element(xml);
        // A root node made from XML is brought to the scene's stage by its making.
        return NodeManager::createFromXml(element.get(), FixedSymbolize("level"));
    }

    template <class T>
    static T* loadRenderer(const char* xml)
    {
        Node* node = load(xml);
        return node ? node->getComponent<T>() : nullptr;
    }

    // The faces the camera got this frame.
    static size_t faces(const Camera2D* camera) { return camera ? camera->renderer()->faceCount() : 0; }

    // What the end of a frame's drawing empties, without drawing: the
    // cameras' faces and every render data that is not persistent.
    static void endFrame()
    {
        RenderManager* manager = Singleton<RenderManager>::instance();
        for (Camera2D* camera : manager->activeCameras())
            camera->renderer()->clearFaces();
        for (const auto& [mask, data] : manager->renderData())
            if (!data->persistent())
                data->clear();
    }

    // A face the camera got, with its vertices read from the render data.
    struct DrawnFace {
        FaceInfo face;
        u32 primitive = 0;
        u32 vertexSize = 0;
        std::vector<float> vertices;
        u32 vertexCount() const { return vertexSize ? u32(vertices.size() / vertexSize) : 0; }
        V2f position(u32 i) const { return V2f(vertices[i * vertexSize], vertices[i * vertexSize + 1]); }
        float z(u32 i) const { return vertices[i * vertexSize + 2]; }
    };

    // One frame's registration without drawing: the faces the camera got,
    // then empty cameras and frame data for the next frame.
    static std::vector<DrawnFace> registeredFrame(const Camera2D* camera)
    {
        NodeManager::update();
        ComponentManager::updateComponents(UpdateStage::FrameDraw);
        std::vector<DrawnFace> faces = drawnFaces(camera);
        endFrame();
        return faces;
    }

    // The faces the camera got this frame, in bucket order.
    static std::vector<DrawnFace> drawnFaces(const Camera2D* camera)
    {
        std::vector<DrawnFace> out;
        if (!camera)
            return out;
        const RenderManager* manager = Singleton<RenderManager>::instance();
        for (const auto& [key, bucket] : camera->renderer()->buckets())
            for (const FaceInfo& face : bucket) {
                DrawnFace drawn;
                drawn.face = face;
                drawn.primitive = RenderMask::getMaskValue(face.mask, RenderMask::Primitive);
                const RenderManager::RenderData* data = manager->getRenderData(face.mask);
                if (data && face.vertexRange + 1 < data->faceOffsets.size()) {
                    drawn.vertexSize = data->vertexSize;
                    const u32 first = data->faceOffsets[face.vertexRange];
                    const u32 end = data->faceOffsets[face.vertexRange + 1];
                    drawn.vertices.assign(data->vertices.begin + size_t(first) * data->vertexSize,
                                          data->vertices.begin + size_t(end) * data->vertexSize);
                }
                out.push_back(std::move(drawn));
            }
        return out;
    }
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

// RenderingTest with the fonts' manager started and the layout font loaded, as labels need.
class FontRenderingTest : public RenderingTest {
protected:
    void SetUp() override
    {
        RenderingTest::SetUp();
        Singleton<FontManager>::instance()->init();
        ASSERT_NE(loadLayoutFont(), nullptr);
    }
};

// RenderingTest with the cameras loaded: faces registered for "camera1".
class CameraRenderingTest : public RenderingTest {
protected:
    void SetUp() override
    {
        RenderingTest::SetUp();
        camera = loadCameras();
        ASSERT_NE(camera, nullptr);
    }

    std::vector<DrawnFace> frame() { return registeredFrame(camera); }

    Camera2D* camera = nullptr;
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

    // How many pixels of the screen have a red, green or blue below `low`,
    // and how many have one above `high`.
    struct ScreenShades {
        int darker = 0;
        int brighter = 0;
    };
    static ScreenShades shadesAround(int low, int high)
    {
        std::vector<unsigned char> rgba(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        ScreenShades shades;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            const int least = std::min({rgba[i], rgba[i + 1], rgba[i + 2]});
            const int most = std::max({rgba[i], rgba[i + 1], rgba[i + 2]});
            shades.darker += least < low;
            shades.brighter += most > high;
        }
        return shades;
    }

    Camera2D* camera = nullptr;
};

} // namespace KRN::Test
