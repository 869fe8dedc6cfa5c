// The GPU fluid and its drawing on nodes made from XML, with the global
// resources, drawn through "camera1"; the fields are read back as floats.
#include "common/TestSupport.h"
#include "components/rendering/RenderingTest.h"

#include "components/fluid/GpuFluidDraw.h"
#include "components/fluid/GpuFluidSimulation.h"
#include "components/fluid/LinkedTextures.h"
#include "components/particlesystems/GpuEffects.h"
#include "graphics/MaterialManager.h"
#include "graphics/ShaderManager.h"
#include "platform/OpenGL/Framebuffer.h"

#include <GL/glew.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace KRN;
using KRN::Test::RenderingGL;

namespace {

// Level 0 of a texture as floats, `channels` per texel, row 0 first.
std::vector<float> readTexture(u32 glTexture, GLenum format, int channels, V2i size)
{
    // The size must be that of the texture's level 0, because glGetTexImage writes the whole level
    // whatever the buffer holds. Pack alignment 1 means rows without padding, so texel (x, y)
    // starts at (y * size.x + x) * channels.
    std::vector<float> texels(size_t(size.x * size.y * channels));
    glBindTexture(GL_TEXTURE_2D, glTexture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

std::vector<float> readRed(const GpuFluidSimulation* sim, int fbo)
{
    // Takes the size from the simulation, since density and solver grids can differ; a wrong size
    // would overrun the buffer or shift the rows.
    return readTexture(sim->framebuffer(fbo)->glTexture(), GL_RED, 1, sim->framebufferSize(fbo));
}

GLint internalFormat(u32 glTexture)
{
    // Asks the driver what it really allocated, which need not be what was requested.
    GLint format = 0;
    glBindTexture(GL_TEXTURE_2D, glTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glBindTexture(GL_TEXTURE_2D, 0);
    return format;
}

// Adds to the rendering fixture the noise texture the simulation needs before it will run, and
// helpers that build a fluid node, add a second camera or run the passes without a frame. The
// fluid nodes are named "smoke" or "other", the two names TearDown looks for.
class FluidGL : public RenderingGL {
protected:
    void SetUp() override
    {
        // The base comes first, because loading the noise needs the texture manager and a GL
        // context.
        RenderingGL::SetUp();
        loadNoise();
    }

    static void loadNoise()
    {
        // Only size and channel count are given; no test here depends on the noise's pixels, just
        // on the texture being loaded.
        Texture::Def def;
        def.width = 4;
        def.height = 4;
        def.numChannels = 4;
        Singleton<TextureManager>::instance()->load(FixedSymbolize("noise"), &def);
    }

    GpuFluidSimulation* fluid(const std::string& attributes, const std::string& extra = "")
    {
        // Both strings go into the XML as they are: attributes inside the simulation's tag, extra
        // as sibling components on the same node, which is how a GpuFluidDraw gets there.
        const std::string xml = "<node name=\"smoke\" layer=\"main\"><GpuFluidSimulation " + attributes + "/>" +
                                extra + "</node>";
        return loadRenderer<GpuFluidSimulation>(xml.c_str());
    }

    // "camera2" over the same view as "camera1".
    void useTwoCameras()
    {
        configure("camera2", "used", "true");
        configure("camera2", "size", "64 64");
        configure("camera2", "dontDraw", "");
        // The cameras are loaded again after the settings have changed, and the fixture's camera
        // pointer is replaced because the old one belonged to the unloaded set.
        manager->unloadCameras();
        camera = loadCameras();
    }

    // What a camera's renderer does around the simulation's face.
    static void runPasses(GpuFluidSimulation* sim)
    {
        // One pair of calls is one full sequence of passes, so three calls of this helper bring
        // sequences() to 3.
        sim->onPreRender();
        sim->onPostRender();
    }

    // A material whose program counts the passes (fixtures/fluidCount.*).
    static Symbol countingMaterial()
    {
        const FixedSymbol name = FixedSymbolize("fluidCountMaterial");
        // Loaded once under a fixed name and reused afterwards. The shader is loaded before the
        // material, which refers to it by name.
        if (!Singleton<MaterialManager>::instance()->getIfLoaded(name)) {
            Shader::Def shader;
            const std::string dir = KRN::Test::testDir() + "/components/fluid/fixtures/";
            shader.vertexProgram = FixedSymbolize((dir + "fluidCount.vsh").c_str());
            shader.fragmentProgram = FixedSymbolize((dir + "fluidCount.fsh").c_str());
            Singleton<ShaderManager>::instance()->load(FixedSymbolize("fluidCountShader"), &shader);
            Material::Def material;
            material.shader = FixedSymbolize("fluidCountShader");
            Singleton<MaterialManager>::instance()->load(name, &material);
        }
        return name;
    }

    void TearDown() override
    {
        // Some tests destroy their node themselves, so a name that is not found is simply skipped.
        // The nodes go before the base fixture takes down what they draw with.
        for (const char* name : {"smoke", "other"})
            if (Node* node = Node::find(FixedSymbolize(name)))
                NodeManager::destroy(node, false);
        RenderingGL::TearDown();
    }
};

TEST_F(FluidGL, SixFramebuffersNamedAfterTheBaseInTheirFormatsOrRgba32f)
{
    struct Case {
        const char* attributes;
        const char* base;
    };
    // With an empty base the names are just the suffix, "_0" to "_5".
    const Case cases[] = {{R"(linkedTextures="fl")", "fl"}, {"", ""}};
    // In slot order: 0 and 1 are the density pair, 3 and 4 the velocity pair that swaps each
    // sequence.
    const GLint formats[6] = {GL_R16F, GL_R16F, GL_R8, GL_RGB32F, GL_RGB32F, GL_R16F};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        GpuFluidSimulation* sim = fluid(c.attributes);
        ASSERT_NE(sim, nullptr);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            const std::string name = std::string(c.base) + "_" + std::to_string(i);
            EXPECT_EQ(std::string(sim->textureName(i).c_str()), name);
            ASSERT_NE(sim->framebuffer(i), nullptr);
            EXPECT_EQ(sim->framebufferSize(i), V2i(64, 64));
            EXPECT_EQ(sim->framebuffer(i)->status(), GLenum(GL_FRAMEBUFFER_COMPLETE));
            // What Mesa cannot draw into falls back to RGBA32F.
            const GLint format = internalFormat(sim->framebuffer(i)->glTexture());
            EXPECT_TRUE(format == formats[i] || format == GL_RGBA32F) << std::hex << format;
            // The framebuffer's texture is the very object the texture manager holds under that
            // name, which is how a drawing component can find it by name alone.
            EXPECT_EQ(Singleton<TextureManager>::instance()->getIfLoaded(FixedSymbolize(name.c_str())),
                      sim->framebuffer(i)->texture());
        }
        // The next case loads another node called "smoke", so this one has to go first.
        NodeManager::destroy(sim->owner(), false);
    }
}

TEST_F(FluidGL, TheScaleSizesTheDensityGridsAndTheSourceRadius)
{
    GpuFluidSimulation* sim = fluid(R"(quantityFboDimScale="2" linkedTextures="fl")");
    ASSERT_NE(sim, nullptr);
    // Only the first three grids follow the scale: 64 * 2 = 128. The last three keep the solver's
    // 64.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(sim->framebufferSize(i), i < 3 ? V2i(128, 128) : V2i(64, 64)) << i;
    // The radius grows with the scale: 5 at scale 1, 10 at scale 2.
    EXPECT_FLOAT_EQ(sim->sourcePosAndRadius(0.0).z, 10.0f);

    // The solver size alone leaves the quantity size until the scale is written again.
    sim->setSolverFboDim(V2i(32, 16));
    EXPECT_EQ(sim->quantitySize(), V2i(128, 128));
    // Setting the name, even to the same one, builds the framebuffers again. They take the new
    // solver size but the quantity size worked out earlier, hence 128 x 128 beside 32 x 16.
    sim->setLinkedTextures(FixedSymbolize("fl"));
    EXPECT_EQ(sim->framebufferSize(0), V2i(128, 128));
    EXPECT_EQ(sim->framebufferSize(3), V2i(32, 16));
    // Now the quantity size is worked out from the current solver size: 32 * 3 = 96 and 16 * 3 =
    // 48.
    sim->setQuantityFboDimScale(3);
    EXPECT_EQ(sim->quantitySize(), V2i(96, 48));
}

TEST_F(FluidGL, SizesOfZeroOrLessAreRefusedAndThePreviousStays)
{
    GpuFluidSimulation* sim = fluid(R"(solverFboDim="16 8" quantityFboDimScale="2")");
    ASSERT_NE(sim, nullptr);
    // Each side is tried at zero, then both negative: -4 * -4 is a positive 16, so a check of the
    // area alone would let that pair through.
    for (V2i bad : {V2i(0, 8), V2i(16, 0), V2i(-4, -4)}) {
        sim->setSolverFboDim(bad);
        EXPECT_EQ(sim->solverFboDim(), V2i(16, 8));
    }
    for (i32 bad : {0, -1}) {
        sim->setQuantityFboDimScale(bad);
        EXPECT_EQ(sim->quantityFboDimScale(), 2);
        // Still 16 * 2 by 8 * 2, so a refused scale leaves the derived size alone too.
        EXPECT_EQ(sim->quantitySize(), V2i(32, 16));
    }
    // A level file with a bad size keeps the default.
    GpuFluidSimulation* other = loadRenderer<GpuFluidSimulation>(
        R"(<node name="other" layer="main"><GpuFluidSimulation solverFboDim="0 0" quantityFboDimScale="-2"/></node>)");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->framebufferSize(0), V2i(64, 64));
    EXPECT_EQ(other->framebufferSize(5), V2i(64, 64));
}

TEST_F(FluidGL, GridsBeyondTheDriversTexturesOrTheTexelLimitAreRefused)
{
    // Starts before the node is loaded, because the refusals are logged while its attributes are
    // read.
    KRN::Test::LogCapture log;
    GpuFluidSimulation* sim = fluid(R"(solverFboDim="70000 70000" quantityFboDimScale="100000")");
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->solverFboDim(), V2i(64, 64));
    EXPECT_EQ(sim->quantityFboDimScale(), 1);
    EXPECT_EQ(sim->framebufferSize(0), V2i(64, 64));
    EXPECT_NE(log.text().find("solverFboDim 70000 x 70000 refused"), std::string::npos) << log.text();
    // The solver size was refused first, so the scale is measured against the default 64: 64 *
    // 100000 = 6400000.
    EXPECT_NE(log.text().find("quantityFboDimScale 6400000 x 6400000 refused"), std::string::npos) << log.text();

