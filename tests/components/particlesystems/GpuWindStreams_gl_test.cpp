// The wind-stream simulation over a wind grid on "forceGrid", drawn through
// "camera1"; its state is read back as floats.
#include "common/TestSupport.h"
#include "components/rendering/RenderingTest.h"

#include "components/particlesystems/ForceGridTexture.h"
#include "components/particlesystems/GpuEffects.h"
#include "components/particlesystems/GpuWindStreamsConfigurator.h"
#include "components/particlesystems/GpuWindStreamsDraw.h"
#include "components/particlesystems/GpuWindStreamsSimulation.h"
#include "components/spatial/ForceGrid.h"
#include "core/GameClock.h"
#include "graphics/Material.h"
#include "graphics/Shader.h"
#include "graphics/MaterialManager.h"
#include "graphics/ShaderManager.h"
#include "resources/ForceGridResourceManager.h"

#include <GL/glew.h>

#include <string>
#include <vector>

using namespace KRN;
using KRN::Test::RenderingGL;

namespace {

// Reads state texture i (0 or 1) back as four floats per texel, row by row. It goes through the
// texture and not through the framebuffer, so no framebuffer binding changes; the texture binding
// is left at 0.
std::vector<float> state(const GpuWindStreamsSimulation* sim, int i)
{
    const Framebuffer* fbo = sim->framebuffer(i);
    // The first factor is widened to size_t, so the whole product is worked out in that type. An 8
    // by 8 state gives 8 * 8 * 4 = 256 floats.
    std::vector<float> texels(size_t(fbo->width()) * fbo->height() * 4, 0.0f);
    glBindTexture(GL_TEXTURE_2D, fbo->glTexture());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

// Sets up what a simulation looks up by name: a static grid resource, a noise texture and a node
// "forceGrid" with wind in it. The tests then load one or two simulations on top, with or without
// the drawings.
class WindStreamsGL : public RenderingGL {
protected:
    void SetUp() override
    {
        RenderingGL::SetUp();
        // One cell of zero force is enough for the resource. The wind that the tests rely on is
        // written into the grid's own cells further down.
        ForceGridResource::Def def;
        def.cells = V2u(1, 1);
        def.forces = {V2f(0.0f)};
        def.scope = FixedSymbolize("level");
        Singleton<ForceGridResourceManager>::instance()->load(FixedSymbolize("staticgrid0"), &def);
        Texture::Def noise;
        noise.width = noise.height = 4;
        noise.numChannels = 4;
        Singleton<TextureManager>::instance()->load(FixedSymbolize("noise"), &noise);
        // A 10 x 4 grid of 2-unit cells blowing east at 3 units a second.
        Node* node = load(R"(<node name="forceGrid"><ForceGrid cellSize="2"/></node>)");
        ASSERT_NE(node, nullptr);
        grid = node->getComponent<ForceGrid>();
        // The size is set before the loop, because the loop fills only the cells that exist by
        // then. Ten by four cells of 2 units cover 20 by 8 units.
        grid->setGridSize(V2u(10, 4));
        for (ForceGrid::GridPoint& cell : grid->cells())
            cell.staticForce = V2f(3.0f, 0.0f);
    }

    // Nodes go first, then the textures, and the resource manager last, so that nothing is
    // released while a node may still use it. The simulations also go before the grid they cover.
    void TearDown() override
    {
        for (const char* name : {"streams", "other", "forceGrid"})
            if (Node* node = Node::find(FixedSymbolize(name)))
                NodeManager::destroy(node, false);
        TextureManager* textures = Singleton<TextureManager>::instance();
        // A simulation that finds these two textures loaded does not build them. Left behind, they
        // would make the next test's first simulation report that it built no respawn table. Some
        // tests may not have made them, hence the check before unloading.
        for (const char* name : {"forceGridTexture", "redistributeTexture"})
            if (textures->getIfLoaded(FixedSymbolize(name)))
                textures->unload(FixedSymbolize(name));
        Singleton<ForceGridResourceManager>::destroyInstance();
        RenderingGL::TearDown();
    }

    // Builds a node with the configurator first, then the simulation, then whatever extra holds.
    // The name can be changed so that two simulations live side by side; the teardown knows
    // "streams" and "other" only.
    GpuWindStreamsSimulation* streams(const std::string& attributes, const char* name = "streams",
                                      const std::string& extra = "", const std::string& configuration = "")
    {
        const std::string xml = std::string("<node name=\"") + name +
                                "\" layer=\"main\"><GpuWindStreamsConfigurator " + configuration +
                                "/><GpuWindStreamsSimulation " + attributes + "/>" + extra + "</node>";
        return loadRenderer<GpuWindStreamsSimulation>(xml.c_str());
    }

    // A simulation on "streams" with both drawings reading its state textures "wind".
    struct Streams {
        // The pointers do not own anything: the components belong to the node "streams", which the
        // teardown destroys. All three stay null when the simulation fails to load, so tests check
        // sim before using the rest.
        GpuWindStreamsSimulation* sim = nullptr;
        GpuWindStreamsDraw* ribbon = nullptr;
        GpuWindStreamsParticleDraw* particle = nullptr;
    };
    Streams streamsWithBothDrawings(const std::string& attributes, const std::string& configuration = "")
    {
        Streams out;
        // The drawings share the base name "wind" with the simulation. That name is the link
        // between them: the textures are called wind_0 and wind_1.
        const std::string drawings =
            R"(<GpuWindStreamsDraw linkedTextures="wind"/><GpuWindStreamsParticleDraw linkedTextures="wind"/>)";
        out.sim = streams(R"(linkedTextures="wind" )" + attributes, "streams", drawings, configuration);
        if (out.sim) {
            out.ribbon = out.sim->owner()->getComponent<GpuWindStreamsDraw>();
            out.particle = out.sim->owner()->getComponent<GpuWindStreamsParticleDraw>();
        }
        return out;
    }

    // Gives a material whose pass writes the state it reads plus 1, which makes the number of
    // passes visible in the texels. It is loaded on the first call and found by name on later
    // ones.
    static Symbol plusOneMaterial()
    {
        const FixedSymbol name = FixedSymbolize("windPlusOneMaterial");
        if (!Singleton<MaterialManager>::instance()->getIfLoaded(name)) {
            Shader::Def shader;
            const std::string dir = KRN::Test::testDir() + "/components/particlesystems/fixtures/";
            shader.vertexProgram = FixedSymbolize((dir + "plusOne.vsh").c_str());
            shader.fragmentProgram = FixedSymbolize((dir + "plusOne.fsh").c_str());
            shader.parameters[FixedSymbolize("s_tex2")] = FixedSymbolize("i32");
            // The shader is loaded before the material, which names it.
            Singleton<ShaderManager>::instance()->load(FixedSymbolize("windPlusOneShader"), &shader);
            Material::Def material;
            material.shader = FixedSymbolize("windPlusOneShader");
            material.parameters[FixedSymbolize("s_tex2")] = "2";
            Singleton<MaterialManager>::instance()->load(name, &material);
        }
        return name;
    }

    // Points into the node "forceGrid" and is valid from SetUp until the teardown destroys that
    // node.
    ForceGrid* grid = nullptr;
};

TEST_F(WindStreamsGL, TwoFloatFramebuffersHoldTheSeedAndEveryStreamHasARespawnPosition)
{
    // No size is given, so the default of 8 by 8 applies. That makes 64 streams, one per texel,
    // and explains the 64 respawn positions expected below.
    GpuWindStreamsSimulation* sim = streams(R"(linkedTextures="wind")");
    ASSERT_NE(sim, nullptr);
    ASSERT_TRUE(sim->operational());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(sim->textureName(i).c_str()), "wind_" + std::to_string(i));
        ASSERT_NE(sim->framebuffer(i), nullptr);
        EXPECT_EQ(sim->framebuffer(i)->width(), 8);
        EXPECT_EQ(sim->framebuffer(i)->height(), 8);
        // The internal format is asked of GL itself. Full 32-bit floats matter here because the
        // tests compare the texels for exact equality.
        GLint format = 0;
        glBindTexture(GL_TEXTURE_2D, sim->framebuffer(i)->glTexture());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(format, GL_RGBA32F);
        // The seed is four floats repeated in every texel, hence k % 4. Both textures hold it, so
        // the first pass finds valid state whichever of the two it reads.
        const std::vector<float> texels = state(sim, i);
        for (size_t k = 0; k < texels.size(); ++k)
            ASSERT_EQ(texels[k], GpuWindStreamsSimulation::InitialState[k % 4]) << k;
    }
    EXPECT_TRUE(sim->builtRespawnTable());
    EXPECT_EQ(sim->respawnPositions().size(), 64u);
    // The simulation sits on the grid and covers it.
    const AxisAlignedBox2f& box = grid->owner()->boundingBox();
    EXPECT_EQ(sim->size(), box.max - box.min);
    EXPECT_EQ(sim->owner()->position(), grid->owner()->position());

