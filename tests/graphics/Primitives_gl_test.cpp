// Immediate debug drawing: the faces each shape registers (vertices,
// primitive, layer, depth, colour) and what they show on the screen.
#include "graphics/DrawingGLTest.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace KRN;
using KRN::Test::DrawingGL;

namespace {

const V4f PureRed(1, 0, 0, 1);

class PrimitivesTest : public DrawingGL {
protected:
    void SetUp() override
    {
        DrawingGL::SetUp();
        camera = loadCameras();
    }

    // The faces of the frame as the camera filed them, in registration order
    // within each bucket.
    std::vector<FaceInfo> faces() const
    {
        std::vector<FaceInfo> out;
        for (const auto& [key, bucket] : camera->renderer()->buckets())
            out.insert(out.end(), bucket.begin(), bucket.end());
        return out;
    }

    // The vertices of a face, vertexSize floats each.
    std::vector<float> verticesOf(const FaceInfo& face) const
    {
        const RenderManager::RenderData* pool = manager->getRenderData(face.mask);
        const uint32_t first = pool->faceOffsets[face.vertexRange], end = pool->faceOffsets[face.vertexRange + 1];
        return std::vector<float>(pool->vertices.data() + size_t(first) * pool->vertexSize,
                                  pool->vertices.data() + size_t(end) * pool->vertexSize);
    }

    static uint32_t key(const FaceInfo& face, RenderMask::Key k) { return RenderMask::getMaskValue(face.mask, k); }

    Camera2D* camera = nullptr;
};

TEST_F(PrimitivesTest, LineIsATwoVertexStripOnTheEditorLayerInItsColour)
{
    Primitives::drawLine(V2f(1, 2), V2f(3, 4), PureRed);
    const std::vector<FaceInfo> all = faces();
    ASSERT_EQ(all.size(), 1u);
    const FaceInfo& line = all[0];
    EXPECT_EQ(key(line, RenderMask::Primitive), 3u);
    EXPECT_EQ(key(line, RenderMask::LayerId), 52u);
    EXPECT_EQ(key(line, RenderMask::VertexColors), 1u);
    EXPECT_EQ(line.materialId, Singleton<MaterialManager>::instance()->get(Symbols::flatVColored)->id());
    const float depth = Layer::depth(7.0f, 52);
    EXPECT_EQ(verticesOf(line), (std::vector<float>{1, 2, depth, 1, 0, 0, 1, 3, 4, depth, 1, 0, 0, 1}));
}

TEST_F(PrimitivesTest, CircleOfRadiusZeroIsThirtyTwoEqualPoints)
{
    Primitives::drawCircle(V2f(5, 6), 0.0f, PureRed, false);
    const std::vector<FaceInfo> all = faces();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(key(all[0], RenderMask::Primitive), 2u); // closed
    const std::vector<float> v = verticesOf(all[0]);
    ASSERT_EQ(v.size(), 32u * 7u);
    for (size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(v[i * 7], 5.0f);
        EXPECT_EQ(v[i * 7 + 1], 6.0f);
    }
}

TEST_F(PrimitivesTest, SolidBoxWithOutlineIsAHalfColourFillThenTheOutlineAbove)
{
    Primitives::drawSolidAABB(V2f(0, 0), V2f(2, 2), M23f(1.0f), PureRed, true, Layer::Main, 3.0f);
    const std::vector<FaceInfo> all = faces();
    ASSERT_EQ(all.size(), 2u);
    // The translucent fill files into a bucket of the transparent pass, after the outline's.
    const FaceInfo& fillFace = all[1];
    const FaceInfo& outlineFace = all[0];
    const std::vector<float> fill = verticesOf(fillFace), outline = verticesOf(outlineFace);
    EXPECT_EQ(key(fillFace, RenderMask::Primitive), 6u);
    EXPECT_EQ(key(outlineFace, RenderMask::Primitive), 2u);
    EXPECT_EQ(key(fillFace, RenderMask::Transparent), 1u);
    EXPECT_EQ(key(outlineFace, RenderMask::Transparent), 0u);
    EXPECT_EQ(std::vector<float>(fill.begin() + 2, fill.begin() + 7),
              (std::vector<float>{Layer::depth(3.0f, Layer::Main), 0.5f, 0, 0, 0.5f}));
    EXPECT_EQ(std::vector<float>(outline.begin() + 2, outline.begin() + 7),
              (std::vector<float>{Layer::depth(3.1f, Layer::Main), 1, 0, 0, 1}));
    // The corners in outline order: (min.x, max.y), (max.x, max.y), (max.x, min.y), (min.x, min.y).
    EXPECT_EQ((std::vector<float>{fill[0], fill[1], fill[7], fill[8], fill[14], fill[15], fill[21], fill[22]}),
              (std::vector<float>{0, 2, 2, 2, 2, 0, 0, 0}));
}

TEST_F(PrimitivesTest, RectAndAABBGiveTheSameFace)
{
    Primitives::drawRect(V2f(-1, -2), V2f(3, 4), PureRed);
    Primitives::drawAABB(V2f(-1, -2), V2f(3, 4), M23f(1.0f), PureRed);
    const std::vector<FaceInfo> all = faces();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].mask, all[1].mask);
    EXPECT_EQ(verticesOf(all[0]), verticesOf(all[1]));
}

