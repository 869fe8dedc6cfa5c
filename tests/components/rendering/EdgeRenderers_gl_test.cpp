// Nine-slice frames, textured paths, link points, meshes and clones with the
// global resources, through "camera1" and read back.
#include "RenderingTest.h"

#include "components/geometry/Mesh.h"
#include "components/rendering/Bezel.h"
#include "components/rendering/LinkPointRenderer.h"
#include "components/rendering/MeshRenderer.h"
#include "components/rendering/RenderClone.h"
#include "components/rendering/TexturedPathRenderer.h"
#include "components/spatial/Sizer.h"
#include "core/EditMode.h"

#include <memory>

using namespace KRN;
using KRN::Test::RenderingGL;
using KRN::Test::Pixel;
using KRN::Test::Red;
using KRN::Test::Green;
using KRN::Test::Blue;
using KRN::Test::Yellow;
using KRN::Test::Black;

namespace {

// Runs the renderers with real textures and shaders. Some tests check the faces handed to a
// camera, others draw and read single pixels back.
class EdgeRenderingGL : public RenderingGL {
protected:
    // Edit mode and editor are shared by the whole process. Resetting them here also covers a test
    // that an ASSERT ended halfway, which would otherwise leave the editor on for the next one.
    void TearDown() override
    {
        the<EditMode>()->setMode(Mode::Select);
        EditMode::editor()->setActive(false);
        RenderingGL::TearDown();
    }

    // The 24 x 24 frame with an 8-pixel border: blue corners, green edges, red centre.
    static void loadBezelTexture()
    {
        Texture::Def def;
        def.filename = FixedSymbolize(KRN::Test::graphicsFixture("bezel_24x24.png").c_str());
        // ASSERT_NE needs a function that returns void, and on failure it leaves only this helper,
        // not the calling test.
        ASSERT_NE(Singleton<TextureManager>::instance()->load(FixedSymbolize("bezelTest"), &def), nullptr);
    }

    // The local corners of slice i: lower-left and upper-right.
    static std::pair<V2f, V2f> slice(const Bezel& b, u32 i)
    {
        // Slices are stored row by row from the lower left: 0 is a corner, 4 the centre and 8 the
        // upper right corner. Each has six vertices. Floats 25 and 26 are x and y of the sixth, at
        // five floats a vertex. The pointer is read after a frame has filled the vertices.
        const float* v = b.vertices() + i * 6 * Bezel::FloatsPerVertex;
        return {V2f(v[0], v[1]), V2f(v[25], v[26])};
    }
};

// Corners are divided by the node's scale: 10 local units times the scale of 2 stay 20 units in
// the world. Nine slices of six vertices make the 54.
TEST_F(EdgeRenderingGL, BezelCornersKeepTheirSizeUnderTheNodesScale)
{
    Node* node = load(R"(<node name="b" scale="2 2"><Bezel texture="white" size="200 100"/></node>)");
    auto* bezel = node->getComponent<Bezel>();
    EXPECT_EQ(bezel->material(), Symbolize("textured"));
    std::vector<DrawnFace> faces = registeredFrame(camera);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].primitive, 4u);
    EXPECT_EQ(faces[0].vertexCount(), 54u);
    EXPECT_FALSE(bezel->dirty());
    EXPECT_EQ(slice(*bezel, 0), std::make_pair(V2f(-100, -50), V2f(-90, -40)));
    EXPECT_EQ(slice(*bezel, 1), std::make_pair(V2f(-90, -50), V2f(90, -40)));
    EXPECT_EQ(slice(*bezel, 3), std::make_pair(V2f(-100, -40), V2f(-90, 40)));
    EXPECT_EQ(slice(*bezel, 4), std::make_pair(V2f(-90, -40), V2f(90, 40)));
    EXPECT_EQ(slice(*bezel, 8), std::make_pair(V2f(90, 40), V2f(100, 50)));

    // A new size alone keeps the old frame until it is marked dirty.
    bezel->setSize(V2f(100.0f, 60.0f));
    registeredFrame(camera);
    EXPECT_EQ(slice(*bezel, 8), std::make_pair(V2f(90, 40), V2f(100, 50)));
    EXPECT_TRUE(node->triggerPropertyCallback("Bezel", "setDirty"));
    registeredFrame(camera);
    EXPECT_EQ(slice(*bezel, 8), std::make_pair(V2f(40, 20), V2f(50, 30)));
    // So does a change of depth.
    bezel->setSize(V2f(40.0f, 40.0f));
    // The depth is part of the vertices, so changing it forces a rebuild, which also picks up the
    // size that was waiting: half of 40 is 20, and the corner starts at 10.
    bezel->setLayerZ(3.0f);
    registeredFrame(camera);
    EXPECT_EQ(slice(*bezel, 8), std::make_pair(V2f(10, 10), V2f(20, 20)));
}