    // An empty base name gives "_0" and "_1"; a second simulation finds the
    // wind and respawn textures and builds neither.
    GpuWindStreamsSimulation* other = streams("", "other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(std::string(other->textureName(0).c_str()), "_0");
    EXPECT_EQ(std::string(other->textureName(1).c_str()), "_1");
    EXPECT_FALSE(other->builtRespawnTable());
    EXPECT_TRUE(other->respawnPositions().empty());
}

TEST_F(WindStreamsGL, TheFboDimensionAloneChangesNothingAndBadSizesAreRefused)
{
    GpuWindStreamsSimulation* sim = streams(R"(linkedTextures="wind")");
    ASSERT_NE(sim, nullptr);
    // The setter only notes the new size; the framebuffer keeps its 8 columns. Setting the linked
    // textures makes the framebuffers anew, even though the name is the same as before.
    sim->setFboDimension(V2i(4, 2));
    EXPECT_EQ(sim->framebuffer(0)->width(), 8);
    sim->setLinkedTextures(FixedSymbolize("wind"));
    EXPECT_EQ(sim->framebuffer(0)->width(), 4);
    EXPECT_EQ(sim->framebuffer(0)->height(), 2);
    // A zero or negative side is refused and the last good size, 4 by 2, stays in place.
    for (V2i bad : {V2i(0, 4), V2i(4, -1)}) {
        sim->setFboDimension(bad);
        EXPECT_EQ(sim->fboDimension(), V2i(4, 2));
    }
}

TEST_F(WindStreamsGL, EachFrameWritesOneStateFromTheOtherAndEveryCameraRunsAPass)
{
    GpuWindStreamsSimulation* sim = streams(R"(linkedTextures="wind" instanceCount="0")");
    ASSERT_NE(sim, nullptr);
    // Exchanging the material takes the two calls that follow as well: the material is initialised
    // again and the vertex buffer refreshed before the next frame draws with it.
    sim->setMaterial(plusOneMaterial());
    sim->initMaterial();
    sim->updateVertexBuffer();
    struct Frame {
        u8 write, read;
    };
    // The two textures swap roles every frame, because GL leaves the result undefined when a pass
    // samples the texture it is writing. The first frame writes 0 from 1, the second 1 from 0, the
    // third 0 from 1.
    const Frame frames[] = {{0, 1}, {1, 0}, {0, 1}};
    for (const Frame& f : frames) {
        frame();
        EXPECT_EQ(sim->writeIndex(), f.write);
        EXPECT_EQ(sim->readIndex(), f.read);
    }
    EXPECT_EQ(sim->passes(), 3u);
    // The newest state is the seed plus 3, the other the seed plus 2.
    const std::vector<float> newest = state(sim, 0), before = state(sim, 1);
    for (size_t k = 0; k < newest.size(); ++k) {
        ASSERT_EQ(newest[k], GpuWindStreamsSimulation::InitialState[k % 4] + 3.0f) << k;
        ASSERT_EQ(before[k], GpuWindStreamsSimulation::InitialState[k % 4] + 2.0f) << k;
    }
    // Hidden and out of view it still runs.
    sim->setVisible(false);
    // The distance of 9000 is far outside the view. A simulation that were culled like a drawing
    // would stop at three passes, and the streams would stand still whenever they left the screen.
    sim->owner()->setPosition(V2f(9000.0f, 0.0f));
    frame();
    EXPECT_EQ(sim->passes(), 4u);
}

TEST_F(WindStreamsGL, BothDrawingsDrawOneInstancePerStreamFromTheirTemplates)
{
    const auto [sim, ribbon, particle] = streamsWithBothDrawings("");
    ASSERT_NE(sim, nullptr);
    ASSERT_NE(ribbon, nullptr);
    ASSERT_NE(particle, nullptr);
    // Each drawing takes its instance count from the size of the state, 8 * 8 = 64, and not from
    // an attribute of its own.
    EXPECT_EQ(ribbon->renderInfo().instanceCount, 64u);
    EXPECT_EQ(particle->renderInfo().instanceCount, 64u);
    frame();
    // Two vertices per control point and one more for the tip give 2 * 20 + 1 = 41. The tip is the
    // last vertex, index 40, and lies at x = 1.
    ASSERT_EQ(ribbon->templateVertices().size(), 41u); // 20 control points
    EXPECT_NEAR(ribbon->templateVertices()[40].x, 1.0f, 1e-5f);
    EXPECT_EQ(particle->templateVertices().size(), 3u);
    EXPECT_EQ(particle->templateVertices()[0].x, 1.0f);
    // Both drew from the simulation's state textures (which one depends on
    // whether the pass came before them in the frame).
    for (FixedSymbol drawn : {ribbon->lastDrawn(), particle->lastDrawn()})
        EXPECT_TRUE(drawn == sim->textureName(0) || drawn == sim->textureName(1)) << drawn.c_str();
    for (const char* name : {"psWindStreamsSimulationShader", "psWindStreamsDrawShader", "psWindStreamsParticleDrawShader"}) {
        // The lookup does not load anything, so a shader that the components failed to bring in
        // shows up as null. One that is loaded must also be usable.
        const Shader* shader = Singleton<ShaderManager>::instance()->getIfLoaded(FixedSymbolize(name));
        ASSERT_NE(shader, nullptr) << name;
        EXPECT_TRUE(shader->usable()) << name;
    }
}

TEST_F(WindStreamsGL, ADrawingOutOfViewOrHiddenSubmitsNothingWhileTheStreamsRunOn)
{
    GpuWindStreamsSimulation* sim =
        streams(R"(linkedTextures="wind")", "streams", R"(<GpuWindStreamsDraw linkedTextures="wind"/>)");
    ASSERT_NE(sim, nullptr);
    auto* ribbon = sim->owner()->getComponent<GpuWindStreamsDraw>();
    // Counts the faces of this frame that belong to the ribbon. It is called between registerFrame
    // and endFrame, while the frame's faces are there to be listed; the simulation's own faces are
    // told apart by their owner.
    auto countRibbons = [&] {
        size_t n = 0;
        for (const DrawnFace& f : drawnFaces(camera))
            n += f.face.owner == ribbon;
        return n;
    };
    registerFrame();
    EXPECT_EQ(countRibbons(), 1u);
    endFrame();
    ribbon->setVisible(false);
    // The passes are compared with the number just before the frame, because the registration
    // above may already have counted. One more pass shows that the simulation does not depend on
    // its drawing being visible.
    const u32 before = sim->passes();
    frame();
    EXPECT_EQ(sim->passes(), before + 1);
    registerFrame();
    EXPECT_EQ(countRibbons(), 0u);
    endFrame();
}

TEST_F(WindStreamsGL, AnUnknownNameDrawsTheDefaultTextureAndKeepsIt)
{
    TextureManager* textures = Singleton<TextureManager>::instance();
    // The default texture has to exist before the drawing looks up a name that is not loaded, so
    // it is created here if no earlier step did.
    if (!textures->getIfLoaded(textures->defaultResourceName()))
        textures->init();
    GpuWindStreamsSimulation* sim =
        streams(R"(linkedTextures="wind")", "streams", R"(<GpuWindStreamsDraw linkedTextures="nothing"/>)");
    ASSERT_NE(sim, nullptr);
    auto* ribbon = sim->owner()->getComponent<GpuWindStreamsDraw>();
    // No texture is called nothing_0, so the manager hands out its default one. The test keeps it
    // to compare its name with what the ribbon draws at the end.
    Texture* fallback = textures->get(FixedSymbolize("nothing_0"));
    ASSERT_NE(fallback, nullptr);
    // Two frames are drawn because the state index alternates: the ribbon asks for nothing_0 in
    // one and nothing_1 in the other, and so both have been looked up before the real textures
    // arrive.
    frame();
    frame();
    Texture::Def def;
    def.width = def.height = 2;
    def.numChannels = 4;
    textures->load(FixedSymbolize("nothing_0"), &def);
    textures->load(FixedSymbolize("nothing_1"), &def);
    // Both names now exist, yet the ribbon stays with the texture it found first. A drawing must
    // therefore be loaded after its textures, or it goes on showing the default.
    frame();
    frame();
    EXPECT_EQ(ribbon->lastDrawn(), fallback->name());
    // The teardown does not know these two names, so the test removes them itself.
    textures->unload(FixedSymbolize("nothing_0"));
    textures->unload(FixedSymbolize("nothing_1"));
}

TEST_F(WindStreamsGL, CountsFromTheLevelAreBoundedAndOversizedFramebuffersRefused)
{
    // The capture starts before the node is loaded, because both messages are written while its
    // attributes are read.
    KRN::Test::LogCapture log;
    GpuWindStreamsSimulation* sim =
        streams(R"(linkedTextures="wind" fboDimension="70000 70000")", "streams",
                R"(<GpuWindStreamsDraw linkedTextures="wind"/>)", R"(controlPointCount="4294967295")");
    ASSERT_NE(sim, nullptr);
    // The two bad values are treated differently. A framebuffer size that is too large is refused
    // and the default 8 by 8 stays, while too many control points are cut down to the maximum of
    // 256.
    EXPECT_EQ(sim->fboDimension(), V2i(8, 8));
    EXPECT_EQ(sim->framebuffer(0)->width(), 8);
    EXPECT_NE(log.text().find("fboDimension 70000 x 70000 refused"), std::string::npos) << log.text();
    auto* config = sim->owner()->getComponent<GpuWindStreamsConfigurator>();
    EXPECT_EQ(config->controlPointCount(), GpuWindStreamsConfigurator::MaxControlPoints);
    EXPECT_NE(log.text().find("controlPointCount 4294967295 is more than 256"), std::string::npos) << log.text();
    frame();
    // With the count cut to 256 the template has 2 * 256 + 1 = 513 vertices. The number from the
    // level, 4294967295, is the greatest a 32-bit count can hold.
    EXPECT_EQ(sim->owner()->getComponent<GpuWindStreamsDraw>()->templateVertices().size(),
              size_t(2 * GpuWindStreamsConfigurator::MaxControlPoints + 1));

    // Each side within the driver's largest texture, the whole within the texel limit.
    const int side = GpuEffects::maxTextureSize();
    // The cases of 1024 are meant to meet the texel limit and not the limit on a side, so the
    // driver has to allow more than 1024.
    ASSERT_GT(side, 1024);
    struct Case {
        V2i size;
        bool taken;
    };
    // The first two are one texel too long on one side though small in total. 1024 * 1025 =
    // 1049600 is refused for its total alone, as 1024 * 1024 = 1048576 is still taken.
    const Case cases[] = {{V2i(side + 1, 1), false}, {V2i(1, side + 1), false}, {V2i(1024, 1025), false},
                          {V2i(1024, 1024), true}, {V2i(16, 4), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.x) + " x " + std::to_string(c.size.y));
        // The size is noted anew for each case, since an accepted one becomes the value that a
        // later refusal has to keep. No framebuffer is made here, because the setter alone does
        // not rebuild.
        const V2i before = sim->fboDimension();
        sim->setFboDimension(c.size);
        EXPECT_EQ(sim->fboDimension(), c.taken ? c.size : before);
    }
}

