// Faces drawn through cameras into the screen and read back: layers, the
// pass order, viewports, post-processing through a framebuffer, state
// changes, and pools past 65,535 vertices.
#include "DrawingGLTest.h"

#include "common/GLTestContext.h"
#include "componentsystem/ComponentManager.h"
#include "components/rendering/SpriteRenderer.h"
#include "base/Initializer.h"
#include "graphics/RenderChain.h"
#include "platform/OpenGL/Framebuffer.h"
#include "platform/OpenGL/VBO.h"
#include "graphics/Primitives.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace KRN::Test {

// The post-processing sprite, counting the hooks the camera's renderer
// calls around its draw.
class CountingSprite : public SpriteRenderer {
    KRN_COMPONENT(CountingSprite, SpriteRenderer, 0)
public:
    struct Def : SpriteRenderer::Def {};

    void onPreRender() override { ++preRenders; }
    void onPostRender() override { ++postRenders; }

    // The sprite's part of a frame: its layer and transform refreshed, its
    // face registered with itself as the face's owner.
    void registerQuad()
    {
        renderInfo().owner = this;
        ComponentManager::updateRenderComponents();
        update(UpdateStage::FrameDraw);
    }

    int preRenders = 0;
    int postRenders = 0;
};

KRN_REGISTER_COMPONENT(CountingSprite)

} // namespace KRN::Test

using namespace KRN;
using Pixel = std::array<int, 4>;

namespace {

using KRN::Test::DrawingGL;

const V4f Red(1, 0, 0, 1), Green(0, 1, 0, 1), Blue(0, 0, 1, 1);
const Pixel RedPixel{255, 0, 0, 255}, GreenPixel{0, 255, 0, 255}, BluePixel{0, 0, 255, 255},
    BlackPixel{0, 0, 0, 255};

// Vertex program of the test shaders: positions through the camera's matrix,
// texture coordinates passed on.
const char* const PassVertex = R"(#version 120
uniform mat4 u_mvpMtx;
attribute vec3 a_position;
attribute vec2 a_texcoord;
varying vec2 v_texcoord;
void main() { v_texcoord = a_texcoord; gl_Position = u_mvpMtx * vec4(a_position, 1.0); }
)";

// A shader of the vertex program above and the fragment source, and a
// material on it, both under `name`; unloaded again when it goes.
class TestMaterial {
public:
    TestMaterial(const char* name, const char* fragment, const char* shaderAttributes = "")
        : m_name(FixedSymbolize(name))
    {
        const std::string folder = KRN::Test::makeTempDir("drawingshaders") + "/";
        KRN::Test::writeFile(folder + "pass.vsh", PassVertex);
        KRN::Test::writeFile(folder + name + ".fsh", fragment);
        const std::string shaderXml = std::string("<shader vertexProgram=\"pass.vsh\" fragmentProgram=\"") + name +
                                      ".fsh\" " + shaderAttributes + "/>";
        KRN::Test::XmlElement shaderElement(shaderXml.c_str());
        std::unique_ptr<Shader::Def> shaderDef(
            shaders()->createDefFromXml(shaderElement.get(), folder.c_str(), folder.c_str()));
        shaders()->load(m_name, shaderDef.get());
        const std::string materialXml = std::string("<material enableBlending=\"false\" shader=\"") + name + "\"/>";
        KRN::Test::XmlElement materialElement(materialXml.c_str());
        std::unique_ptr<Material::Def> materialDef(materials()->createDefFromXml(materialElement.get()));
        m_material = materials()->load(m_name, materialDef.get());
    }
    ~TestMaterial()
    {
        materials()->unload(m_name);
        shaders()->unload(m_name);
    }
    TestMaterial(const TestMaterial&) = delete;
    TestMaterial& operator=(const TestMaterial&) = delete;

    Material* get() const { return m_material; }

private:
    static ShaderManager* shaders() { return Singleton<ShaderManager>::instance(); }
    static MaterialManager* materials() { return Singleton<MaterialManager>::instance(); }

    FixedSymbol m_name;
    Material* m_material = nullptr;
};

TEST_F(DrawingGL, RedBoxOnALayerAppearsThroughCamera1)
{
    ASSERT_NE(loadCameras(), nullptr);
    box(V2f(-10, -10), V2f(10, 10), Red, Layer::Main);
    drawFrame();
    EXPECT_EQ(at(32, 32), RedPixel);
    EXPECT_EQ(at(23, 23), RedPixel);
    EXPECT_EQ(at(41, 41), RedPixel);
    EXPECT_EQ(at(20, 32), BlackPixel);
    EXPECT_EQ(at(32, 44), BlackPixel);
    EXPECT_EQ(at(2, 2), BlackPixel);
}

TEST_F(DrawingGL, CameraPositionAndZoomMoveTheView)
{
    Camera2D* camera = loadCameras();
    camera->setTargetPosition(V2f(16, 16), true);
    camera->setZoom(2.0f, true);
    box(V2f(16, 16), V2f(20, 20), Red, Layer::Main); // 8 x 8 pixels from the centre up and right
    drawFrame();
    EXPECT_EQ(at(33, 33), RedPixel);
    EXPECT_EQ(at(39, 39), RedPixel);
    EXPECT_EQ(at(41, 41), BlackPixel);
    EXPECT_EQ(at(30, 30), BlackPixel);
}

TEST_F(DrawingGL, FrontLayerIsDrawnOverMainWhateverTheOrder)
{
    ASSERT_NE(loadCameras(), nullptr);
    box(V2f(-4, -4), V2f(4, 4), Green, Layer::Front, 0.0f);
    box(V2f(-10, -10), V2f(10, 10), Red, Layer::Main, 15.0f);
    drawFrame();
    EXPECT_EQ(at(32, 32), GreenPixel);
    EXPECT_EQ(at(24, 24), RedPixel);
}