TEST_F(EdgeRenderingGL, AnAutosizedBezelGrowsToTheNodesBoundsAndNeverShrinks)
{
    Node* node = load(R"(<node name="b"><Sizer size="300 50"/>)"
                      R"(<Bezel texture="white" size="10 10" autosize="true" padding="5 5"/></node>)");
    auto* bezel = node->getComponent<Bezel>();
    registeredFrame(camera);
    // The padding counts on both sides: 300 + 2 * 5 = 310 and 50 + 2 * 5 = 60.
    EXPECT_EQ(bezel->size(), V2f(310.0f, 60.0f));
    node->getComponent<Sizer>()->setSize(V2f(100.0f, 20.0f));
    // Forces the size to be worked out again. The smaller bounds would give 110 x 30, and the
    // larger size already reached must win.
    bezel->setDirty();
    registeredFrame(camera);
    EXPECT_EQ(bezel->size(), V2f(310.0f, 60.0f));
}

TEST_F(EdgeRenderingGL, BezelCornersKeepTheirPixelSizeOnScreen)
{
    loadBezelTexture();
    struct Case {
        const char* scale;
        const char* size;
    };
    // 24 x 24 pixels on screen each time, corners of 8 pixels.
    for (const Case& c : {Case{"0.5 0.5", "48 48"}, Case{"1 1", "24 24"}, Case{"2 2", "12 12"}}) {
        SCOPED_TRACE(c.scale);
        const std::string xml = std::string(R"(<node name="b" layer="main" scale=")") + c.scale +
                                R"("><Bezel texture="bezelTest" textureMargin="8 8" size=")" + c.size + R"("/></node>)";
        Node* node = load(xml.c_str());
        frame();
        // The frame is centred on pixel 32 and covers 20 to 43. Corners take 20 to 27 and 36 to
        // 43, edges 28 to 35. The samples sit one pixel inside each border, and rows 21 and 42
        // test the bottom and the top.
        for (int y : {21, 42}) {
            EXPECT_EQ(at(21, y), Blue);
            EXPECT_EQ(at(26, y), Blue);
            EXPECT_EQ(at(29, y), Green);
            EXPECT_EQ(at(34, y), Green);
            EXPECT_EQ(at(37, y), Blue);
            EXPECT_EQ(at(42, y), Blue);
        }
        EXPECT_EQ(at(21, 32), Green);
        EXPECT_EQ(at(32, 32), Red);
        EXPECT_EQ(at(18, 32), Black);
        NodeManager::destroy(node, false);
    }
}

TEST_F(EdgeRenderingGL, ATexturedPathShowsTheTexelOfItsMappedPoint)
{
    // The square -16..16 takes the texture once; "grid2x2" is red, green
    // (top row), blue, yellow (bottom row); its frames play no part.
    auto* fill = loadRenderer<TexturedPathRenderer>(
        R"(<node name="p" layer="main"><Path points="-16 -16, 16 -16, 16 16, -16 16"/>)"
        R"(<TexturedPathRenderer texture="grid2x2" frame="3" scale="32 32"/></node>)");
    EXPECT_EQ(fill->material(), Symbolize("textured"));
    frame();
    // Pixel (24, 40) is about (-8, 8) in local space, which maps to u = -8 / 32 + 0.5 = 0.25 and v
    // = 0.5 - 8 / 32 = 0.25, the upper left quarter.
    EXPECT_EQ(at(24, 40), Red);
    EXPECT_EQ(at(40, 40), Green);
    EXPECT_EQ(at(24, 24), Blue);
    EXPECT_EQ(at(40, 24), Yellow);
    EXPECT_EQ(at(10, 32), Black);

    // Half a repeat to the right: the left half shows the texture's right half.
    fill->setOffset(V2f(0.5f, 0.0f));
    frame();
    // Pixel 20 is about x = -12, so u = -0.375 + 0.5 + 0.5 = 0.625, which falls in the right half.
    EXPECT_EQ(at(20, 40), Green);
    EXPECT_EQ(at(20, 24), Yellow);
}