// The simulation makes its framebuffers anew at another size: the texture
// manager frees the old state textures, and the drawings read the new ones.
TEST_F(WindStreamsGL, ADrawingReadsTheStateTexturesMadeAnewAtAnotherSize)
{
    const auto [sim, ribbon, particle] = streamsWithBothDrawings("");
    ASSERT_NE(sim, nullptr);
    // This frame lets both drawings find the old textures first. Without it they would meet only
    // the new ones, and the change of size would not be tested.
    frame();
    sim->setFboDimension(V2i(4, 2));
    sim->setLinkedTextures(FixedSymbolize("wind"));
    // Two frames, so that each drawing reads both of the new textures once.
    frame();
    frame();
    // The names are the same before and after the change of size, so this check cannot tell the
    // old textures from the new. The dimensions read from the programs below can.
    for (FixedSymbol drawn : {ribbon->lastDrawn(), particle->lastDrawn()})
        EXPECT_TRUE(drawn == sim->textureName(0) || drawn == sim->textureName(1)) << drawn.c_str();
    auto stateTextureDim = [](const RenderBase2D* drawing) {
        const u32 program = drawing->materialInUse()->shader()->program();
        V2f dim(0.0f);
        // GL writes two floats starting at x, so y has to follow it directly in V2f. The value is
        // what the last draw left in the program.
        glGetUniformfv(program, glGetUniformLocation(program, "u_stateTextureDim"), &dim.x);
        return dim;
    };
    EXPECT_EQ(stateTextureDim(ribbon), V2f(4.0f, 2.0f));
    EXPECT_EQ(stateTextureDim(particle), V2f(4.0f, 2.0f));
}