    const int side = GpuEffects::maxTextureSize();
    // One texel over the driver's limit on one side is enough for a refusal, however small the
    // other side is.
    sim->setSolverFboDim(V2i(side + 1, 8));
    EXPECT_EQ(sim->solverFboDim(), V2i(64, 64));
    // The density grids are the solver grid times the scale: 1024 x 1024 fits, 2048 x 2048 does not.
    sim->setQuantityFboDimScale(16);
    EXPECT_EQ(sim->quantitySize(), V2i(1024, 1024));
    sim->setQuantityFboDimScale(32);
    EXPECT_EQ(sim->quantityFboDimScale(), 16);
    EXPECT_EQ(sim->quantitySize(), V2i(1024, 1024));
}

TEST_F(FluidGL, LongBaseNamesAreNotCutShort)
{
    // The two names differ only in their 301st character, just before the suffix, so any shorter
    // fixed buffer would turn them into the same name and two fluids would share textures.
    const std::string stem(300, 'a');
    const FixedSymbol a = linkedTextureName(FixedSymbolize((stem + "x").c_str()), 3);
    const FixedSymbol b = linkedTextureName(FixedSymbolize((stem + "y").c_str()), 3);
    EXPECT_NE(std::string(a.c_str()), std::string(b.c_str()));
    EXPECT_EQ(std::string(a.c_str()), stem + "x_3");
}