// A blend alpha below 1 puts a face in the transparent pass, after the
// opaque faces behind it; vertex alpha alone does not.
TEST_F(DrawingGL, BlendAlphaPutsAFaceInTheTransparentPass)
{
    ASSERT_NE(loadCameras(), nullptr);
    Material* material = Singleton<MaterialManager>::instance()->get(FixedSymbolize("flatVColored"));
    auto square = [&](V2f at, float blendAlpha, uint32_t layer) {
        RenderInfo info = DefaultRenderInfo();
        RenderMask::setMaskValue(info.mask, RenderMask::LayerId, layer);
        RenderMask::setMaskValue(info.mask, RenderMask::Primitive, GL_TRIANGLE_STRIP);
        info.setMaterial(material);
        info.blendColor = V4f(1, 1, 1, blendAlpha);
        const float d = Layer::depth(8.0f, layer);
        const float q[4 * 7] = {at.x, at.y, d, 0, 0, 1, 1, at.x, at.y + 8, d, 0, 0, 1, 1,
                                at.x + 8, at.y, d, 0, 0, 1, 1, at.x + 8, at.y + 8, d, 0, 0, 1, 1};
        manager->registerMask(info.mask, 0, 0);
        manager->registerFace(RenderManager::AllCameras, info, q, 4);
    };
    square(V2f(-4, -4), 0.5f, Layer::Front);
    box(V2f(-20, -20), V2f(20, 20), Red, Layer::Main);
    drawFrame();
    const Pixel mixed = at(32, 32);
    EXPECT_NEAR(mixed[0], 128, 2);
    EXPECT_EQ(mixed[1], 0);
    EXPECT_NEAR(mixed[2], 128, 2);
    EXPECT_EQ(at(14, 14), RedPixel);

    // Opaque, the front face is drawn first and hides what lies behind it.
    glClear(GL_COLOR_BUFFER_BIT);
    square(V2f(-4, -4), 1.0f, Layer::Front);
    box(V2f(-20, -20), V2f(20, 20), Red, Layer::Main);
    drawFrame();
    EXPECT_EQ(at(32, 32), BluePixel);
}

// Transparent faces of one layer are drawn far to near whatever bucket
// they are in: text under a panel it lies on would otherwise go under it
// because its material sorts first. A merged run of one bucket is cut where
// a face of another lies between its faces.
TEST_F(DrawingGL, TransparentFacesOfALayerAreDrawnFarToNearAcrossBuckets)
{
    ASSERT_NE(loadCameras(), nullptr);
    MaterialManager* materials = Singleton<MaterialManager>::instance();
    Material* first = materials->get(FixedSymbolize("defaultEditorMaterial"));
    Material* second = materials->get(FixedSymbolize("flatVColored"));
    ASSERT_TRUE(first && second);
    ASSERT_NE(first->id(), second->id());
    // A square of half size h about the centre, key 5 set and blend alpha 1:
    // the transparent pass, drawn as if opaque.
    auto square = [&](Material* material, float h, float layerZ, const V4f& colour) {
        RenderInfo info = DefaultRenderInfo();
        RenderMask::setMaskValue(info.mask, RenderMask::LayerId, Layer::Main);
        RenderMask::setMaskValue(info.mask, RenderMask::Primitive, GL_TRIANGLE_STRIP);
        RenderMask::setMaskValue(info.mask, RenderMask::Transparent, 1);
        info.setMaterial(material);
        const float d = Layer::depth(layerZ, Layer::Main);
        const float q[4 * 7] = {-h, -h, d, colour.r, colour.g, colour.b, 1, -h, h,  d, colour.r, colour.g, colour.b, 1,
                                h,  -h, d, colour.r, colour.g, colour.b, 1, h,  h,  d, colour.r, colour.g, colour.b, 1};
        manager->registerMask(info.mask, 0, 0);
        manager->registerFace(RenderManager::AllCameras, info, q, 4);
    };
    const V4f White(1, 1, 1, 1);
    for (auto [near, far] : {std::pair{first, second}, std::pair{second, first}}) {
        glClear(GL_COLOR_BUFFER_BIT);
        square(near, 4, 10.0f, Green);
        square(far, 12, 2.0f, Red);
        drawFrame();
        EXPECT_EQ(at(32, 32), GreenPixel) << "near " << near->name().c_str();
        EXPECT_EQ(at(24, 24), RedPixel);
    }

    glClear(GL_COLOR_BUFFER_BIT);
    square(second, 16, 2.0f, Red);
    square(second, 12, 6.0f, Green);
    square(second, 4, 12.0f, Blue);
    square(first, 8, 9.0f, White);
    drawFrame();
    EXPECT_EQ(at(32, 32), BluePixel);
    EXPECT_EQ(at(26, 26), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(22, 22), GreenPixel);
    EXPECT_EQ(at(18, 18), RedPixel);

    // A face registered after a pass, farther than those before it, is
    // drawn under them by the next pass.
    Renderer* renderer = manager->getCamera("camera1")->renderer();
    auto transparentPass = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->draw(*manager->getCamera("camera1"), Layer::Main, Layer::Main, Renderer::TransparentFaces);
        glFinish();
    };
    square(second, 12, 2.0f, Red);
    square(second, 4, 10.0f, Green);
    transparentPass();
    EXPECT_EQ(at(32, 32), GreenPixel);
    square(second, 8, 1.0f, Blue);
    transparentPass();
    EXPECT_EQ(at(32, 32), GreenPixel);
    EXPECT_EQ(at(26, 26), RedPixel);
    EXPECT_EQ(at(21, 21), RedPixel);
    renderer->clearFaces();
}