// Faint streams over a grey background only lighten it: they blend in the
// transparent pass, after the background, and write no depth over it.
TEST_F(WindStreamsGL, TheShippedStreamsOnlyLightenWhatLiesBehindThem)
{
    const Streams drawn = streamsWithBothDrawings(R"(fboDimension="16 16")", R"(streamWidth="30" particleScale="3")");
    ASSERT_NE(drawn.sim, nullptr);
    EXPECT_TRUE(drawn.ribbon->transparent());
    EXPECT_TRUE(drawn.particle->transparent());
    GameClock* clock = the<GameClock>();
    // The clock is shared with other tests, so its step is kept and put back once the frames are
    // drawn.
    const double dt = clock->dt();
    clock->setDt(0.25); // the streams age, and fade in
    for (int i = 0; i < 8; ++i) {
        // The background is submitted again for every frame and fills the view from edge to edge,
        // so each pixel starts out as the same grey before the streams blend over it.
        box(V2f(-32, -32), V2f(32, 32), V4f(0.5f, 0.5f, 0.5f, 1.0f), Layer::Back01);
        frame();
    }
    clock->setDt(dt);
    // A grey of 0.5 comes out at 127 or 128 of 255, between the two bounds. A stream that hid the
    // background or wrote depth in front of it would leave darker pixels.
    const ScreenShades shades = shadesAround(126, 140);
    EXPECT_EQ(shades.darker, 0);
    EXPECT_GT(shades.brighter, 0) << "the streams show";
}

} // namespace

