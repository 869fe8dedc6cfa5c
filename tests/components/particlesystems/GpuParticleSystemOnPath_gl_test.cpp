// Particles on a path baked into the soup while a level loads, and drawn.
#include "components/rendering/RenderingTest.h"

#include "components/geometry/Path.h"
#include "components/particlesystems/GpuEffects.h"
#include "components/particlesystems/GpuParticleSystemOnPath.h"
#include "components/rendering/TriangleSoupRenderer.h"
#include "Korrin/Korrin.h"
#include "graphics/Texture.h"
#include "graphics/TextureManager.h"

using namespace KRN;
using KRN::Test::RenderingGL;

namespace {

// Seven floats per soup vertex: x y z r g b a.
V2f corner(const TriangleSoupRenderer* soup, u32 vertex)
{
    // Vertex 3 starts at float 21; z is skipped.
    return V2f(soup->vertices()[vertex * 7], soup->vertices()[vertex * 7 + 1]);
}
Color4f colourAt(const TriangleSoupRenderer* soup, u32 vertex)
{
    const float* v = &soup->vertices()[vertex * 7 + 3];
    return Color4f(v[0], v[1], v[2], v[3]);
}

::testing::AssertionResult near(V2f got, V2f want)
{
    // Places such as 50 / 99 of a segment are not exact in float, so positions are compared with a
    // tolerance.
    if (std::abs(got.x - want.x) < 1e-4f && std::abs(got.y - want.y) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.x << " " << got.y << ", want " << want.x << " " << want.y;
}

// Fixture for particles placed along a Path, which are either baked as triangles into a shared
// soup during level start or drawn each frame by the system itself. SetUp puts the scene into the
// state in which loading a node bakes it, and the tests then read positions and colours straight
// from the soup's vertices. Systems baked one after another append to the same soup, so a later
// system's first vertex follows the total of the earlier ones. Tests of drawn systems switch the
// scene to running first.
class PathParticlesGL : public RenderingGL {
protected:
    void SetUp() override
    {
        RenderingGL::SetUp();
        manager->setRenderToSoup(true);
        // Baking happens only while the scene starts; with SceneRunning the same XML gives a
        // system that draws itself.
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneStarting);
    }

    void TearDown() override
    {
        manager->setRenderToSoup(false);
        // The noise texture is global and outlives the test, so the test image is dropped and the
        // real one loaded again for whatever runs next.
        if (m_ownNoise) {
            Singleton<TextureManager>::instance()->unload(FixedSymbolize("noise"));
            EXPECT_TRUE(KRN::Test::loadGlobalResources());
        }
        RenderingGL::TearDown();
    }

    // The 4 x 2 test noise in place of the global one; kept or not.
    void useTestNoise(bool keep)
    {
        TextureManager* textures = Singleton<TextureManager>::instance();
        textures->unload(FixedSymbolize("noise"));
        Texture::Def def;
        def.filename = FixedSymbolize((KRN::Test::testDir() + "/components/particlesystems/fixtures/noise4x2.png").c_str());
        // Baking reads the noise on the CPU, which works only if the pixels are kept after the
        // upload.
        def.keepBitmapData = keep;
        ASSERT_NE(textures->load(FixedSymbolize("noise"), &def), nullptr);
        m_ownNoise = true;
    }

    // Loading is what bakes. The system is returned either way, so callers ask baked() to learn
    // which it was.
    GpuParticleSystemOnPath* bake(const std::string& xml)
    {
        return loadRenderer<GpuParticleSystemOnPath>(xml.c_str());
    }

    TriangleSoupRenderer* soup() const
    {
        Node* node = NodeManager::getNode(FindSymbol("soupNode_21"));
        // Null as long as nothing was baked, which some tests use as their proof.
        return node ? node->getComponent<TriangleSoupRenderer>() : nullptr;
    }

    bool m_ownNoise = false;
};

TEST_F(PathParticlesGL, ParticlesFollowTheirNumberAlongTheSegments)
{
    GpuParticleSystemOnPath* closed = bake(R"(<node name="square" layer="main"><Path points="0 0, 10 0, 10 10, 0 10"/>)"
                                           R"(<GpuParticleSystemOnPath/></node>)");
    ASSERT_NE(closed, nullptr);
    EXPECT_STREQ(closed->material().c_str(), "psStatelessPath");
    ASSERT_TRUE(closed->baked());
    ASSERT_NE(soup(), nullptr);
    // 100 particles of 3 corners each, so particle i starts at vertex 3 * i.
    ASSERT_EQ(soup()->vertexCount(), 300u);
    // The default triangle's first corner lies half a unit left and below its particle.
    const V2f shift(-0.5f, -0.5f);
    EXPECT_TRUE(near(corner(soup(), 0), V2f(0, 0) + shift));
    // Particle i sits on segment i mod 4, at i / 99 of its length. Particle 1 is on the segment
    // from (10, 0) to (10, 10), at y = 10 / 99.
    EXPECT_TRUE(near(corner(soup(), 3), V2f(10, 10.0f / 99) + shift));
    // Vertex 15 belongs to particle 5, again on segment 1 since 5 mod 4 = 1, at y = 10 * 5 / 99.
    EXPECT_TRUE(near(corner(soup(), 15), V2f(10, 50.0f / 99) + shift));
    EXPECT_TRUE(near(corner(soup(), 297), V2f(0, 0) + shift)) << "the end of segment 3 is point 0";
    EXPECT_FALSE(closed->owner()->active()) << "two components, no children: the node goes off";

    GpuParticleSystemOnPath* open = bake(R"(<node name="fence" layer="main"><Path closed="false" points="0 0, 10 0, 10 10, 0 10"/>)"
                                         R"(<GpuParticleSystemOnPath/></node>)");
    ASSERT_TRUE(open && open->baked());
    // An open path lacks the closing segment, so 3 mod 3 = 0 and x = 10 * 3 / 99. The first
    // system's 300 vertices come before this one's.
    EXPECT_TRUE(near(corner(soup(), 300 + 9), V2f(30.0f / 99, 0) + shift)) << "particle 3 on segment 0";

    GpuParticleSystemOnPath* one = bake(R"(<node name="one" layer="main"><Path points="4 4, 10 0, 10 10"/>)"
                                        R"(<GpuParticleSystemOnPath instanceCount="1"/></node>)");
    ASSERT_TRUE(one && one->baked());
    // With one particle, i / (count - 1) would be 0 / 0; it has to land on the first point. Vertex
    // 600 follows two systems of 300.
    EXPECT_TRUE(near(corner(soup(), 600), V2f(4, 4) + shift));
}

TEST_F(PathParticlesGL, TheNoiseGivesAreaPlaceAndColourVariation)
{
    useTestNoise(true);
    GpuParticleSystemOnPath* system = bake(
        R"(<node name="bed" layer="main"><Path points="0 0, 8 0, 8 8, 0 8"/>)"
        R"(<GpuParticleSystemOnPath instanceCount="8" spawnInArea="true" colorVariation="1" blendColor="1 0.5 1 1"/></node>)");
    ASSERT_TRUE(system && system->baked());
    const V2f centre = system->owner()->getComponent<Path>()->center();
    const V2f shift(-0.5f, -0.5f);
    // In area mode a particle is moved to centre + N3 * (place on path - centre), so N3 = 0 puts
    // it on the centre whatever its segment.
    EXPECT_TRUE(near(corner(soup(), 0), centre + shift)) << "N3 0: the centre";
    // Particle 7 reads row 2, past the image: its last row, whose texel (3, 1) has N3 = 255 / 256.
    const V2f onPath(0.0f, 8.0f * (1.0f - 7.0f / 7.0f));
    // Particle 7 is on segment 3, as 7 mod 4 = 3, at 7 / 7 of the way from (0, 8) to (0, 0). The
    // noise then draws it 1 / 256 of the way back to the centre.
    const V2f seventh = centre + (255.0f / 256.0f) * (V2f(0, 8) + (7.0f / 7.0f) * (V2f(0, 0) - V2f(0, 8)) - centre);
    EXPECT_TRUE(near(corner(soup(), 21), seventh + shift)) << onPath.x;
    // The mean of three noise values over 256: 224 / 768, about 0.29.
    const float f = (128.0f + 64.0f + 32.0f) / 768.0f;
    const Color4f varied = colourAt(soup(), 0);
    EXPECT_FLOAT_EQ(varied.r, f);
    // Full variation multiplies the blend colour by that mean, here 0.5 * 0.29; alpha is left
    // alone.
    EXPECT_FLOAT_EQ(varied.g, 0.5f * f);
    EXPECT_FLOAT_EQ(varied.b, f);
    EXPECT_FLOAT_EQ(varied.a, 1.0f);

    GpuParticleSystemOnPath* plain = bake(R"(<node name="plain" layer="main"><Path points="0 0, 8 0, 8 8, 0 8"/>)"
                                          R"(<GpuParticleSystemOnPath instanceCount="1" blendColor="0.5 1 1 1"/></node>)");
    ASSERT_TRUE(plain && plain->baked());
    // Vertex 24 is the first one after the 8 * 3 vertices of the system above.
    EXPECT_EQ(colourAt(soup(), 24), Color4f(0.5f, 1, 1, 1)) << "no variation keeps the blend colour";
}

TEST_F(PathParticlesGL, WhatIsNotBakedDrawsItself)
{
    // Each case breaks one condition for baking: a blendable node, the UI layer, an invisible
    // system, particles that are not static.
    const char* cases[] = {
        R"(<node name="a" layer="main" blendable="true"><Path/><GpuParticleSystemOnPath/></node>)",
        R"(<node name="b" layer="UI"><Path/><GpuParticleSystemOnPath/></node>)",
        R"(<node name="c" layer="main"><Path/><GpuParticleSystemOnPath visible="false"/></node>)",
        R"(<node name="d" layer="main"><Path/><GpuParticleSystemOnPath staticParticles="false"/></node>)",
    };
    for (const char* xml : cases) {
        SCOPED_TRACE(xml);
        GpuParticleSystemOnPath* system = bake(xml);
        ASSERT_NE(system, nullptr);
        EXPECT_FALSE(system->baked());
        EXPECT_TRUE(system->active());
        // A node switched off as after baking would leave the particles neither in the soup nor on
        // screen.
        EXPECT_TRUE(system->owner()->active());
    }
    EXPECT_EQ(soup(), nullptr);
}

TEST_F(PathParticlesGL, WithoutKeptNoiseTheSystemDrawsInsteadOfBaking)
{
    useTestNoise(false);
    GpuParticleSystemOnPath* system =
        bake(R"(<node name="n" layer="main"><Path points="0 0, 8 0, 8 8"/><GpuParticleSystemOnPath/></node>)");
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(system->baked());
    EXPECT_TRUE(system->owner()->active());
    // Leaves the start phase, so that the frame shows the system submitting its own draw.
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    EXPECT_EQ(registeredFrame(camera).size(), 1u);
}

TEST_F(PathParticlesGL, MoreParticlesThanTheBakingLimitDrawThemselves)
{
    struct Case {
        const char* instanceCount;
        // The count the system holds after loading: the first is below the instance limit and
        // stays, the second is cut to it.
        u32 kept;
    };
    // 349526 default triangles are 1048578 vertices, two past the limit.
    const Case cases[] = {{"349526", 349526}, {"4294967295", GpuEffects::MaxInstances}};
    // 349526 * 3 = 1048578, while one particle fewer would give 1048575 and fit. The count is not
    // lowered to make it fit; the whole system is left out of the soup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instanceCount);
        KRN::Test::LogCapture log;
        GpuParticleSystemOnPath* system =
            bake(std::string(R"(<node name="n" layer="main"><Path points="0 0, 8 0, 8 8"/>)") +
                 R"(<GpuParticleSystemOnPath instanceCount=")" + c.instanceCount + R"("/></node>)");
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->instanceCount(), c.kept);
        EXPECT_FALSE(system->baked());
        EXPECT_TRUE(system->active());
        EXPECT_TRUE(system->owner()->active());
        // The size is checked before a soup is made, so a refused system leaves none behind.
        EXPECT_EQ(soup(), nullptr);
        EXPECT_NE(log.text().find("vertices to bake; the system draws itself"), std::string::npos) << log.text();
        NodeManager::destroy(system->owner(), false);
    }
}