TEST_F(DrawingGL, EditorOverlayIsDrawnLastWithoutDepthTest)
{
    ASSERT_NE(loadCameras(), nullptr);
    box(V2f(-4, -4), V2f(4, 4), Blue, Layer::UIEditorWorld, 0.0f);
    box(V2f(-10, -10), V2f(10, 10), Red, Layer::Front, 15.0f);
    drawFrame();
    EXPECT_EQ(at(32, 32), BluePixel);
}

TEST_F(DrawingGL, CameraDrawsOnlyIntoItsViewport)
{
    configure("camera1", "viewPort", "0.5 0 0.5 0.5");
    Camera2D* camera = loadCameras();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->viewport(), glm::ivec4(32, 0, 32, 32));
    box(V2f(-1000, -1000), V2f(1000, 1000), Red, Layer::Main);
    drawFrame();
    EXPECT_EQ(at(33, 1), RedPixel);
    EXPECT_EQ(at(62, 30), RedPixel);
    EXPECT_EQ(at(30, 1), BlackPixel);
    EXPECT_EQ(at(40, 33), BlackPixel);
    EXPECT_EQ(at(10, 50), BlackPixel);
}

TEST_F(DrawingGL, HiddenLayerIsNotDrawn)
{
    ASSERT_NE(loadCameras(), nullptr);
    Layer::visible[Layer::Front] = 0;
    box(V2f(-4, -4), V2f(4, 4), Green, Layer::Front);
    box(V2f(-10, -10), V2f(10, 10), Red, Layer::Main);
    drawFrame();
    EXPECT_EQ(at(32, 32), RedPixel);
}

TEST_F(DrawingGL, PixelExactAndDesignLayersIgnoreTheCameraPosition)
{
    configure("rendering", "designResolution", "640 640");
    Camera2D* camera = loadCameras();
    camera->setTargetPosition(V2f(500, 500), true);
    // Pixel-exact: pixels from the viewport's centre.
    box(V2f(-2, -2), V2f(2, 2), Green, Layer::UI);
    // Design resolution: (0, 0) at the bottom left, 10 design units a pixel.
    box(V2f(0, 0), V2f(40, 40), Blue, Layer::UIDesign);
    drawFrame();
    EXPECT_EQ(at(32, 32), GreenPixel);
    EXPECT_EQ(at(1, 1), BluePixel);
    EXPECT_EQ(at(5, 5), BlackPixel);
}

TEST_F(DrawingGL, FacesPastSixteenBitIndicesAreAllDrawn)
{
    ASSERT_NE(loadCameras(), nullptr);
    Material* material = Singleton<MaterialManager>::instance()->get(FixedSymbolize("flatVColored"));
    RenderInfo info = DefaultRenderInfo();
    RenderMask::setMaskValue(info.mask, RenderMask::LayerId, Layer::Main);
    RenderMask::setMaskValue(info.mask, RenderMask::Primitive, GL_TRIANGLES);
    RenderMask::setMaskValue(info.mask, RenderMask::Indexed, 1);
    info.setMaterial(material);
    manager->registerMask(info.mask, 0, 0);
    const uint16_t local[6] = {0, 1, 2, 2, 1, 3};
    // 17,500 quads, 70,000 vertices. The first 65,536 vertices lie far off
    // screen; the quads after them fill rows 0 to 17 of the screen one pixel
    // each. Indices that wrapped at 16 bits would point at the ones off screen.
    for (int i = 0; i < 17500; ++i) {
        const int shown = i - 16384;
        const float x = shown < 0 ? 5000.0f : float(shown % 64) - 32.0f;
        const float y = shown < 0 ? 5000.0f : float(shown / 64) - 32.0f;
        const V4f c = Green;
        const float quad[4 * 7] = {x, y, 0.5f, c.r, c.g, c.b, c.a, x, y + 1, 0.5f, c.r, c.g, c.b, c.a,
                                   x + 1, y, 0.5f, c.r, c.g, c.b, c.a, x + 1, y + 1, 0.5f, c.r, c.g, c.b, c.a};
        RenderInfo face = info;
        manager->registerFace(RenderManager::AllCameras, face, quad, 4, local, 6);
    }
    EXPECT_EQ(manager->getRenderData(info.mask)->vertexCount(), 70000u);
    drawFrame();
    // 1,116 quads on screen: rows 0 to 16 whole, row 17 up to column 27.
    EXPECT_EQ(at(0, 0), GreenPixel);
    EXPECT_EQ(at(63, 16), GreenPixel);
    EXPECT_EQ(at(27, 17), GreenPixel);
    EXPECT_EQ(at(28, 17), BlackPixel);
    EXPECT_EQ(at(0, 18), BlackPixel);
}