// Streams that draw wholly transparent (in a wind below their range, or
// before they fade in)
// give the rasteriser no triangles: a frame of them costs what a frame with
// both drawings hidden does, where a wind that shows them adds theirs.
TEST_F(WindStreamsGL, StreamsThatShowNothingGiveTheRasteriserNoTriangles)
{
    // The triangle count comes from an optional GL extension; without it there is nothing to
    // measure and the test is skipped.
    if (!GLEW_ARB_pipeline_statistics_query)
        GTEST_SKIP() << "no pipeline statistics in this GL";
    const Streams drawn = streamsWithBothDrawings(R"(fboDimension="16 16")");
    ASSERT_NE(drawn.sim, nullptr);
    GLuint query = 0;
    glGenQueries(1, &query);
    auto trianglesOfAFrame = [&] {
        // This query counts the triangles that come out of clipping, so those lying wholly outside
        // the view volume add nothing. It covers the whole frame, the simulation's pass included,
        // and for that reason the results are compared and not taken as absolute numbers.
        glBeginQuery(GL_CLIPPING_OUTPUT_PRIMITIVES_ARB, query);
        frame();
        glEndQuery(GL_CLIPPING_OUTPUT_PRIMITIVES_ARB);
        GLuint64 n = 0;
        // Asking for the result waits until GL has it, so the number belongs to the frame just
        // drawn.
        glGetQueryObjectui64v(query, GL_QUERY_RESULT, &n);
        return n;
    };
    GameClock* clock = the<GameClock>();
    const double dt = clock->dt();
    // Newborn streams have not faded in yet.
    const GLuint64 newborn = trianglesOfAFrame();
    clock->setDt(0.25);
    // Eight steps of 0.25 age the streams by 2 seconds, long enough for them to fade in.
    for (int i = 0; i < 8; ++i)
        frame();
    const GLuint64 windy = trianglesOfAFrame();
    // A wind of 3 below the range the streams show in.
    drawn.sim->owner()->getComponent<GpuWindStreamsConfigurator>()->windRange = V2f(4.0f, 9.0f);
    const GLuint64 calm = trianglesOfAFrame();
    clock->setDt(dt);
    drawn.ribbon->setVisible(false);
    drawn.particle->setVisible(false);
    // Hidden drawings leave the simulation running, so this frame still holds its triangles. That
    // makes it the right baseline: any difference comes from the two drawings.
    const GLuint64 hidden = trianglesOfAFrame();
    glDeleteQueries(1, &query);
    EXPECT_EQ(newborn, hidden);
    EXPECT_EQ(calm, hidden);
    // 256 streams of 40 ribbon triangles and one particle triangle each.
    EXPECT_GT(windy, hidden + 256) << "the streams show in the wind";
}