TEST_F(EdgeRenderingGL, ACloneDrawsAtItsOwnNodeTheNextFrame)
{
    load(R"(<node name="src" position="-16 0" layer="main">)"
         R"(<SpriteRenderer texture="white" size="8 8" blendColor="1 0 0 1"/></node>)");
    load(R"(<node name="copy" position="16 0" layer="main"><RenderClone original="src"/></node>)");
    frame();
    EXPECT_EQ(at(16, 32), Red);
    EXPECT_EQ(at(48, 32), Black);
    // Runs the stage in which the clone copies its source; the frame before it shows the source
    // alone.
    ComponentManager::updateComponents(UpdateStage::PostDraw);
    frame();
    EXPECT_EQ(at(16, 32), Red);
    EXPECT_EQ(at(48, 32), Red);
    EXPECT_EQ(at(32, 32), Black);
}

TEST_F(EdgeRenderingGL, ALinkPointShowsOnlyInTheEditorSizedByItsParentAndUpright)
{
    Node* parent = load(R"(<node name="p" layer="main" rotation="0.5"><Sizer size="50 30"/>)"
                        R"(<node name="lp"><LinkPointRenderer/></node></node>)");
    Node* point = parent->getChild(Symbolize("lp"), false);
    auto* marker = point->getComponent<LinkPointRenderer>();
    EXPECT_EQ(marker->texture(), Symbolize("linkPoint"));
    EXPECT_EQ(marker->size(), V2f(2.0f, 2.0f));
    EXPECT_EQ(marker->layerZ(), 15.0f);
    EXPECT_FALSE(marker->active());

    // While the editor is on, the director's camera is the one that draws.
    auto animateLate = [&] {
        ComponentManager::updateComponents(UpdateStage::FrameAnimateLate);
        size_t faces = 0;
        for (Camera2D* active : Singleton<RenderManager>::instance()->activeCameras())
            faces += drawnFaces(active).size();
        endFrame();
        NodeManager::update();
        return faces;
    };
    EXPECT_EQ(animateLate(), 0u);
    marker->setActive(true); // refused while the editor is hidden
    EXPECT_FALSE(marker->active());

    EditorService* editor = EditMode::editor();
    editor->setActive(true);
    EXPECT_TRUE(marker->active());
    EXPECT_EQ(animateLate(), 1u);
    EXPECT_EQ(point->scale(), V2f(6.0f, 6.0f));
    // The marker turns back by its parent's 0.5, so that the two rotations cancel out in the
    // world.
    EXPECT_FLOAT_EQ(point->rotation(), -0.5f);
    EXPECT_NEAR(point->worldRotation(), 0.0f, 1e-5f);

    // The marker stays hidden in the animation mode even though the editor is on, and comes back
    // when the mode does.
    the<EditMode>()->setMode(Mode::Animation);
    EXPECT_EQ(animateLate(), 0u);
    the<EditMode>()->setMode(Mode::Select);
    EXPECT_EQ(animateLate(), 1u);
    editor->setActive(false);
    EXPECT_FALSE(marker->active());
    EXPECT_EQ(animateLate(), 0u);
}

// A face's colour at vertex i (the format "flatVColored": x y z r g b a).
Color4f colourOf(const RenderingGL::DrawnFace& face, u32 i)
{
    // Skips i whole vertices and then x, y, z. With seven floats a vertex, the colour of vertex 5
    // starts at float 5 * 7 + 3 = 38.
    const float* v = face.vertices.data() + size_t(i) * face.vertexSize + 3;
    return Color4f(v[0], v[1], v[2], v[3]);
}

