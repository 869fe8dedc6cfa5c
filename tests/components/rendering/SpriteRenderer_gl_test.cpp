// Sprites, moving textures and gradients with the global resources, drawn
// through "camera1" and read back.
#include "RenderingTest.h"

#include "Korrin/Korrin.h"
#include "graphics/MaterialManager.h"
#include "graphics/Renderer.h"
#include "platform/os/System.h"

using namespace KRN;
using KRN::Test::RenderingGL;
using KRN::Test::Pixel;
using KRN::Test::Red;
using KRN::Test::Green;
using KRN::Test::Blue;
using KRN::Test::Yellow;

namespace {

// The (u, v) of the sprite's corner i.
V2f uvOf(const SpriteRenderer* s, int i) { return V2f(s->vertices()[i * 5 + 3], s->vertices()[i * 5 + 4]); }

// Loads a fixture image under a name that sprites can then use in their texture attribute. The
// grid of cols by rows gives the frames, so 4 by 2 makes 8. With keyColour set an image can end up
// with no frames at all, which one test below relies on. The result can be null, so callers assert
// it before use, and they unload the texture by the same name.
Texture* loadTexture(const char* name, const char* fixture, uint16_t cols, uint16_t rows, bool keyColour)
{
    Texture::Def def;
    def.filename = FixedSymbolize(KRN::Test::graphicsFixture(fixture).c_str());
    def.cols = cols;
    def.rows = rows;
    def.useKeyColor = keyColour;
    return Singleton<TextureManager>::instance()->load(FixedSymbolize(name), &def);
}

class SpriteGL : public RenderingGL {
protected:
    // Builds a node on the main layer with one SpriteRenderer and returns the renderer. The
    // attributes are pasted into the XML as they are, so each value must bring its own quotes.
    // Unless a caller passes another name the node is called "s", and tests that build sprites in
    // a loop destroy the old node before the next pass.
    SpriteRenderer* sprite(const std::string& attributes, const char* node = "s")
    {
        const std::string xml = std::string("<node name=\"") + node + "\" layer=\"main\"><SpriteRenderer " +
                                attributes + "/></node>";
        return loadRenderer<SpriteRenderer>(xml.c_str());
    }
};

TEST_F(SpriteGL, EachGridFrameShowsItsCellAndAFramePastTheLastShowsFrameZero)
{
    struct Case {
        const char* frame;
        u32 shown;
        Pixel colour;
    };
    // The grid has the four frames 0 to 3. Frame 7 must fall back to 0, red; wrapping round would
    // give 7 % 4 = 3, yellow, so the last case tells the two apart.
    const Case cases[] = {{"0", 0, Red}, {"1", 1, Green}, {"2", 2, Blue}, {"3", 3, Yellow}, {"7", 0, Red}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        SpriteRenderer* s = sprite(std::string(R"(texture="grid2x2" size="16 16" frame=")") + c.frame + "\"");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->frame(), c.shown);
        std::string text;
        // The property gives the frame in use and not the one asked for: "7" reads back as "0".
        s->getProperty("frame")->getString(s, text);
        EXPECT_EQ(text, std::to_string(c.shown));
        frame();
        EXPECT_EQ(at(32, 32), c.colour);
        // A sprite of 16 round the centre pixel 32 covers 24 to 40, so pixel 20 lies outside and
        // keeps the background.
        EXPECT_EQ(at(20, 20), (Pixel{0, 0, 0, 255}));
        // Without this the sprite would still be in the scene when the next case draws over the
        // same pixels.
        NodeManager::destroy(s->owner(), false);
    }
}

TEST_F(SpriteGL, ASizeOfZeroIsDrawnOneByOne)
{
    SpriteRenderer* s = sprite(R"(texture="white" size="0 0")");
    EXPECT_EQ(s->size(), V2f(1, 1));
    // Each vertex takes five floats: x, y, z, u, v. Index 0 is corner 0 and index 15 is corner 3,
    // the opposite one, so -0.5 to 0.5 on both axes is a size of 1 by 1.
    EXPECT_EQ(s->vertices()[0], -0.5f);
    EXPECT_EQ(s->vertices()[1], -0.5f);
    EXPECT_EQ(s->vertices()[15], 0.5f);
    EXPECT_EQ(s->vertices()[16], 0.5f);
    // The node's box is the sprite's.
    EXPECT_EQ(s->owner()->localBoundingBox().max, V2f(0.5f, 0.5f));
}