// Each pool's vertices and indices go into buffers once a frame and keep
// their store: two pools in one frame, then a frame of more faces than the
// stores hold (they grow), then a smaller one (they are kept, and what the
// bigger frame left past the new end is not drawn). Drawn from the pools'
// own buffers and, merged, from the renderer's batch.
TEST_F(DrawingGL, PoolBuffersGrowAndKeepTheirStoreFromFrameToFrame)
{
    // Pools and renderers made anew: no store left by an earlier test.
    manager->shutdown();
    manager->init();
    manager->setPostProcessing(false);
    Camera2D* camera = loadCameras();
    ASSERT_NE(camera, nullptr);
    Material* material = Singleton<MaterialManager>::instance()->get(FixedSymbolize("flatVColored"));
    auto infoOf = [&](bool indexed) {
        RenderInfo info = DefaultRenderInfo();
        RenderMask::setMaskValue(info.mask, RenderMask::LayerId, Layer::Main);
        RenderMask::setMaskValue(info.mask, RenderMask::Primitive, GL_TRIANGLES);
        RenderMask::setMaskValue(info.mask, RenderMask::Indexed, indexed ? 1 : 0);
        info.setMaterial(material);
        manager->registerMask(info.mask, 0, 0);
        return info;
    };
    const RenderInfo plain = infoOf(false), indexed = infoOf(true);
    ASSERT_NE(manager->getRenderData(plain.mask), manager->getRenderData(indexed.mask));
    // A one-pixel square at screen pixel (x, y): two triangles in the plain
    // pool, four corners and six indices in the indexed one.
    auto square = [&](const RenderInfo& info, int x, int y, const V4f& c) {
        const float l = float(x - 32), b = float(y - 32), r = l + 1, t = b + 1;
        auto corner = [&](float* out, float px, float py) {
            const float v[7] = {px, py, 0.5f, c.r, c.g, c.b, c.a};
            std::copy(v, v + 7, out);
        };
        RenderInfo face = info;
        if (info.mask == plain.mask) {
            float v[6 * 7];
            const float corners[6][2] = {{l, b}, {r, b}, {l, t}, {l, t}, {r, b}, {r, t}};
            for (int k = 0; k < 6; ++k)
                corner(v + 7 * k, corners[k][0], corners[k][1]);
            manager->registerFace(RenderManager::AllCameras, face, v, 6);
        } else {
            float v[4 * 7];
            corner(v, l, b);
            corner(v + 7, r, b);
            corner(v + 14, l, t);
            corner(v + 21, r, t);
            const uint16_t local[6] = {0, 1, 2, 2, 1, 3};
            manager->registerFace(RenderManager::AllCameras, face, v, 4, local, 6);
        }
    };
    // Pixels (x, y) and what each shows after a frame.
    struct Seen {
        int x, y;
        Pixel pixel;
    };
    auto expectPixels = [](std::initializer_list<Seen> seen) {
        for (const Seen& s : seen)
            EXPECT_EQ(at(s.x, s.y), s.pixel) << "at " << s.x << ", " << s.y;
    };

    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merged" : "from the pools");
        camera->renderer()->setMergeFaces(merge);
        RenderManager::RenderData* pool = manager->getRenderData(plain.mask);

        square(plain, 1, 1, Green);
        square(indexed, 62, 62, Blue);
        drawFrame();
        expectPixels({{1, 1, GreenPixel}, {62, 62, BluePixel}});
        const size_t smallStore = pool->vbo ? pool->vbo->storeBytes() : 0;

        for (int y = 10; y < 18; ++y)
            for (int x = 0; x < 64; ++x)
                square(plain, x, y, Green);
        for (int x = 0; x < 64; ++x)
            square(indexed, x, 20, Blue);
        drawFrame();
        expectPixels({{0, 10, GreenPixel},
                      {63, 17, GreenPixel},
                      {0, 20, BluePixel},
                      {63, 20, BluePixel},
                      {1, 1, BlackPixel},
                      {62, 62, BlackPixel}});
        if (!merge) {
            ASSERT_TRUE(pool->vbo && pool->vbo->storeBytes() > smallStore);
            ASSERT_TRUE(manager->getRenderData(indexed.mask)->indexBuffer);
        }
        const size_t bigStore = pool->vbo ? pool->vbo->storeBytes() : 0;
        const uint32_t bigName = pool->vbo ? pool->vbo->name() : 0;

        square(plain, 30, 30, Green);
        square(indexed, 40, 40, Blue);
        drawFrame();
        expectPixels({{30, 30, GreenPixel}, {40, 40, BluePixel}, {63, 17, BlackPixel}, {63, 20, BlackPixel}});
        if (!merge) {
            EXPECT_EQ(pool->vbo->storeBytes(), bigStore);
            EXPECT_EQ(pool->vbo->name(), bigName);
        }
    }
    camera->renderer()->setMergeFaces(true);
}

