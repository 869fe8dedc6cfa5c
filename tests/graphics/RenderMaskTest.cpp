/*
 * Checks the numbers that decide how faces are sorted and drawn. The first part covers the 48-bit
 * mask: where its keys sit, how values too large for a key saturate, and which keys make up the
 * derived masks. RenderInfo and FaceInfo carry the true material and texture ids beside that mask,
 * and the tests pin down when those ids win over it. The layer tests work on static tables shared
 * by the whole program, so their fixture sets them up anew around each test. The last part covers
 * the growing buffer behind raw render data.
 */
#include "graphics/RenderMask.h"

#include "common/ComponentSupport.h"
#include "components/rendering/RenderBase2D.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include "core/Enum.h"
#include "core/Layer.h"
#include "graphics/Material.h"
#include "graphics/RawRenderData.h"
#include "graphics/RenderInfo.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace KRN;

namespace {

// Where a key is expected in the mask: its number of bits and the position of the lowest one.
struct KeyLayout {
    RenderMask::Key key;
    uint32_t width;
    uint16_t lowestBit;
};

// GoogleTest finds this function through the parameter's namespace and uses it to print the
// parameter; otherwise it would show the raw bytes of the struct.
void PrintTo(const KeyLayout& k, std::ostream* os) { *os << "key " << k.key; }

class RenderMaskKeys : public testing::TestWithParam<KeyLayout> {};

TEST_P(RenderMaskKeys, FieldSitsAtItsBitsAndSaturates)
{
    const KeyLayout& k = GetParam();
    // A key of n bits holds up to 2^n - 1: the layer with 6 bits reaches 63, and its bits in the
    // mask are 63 shifted up by 41.
    const uint64_t max = (uint64_t(1) << k.width) - 1;
    EXPECT_EQ(RenderMask::_bitPos[k.key], k.lowestBit);
    EXPECT_EQ(RenderMask::maxCount[k.key], max);
    EXPECT_EQ(RenderMask::bitMask[k.key], max << k.lowestBit);

    // Every other key keeps its bits when this one is written, even past its maximum.
    const uint64_t others = RenderMask::allBitsMask & ~RenderMask::bitMask[k.key];
    // Starting with the other keys filled makes a cleared neighbour visible. Writing 0 at the end
    // returns to this same value, which shows that a write replaces the old content of the key and
    // does not merely add bits.
    uint64_t mask = others;
    RenderMask::setMaskValue(mask, k.key, 1);
    EXPECT_EQ(mask, others | (uint64_t(1) << k.lowestBit));
    // A value past the maximum is held at the maximum. For a key of one bit this writes 12346,
    // which has to end as 1 without spilling into the keys above.
    RenderMask::setMaskValue(mask, k.key, max + 12345);
    EXPECT_EQ(mask, RenderMask::allBitsMask);
    EXPECT_EQ(RenderMask::getMaskValue(mask, k.key), max);
    RenderMask::setMaskValue(mask, k.key, 0);
    EXPECT_EQ(mask, others);
}

// The keys lie side by side without gaps: each begins where the one below it ends, as the layer at
// 41 with 6 bits is followed by ForceChange at 47. Together they fill bits 0 to 47, so widening
// one moves those above it.
INSTANTIATE_TEST_SUITE_P(
    Layout, RenderMaskKeys,
    testing::Values(KeyLayout{RenderMask::ForceChange, 1, 47}, KeyLayout{RenderMask::LayerId, 6, 41},
                    KeyLayout{RenderMask::ShaderId, 8, 33}, KeyLayout{RenderMask::TextureId, 10, 23},
                    KeyLayout{RenderMask::MaterialId, 11, 12}, KeyLayout{RenderMask::Transparent, 1, 11},
                    KeyLayout{RenderMask::Persistent, 1, 10}, KeyLayout{RenderMask::VertexColors, 1, 9},
                    KeyLayout{RenderMask::Primitive, 5, 4}, KeyLayout{RenderMask::TexCoords, 1, 3},
                    KeyLayout{RenderMask::Reserved, 2, 1}, KeyLayout{RenderMask::Indexed, 1, 0}));

uint64_t bitsOf(std::initializer_list<RenderMask::Key> keys)
{
    uint64_t mask = 0;
    for (RenderMask::Key k : keys)
        mask |= RenderMask::bitMask[k];
    return mask;
}

TEST(RenderMask, DerivedMasksSelectTheirKeys)
{
    using R = RenderMask;
    EXPECT_EQ(R::allBitsMask, 0x0000FFFFFFFFFFFFull);
    EXPECT_EQ(R::renderDataMask, bitsOf({R::Persistent, R::VertexColors, R::TexCoords, R::Indexed}));
    // The four format keys sit at bits 10, 9, 3 and 0, which is 1024 + 512 + 8 + 1 = 1545, or
    // 0x609. Two masks that agree in these bits share a vertex pool.
    EXPECT_EQ(R::renderDataMask, 0x609ull);
    EXPECT_EQ(R::bucketSortMask, R::allBitsMask & ~bitsOf({R::ForceChange, R::TextureId, R::Primitive, R::Reserved}));
    EXPECT_EQ(R::glStateChangeMask, R::allBitsMask & ~bitsOf({R::LayerId, R::Primitive, R::Reserved}));
    EXPECT_EQ(R::shaderChangeMask, bitsOf({R::ForceChange, R::ShaderId}));
    EXPECT_EQ(R::texIdChangeMask, bitsOf({R::ForceChange, R::TextureId}));
    EXPECT_EQ(R::renderDataChangeMask, R::renderDataMask | bitsOf({R::ForceChange}));
}

TEST(RenderMask, BucketsOrderByLayerThenProgramThenMaterial)
{
    // Builds the key a bucket is sorted by: the fields are written into a full mask, then those
    // that do not take part in sorting are removed.
    auto make = [](uint32_t layer, uint32_t program, uint32_t material, uint32_t texture) {
        uint64_t mask = 0;
        RenderMask::setMaskValue(mask, RenderMask::LayerId, layer);
        RenderMask::setMaskValue(mask, RenderMask::ShaderId, program);
        RenderMask::setMaskValue(mask, RenderMask::MaterialId, material);
        RenderMask::setTexture(mask, texture);
        return mask & RenderMask::bucketSortMask;
    };
    EXPECT_LT(make(1, 200, 2000, 0), make(2, 1, 1, 0));
    EXPECT_LT(make(2, 1, 2000, 0), make(2, 2, 1, 0));
    // The texture bits lie above the material bits, so the unmasked value with texture 900 would
    // be the larger one. Only bucketSortMask makes the material decide here.
    EXPECT_LT(make(2, 2, 1, 900), make(2, 2, 2, 1));
    // Texture alone does not split a bucket.
    EXPECT_EQ(make(3, 4, 5, 6), make(3, 4, 5, 700));
}

TEST(RenderMask, TextureAboveItsFieldSaturates)
{
    uint64_t mask = 0;
    RenderMask::setMaskValue(mask, RenderMask::LayerId, 21);
    RenderMask::setMaskValue(mask, RenderMask::Primitive, 4);
    const uint64_t before = mask;
    // Without saturation, 5000 shifted into place would run past the 10 texture bits and put 5000
    // / 1024 = 4 into the shader key above them.
    RenderMask::setMaskValue(mask, RenderMask::TextureId, 5000);
    EXPECT_EQ(RenderMask::getMaskValue(mask, RenderMask::TextureId), 1023u);
    EXPECT_EQ(mask & ~RenderMask::bitMask[RenderMask::TextureId], before);
}

TEST(RenderMask, VertexSizeFollowsTheFormatKeys)
{
    for (int colours = 0; colours < 2; ++colours) {
        for (int uv = 0; uv < 2; ++uv) {
            // All other keys start filled, so a size that depended on anything but the two format
            // keys would come out wrong. The four rounds expect 3, 5, 7 and 9 floats.
            uint64_t mask = RenderMask::allBitsMask;
            RenderMask::setUseVertexColors(mask, colours);
            RenderMask::setUseTexCoords(mask, uv);
            EXPECT_EQ(RenderMask::getVertexSize(mask), 3u + 2u * uv + 4u * colours);
        }
    }
    EXPECT_EQ(VertexLayout::colorOffset(true), 5u);
    EXPECT_EQ(VertexLayout::colorOffset(false), 3u);
}

TEST(RenderMask, StartUpRegistersTheWrapModes)
{
    // Called here so that the test does not rely on another one having registered the enum. The
    // values are the OpenGL constants of the wrap modes, so they can be handed to GL as they are.
    RenderMask::preMain();
    const Enum* wrap = Enum::get(62);
    ASSERT_NE(wrap, nullptr);
    EXPECT_STREQ(wrap->name().c_str(), "WrapMode");
    EXPECT_EQ(wrap->getValue(FixedSymbolize("clamp")), 10496u);
    EXPECT_EQ(wrap->getValue(FixedSymbolize("clampToEdge")), 33071u);
    EXPECT_EQ(wrap->getValue(FixedSymbolize("repeat")), 10497u);
}

// A material id too large for the mask sorts as 2047, while the face keeps
// the true id for binding.
TEST(RenderInfo, KeepsTheTrueIdsBesideTheSaturatedMask)
{
    Material material;
    // The last argument becomes the material id. 3000 is chosen to exceed the 11 bits of its key,
    // just as texture 70000 exceeds the 10 bits of its own.
    material.handle = PoolHandle::make(7, 0, 3000);
    RenderInfo info = DefaultRenderInfo();
    info.setMaterial(&material);
    info.setTexture(70000);
    EXPECT_EQ(RenderMask::getMaskValue(info.mask, RenderMask::MaterialId), 2047u);
    EXPECT_EQ(RenderMask::getMaskValue(info.mask, RenderMask::TextureId), 1023u);
    EXPECT_EQ(info.materialId, 3000u);
    EXPECT_EQ(info.textureName, 70000u);
    // Without a shader the material takes neither texture coordinates nor colours.
    EXPECT_EQ(RenderMask::getVertexSize(info.mask), 3u);

    // The face copies the ids as well as the mask. Were only the mask copied, the face could not
    // tell material 3000 from any other id of 2047 or more.
    FaceInfo face(5, info);
    EXPECT_EQ(face.vertexRange, 5u);
    EXPECT_EQ(face.materialId, 3000u);
    EXPECT_EQ(face.textureName, 70000u);
    EXPECT_EQ(face.mask, info.mask);
}

// What a face draws with: its mask's keys, unless a kept id stands behind a
// saturated key or equals the key.
TEST(RenderInfo, FacesDrawWithTheKeptIdOnlyWhereTheMaskAgreesOrSaturated)
{
    // The key as written to the mask, the id kept beside it and the id that should be drawn with,
    // first for the material and then for the texture.
    struct Case {
        const char* what;
        uint64_t materialKey;
        uint32_t keptMaterial;
        uint32_t material;
        uint64_t textureKey;
        uint32_t keptTexture;
        uint32_t texture;
    };
    // A material needs its own marker for "nothing kept", while a texture uses 0 for it.
    const uint32_t none = RenderInfo::NoMaterial;
    const Case cases[] = {
        {"set through the mask alone", 12, none, 12, 40, 0, 40},
        {"set through RenderInfo", 12, 12, 12, 40, 40, 40},
        {"saturated, kept beside", 5000, 3000, 3000, 70000, 70000, 70000},
        {"changed through the mask afterwards", 5, 12, 5, 7, 40, 7},
        {"untextured afterwards", 5, 12, 5, 0, 40, 0},
        {"never set", 0, none, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint64_t mask = 0;
        RenderMask::setMaskValue(mask, RenderMask::MaterialId, c.materialKey);
        RenderMask::setMaskValue(mask, RenderMask::TextureId, c.textureKey);
        // Key 5 with a kept 12 gives 5: the key is neither equal nor saturated, so the mask was
        // changed later and the kept id is stale. A key of 5000 is stored as 2047, which is
        // saturated, so the kept 3000 is used. A texture key of 0 stays untextured even with 40
        // kept.
        EXPECT_EQ(trueMaterialId(mask, c.keptMaterial), c.material) << c.what;
        EXPECT_EQ(trueTexture(mask, c.keptTexture), c.texture) << c.what;
    }
}

TEST(RenderInfo, DefaultIsIdentityWhiteAndEmpty)
{
    RenderInfo info = DefaultRenderInfo();
    EXPECT_EQ(info.indexStart, 0u);
    EXPECT_EQ(info.indexCount, 0u);
    EXPECT_EQ(info.instanceCount, 0u);
    EXPECT_EQ(info.mask, 0u);
    EXPECT_EQ(info.owner, nullptr);
    EXPECT_EQ(info.transform, M23f(V2f(1, 0), V2f(0, 1), V2f(0, 0)));
    EXPECT_EQ(info.blendColor, Color4f(1, 1, 1, 1));
}

// ---- Layers ----------------------------------------------------------------

class Layers : public testing::Test {
protected:
    // The tests write straight into the static tables of Layer. Running preMain before and after
    // keeps hidden or locked layers from leaking into the next test.
    void SetUp() override { Layer::preMain(); }
    void TearDown() override { Layer::preMain(); }
};

TEST_F(Layers, EnumNamesEveryLayer)
{
    const Enum* layers = Enum::get(60);
    ASSERT_NE(layers, nullptr);
    EXPECT_STREQ(layers->name().c_str(), "Layer");
    EXPECT_EQ(layers->labels().size(), 55u);
    for (const auto& [label, value] : std::initializer_list<std::pair<const char*, uint64_t>>{
             {"back", 0}, {"backParallax10", 1}, {"backParallax01", 10}, {"back10", 11}, {"back01", 20},
             {"main", 21}, {"triggers", 22}, {"particles", 23}, {"front01", 24}, {"front10", 33},
             {"frontParallax01", 34}, {"frontOverlay", 37}, {"front", 38}, {"KorrinDirectorsCam.fb0", 39},
             {"camera2.fb0", 41}, {"lighting", 42}, {"UI world 1", 44}, {"UI design", 46}, {"UI", 49},
             {"UI 2", 51}, {"UI_EDITOR_WORLD", 52}, {"UI_EDITOR", 53}, {"none", 54}}) {
        // Checked in both directions: the label leads to the number through the enum, and the
        // number leads back to the label through the table. The two must stay in step when a layer
        // is added or moved.
        EXPECT_EQ(layers->getValue(FixedSymbolize(label)), value) << label;
        EXPECT_STREQ(Layer::labels[value], label);
    }
}

TEST_F(Layers, ParallaxFactorsAndStartFlags)
{
    EXPECT_FLOAT_EQ(Layer::parallaxFactors[0], 0.0f);
    EXPECT_FLOAT_EQ(Layer::parallaxFactors[1], 0.999f);
    EXPECT_FLOAT_EQ(Layer::parallaxFactors[10], 0.15f);
    EXPECT_FLOAT_EQ(Layer::parallaxFactors[21], 0.0f);
    EXPECT_FLOAT_EQ(Layer::parallaxFactors[36], -0.5f);
    EXPECT_EQ(Layer::getVisiblemask(), (uint64_t(1) << 55) - 1);
    // At the start the back layer 0 and the three framebuffer layers 39 to 41 are locked, while
    // all 55 layers are visible.
    EXPECT_EQ(Layer::getLockmask(), (uint64_t(1) << 0) | (uint64_t(7) << 39));

    Layer::clearParallaxFactors();
    EXPECT_FLOAT_EQ(Layer::parallaxFactors[1], 0.0f);
    Layer::parallaxFactors[21] = 0.5f; // zero entries are not written back
    // Only non-zero defaults are restored. Layer 21 has a default of 0, so the 0.5 written above
    // survives, while layers 1 and 35 get their own factors back.
    Layer::setParallaxFactors();
    EXPECT_FLOAT_EQ(Layer::parallaxFactors[1], 0.999f);
    EXPECT_FLOAT_EQ(Layer::parallaxFactors[35], -0.3f);
    EXPECT_FLOAT_EQ(Layer::parallaxFactors[21], 0.5f);
}

TEST_F(Layers, DepthGrowsWithLayerAndZ)
{
    EXPECT_EQ(Layer::depth(0, 0), 0.0f);
    // The depth is (layer + z / 15) / 55. A z of 15 fills the layer completely, so layer 38 gives
    // 39 / 55, the same as layer 39 at z 0. A z below 15 stays behind the next layer, as 14 on
    // layer 20 does below.
    EXPECT_EQ(Layer::depth(15, 38), float(39.0 / 55.0));
    EXPECT_EQ(Layer::depth(8, 21), float((21.0 + 8.0 / 15.0) / 55.0));
    EXPECT_EQ(Layer::depth(15, 54), 1.0f);
    EXPECT_LT(Layer::depth(14, 20), Layer::depth(0, 21));
    EXPECT_LT(Layer::depth(3, 21), Layer::depth(4, 21));
}

namespace {

// The smallest component that derives from RenderBase2D, just enough for Layer::depth to have a
// renderer to ask.
class DepthProbe : public RenderBase2D {
    KRN_COMPONENT(DepthProbe, RenderBase2D, 0)
public:
    static void declareProperties(ComponentProperties<DepthProbe>&) {}
};
KRN_REGISTER_COMPONENT(DepthProbe)

} // namespace

TEST_F(Layers, DepthOfARendererTakesItsNodesLayerAndItsLayerZ)
{
    KRN::Test::startComponents(8);
    Node* parent = NodeManager::create("parent", FixedSymbolize("level"));
    Node* node = NodeManager::create("node", FixedSymbolize("level"));
    parent->addChild(node->handle);
    auto* renderer = static_cast<DepthProbe*>(node->addComponent(DepthProbe::_info.type));
    ASSERT_NE(renderer, nullptr);
    renderer->setLayerZ(3.0f);
    // Neither node has a layer yet, so the depth is that of None. Once the parent gets one the
    // child inherits it, and a layer set on the child itself takes precedence over the parent's.
    EXPECT_EQ(Layer::depth(renderer), Layer::depth(3, Layer::None));
    parent->setLayer(Layer::Main); // inherited
    EXPECT_EQ(Layer::depth(renderer), Layer::depth(3, Layer::Main));
    node->setLayer(Layer::Front01);
    renderer->setLayerZ(12.0f);
    EXPECT_EQ(Layer::depth(renderer), Layer::depth(12, Layer::Front01));
    EXPECT_GT(Layer::depth(renderer), Layer::depth(3, Layer::Main));
    KRN::Test::releaseComponents();
}

TEST_F(Layers, Classes)
{
    for (uint32_t layer = 0; layer < Layer::Count; ++layer) {
        // The classes overlap: framebuffer layers are also pixel exact, but the design resolution
        // layers 46 to 48 are not. Layer 52 belongs to none of the three although its neighbours
        // 51 and 53 are pixel exact.
        const bool fb = layer >= 39 && layer <= 41;
        EXPECT_EQ(Layer::isFB(layer), fb) << layer;
        EXPECT_EQ(Layer::isPixelExact(layer), fb || (layer >= 49 && layer <= 51) || layer == 53) << layer;
        EXPECT_EQ(Layer::isInDesignResolution(layer), layer >= 46 && layer <= 48) << layer;
    }
}

TEST_F(Layers, ShowOnlyLayersLeavesTheEdgesAndFramebuffersAlone)
{
    // These two are switched off beforehand because the call must not write to them. If it did,
    // they would come back on and the checks for 0 and 53 would fail.
    Layer::visible[0] = 0;
    Layer::visible[53] = 0;
    Layer::showOnlyLayers(11, 20, true);
    for (uint32_t layer = 0; layer < Layer::Count; ++layer) {
        // Both ends of the range count, so 11 and 20 are visible. Framebuffers and layers from 52
        // up keep the state they had, which is visible except for 53.
        bool expected = (layer >= 11 && layer <= 20) || Layer::isFB(layer) || layer >= 52;
        if (layer == 0 || layer == 53)
            expected = false; // untouched
        EXPECT_EQ(bool(Layer::visible[layer]), expected) << layer;
    }
    // With false the range no longer matters: layers 1 to 51 are shown again, not just 3 and 4.
    Layer::showOnlyLayers(3, 4, false);
    for (uint32_t layer = 1; layer <= 51; ++layer)
        EXPECT_TRUE(Layer::visible[layer]) << layer;
    EXPECT_FALSE(Layer::visible[0]);
    EXPECT_FALSE(Layer::visible[53]);
}

TEST_F(Layers, UnlockOnlyAndShowLayers)
{
    for (uint32_t layer = 0; layer < Layer::Count; ++layer)
        Layer::locked[layer] = 1;
    Layer::unlockOnlyLayers(38, 43);
    // Layers 38, 42 and 43 are unlocked, so the end of the range is included. The framebuffers 39
    // to 41 lie inside it but stay locked.
    EXPECT_EQ(Layer::getLockmask(), ((uint64_t(1) << 55) - 1) & ~(uint64_t(1) << 38) & ~(uint64_t(3) << 42));

    Layer::preMain();
    const uint64_t visible = Layer::getVisiblemask(), locked = Layer::getLockmask();
    // Unlike the two calls above, showLayers leaves out the end of its range. 5 to 5 is therefore
    // empty and changes nothing, and 5 to 7 covers layers 5 and 6.
    Layer::showLayers(5, 5, false);
    EXPECT_EQ(Layer::getVisiblemask(), visible);
    EXPECT_EQ(Layer::getLockmask(), locked);
    Layer::showLayers(5, 7, false);
    EXPECT_EQ(Layer::getVisiblemask(), visible & ~(uint64_t(3) << 5));
    // Hiding also locks and showing also unlocks, so a hidden layer cannot stay editable by
    // accident.
    EXPECT_EQ(Layer::getLockmask(), locked | (uint64_t(3) << 5));
    Layer::showLayers(5, 7, true);
    EXPECT_EQ(Layer::getVisiblemask(), visible);
    EXPECT_EQ(Layer::getLockmask(), locked);
}

// ---- Raw render data -----------------------------------------------------

TEST(RawRenderData, ResizeToCapacityDoublesAndKeepsContents)
{
    RawRenderData<float> data;
    data.reserve(4);
    EXPECT_EQ(data.capacity(), 4u);
    EXPECT_TRUE(data.empty());
    data.resize(3);
    for (int i = 0; i < 3; ++i)
        data[i] = float(i + 1);
    float* before = data.data();
    data.resize(2); // below the capacity: only the end moves
    EXPECT_EQ(data.data(), before);
    EXPECT_EQ(data.size(), 2u);
    data.resize(4); // exactly the capacity reallocates to twice
    EXPECT_EQ(data.capacity(), 8u);
    EXPECT_EQ(data.size(), 4u);
    // Only the elements up to the size before the call are known to be carried over. The third was
    // given up by the resize to 2, so it is not checked.
    EXPECT_EQ(data[0], 1.0f);
    EXPECT_EQ(data[1], 2.0f);
    data.clear();
    EXPECT_EQ(data.size(), 0u);
    EXPECT_EQ(data.capacity(), 8u);
    // reserve sets the capacity exactly, even to less than before: 8 becomes 2 here.
    data.reserve(2);
    EXPECT_EQ(data.capacity(), 2u);
    EXPECT_EQ(data.size(), 0u);
}

TEST(RawRenderData, GrowsFromNothing)
{
    RawRenderData<unsigned short> indices;
    // With no capacity at all, a resize takes twice the requested size, 10 for 5. The later resize
    // to 9 fits in that and keeps the element written in between.
    indices.resize(5);
    EXPECT_EQ(indices.capacity(), 10u);
    indices[4] = 9;
    indices.resize(9);
    EXPECT_EQ(indices[4], 9);
    EXPECT_EQ(indices.capacity(), 10u);
}

} // namespace