TEST_F(FluidGL, TheSourceCirclesTheMiddleAndPushesAlongTheCircle)
{
    GpuFluidSimulation* sim = fluid("");
    ASSERT_NE(sim, nullptr);
    struct Case {
        double realTime;
        V2f position, push;
    };
    // The angle is a quarter of the real time: 2 pi seconds give pi / 2, a quarter turn from the
    // right edge to the top. The position is 0.5 plus half the cosine and sine, and the push is
    // 2.9 along the tangent, so at time 0 the source stands at (1, 0.5) and pushes straight up.
    const Case cases[] = {{0.0, {1.0f, 0.5f}, {0.0f, 2.9f}},
                          {2.0 * std::numbers::pi, {0.5f, 1.0f}, {-2.9f, 0.0f}},
                          {4.0 * std::numbers::pi, {0.0f, 0.5f}, {0.0f, -2.9f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.realTime);
        const V3f p = sim->sourcePosAndRadius(c.realTime);
        // Compared with a tolerance because the sine and cosine of a rounded pi are not exactly 0
        // there.
        EXPECT_NEAR(p.x, c.position.x, 1e-5f);
        EXPECT_NEAR(p.y, c.position.y, 1e-5f);
        EXPECT_FLOAT_EQ(p.z, 5.0f);
        const V2f push = GpuFluidSimulation::sourcePush(c.realTime);
        EXPECT_NEAR(push.x, c.push.x, 1e-5f);
        EXPECT_NEAR(push.y, c.push.y, 1e-5f);
    }
}

TEST_F(FluidGL, SeedingOnlyInTheFirstFrameAndTheVelocitySlotsSwapEveryFrame)
{
    GpuFluidSimulation* sim = fluid(R"(solverFboDim="8 8" linkedTextures="fl")");
    ASSERT_NE(sim, nullptr);
    // The counting program replaces the real one before the first pass, so that each texel holds a
    // plain number that tells which passes have run.
    sim->setMaterial(countingMaterial());
    sim->initMaterial();
    EXPECT_TRUE(sim->seedPending());

    // Seed 10, each frame's force pass adds 1 to the density and the velocity.
    struct Frame {
        i32 velocity, velocityWork;
        float density, velocityValue;
    };
    // The velocity starts in slot 3 and is written to slot 4, then the two change roles: 4/3, 3/4,
    // 4/3. The density goes 10 + 1 = 11, then 12 and 13. A seed repeated in the second frame would
    // give 11 again instead of 12.
    const Frame frames[] = {{4, 3, 11.0f, 1.0f}, {3, 4, 12.0f, 2.0f}, {4, 3, 13.0f, 3.0f}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.density);
        runPasses(sim);
        EXPECT_FALSE(sim->seedPending());
        EXPECT_EQ(sim->slot(GpuFluidSimulation::Velocity), f.velocity);
        EXPECT_EQ(sim->slot(GpuFluidSimulation::VelocityWork), f.velocityWork);
        EXPECT_EQ(sim->slot(GpuFluidSimulation::Density), 0);
        EXPECT_EQ(sim->slot(GpuFluidSimulation::DensityWork), 1);
        // Unlike the velocity, the density does not swap: its slots stay 0 and 1, and both hold
        // the same value when the sequence ends.
        for (float v : readRed(sim, 0))
            ASSERT_EQ(v, f.density);
        for (float v : readRed(sim, 1))
            ASSERT_EQ(v, f.density);
        for (float v : readRed(sim, f.velocity))
            ASSERT_EQ(v, f.velocityValue);
        for (float v : readRed(sim, 5))
            ASSERT_EQ(v, 0.0f);
    }
    EXPECT_EQ(sim->sequences(), 3u);

    // A new base name makes fresh framebuffers and seeds again.
    sim->setLinkedTextures(FixedSymbolize("fl2"));
    EXPECT_TRUE(sim->seedPending());
    // 11 is seed plus one pass; had the old density been carried over, this would be 14.
    runPasses(sim);
    for (float v : readRed(sim, 0))
        ASSERT_EQ(v, 11.0f);
}