// A merged run of strips looks as its faces drawn one by one, whatever their
// vertex counts: strips of four take the renderer's shared quad indices (a
// run of more quads than they hold makes them grow), other counts indices of
// the run's own, written for the quads before them too. A run of fans, the
// filled paths' pieces, the same. The same with the batch written into the
// mapped buffer and beside it.
TEST_F(DrawingGL, MergedStripsAndFansOfAnyLengthDrawAsTheirFacesAlone)
{
    Camera2D* camera = loadCameras();
    ASSERT_NE(camera, nullptr);
    Renderer* renderer = camera->renderer();
    RenderInfo info = DefaultRenderInfo();
    RenderMask::setMaskValue(info.mask, RenderMask::LayerId, Layer::Main);
    info.setMaterial(Singleton<MaterialManager>::instance()->get(FixedSymbolize("flatVColored")));
    info.blendColor = V4f(1, 1, 1, 0.75f);
    const float depth = Layer::depth(8.0f, Layer::Main);
    // Face i: a strip zigzagging right along a band 3 high (a fan: from its
    // first corner to a row of the others 3 above it, as much area), in a
    // colour of its own, moved by its transform so that it overlaps its
    // neighbours.
    auto picture = [&](const std::vector<uint32_t>& counts, bool fans, bool merge) {
        renderer->setMergeFaces(merge);
        std::vector<float> vertices;
        for (size_t i = 0; i < counts.size(); ++i) {
            const V4f c(float(i * 37 % 256) / 255, float(i * 91 % 256) / 255, float(i * 53 % 256) / 255, 1);
            vertices.clear();
            for (uint32_t k = 0; k < counts[i]; ++k) {
                const V2f p = !fans ? V2f(float(k / 2) * 2, float(k % 2) * 3)
                              : k == 0 ? V2f(0, 0)
                                       : V2f(float(k - 1) * 2, 3);
                vertices.insert(vertices.end(), {p.x, p.y, depth, c.r, c.g, c.b, c.a});
            }
            RenderInfo face = info;
            face.transform[2] = V2f(float(i % 29) * 2 - 30, float(i / 29 % 19) * 3 - 30);
            manager->registerFace(RenderManager::AllCameras, face, vertices.data(), counts[i]);
        }
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->resetCounters();
        drawFrame();
        std::vector<Pixel> pixels;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                pixels.push_back(at(x, y));
        return pixels;
    };
    const std::vector<uint32_t> manyQuads(1500, 4);
    std::vector<uint32_t> quadsThenFive = manyQuads;
    quadsThenFive.push_back(5);
    struct Case {
        const char* name;
        std::vector<uint32_t> counts;
    };
    const Case cases[] = {
        {"quads", {4, 4, 4, 4}},
        {"a longer strip among quads", {4, 4, 6, 4}},
        {"a triangle first", {3, 4, 4}},
        {"more quads than the last run", manyQuads},
        {"many quads, then a strip of five", quadsThenFive},
    };
    for (const uint32_t primitive : {GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN}) {
        RenderMask::setMaskValue(info.mask, RenderMask::Primitive, primitive);
        manager->registerMask(info.mask, 0, 0);
        for (const bool mapped : {true, false}) {
            renderer->setMapBatch(mapped);
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (primitive == GL_TRIANGLE_FAN ? ", fans" : ", strips") +
                             (mapped ? ", mapped" : ", uploaded"));
                const std::vector<Pixel> alone = picture(c.counts, primitive == GL_TRIANGLE_FAN, false);
                const std::vector<Pixel> merged = picture(c.counts, primitive == GL_TRIANGLE_FAN, true);
                EXPECT_EQ(renderer->counters().drawCalls, 1u);
                EXPECT_EQ(renderer->counters().mergedFaces, uint32_t(c.counts.size()));
                EXPECT_LT(std::count(alone.begin(), alone.end(), BlackPixel), 64 * 64 - 8);
                size_t differing = 0;
                for (size_t i = 0; i < alone.size(); ++i)
                    differing += alone[i] != merged[i] ? 1 : 0;
                EXPECT_EQ(differing, 0u);
            }
        }
    }
    renderer->setMapBatch(true);
    renderer->setMergeFaces(true);
}

TEST_F(DrawingGL, PoolsEmptyAfterTheFrameUnlessPersistent)
{
    ASSERT_NE(loadCameras(), nullptr);
    box(V2f(-10, -10), V2f(10, 10), Red, Layer::Main);
    RenderInfo info = DefaultRenderInfo();
    info.mask = maskOf(Layer::Main, false, false, false, true);
    const float vertex[3] = {};
    manager->registerFace(0, info, vertex, 1);
    drawFrame();
    for (const auto& [mask, pool] : manager->renderData()) {
        if (pool->persistent()) {
            EXPECT_EQ(pool->vertexCount(), 1u);
        } else {
            EXPECT_TRUE(pool->vertices.empty());
            EXPECT_EQ(pool->faceOffsets, (std::vector<uint32_t>{0}));
        }
    }
    // Nothing was registered for this frame: nothing is drawn.
    glClear(GL_COLOR_BUFFER_BIT);
    drawFrame();
    EXPECT_EQ(at(32, 32), BlackPixel);
}

TEST_F(DrawingGL, BucketsThatDifferOnlyInLayerChangeNoState)
{
    Camera2D* camera = loadCameras();
    box(V2f(0, 0), V2f(4, 4), Red, Layer::Back01);
    box(V2f(8, 8), V2f(12, 12), Red, Layer::Main);
    box(V2f(-8, -8), V2f(-4, -4), Red, Layer::Front);
    Renderer* renderer = camera->renderer();
    ASSERT_EQ(renderer->buckets().size(), 3u);
    renderer->resetCounters();
    manager->draw();
    // The opaque pass draws all three; the other passes find no face of theirs.
    EXPECT_EQ(renderer->counters().drawCalls, 3u);
    EXPECT_EQ(renderer->counters().programChanges, 1u);
    EXPECT_EQ(renderer->counters().materialChanges, 1u);
    EXPECT_EQ(renderer->counters().renderDataChanges, 1u);
}

TEST_F(DrawingGL, TexturesBindOncePerRunInABucket)
{
    Camera2D* camera = loadCameras();
    Material* material = Singleton<MaterialManager>::instance()->get(FixedSymbolize("textured"));
    uint32_t textures[2];
    glGenTextures(2, textures);
    auto face = [&](uint32_t texture, uint32_t layer) {
        RenderInfo info = DefaultRenderInfo();
        RenderMask::setMaskValue(info.mask, RenderMask::LayerId, layer);
        RenderMask::setMaskValue(info.mask, RenderMask::Primitive, GL_TRIANGLES);
        info.setMaterial(material);
        info.setTexture(texture);
        manager->registerMask(info.mask, 0, 0);
        const float vertices[3 * 5] = {};
        manager->registerFace(RenderManager::AllCameras, info, vertices, 3);
    };
    Renderer* renderer = camera->renderer();
    face(textures[0], Layer::Main);
    face(textures[0], Layer::Main);
    face(textures[1], Layer::Main);
    renderer->resetCounters();
    manager->draw();
    EXPECT_EQ(renderer->counters().textureChanges, 2u);

    face(textures[0], Layer::Main);
    face(textures[0], Layer::Front);
    renderer->resetCounters();
    manager->draw();
    EXPECT_EQ(renderer->counters().textureChanges, 2u);
    glDeleteTextures(2, textures);
}