TEST_F(PrimitivesTest, SolidCircleAndPointDrawNothing)
{
    Primitives::drawSolidCircle(V2f(0, 0), 3.0f, 0.0f, PureRed);
    Primitives::drawPoint(V2f(0, 0), 3.0f, PureRed);
    EXPECT_TRUE(faces().empty());
}

TEST_F(PrimitivesTest, FrameCoversTheBandBetweenTheBoxes)
{
    Primitives::drawFrame({{-20, -20}, {20, 20}}, {{-10, -10}, {10, 10}}, PureRed);
    EXPECT_EQ(faces().size(), 4u);
    drawFrame();
    EXPECT_EQ(at(32 - 15, 32), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(at(32, 32 + 15), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(at(32, 32), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(at(32 + 25, 32), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST_F(PrimitivesTest, WithoutFlatVColoredShapesUseTheDefaultMaterialInTheirColour)
{
    MaterialManager* materials = Singleton<MaterialManager>::instance();
    Material* flat = materials->getIfLoaded(Symbols::flatVColored);
    ASSERT_NE(flat, nullptr);
    // Take it out of the manager for this test only.
    Material::Def def = *flat->def();
    materials->unload(Symbols::flatVColored);
    Primitives::drawSolidAABB(V2f(-5, -5), V2f(5, 5), M23f(1.0f), PureRed, false, Layer::Main, 8.0f);
    const std::vector<FaceInfo> all = faces();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].materialId, materials->getIfLoaded(Symbols::defaultMaterial)->id());
    EXPECT_EQ(verticesOf(all[0]).size(), 4u * 3u); // positions only
    drawFrame();
    EXPECT_EQ(at(32, 32), (std::array<int, 4>{255, 0, 0, 255}));
    materials->load(Symbols::flatVColored, &def);
}

TEST_F(PrimitivesTest, ImageShowsTheTextureFrame)
{
    // The default texture is 64 x 64; drawn 16 x 16 in the middle of the screen.
    Primitives::drawImage(M23f(1.0f), Symbols::defaultTexture, 0, V2f(16, 16), Layer::Main, 8.0f, V4f(1));
    const std::vector<FaceInfo> all = faces();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(key(all[0], RenderMask::Primitive), 5u);
    EXPECT_NE(all[0].textureName, 0u);
    drawFrame();
    EXPECT_NE(at(32, 32), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(at(20, 20), (std::array<int, 4>{0, 0, 0, 255}));

    // A frame the texture does not have, or a texture that is not loaded: nothing.
    Primitives::drawImage(M23f(1.0f), Symbols::defaultTexture, 99, V2f(16, 16), Layer::Main, 8.0f, V4f(1));
    Primitives::drawImage(M23f(1.0f), FixedSymbolize("noSuchTexture"), 0, V2f(16, 16), Layer::Main, 8.0f, V4f(1));
    EXPECT_TRUE(faces().empty());
}

// The text's pixels, as a list of the lit ones.
std::vector<int> litPixels()
{
    std::vector<unsigned char> rgba(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<int> lit;
    for (int i = 0; i < 64 * 64; ++i)
        if (rgba[size_t(i) * 4] > 64)
            lit.push_back(i);
    return lit;
}

TEST_F(PrimitivesTest, TextInTheDefaultFontShowsAndUpperCaseShowsCapitals)
{
    const M23f place(0.5f, 0.0f, 0.0f, 0.5f, 0.0f, -10.0f);
    Primitives::drawText(place, "Ab", false, FixedSymbolize("defaultFont"), Layer::Main, 8.0f, V4f(1));
    ASSERT_EQ(faces().size(), 1u);
    EXPECT_EQ(key(faces()[0], RenderMask::Indexed), 1u);
    drawFrame();
    const std::vector<int> mixed = litPixels();
    EXPECT_GT(mixed.size(), 20u);

    glClear(GL_COLOR_BUFFER_BIT);
    Primitives::drawText(place, "AB", false, FixedSymbolize("defaultFont"), Layer::Main, 8.0f, V4f(1));
    drawFrame();
    const std::vector<int> capitals = litPixels();
    EXPECT_NE(capitals, mixed);

    glClear(GL_COLOR_BUFFER_BIT);
    Primitives::drawText(place, "ab", true, FixedSymbolize("defaultFont"), Layer::Main, 8.0f, V4f(1));
    drawFrame();
    EXPECT_EQ(litPixels(), capitals);

    // Only a font loaded under exactly that name.
    Primitives::drawText(place, "ab", true, FixedSymbolize("noSuchFont"), Layer::Main, 8.0f, V4f(1));
    EXPECT_TRUE(faces().empty());
}

// Debug text is centred on the origin of its transform.
TEST_F(PrimitivesTest, TextIsCentredOnItsPlace)
{
    Primitives::drawText(M23f(0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f), "Ab", false, FixedSymbolize("defaultFont"),
                         Layer::Main, 8.0f, V4f(1));
    drawFrame();
    const std::vector<int> lit = litPixels();
    ASSERT_GT(lit.size(), 20u);
    int left = 64, right = -1;
    for (int i : lit) {
        left = std::min(left, i % 64);
        right = std::max(right, i % 64);
    }
    EXPECT_LT(left, 32);
    EXPECT_GT(right, 32);
    EXPECT_NEAR((left + right) / 2.0, 32.0, 2.0);
}

// A translucent fill goes to the transparent pass: the layers behind it show
// through it instead of failing the depth test it would have written.
TEST_F(PrimitivesTest, TranslucentFillShowsTheLayerBehindIt)
{
    Primitives::drawSolidAABB(V2f(-8, -8), V2f(8, 8), M23f(1.0f), V4f(0, 0, 1, 1), true, Layer::Front, 3.0f);
    box(V2f(-20, -20), V2f(20, 20), PureRed, Layer::Main);
    drawFrame();
    // Half blue at half alpha over red.
    const std::array<int, 4> mixed = at(32, 32);
    EXPECT_NEAR(mixed[0], 128, 2);
    EXPECT_EQ(mixed[1], 0);
    EXPECT_NEAR(mixed[2], 64, 2);
    EXPECT_EQ(at(14, 14), (std::array<int, 4>{255, 0, 0, 255}));
}

} // namespace