TEST_F(SpriteGL, ANewTextureKeepsAFrameItHasAndTheCoordinatesFollowAtOnce)
{
    Texture* grid8 = loadTexture("grid8", "grid_8x4.png", 4, 2, false);
    ASSERT_NE(grid8, nullptr);
    ASSERT_EQ(grid8->frameCount(), 8u);
    // Frame 3 exists in both the 2 by 2 grid and the 4 by 2 grid but covers a different part of
    // the image, so the number can stay while the coordinates must change.
    SpriteRenderer* s = sprite(R"(texture="grid2x2" frame="3")");
    ASSERT_EQ(s->frame(), 3u);

    s->setTexture(Symbolize("grid8"));
    EXPECT_EQ(s->frame(), 3u);
    // No frame is drawn between the setter and this check, so the setter itself has to rewrite the
    // vertices.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(uvOf(s, i), grid8->frameCoordinates(3)[i]) << i;

    // The same change by way of the property. "white" has no frame 3, so the frame drops to 0 and
    // the coordinates go with it.
    s->getProperty("texture")->setString(s, "white");
    EXPECT_EQ(s->frame(), 0u);
    const Texture* white = Singleton<TextureManager>::instance()->getIfLoaded(FindFixedSymbol("white"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(uvOf(s, i), white->frameCoordinates(0)[i]) << i;

    // A name no texture bears gives the default texture.
    Singleton<TextureManager>::instance()->init();
    s->setTexture(Symbolize("noSuchTexture"));
    // The sprite reports the name of the texture that stands in, not the name it was given.
    EXPECT_STREQ(s->texture().c_str(), "defaultTexture");
    // The manager is a singleton shared with other tests, so the texture is taken out by hand
    // under the name it was loaded with.
    Singleton<TextureManager>::instance()->unload(FixedSymbolize("grid8"));
}

TEST_F(SpriteGL, TextureScaleMultipliesEveryCoordinate)
{
    // The scale multiplies the coordinate itself and not just the width of the cell: a u of 0.5
    // becomes 1.0, so the start of the cell moves too.
    SpriteRenderer* s = sprite(R"(texture="grid2x2" frame="3" textureScale="2 2")");
    const Texture* grid = Singleton<TextureManager>::instance()->getIfLoaded(FindFixedSymbol("grid2x2"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(uvOf(s, i), grid->frameCoordinates(3)[i] * 2.0f) << i;
    // The coordinates are worked out from the texture's own each time. Multiplying the stored ones
    // by 1 would leave them doubled.
    s->setTextureScale(V2f(1, 1));
    EXPECT_EQ(uvOf(s, 3), grid->frameCoordinates(3)[3]);
}

TEST_F(SpriteGL, AMaterialThatDoesNotSuitASpriteGivesTextured)
{
    // Each pair holds the material asked for in the XML and the one the sprite must end up with.
    const std::pair<const char*, const char*> cases[] = {
        {"defaultMaterial", "textured"},  // the default material
        {"flatVColored", "textured"},     // vertex colours
        {"noSuchMaterial", "textured"},   // the default material stands in
        {"font", "font"},                 // positions and texture coordinates: kept
    };
    for (const auto& [configured, used] : cases) {
        SCOPED_TRACE(configured);
        SpriteRenderer* s = sprite(std::string("texture=\"white\" material=\"") + configured + "\"");
        EXPECT_STREQ(s->material().c_str(), used);
        // Five floats are a position and a pair of texture coordinates. Whatever was asked for,
        // the sprite ends with this format, the same stride of five the tests use to read
        // vertices().
        EXPECT_EQ(RenderMask::getVertexSize(s->renderMask()), 5u);
        NodeManager::destroy(s->owner(), false);
    }
}

// A material of another vertex format given after the check (as the
// post-processing chain gives its own) draws the quad in that format.
TEST_F(SpriteGL, AMaterialSetLaterWithoutTextureCoordinatesDrawsAFlatQuad)
{
    SpriteRenderer* s = sprite(R"(texture="grid2x2" size="8 8" blendColor="0 1 0 1")");
    // Given in the XML this name is replaced by "textured", as the test above shows. Set
    // afterwards it is kept, so the check does not run again here.
    s->setMaterial(Symbolize("defaultMaterial"));
    // Three floats leave room for the position only, so the quad has no coordinates to sample the
    // grid with.
    ASSERT_EQ(RenderMask::getVertexSize(s->renderMask()), 3u);
    frame();
    // The colour can only come from blendColor. A size of 8 covers pixels 28 to 36, so row 40
    // below is background.
    EXPECT_EQ(at(32, 32), Green);
    EXPECT_EQ(at(32, 40), (Pixel{0, 0, 0, 255}));
}

TEST_F(SpriteGL, ATextureWithoutFramesShowsTheWholeImage)
{
    // The image loads, so the pointer is valid, but it yields no frames; the two asserts keep
    // these cases apart.
    Texture* none = loadTexture("noFrames", "allkey_4x4.png", 1, 1, true);
    ASSERT_NE(none, nullptr);
    ASSERT_EQ(none->frameCount(), 0u);
    SpriteRenderer* s = sprite(R"(texture="noFrames" frame="2" size="8 8")");
    EXPECT_EQ(s->frame(), 0u);
    // v is 1 at the bottom of the image: corner 0, at the lower left, takes (0, 1), and corner 3,
    // at the upper right, takes (1, 0).
    const V2f whole[4] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(uvOf(s, i), whole[i]) << i;
    // With a frame count of 0 every index is past the end, so the setter has to give 0, as loading
    // with frame 2 did.
    s->setFrame(5);
    EXPECT_EQ(s->frame(), 0u);
    frame();
    EXPECT_EQ(at(32, 32), (Pixel{255, 0, 255, 255}));
    Singleton<TextureManager>::instance()->unload(FixedSymbolize("noFrames"));
}

TEST_F(SpriteGL, ALayerChangeMovesAllFourCornersToTheNewDepthAtOnce)
{
    // The depth is the third float of each vertex, made from the sprite's layerZ and its node's
    // layer together.
    SpriteRenderer* s = sprite(R"(texture="white" layerZ="6")");
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(s->vertices()[i * 5 + 2], Layer::depth(6.0f, Layer::Main));
    // The change is made on the node and not on the sprite, yet the vertices must follow before
    // any frame is drawn. The layerZ of 6 is kept; only the layer part changes.
    s->owner()->setLayer(Layer::Front);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s->vertices()[i * 5 + 2], Layer::depth(6.0f, Layer::Front)) << i;
    // The other half of the pair: a new layerZ is combined with Front, the layer set just before,
    // and not with the Main it was loaded on.
    s->setLayerZ(2.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s->vertices()[i * 5 + 2], Layer::depth(2.0f, Layer::Front)) << i;
}

TEST_F(SpriteGL, GradientRunsFromTheBottomColourToTheTopColour)
{
    auto* g = loadRenderer<GradientRenderer>(
        R"(<node name="g" layer="main"><GradientRenderer texture="white" size="32 32")"
        R"( blendcolorTop="1 0 0 1" blendcolorBottom="0 0 1 1"/></node>)");
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->material().c_str(), "gradient");
    frame();
    // A height of 32 covers rows 16 to 47, counted from the bottom, so these are the outermost
    // rows. Their centres lie half a pixel inside: the top one has 31.5/32 of the red, about 251,
    // and the bottom one 0.5/32, about 4. The limits of 240 and 15 leave room for that.
    const Pixel top = at(32, 47), bottom = at(32, 16);
    EXPECT_GT(top[0], 240);
    EXPECT_LT(top[2], 15);
    EXPECT_LT(bottom[0], 15);
    EXPECT_GT(bottom[2], 240);
    // Half way up, half of each.
    const Pixel middle = at(32, 32);
    // Row 32 has its centre at 16.5/32 of the height, which gives about 131 of red and 124 of
    // blue, within the 10 allowed.
    EXPECT_NEAR(middle[0], 128, 10);
    EXPECT_NEAR(middle[2], 128, 10);
}

TEST_F(SpriteGL, OnlyTheBottomAlphaMakesAGradientTransparent)
{
    // Each gradient sets an alpha below one at one end only, so the result shows which end counts.
    auto* clear = loadRenderer<GradientRenderer>(
        R"(<node name="c"><GradientRenderer texture="white" blendcolorBottom="0 0 0 0.5"/></node>)");
    auto* solid = loadRenderer<GradientRenderer>(
        R"(<node name="s"><GradientRenderer texture="white" blendcolorTop="1 1 1 0.2"/></node>)");
    // Sprites start transparent; the first frame decides.
    registerFrame();
    EXPECT_TRUE(clear->transparent());
    EXPECT_FALSE(solid->transparent());
    // The flag must also reach the draw queue: of the faces that registerFrame put in the buckets,
    // just the one owned by the gradient with the clear bottom may be marked transparent.
    for (const auto& [key, faces] : camera->renderer()->buckets())
        for (const FaceInfo& face : faces)
            EXPECT_EQ(Renderer::isTransparent(face), face.owner == clear);
    drawFrame();
}

TEST_F(SpriteGL, TwoMovingTexturesScrollEachThroughItsOwnCopy)
{
    // Both start from the same texture and material. If they shared one material, the speed
    // written last would move both.
    Node* a = load(R"(<node name="a"><MovingTextureRenderer texture="white" speed="1 0" scale="2 2"/></node>)");
    Node* b = load(R"(<node name="b"><MovingTextureRenderer texture="white" speed="0 3"/></node>)");
    auto* ma = a->getComponent<MovingTextureRenderer>();
    auto* mb = b->getComponent<MovingTextureRenderer>();
    EXPECT_STREQ(ma->material().c_str(), "movingTextureAlpha");
    ASSERT_FALSE(ma->customMaterial().empty());
    ASSERT_FALSE(mb->customMaterial().empty());
    // Both the names and the ids must differ, as the name finds the copy in the manager and the id
    // goes with the face.
    EXPECT_NE(ma->customMaterial(), mb->customMaterial());
    EXPECT_NE(ma->renderInfo().materialId, mb->renderInfo().materialId);
    EXPECT_EQ(ma->speed(), V2f(1, 0));
    EXPECT_EQ(ma->scale(), V2f(2, 2));
    EXPECT_EQ(mb->speed(), V2f(0, 3));
    // The XML for this one gives no scale, and it reads back as zero.
    EXPECT_EQ(mb->scale(), V2f(0, 0));
    // Writes to one and then reads the other, to show that the setter touches its own copy alone.
    mb->setSpeed(V2f(5, 5));
    EXPECT_EQ(ma->speed(), V2f(1, 0));
    // The values live in the copies' parameters, which the material uploads.
    const Material* copy = Singleton<MaterialManager>::instance()->getIfLoaded(mb->customMaterial());
    EXPECT_EQ(*copy->parameter(FindFixedSymbol("speed"))->valueAs<V2f>(), V2f(5, 5));
    // Saved from the copies.
    std::unique_ptr<Component::Def> def(ma->createDef());
    // createDef hands back a base pointer that the caller owns, hence the unique_ptr, and the cast
    // is needed to reach the speed.
    EXPECT_EQ(static_cast<MovingTextureRenderer::Def*>(def.get())->speed, V2f(1, 0));
}

TEST_F(SpriteGL, AParameterTheMaterialLacksIsSkipped)
{
    Node* n = load(R"(<node name="n"><MovingTextureRenderer texture="white" speed="1 1"/></node>)");
    auto* m = n->getComponent<MovingTextureRenderer>();
    ASSERT_FALSE(m->customMaterial().empty());
    // A copy of a material without "scale" and "speed".
    m->setMaterial(Symbolize("textured"));
    // The copy is made from the material set at this moment, so setMaterial has to come first.
    m->createCustomMaterial();
    ASSERT_FALSE(m->customMaterial().empty());
    m->setScale(V2f(3, 3));
    m->setSpeed(V2f(4, 4));
    // The getters read the copy's parameters. As "textured" has none of these, the values just set
    // are dropped without an error and zero comes back.
    EXPECT_EQ(m->scale(), V2f(0, 0));
    EXPECT_EQ(m->speed(), V2f(0, 0));
}

TEST_F(SpriteGL, AMovingTextureShiftsAsGameTimeAdvances)
{
    // A fresh clock: game time 0.05 after the first frame, then 0.05 a frame.
    static double now = 1000.0;
    // The lambda captures nothing and can still read the variable because that is static.
    System::setTimeSource([] { return now; });
    // The new instance is made after the time source is in place, so its clock starts from the
    // controlled time.
    Singleton<Korrin>::destroyInstance();
    Korrin* korrin = Singleton<Korrin>::instance();
    korrin->advanceClocks();
    ASSERT_NEAR(korrin->currentTime(), 0.05f, 1e-4f);

    // The red cell of the grid, moving half the texture's width a second:
    // after one second the sprite shows the green cell beside it.
    Node* n = load(R"(<node name="n" layer="main"><MovingTextureRenderer texture="grid2x2" frame="0" size="16 16")"
                   R"( speed="0.5 0"/></node>)");
    ASSERT_NE(n, nullptr);
    frame();
    EXPECT_EQ(at(32, 32), Red);
    // 20 steps of 0.05 add one second to the first 0.05, which gives 1.05. At half a texture width
    // a second the shift is then 0.525, one cell of 0.5 and a little more, so the middle of the
    // sprite is well inside the green cell. At the first frame the shift was 0.025, still red.
    for (int i = 0; i < 20; ++i) {
        // The time moves before advanceClocks reads it; the other way round the last step would be
        // lost.
        now += 0.05;
        korrin->advanceClocks();
    }
    ASSERT_NEAR(korrin->currentTime(), 1.05f, 1e-4f);
    frame();
    EXPECT_EQ(at(32, 32), Green);
    // Takes the controlled clock away, so code that runs later does not read a time that stands
    // still.
    System::setTimeSource(nullptr);
}

// Sprites that differ only in their transform are drawn in one call, with
// the same pixels and order as one call each; a face with a callback
// renderer between them draws on its own.
TEST_F(SpriteGL, ConsecutiveSpritesOfOneMaskAndColourAreMergedKeepingOrderAndPixels)
{
    // The three overlap near the centre and are partly clear, so a change in the drawing order
    // would change the pixels. Rotation, scale and frame differ, while texture and blend colour,
    // which the faces must share to be merged, are the same.
    const char* scene[] = {
        R"(<node name="a" layer="main" position="-6 -4" rotation="0.3">)"
        R"(<SpriteRenderer texture="grid2x2" frame="0" size="20 12" blendColor="1 1 1 0.6"/></node>)",
        R"(<node name="b" layer="main" position="4 2" scale="1.5 0.75">)"
        R"(<SpriteRenderer texture="grid2x2" frame="1" size="16 16" blendColor="1 1 1 0.6"/></node>)",
        R"(<node name="c" layer="main" position="0 8" rotation="-1.1">)"
        R"(<SpriteRenderer texture="grid2x2" frame="2" size="24 6" blendColor="1 1 1 0.6"/></node>)",
    };
    for (const char* xml : scene)
        ASSERT_NE(load(xml), nullptr);
    std::vector<Pixel> merged, separate;
    // Draws one frame, adds its 64 by 64 pixels to out and returns the counters. They are returned
    // by value, so the first result survives the reset at the start of the second call.
    auto picture = [&](std::vector<Pixel>& out) {
        camera->renderer()->resetCounters();
        frame();
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                out.push_back(at(x, y));
        return camera->renderer()->counters();
    };
    const Renderer::Counters together = picture(merged);
    EXPECT_EQ(together.drawCalls, 1u);
    // Counts the faces that went into a merged call, here all three, and not the two calls saved.
    EXPECT_EQ(together.mergedFaces, 3u);
    // The same scene with one call a face gives the picture to compare with.
    camera->renderer()->setMergeFaces(false);
    const Renderer::Counters apart = picture(separate);
    // Merging is switched on again because the last part of the test depends on it.
    camera->renderer()->setMergeFaces(true);
    EXPECT_EQ(apart.drawCalls, 3u);
    EXPECT_EQ(apart.mergedFaces, 0u);
    int differing = 0;
    // The pixels must match exactly, with no tolerance. They are counted first so that a mismatch
    // gives one failure and not thousands.
    for (size_t i = 0; i < merged.size(); ++i)
        differing += merged[i] != separate[i] ? 1 : 0;
    EXPECT_EQ(differing, 0);
    // The later sprite lies over the earlier one where they overlap.
    EXPECT_GT(at(36, 34)[1], at(36, 34)[0]);

    // A face with a callback renderer breaks the run: a and b together, c
    // and the new d each alone.
    ASSERT_NE(load(R"(<node name="d" layer="main" position="20 -20"><SpriteRenderer texture="grid2x2" frame="3")"
                   R"( size="4 4" blendColor="1 1 1 0.6"/></node>)"),
              nullptr);
    auto* c = NodeManager::getNode(Symbolize("c"))->getComponent<SpriteRenderer>();
    // An owner in the render info is what marks a face as having a callback renderer.
    c->renderInfo().owner = c;
    camera->renderer()->resetCounters();
    frame();
    // Four faces make three calls: a and b in one, then c, then d. d could join a and b by its
    // texture and colour, but c stands between them and the order has to be kept.
    EXPECT_EQ(camera->renderer()->counters().drawCalls, 3u);
    EXPECT_EQ(camera->renderer()->counters().mergedFaces, 2u);
}

} // namespace