// Material ids above 2047 saturate in the mask: faces of two such materials
// share a bucket, and each is still drawn with its own material.
TEST_F(DrawingGL, SaturatedMaterialKeysStillBindEachMaterial)
{
    Camera2D* camera = loadCameras();
    MaterialManager* materials = Singleton<MaterialManager>::instance();
    Material* a = materials->get(FixedSymbolize("flatVColored"));
    Material* b = materials->get(FixedSymbolize("defaultEditorMaterial"));
    ASSERT_NE(a, b);
    auto face = [&](Material* material, V2f at, float alpha) {
        RenderInfo info = DefaultRenderInfo();
        RenderMask::setMaskValue(info.mask, RenderMask::LayerId, Layer::Main);
        RenderMask::setMaskValue(info.mask, RenderMask::Primitive, GL_TRIANGLE_STRIP);
        info.setMaterial(material);
        RenderMask::setMaskValue(info.mask, RenderMask::MaterialId, 5000); // as an id past 2047 would
        info.blendColor = V4f(1, 1, 1, alpha);
        manager->registerMask(info.mask, 0, 0);
        const float q[4 * 7] = {at.x, at.y, 0.5f, 1, 0, 0, 1, at.x, at.y + 4, 0.5f, 1, 0, 0, 1,
                                at.x + 4, at.y, 0.5f, 1, 0, 0, 1, at.x + 4, at.y + 4, 0.5f, 1, 0, 0, 1};
        manager->registerFace(RenderManager::AllCameras, info, q, 4);
    };
    face(a, V2f(0, 0), 1.0f);
    face(b, V2f(8, 8), 1.0f);
    face(a, V2f(-8, -8), 1.0f);
    ASSERT_EQ(camera->renderer()->buckets().size(), 1u);
    camera->renderer()->resetCounters();
    drawFrame();
    EXPECT_EQ(camera->renderer()->counters().materialChanges, 3u);
    EXPECT_EQ(at(34, 34), RedPixel);
    EXPECT_EQ(at(42, 42), RedPixel);
    EXPECT_EQ(at(26, 26), RedPixel);
}

// Post-processing on `path` through `materials`, with the stand-in sprite
// nodes; the cameras must be loaded. The sprite node of camera1, or null.
Node* startPostProcessing(RenderManager* manager, const std::vector<FixedSymbol>& materials, uint32_t path)
{
    RenderChain::spriteNodes().createFromTemplate = [](const char*, const char* name) {
        Node* node = NodeManager::create(name, FixedSymbol());
        node->fromDef(Node::defaultDef());
        node->updatePathName(false);
        return node->addComponent(FixedSymbolize("CountingSprite")) ? node : nullptr;
    };
    manager->setPostProcessingMaterials(materials);
    manager->setPostProcessingPath(path);
    manager->setPostProcessing(true);
    manager->predraw();
    return NodeManager::getNode(Symbolize(("pp_camera1_" + std::to_string(path)).c_str()));
}