TEST_F(PathParticlesGL, ANodeWithAFourthComponentKeepsRunning)
{
    // Path, system and two Sizers make four components. The node has to stay on for the Sizers'
    // sake, so only the system is switched off.
    GpuParticleSystemOnPath* system = bake(R"(<node name="n" layer="main"><Path points="0 0, 8 0, 8 8"/>)"
                                           R"(<GpuParticleSystemOnPath/><Sizer/><Sizer/></node>)");
    ASSERT_TRUE(system && system->baked());
    EXPECT_TRUE(system->owner()->active());
    EXPECT_FALSE(system->active());
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    EXPECT_TRUE(registeredFrame(camera).empty()) << "the baked system submits nothing";
}

TEST_F(PathParticlesGL, DrawnSystemsSendTheirPathToTheShader)
{
    // Undoes the state from SetUp before the load, so the system is not baked although rendering
    // to the soup is on.
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    GpuParticleSystemOnPath* system = bake(R"(<node name="n" layer="main"><Path closed="false" points="0 0, 8 0, 8 8"/>)"
                                           R"(<GpuParticleSystemOnPath spawnInArea="true" scaleRange="3 3"/></node>)");
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(system->baked()) << "made after the start";
    const GLuint program = system->materialInUse()->shader()->program();
    glUseProgram(program);
    system->onPreRender();
    float points[6] = {};
    // Starting at -1 keeps a query that wrote nothing from passing for the expected 0 of an open
    // path.
    GLint count = -1, closed = -1, area = -1;
    glGetUniformfv(program, glGetUniformLocation(program, "u_pathPoints"), points);
    // glGetUniformfv returns a single array element, so each point is asked for by its own
    // location.
    glGetUniformfv(program, glGetUniformLocation(program, "u_pathPoints[1]"), points + 2);
    glGetUniformfv(program, glGetUniformLocation(program, "u_pathPoints[2]"), points + 4);
    glGetUniformiv(program, glGetUniformLocation(program, "u_numPathPoints"), &count);
    glGetUniformiv(program, glGetUniformLocation(program, "u_closed"), &closed);
    glGetUniformiv(program, glGetUniformLocation(program, "u_spawnInArea"), &area);
    glUseProgram(0);
    EXPECT_EQ(std::vector<float>(points, points + 6), (std::vector<float>{0, 0, 8, 0, 8, 8}));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(area, 1);
    Singleton<Korrin>::instance()->setCurrentTime(0.5); // half the particles are out
    frame();
    // The clock is a singleton that outlives the test, so it is put back before the pixels are
    // read.
    Singleton<Korrin>::instance()->setCurrentTime(0.0);
    int lit = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            lit += at(x, y)[0] > 0 ? 1 : 0;
    // Noise decides where in the area the particles land, so the check is only that some pixel is
    // lit, not which.
    EXPECT_GT(lit, 0);
}

} // namespace