TEST_F(FluidGL, TheDensityIsSeededFromTheLogosRedChannel)
{
    GpuFluidSimulation* sim = fluid(R"(linkedTextures="fl")");
    ASSERT_NE(sim, nullptr);
    Texture* logo = Singleton<TextureManager>::instance()->getIfLoaded(FixedSymbolize("logoHollowfen"));
    ASSERT_NE(logo, nullptr);
    // The density grid is 64 x 64 by default, so a logo of the same size maps texel to texel and
    // the values can be compared exactly.
    ASSERT_EQ(logo->width(), 64u);
    const std::vector<float> expected = readTexture(logo->glTexture(), GL_RED, 1, V2i(64, 64));
    runPasses(sim);
    // The injected density has its source at the right edge: the left half
    // of the work density is the seed as it was.
    const std::vector<float> seeded = readRed(sim, 1);
    // Counts the fully set texels in the compared half; if both sides were all zero the comparison
    // would pass and prove nothing.
    int ones = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(seeded[size_t(y * 64 + x)], expected[size_t(y * 64 + x)]) << x << ", " << y;
            ones += expected[size_t(y * 64 + x)] == 1.0f;
        }
    EXPECT_GT(ones, 100); // the logo is not empty
    // And the source put density at the right edge's middle.
    EXPECT_GT(seeded[size_t(32 * 64 + 63)], expected[size_t(32 * 64 + 63)] + 0.5f);
}