TEST_F(DrawingGL, PostProcessingRendersThroughTheFramebufferToTheScreen)
{
    ASSERT_NE(loadCameras(), nullptr);
    Node* node = startPostProcessing(manager, {FixedSymbolize("textured")}, 0);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(NodeManager::getNode(Symbolize("pp_KorrinDirectorsCam_0")), nullptr);
    auto* sprite = node->getComponent<KRN::Test::CountingSprite>();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(node->layer(), Layer::Camera1Fb0);
    EXPECT_EQ(node->scale(), V2f(1, -1));
    EXPECT_STREQ(sprite->material().c_str(), "textured");
    EXPECT_STREQ(sprite->texture().c_str(), "pp_camera1_0");
    EXPECT_EQ(sprite->size(), V2f(64, 64));
    Framebuffer* framebuffer = manager->renderChain()->framebuffer(manager->getCamera("camera1"));
    ASSERT_NE(framebuffer, nullptr);

    // The scene, in the upper left; a UI face on top of the composite, lower right.
    box(V2f(-30, 2), V2f(-2, 30), Red, Layer::Main);
    box(V2f(10, -20), V2f(20, -10), Blue, Layer::UI);
    sprite->registerQuad();
    drawFrame();

    EXPECT_EQ(at(10, 50), RedPixel);
    EXPECT_EQ(at(50, 10), BlackPixel);
    EXPECT_EQ(at(47, 17), BluePixel);
    EXPECT_GE(sprite->preRenders, 1);
    EXPECT_EQ(sprite->preRenders, sprite->postRenders);

    // The scene really went through the framebuffer's texture.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->framebufferName());
    EXPECT_EQ(at(10, 50), RedPixel);
    EXPECT_NE(at(47, 17), BluePixel); // the interface was drawn after the composite
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(DrawingGL, PostProcessingWithoutASpriteDrawsNothingForTheCamera)
{
    ASSERT_NE(loadCameras(), nullptr);
    manager->setPostProcessingMaterials({FixedSymbolize("textured")});
    manager->setPostProcessing(true);
    manager->predraw();
    EXPECT_EQ(manager->renderChain()->framebufferCount(), 0u);
    box(V2f(-10, -10), V2f(10, 10), Red, Layer::Main);
    drawFrame();
    EXPECT_EQ(at(32, 32), BlackPixel);
    EXPECT_EQ(manager->getCamera("camera1")->renderer()->faceCount(), 0u);
}

// Frames follow one another on the same screen: the second shows only its
// own faces, and what blends blends over that frame's layers, not the last
// frame's picture.
TEST_F(DrawingGL, EachFrameStartsFromAClearedScreen)
{
    ASSERT_NE(loadCameras(), nullptr);
    box(V2f(-30, 2), V2f(-2, 30), Red, Layer::Main);
    drawFrame();
    ASSERT_EQ(at(10, 50), RedPixel);

    box(V2f(2, -30), V2f(30, -2), Green, Layer::Main);
    box(V2f(-30, 2), V2f(-2, 30), V4f(0, 0, 1, 0.5f), Layer::Front);
    drawFrame();
    const Pixel blended = at(10, 50);
    EXPECT_EQ(blended[0], 0);
    EXPECT_NEAR(blended[2], 128, 2);
    EXPECT_EQ(at(50, 10), GreenPixel);
}

TEST_F(DrawingGL, EachFrameStartsFromAClearedFramebufferWithPostProcessing)
{
    ASSERT_NE(loadCameras(), nullptr);
    Node* node = startPostProcessing(manager, {FixedSymbolize("textured")}, 0);
    ASSERT_NE(node, nullptr);
    auto* sprite = node->getComponent<KRN::Test::CountingSprite>();
    box(V2f(-30, 2), V2f(-2, 30), Red, Layer::Main);
    sprite->registerQuad();
    drawFrame();
    ASSERT_EQ(at(10, 50), RedPixel);

    box(V2f(2, -30), V2f(30, -2), Green, Layer::Main);
    sprite->registerQuad();
    drawFrame();
    EXPECT_EQ(at(10, 50), BlackPixel);
    EXPECT_EQ(at(50, 10), GreenPixel);
    glBindFramebuffer(GL_FRAMEBUFFER, manager->renderChain()->framebuffer(manager->getCamera("camera1"))->framebufferName());
    EXPECT_EQ(at(10, 50), BlackPixel);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// A face whose mask alone was given its material and texture is drawn with
// them; a mask changed after RenderInfo kept its ids draws what the mask says.
TEST_F(DrawingGL, FacesSetUpThroughTheMaskAloneAreDrawn)
{
    Camera2D* camera = loadCameras();
    ASSERT_NE(camera, nullptr);
    MaterialManager* materials = Singleton<MaterialManager>::instance();
    Material* flat = materials->get(FixedSymbolize("flatVColored"));
    Material* textured = materials->get(FixedSymbolize("textured"));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char blue[4] = {0, 0, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue);
    glBindTexture(GL_TEXTURE_2D, 0);

    RenderInfo green = DefaultRenderInfo();
    RenderMask::setMaskValue(green.mask, RenderMask::LayerId, Layer::Main);
    RenderMask::setMaskValue(green.mask, RenderMask::Primitive, GL_TRIANGLE_STRIP);
    green.setMaterial(textured);
    RenderMask::setMaterial(green.mask, flat);
    const float q[4 * 7] = {-20, -20, 0.5f, 0, 1, 0, 1, -20, -10, 0.5f, 0, 1, 0, 1,
                            -10, -20, 0.5f, 0, 1, 0, 1, -10, -10, 0.5f, 0, 1, 0, 1};
    manager->registerMask(green.mask, 0, 0);
    manager->registerFace(RenderManager::AllCameras, green, q, 4);

    RenderInfo image = DefaultRenderInfo();
    RenderMask::setMaskValue(image.mask, RenderMask::LayerId, Layer::Main);
    RenderMask::setMaskValue(image.mask, RenderMask::Primitive, GL_TRIANGLE_STRIP);
    RenderMask::setMaterial(image.mask, textured);
    RenderMask::setTexture(image.mask, texture);
    // The texel's centre everywhere: a clamped border takes no part.
    const float t[4 * 5] = {10, 10, 0.5f, 0.5f, 0.5f, 10, 20, 0.5f, 0.5f, 0.5f,
                            20, 10, 0.5f, 0.5f, 0.5f, 20, 20, 0.5f, 0.5f, 0.5f};
    manager->registerMask(image.mask, 0, 0);
    manager->registerFace(RenderManager::AllCameras, image, t, 4);

    drawFrame();
    EXPECT_EQ(at(17, 17), GreenPixel);
    EXPECT_EQ(at(47, 47), BluePixel);
    glDeleteTextures(1, &texture);
}

// The most texture changes of one draw range, however many buckets it spans.
TEST_F(DrawingGL, TextureChangesAreCountedOverTheWholeDrawRange)
{
    Camera2D* camera = loadCameras();
    Material* material = Singleton<MaterialManager>::instance()->get(FixedSymbolize("textured"));
    uint32_t texture = 0;
    glGenTextures(1, &texture);
    for (uint32_t layer : {Layer::Back01, Layer::Main, Layer::Front}) {
        RenderInfo info = DefaultRenderInfo();
        RenderMask::setMaskValue(info.mask, RenderMask::LayerId, layer);
        RenderMask::setMaskValue(info.mask, RenderMask::Primitive, GL_TRIANGLES);
        info.setMaterial(material);
        info.setTexture(texture);
        manager->registerMask(info.mask, 0, 0);
        const float vertices[3 * 5] = {};
        manager->registerFace(RenderManager::AllCameras, info, vertices, 3);
    }
    manager->draw();
    // The opaque pass draws layers 38 down to 0 as one range: three buckets, a bind each.
    EXPECT_EQ(camera->renderer()->maxTextureChanges(), 3u);
    glDeleteTextures(1, &texture);
}

// A secondary camera draws every layer back to front without depth test and
// leaves out the editor overlay.
TEST_F(DrawingGL, SecondaryCameraDrawsInRegistrationAndLayerOrderWithoutDepthTest)
{
    configure("camera1", "secondary", "true");
    Camera2D* camera = loadCameras();
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->secondary());
    auto faces = [&] {
        box(V2f(-4, -4), V2f(4, 4), Green, Layer::Front, 0.0f);
        box(V2f(-10, -10), V2f(10, 10), Red, Layer::Main, 15.0f); // nearer than the next one
        box(V2f(-10, -10), V2f(10, -6), Blue, Layer::Main, 0.0f);
        box(V2f(20, 20), V2f(30, 30), Green, Layer::UIEditorWorld);
    };
    faces();
    drawFrame();
    EXPECT_EQ(at(32, 32), GreenPixel); // the front layer last
    EXPECT_EQ(at(32, 24), BluePixel);  // registered last on its layer, though farther
    EXPECT_EQ(at(57, 57), BlackPixel); // no editor overlay

    // The same faces through a primary camera: the depth test decides.
    camera->setSecondary(false);
    faces();
    drawFrame();
    EXPECT_EQ(at(32, 32), GreenPixel);
    EXPECT_EQ(at(32, 24), RedPixel);
    EXPECT_EQ(at(57, 57), GreenPixel);
}

// On path 1 with one post-processing material in use the interface is drawn
// into the framebuffer and reaches the screen through the composite.
TEST_F(DrawingGL, PostProcessingPathOneDrawsTheInterfaceIntoTheFramebuffer)
{
    ASSERT_NE(loadCameras(), nullptr);
    Node* node = startPostProcessing(manager, {FixedSymbolize("textured"), FixedSymbolize("textured")}, 1);
    ASSERT_NE(node, nullptr);
    auto* sprite = node->getComponent<KRN::Test::CountingSprite>();
    box(V2f(-30, 2), V2f(-2, 30), Red, Layer::Main);
    box(V2f(10, -20), V2f(20, -10), Blue, Layer::UI);
    sprite->registerQuad();
    drawFrame();
    EXPECT_EQ(at(10, 50), RedPixel);
    EXPECT_EQ(at(47, 17), BluePixel);
    glBindFramebuffer(GL_FRAMEBUFFER, manager->renderChain()->framebuffer(manager->getCamera("camera1"))->framebufferName());
    EXPECT_EQ(at(10, 50), RedPixel);
    EXPECT_EQ(at(47, 17), BluePixel);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The post-processing material that declares "u_textureSize" gets the
// camera's framebuffer size, and its shader sees it.
TEST_F(DrawingGL, PostProcessingMaterialGetsTheFramebufferSize)
{
    TestMaterial size("ppTextureSize",
                      "uniform vec2 u_textureSize;\n"
                      "void main() { gl_FragColor = vec4(u_textureSize / 255.0, 0.0, 1.0); }\n",
                      "u_textureSize=\"V2f\"");
    ASSERT_NE(size.get(), nullptr);
    // The framebuffer is as large as the screen the camera draws to.
    Singleton<RenderContext>::instance()->setWindowSize(V2u(64, 48));
    ASSERT_NE(loadCameras(), nullptr);
    Node* node = startPostProcessing(manager, {FixedSymbolize("ppTextureSize")}, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(*size.get()->parameter(FixedSymbolize("u_textureSize"))->valueAs<V2f>(), V2f(64, 48));
    node->getComponent<KRN::Test::CountingSprite>()->registerQuad();
    drawFrame();
    EXPECT_EQ(at(32, 24), (Pixel{64, 48, 0, 255}));
}

// A face with an owner hands the owner's component handle to "u_id".
TEST_F(DrawingGL, OwnerHandleReachesTheShaderAsUId)
{
    TestMaterial ids("ownerId", "uniform int u_id;\n"
                                "void main() {\n"
                                // The low 24 bits only: a float holds them exactly.
                                "    float id = float(u_id - (u_id / 16777216) * 16777216);\n"
                                "    gl_FragColor = vec4(mod(id, 256.0), mod(floor(id / 256.0), 256.0),\n"
                                "                        mod(floor(id / 65536.0), 256.0), 255.0) / 255.0;\n"
                                "}\n");
    ASSERT_NE(ids.get(), nullptr);
    ASSERT_NE(loadCameras(), nullptr);
    Node* node = nodeAt("owner", V2f(0, 0));
    // The second sprite of its pool: slot 1, so the id is never 0 and never the clear colour.
    ASSERT_NE(node->addComponent(FixedSymbolize("CountingSprite")), nullptr);
    auto* owner = static_cast<KRN::Test::CountingSprite*>(node->addComponent(FixedSymbolize("CountingSprite")));
    ASSERT_NE(owner, nullptr);
    const uint32_t id = uint32_t(owner->handle.value());
    ASSERT_NE(id & 0xffffu, 0u);
    ASSERT_LT(id, 1u << 31);

    RenderInfo info = DefaultRenderInfo();
    RenderMask::setMaskValue(info.mask, RenderMask::LayerId, Layer::Main);
    RenderMask::setMaskValue(info.mask, RenderMask::Primitive, GL_TRIANGLE_STRIP);
    info.setMaterial(ids.get());
    info.owner = owner;
    // Positions only: the mask asks for no texture coordinates.
    const float d = Layer::depth(8.0f, Layer::Main);
    const float q[4 * 3] = {-8, -8, d, -8, 8, d, 8, -8, d, 8, 8, d};
    manager->registerMask(info.mask, 0, 0);
    manager->registerFace(RenderManager::AllCameras, info, q, 4);
    drawFrame();
    EXPECT_EQ(at(32, 32), (Pixel{int(id & 255u), int((id >> 8) & 255u), int((id >> 16) & 255u), 255}));
    EXPECT_EQ(owner->preRenders, 1);
    EXPECT_EQ(owner->postRenders, 1);
}

} // namespace