TEST_F(EdgeRenderingGL, TheCellRendererSpreadsTheGridOverItsSize)
{
    auto* cells = loadRenderer<TriangleMeshRenderer>(
        R"(<node name="m"><Mesh dimensions="2 2" autoCenter="false"/><TriangleMeshRenderer size="10 4"/></node>)");
    EXPECT_EQ(cells->material(), Symbolize("flatVColored"));
    std::vector<DrawnFace> faces = registeredFrame(camera);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].primitive, 4u);
    ASSERT_EQ(faces[0].vertexSize, 7u);
    ASSERT_EQ(faces[0].vertexCount(), 6u);
    // Corners 0 (0, 0), 1 (10, 0), 2 (0, 4), 3 (10, 4): triangles (0, 1, 2), (2, 1, 3).
    const V2f expected[6] = {{0, 0}, {10, 0}, {0, 4}, {0, 4}, {10, 0}, {10, 4}};
    for (u32 i = 0; i < 6; ++i) {
        EXPECT_EQ(faces[0].position(i), expected[i]);
        EXPECT_EQ(colourOf(faces[0], i), Color4f(0.5f, 1.0f, 1.0f, 1.0f));
    }

    // Point colours times the blend colour, red halved.
    cells->owner()->getComponent<Mesh>()->colors[3] = Color4f(1.0f, 0.5f, 1.0f, 1.0f);
    cells->setSavedBlendColor(Color4f(0.5f, 1.0f, 0.5f, 1.0f));
    faces = registeredFrame(camera);
    EXPECT_EQ(colourOf(faces[0], 5), Color4f(0.25f, 0.5f, 0.5f, 1.0f));

    auto* wide = loadRenderer<TriangleMeshRenderer>(
        R"(<node name="w"><Mesh dimensions="4 2" autoCenter="false"/><TriangleMeshRenderer size="6 2"/></node>)");
    faces = registeredFrame(camera);
    ASSERT_EQ(faces.size(), 2u);
    // The order of the two faces is not relied on; the one with three cells is known by its 3 * 6
    // = 18 vertices.
    const DrawnFace& three = faces[0].vertexCount() == 18 ? faces[0] : faces[1];
    ASSERT_EQ(three.vertexCount(), 18u);
    // Four columns make three cells, each 6 / 3 = 2 wide, so column 2 lies at x = 4.
    EXPECT_EQ(three.position(12), V2f(4.0f, 0.0f)); // the third cell starts at column 2
    EXPECT_EQ(three.position(17), V2f(6.0f, 2.0f));
    NodeManager::destroy(wide->owner(), false);

    // One row draws nothing.
    auto* flat = loadRenderer<TriangleMeshRenderer>(
        R"(<node name="f"><Mesh dimensions="5 1" autoCenter="false"/><TriangleMeshRenderer size="6 2"/></node>)");
    // The first mesh must go before the check, or its face would hide the fact that the mesh with
    // a single row hands in none.
    NodeManager::destroy(cells->owner(), false);
    EXPECT_TRUE(registeredFrame(camera).empty());
    NodeManager::destroy(flat->owner(), false);
}

TEST_F(EdgeRenderingGL, TheStripRendererSnakesThroughTheRows)
{
    auto* strip = loadRenderer<TriangleStripMeshRenderer>(
        R"(<node name="m"><Mesh dimensions="3 3" autoCenter="false"/>)"
        R"(<TriangleStripMeshRenderer size="4 4" blendColor="0.2 0.4 0.6 1"/></node>)");
    // The stages are run by hand because the indices live in the render manager's data and have to
    // be read before endFrame.
    NodeManager::update();
    ComponentManager::updateComponents(UpdateStage::FrameDraw);
    std::vector<DrawnFace> faces = drawnFaces(camera);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].primitive, 5u);
    ASSERT_EQ(faces[0].face.indexCount, 12u);
    const RenderManager::RenderData* data = manager->getRenderData(faces[0].face.mask);
    ASSERT_NE(data, nullptr);
    // The stored indices count from the start of a vertex buffer that faces share. Subtracting the
    // face's offset gives numbers that refer to the mesh's own points.
    const u32 base = data->faceOffsets[faces[0].face.vertexRange];
    std::vector<u32> indices;
    for (u32 i = 0; i < 12; ++i)
        indices.push_back(data->indices.begin[faces[0].face.indexStart + i] - base);
    // The first row of cells runs left to right and the second right to left. Point 5 is repeated
    // at the turn, which gives the triangles (2, 5, 5) and (5, 5, 8) without area, so both rows
    // fit in one strip.
    EXPECT_EQ(indices, (std::vector<u32>{0, 3, 1, 4, 2, 5, 5, 8, 4, 7, 3, 6}));
    ASSERT_EQ(faces[0].vertexCount(), 9u);
    EXPECT_EQ(faces[0].position(8), V2f(4.0f, 4.0f));
    EXPECT_EQ(colourOf(faces[0], 4), Color4f(0.2f, 0.4f, 0.6f, 1.0f)); // the mesh's colours play no part
    endFrame();
    EXPECT_EQ(strip->mesh(), strip->owner()->getComponent<Mesh>());
}

TEST_F(EdgeRenderingGL, TheLineRendererRunsThroughThePointsUnscaled)
{
    auto* lines = loadRenderer<LineMeshRenderer>(
        R"(<node name="m"><Mesh dimensions="2 2" autoCenter="false"/><LineMeshRenderer size="10 10"/></node>)");
    std::vector<DrawnFace> faces = registeredFrame(camera);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].primitive, 3u);
    ASSERT_EQ(faces[0].vertexCount(), 4u);
    // The size of 10 is ignored: the last point stays at the mesh's own (1, 1), where the cell
    // renderer would stretch it.
    EXPECT_EQ(faces[0].position(3), V2f(1.0f, 1.0f));

    // Its mesh removed, nothing.
    lines->owner()->removeComponent(lines->owner()->getComponent<Mesh>(), true);
    EXPECT_TRUE(registeredFrame(camera).empty());
}

} // namespace