TEST_F(FluidGL, EveryCameraDrawingTheLayerRunsThePassesAndTheScreenStaysAsItWas)
{
    GpuFluidSimulation* sim = fluid(R"(solverFboDim="16 16" linkedTextures="fl")");
    ASSERT_NE(sim, nullptr);
    // Checked first, because a fluid that is not operational would leave the screen just as black.
    ASSERT_TRUE(sim->operational());
    frame();
    EXPECT_EQ(sim->sequences(), 1u);
    // The simulation's own face draws nothing on the screen.
    for (int y = 0; y < 64; y += 3)
        for (int x = 0; x < 64; x += 3)
            ASSERT_EQ(at(x, y), (std::array<int, 4>{0, 0, 0, 255})) << x << ", " << y;
    // Out of view too, and while the game is paused: the face has no camera test.
    sim->owner()->setPosition(V2f(5000.0f, 5000.0f));
    frame();
    EXPECT_EQ(sim->sequences(), 2u);

    useTwoCameras();
    ASSERT_EQ(manager->activeCameras().size(), 2u);
    // One frame with two cameras runs the passes twice, 2 + 2 = 4. The swaps follow the sequences
    // and not the frames, so an even total brings the velocity back to slot 3.
    frame();
    EXPECT_EQ(sim->sequences(), 4u);
    EXPECT_EQ(sim->slot(GpuFluidSimulation::Velocity), 3); // four swaps
}

TEST_F(FluidGL, WithoutNoiseTheFluidStaysStill)
{
    // Undoes what SetUp loaded, and does so before the fluid is created.
    Singleton<TextureManager>::instance()->unload(FixedSymbolize("noise"));
    GpuFluidSimulation* sim = fluid(R"(linkedTextures="fl")");
    ASSERT_NE(sim, nullptr);
    EXPECT_FALSE(sim->operational());
    frame();
    EXPECT_EQ(sim->sequences(), 0u);
}

TEST_F(FluidGL, DeInitDropsTheFramebuffersAndTheDensityTexturesPersistence)
{
    GpuFluidSimulation* sim = fluid(R"(linkedTextures="fl")");
    ASSERT_NE(sim, nullptr);
    TextureManager* textures = Singleton<TextureManager>::instance();
    // Set by hand on three textures, the third as a control: only the first two are density slots
    // whose flag the simulation clears when it goes.
    for (const char* name : {"fl_0", "fl_1", "fl_2"})
        textures->getIfLoaded(FixedSymbolize(name))->setPersistent(true);
    NodeManager::destroy(sim->owner(), false);
    // The lookups are used without a null check: the textures stay loaded under their names after
    // the node has gone.
    EXPECT_FALSE(textures->getIfLoaded(FixedSymbolize("fl_0"))->persistent());
    EXPECT_FALSE(textures->getIfLoaded(FixedSymbolize("fl_1"))->persistent());
    EXPECT_TRUE(textures->getIfLoaded(FixedSymbolize("fl_2"))->persistent());
    // Nothing else clears this flag, and the texture would otherwise stay persistent beyond this
    // test.
    textures->getIfLoaded(FixedSymbolize("fl_2"))->setPersistent(false);
}

TEST_F(FluidGL, TheRealShadersCompileAndLink)
{
    ShaderManager* shaders = Singleton<ShaderManager>::instance();
    // Both names are looked up in the shader manager, although the first one ends in "Material".
    for (const char* name : {"fluidSimulationMaterial", "psFluidDrawShader"}) {
        const Shader* shader = shaders->getIfLoaded(FixedSymbolize(name));
        ASSERT_NE(shader, nullptr) << name;
        EXPECT_TRUE(shader->usable()) << name;
    }
}

TEST_F(FluidGL, TheDrawingAlternatesItsTexturesDrawByDraw)
{
    // The two components are linked only by the base name "fl": the simulation registers its
    // textures under it and the drawing looks them up.
    GpuFluidSimulation* sim = fluid(R"(size="40 40" solverFboDim="16 16" linkedTextures="fl")",
                                    R"(<GpuFluidDraw linkedTextures="fl"/>)");
    ASSERT_NE(sim, nullptr);
    GpuFluidDraw* draw = sim->owner()->getComponent<GpuFluidDraw>();
    ASSERT_NE(draw, nullptr);
    std::vector<std::string> drawn;
    for (int i = 0; i < 3; ++i) {
        frame();
        drawn.push_back(draw->lastDrawn().c_str());
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"fl_0", "fl_1", "fl_0"}));
    ASSERT_EQ(draw->templateVertices().size(), 4u);
    // The last corner lies at half the size from the node's middle: 40 / 2 = 20.
    EXPECT_EQ(draw->templateVertices()[3].x, 20.0f);
    EXPECT_EQ(draw->templateVertices()[3].y, 20.0f);

    // Two cameras: each draw advances the alternation.
    useTwoCameras();
    frame();
    // readIndex is the suffix of the texture drawn last. Three draws came before and two were
    // added, and an odd total ends on "_0" again.
    EXPECT_EQ(draw->readIndex(), 0); // "_1" for the first camera, "_0" for the second
    EXPECT_EQ(std::string(draw->lastDrawn().c_str()), "fl_0");

    // Hidden or out of view: nothing is drawn, the simulation goes on.
    draw->setVisible(false);
    // Taken after the drawing is hidden. The next frame adds 2, one sequence for each camera,
    // while the read index stays where it was.
    const u32 before = sim->sequences();
    frame();
    EXPECT_EQ(draw->readIndex(), 0);
    EXPECT_EQ(sim->sequences(), before + 2);
}

TEST_F(FluidGL, TheDensityShowsAsSmokeOverTheArea)
{
    GpuFluidSimulation* sim = fluid(R"(size="40 40" linkedTextures="fl")", R"(<GpuFluidDraw linkedTextures="fl"/>)");
    ASSERT_NE(sim, nullptr);
    // Two frames, so that both textures of the alternation have had their turn and the pixels
    // below come from "fl_1".
    frame();
    frame();
    // The logo's bar runs through the middle; inside the ring above and
    // below it there is no smoke, and outside the area nothing is drawn.
    const std::array<int, 4> middle = at(32, 32);
    EXPECT_GT(middle[0], 150);
    EXPECT_GT(middle[2], 150);
    EXPECT_LT(at(32, 32 + 6)[0], 60);
    // The 40 x 40 area sits in the middle of a 64 x 64 view and covers about pixels 12 to 52, so
    // (2, 2) lies outside it.
    EXPECT_EQ(at(2, 2), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST_F(FluidGL, AnUnknownNameDrawsTheDefaultTextureAndKeepsIt)
{
    GpuFluidSimulation* sim = fluid(R"(size="40 40" linkedTextures="fl")",
                                    R"(<GpuFluidDraw linkedTextures="nothing"/>)");
    ASSERT_NE(sim, nullptr);
    GpuFluidDraw* draw = sim->owner()->getComponent<GpuFluidDraw>();
    TextureManager* textures = Singleton<TextureManager>::instance();
    if (!textures->getIfLoaded(textures->defaultResourceName()))
        textures->init(); // the default texture, as the game has it
    // get answers an unknown name with the default texture, where getIfLoaded would return null.
    Texture* fallback = textures->get(FixedSymbolize("nothing_0"));
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback, textures->getIfLoaded(FixedSymbolize("defaultTexture")));
    frame();
    // The name reported is that of the texture really drawn, not the "nothing_0" that was asked
    // for.
    EXPECT_EQ(draw->lastDrawn(), fallback->name());
    Texture::Def def;
    def.width = def.height = 2;
    def.numChannels = 4;
    // A real texture now exists under the missing name. The drawing met that name in its first
    // frame and has kept the default for index 0 since then.
    Texture* real = textures->load(FixedSymbolize("nothing_0"), &def);
    ASSERT_NE(real, fallback);
    frame();
    EXPECT_EQ(draw->readIndex(), 1);
    frame();
    // The third draw is back at index 0 and still shows the default, so the name was not looked up
    // again.
    EXPECT_EQ(draw->readIndex(), 0);
    EXPECT_EQ(draw->lastDrawn(), fallback->name()) << draw->lastDrawn().c_str();
    // Unloaded so that later tests find the name unknown again.
    textures->unload(FixedSymbolize("nothing_0"));
}

// The simulation makes its framebuffers anew at another size: the texture
// manager frees the old density textures, and the drawing shows the new ones.
TEST_F(FluidGL, TheDrawingShowsTheDensityMadeAnewAtAnotherSize)
{
    GpuFluidSimulation* sim = fluid(R"(size="40 40" linkedTextures="fl")", R"(<GpuFluidDraw linkedTextures="fl"/>)");
    ASSERT_NE(sim, nullptr);
    auto* draw = sim->owner()->getComponent<GpuFluidDraw>();
    // Two frames make the drawing resolve both "fl_0" and "fl_1" before they are replaced;
    // otherwise it would hold no old texture and the test would miss the case.
    frame();
    frame();
    TextureManager* textures = Singleton<TextureManager>::instance();
    // The order matters: the solver size first, then the scale, which works out the density size
    // from it (32 * 1), and the name last, because that call builds the framebuffers.
    sim->setSolverFboDim(V2i(32, 32));
    sim->setQuantityFboDimScale(1);
    sim->setLinkedTextures(FixedSymbolize("fl"));
    ASSERT_EQ(textures->getIfLoaded(FixedSymbolize("fl_0"))->width(), 32u);
    frame();
    frame();
    // Draws three and four show "fl_0" and "fl_1" again, so the alternation goes on across the
    // change and both new textures have been used.
    EXPECT_EQ(std::string(draw->lastDrawn().c_str()), "fl_1");
    // The logo's bar through the middle, no smoke in the ring above it,
    // nothing outside the area.
    EXPECT_GT(at(32, 32)[0], 150);
    EXPECT_LT(at(32, 32 + 6)[0], 60);
    EXPECT_EQ(at(2, 2), (std::array<int, 4>{0, 0, 0, 255}));
}

// Thin smoke over a grey background only lightens it: it blends in the
// transparent pass, after the background, and writes no depth over it.
TEST_F(FluidGL, TheShippedSmokeOnlyLightensWhatLiesBehindIt)
{
    GpuFluidSimulation* sim = fluid(R"(size="40 40" linkedTextures="fl")", R"(<GpuFluidDraw linkedTextures="fl"/>)");
    ASSERT_NE(sim, nullptr);
    EXPECT_TRUE(sim->owner()->getComponent<GpuFluidDraw>()->transparent());
    for (int i = 0; i < 3; ++i) {
        // The grey box covers the whole view and is submitted again before each frame, on a layer
        // behind the smoke.
        box(V2f(-32, -32), V2f(32, 32), V4f(0.5f, 0.5f, 0.5f, 1.0f), Layer::Back01);
        frame();
    }
    // Half grey is 127.5 of 255, so the untouched background falls inside the band from 126 to 140
    // whichever way it is rounded. Smoke drawn with its own dark colour, or without blending,
    // would show up as darker pixels.
    const ScreenShades shades = shadesAround(126, 140);
    EXPECT_EQ(shades.darker, 0);
    EXPECT_GT(shades.brighter, 0) << "the smoke shows";
    EXPECT_GT(at(32, 32)[0], 180) << "the logo's bar";
}

} // namespace
