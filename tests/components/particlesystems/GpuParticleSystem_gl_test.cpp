// Stateless GPU particles with the global resources ("noise", "psStateless"),
// drawn through "camera1" and read back.
#include "components/rendering/RenderingTest.h"

#include "Korrin/Korrin.h"
#include "components/geometry/Path.h"
#include "components/particlesystems/GpuEffects.h"
#include "components/particlesystems/GpuParticleSystem.h"
#include "core/Layer.h"
#include "graphics/MaterialManager.h"
#include "graphics/Shader.h"
#include "graphics/ShaderManager.h"
#include "core/EventManager.h"

#include <algorithm>

using namespace KRN;
using KRN::Test::RenderingGL;

namespace {

// The result ends in a slash, so a shader program's file name can follow it directly. The
// instancing test hands it to createDefFromXml as both of that call's folder arguments.
std::string fixtureFolder() { return KRN::Test::testDir() + "/components/particlesystems/fixtures/"; }

// Adds a loader for particle systems and a way to read their uniforms back. The tests move the
// engine clock and one of them switches on rendering to soup, so the fixture puts both back
// afterwards.
class GpuParticlesGL : public RenderingGL {
protected:
    void TearDown() override
    {
        // The clock belongs to a singleton that outlives the test. Left at 9, say, it would give
        // the next test's systems a different spawn time. Both resets run while the base fixture
        // is still set up.
        Singleton<Korrin>::instance()->setCurrentTime(0.0);
        manager->setRenderToSoup(false);
        RenderingGL::TearDown();
    }

    GpuParticleSystem* loadSystem(const std::string& xml) { return loadRenderer<GpuParticleSystem>(xml.c_str()); }

    // The uniform's value in the material's program after onPreRender.
    std::vector<float> uniformAfterPreRender(GpuParticleSystem* system, const char* name, int count)
    {
        // The program is made current before onPreRender because glUniform calls write to
        // whichever program is in use. Reading back needs only the program's name, so the order of
        // the later calls matters less.
        const Shader* shader = system->materialInUse()->shader();
        glUseProgram(shader->program());
        system->onPreRender();
        // The -99 marks values that were not written: for a name the program does not have,
        // glGetUniformfv raises an error and leaves the buffer alone. The count must cover all
        // components of the uniform, since GL writes as many floats as its type holds.
        std::vector<float> values(size_t(count), -99.0f);
        glGetUniformfv(shader->program(), glGetUniformLocation(shader->program(), name), values.data());
        glUseProgram(0);
        return values;
    }
};

TEST_F(GpuParticlesGL, OnlyTheParticleMaterialsAreKept)
{
    // The first three names all end up as psStateless, while the two particle materials stay as
    // configured. A wrong name is replaced and not reported as a failure to load: the system still
    // comes back non-null.
    const std::pair<const char*, const char*> cases[] = {
        {"defaultMaterial", "psStateless"},
        {"textured", "psStateless"},
        {"noSuchMaterial", "psStateless"},
        {"psStatelessOverlay", "psStatelessOverlay"},
        {"psStateless", "psStateless"},
    };
    for (const auto& [configured, used] : cases) {
        SCOPED_TRACE(configured);
        GpuParticleSystem* system =
            loadSystem(std::string(R"(<node name="n"><GpuParticleSystem material=")") + configured + "\"/></node>");
        ASSERT_NE(system, nullptr);
        EXPECT_STREQ(system->material().c_str(), used);
        // The next round loads another node called "n", so this one is destroyed first and each
        // name is tried on a system of its own.
        NodeManager::destroy(system->owner(), false);
    }
}

TEST_F(GpuParticlesGL, TheDefaultShapeIsOneTriangleAtTheLayerDepthDrawnPerParticle)
{
    GpuParticleSystem* system = loadSystem(R"(<node name="n" layer="main"><GpuParticleSystem layerZ="3"/></node>)");
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(system->ready());
    // The XML sets neither a shape node nor an instance count, so what is registered here shows
    // the defaults: one face, a three-cornered template and 100 instances of it.
    const auto faces = registeredFrame(camera);
    ASSERT_EQ(faces.size(), 1u);
    const DrawnFace& face = faces[0];
    EXPECT_EQ(face.face.instanceCount, 100u);
    EXPECT_EQ(face.primitive, 4u);
    ASSERT_EQ(face.vertexCount(), 3u);
    // The template is one unit wide and one unit high about the origin. All instances share these
    // three corners; one face with an instance count stands for the 100 particles, not 100 faces.
    EXPECT_EQ(face.position(0), V2f(-0.5f, -0.5f));
    EXPECT_EQ(face.position(1), V2f(0.5f, -0.5f));
    EXPECT_EQ(face.position(2), V2f(0.0f, 0.5f));
    // The depth sits in the vertices themselves. It is worked out from layerZ and the layer the
    // owner effectively has, so the expected value uses the same two inputs.
    for (u32 i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(face.z(i), Layer::depth(3.0f, system->owner()->effectiveLayer()));
    // The face is bound to the noise texture, although the XML names no texture at all.
    EXPECT_EQ(face.face.textureName, system->noiseTexture()->glTexture());

    // Hidden or switched off: nothing is submitted.
    system->setVisible(false);
    EXPECT_TRUE(registeredFrame(camera).empty());
    // Visibility is restored before the system is switched off, so the second empty frame can only
    // come from setActive and not from the earlier hiding.
    system->setVisible(true);
    system->setActive(false);
    EXPECT_TRUE(registeredFrame(camera).empty());
}

TEST_F(GpuParticlesGL, AShapePathOfAQuadAndATriangleGivesNineVerticesFannedFromEachPiece)
{
    // Concave at (2, 2): one quadrilateral and one triangle.
    GpuParticleSystem* system = loadSystem(R"(<node name="n" layer="main">)"
                                           R"(<node name="shape"><Path points="0 0, 4 0, 6 2, 4 4, 0 4, 2 2"/></node>)"
                                           R"(<GpuParticleSystem shapeNode="owner.shape"/></node>)");
    ASSERT_NE(system, nullptr);
    const Path* path = Node::find(system->owner(), "owner.shape")->getComponent<Path>();
    std::vector<b2Polygon> pieces;
    ASSERT_EQ(path->getConvexPolygons(pieces, 64), 2);
    // The test does not rely on which piece the decomposition returns first, so it compares sorted
    // sizes. The vertices below are still checked in the order of the pieces, because the system
    // walks them in that same order.
    std::vector<int> sizes{pieces[0].vertexCount, pieces[1].vertexCount};
    std::sort(sizes.begin(), sizes.end());
    ASSERT_EQ(sizes, (std::vector<int>{3, 4}));

    const std::vector<V3f>& shape = system->shapeVertices();
    ASSERT_EQ(shape.size(), 9u);
    size_t at = 0;
    // Each piece is a fan around its corner 0. For the quadrilateral k = 2 gives corners 0, 1, 2
    // and k = 3 gives 0, 2, 3; for the triangle only k = 2 runs. The index at moves on by 3 per
    // triangle and carries over from one piece to the next.
    for (const b2Polygon& piece : pieces)
        for (int k = 2; k < piece.vertexCount; ++k, at += 3) {
            // Converting to V2f drops z, so only the outline is compared here.
            EXPECT_EQ(V2f(shape[at]), V2f(piece.x[0], piece.y[0]));
            EXPECT_EQ(V2f(shape[at + 1]), V2f(piece.x[size_t(k - 1)], piece.y[size_t(k - 1)]));
            EXPECT_EQ(V2f(shape[at + 2]), V2f(piece.x[size_t(k)], piece.y[size_t(k)]));
        }

    // A node without a path gives the default triangle; a path of no piece no face.
    system->setShapeNode(Symbolize("owner.nothing"));
    EXPECT_EQ(system->shapeVertices().size(), 3u);
    loadSystem(R"(<node name="flat" layer="main"><node name="line"><Path points="0 0, 1 1, 2 2"/></node>)"
               R"(<GpuParticleSystem shapeNode="owner.line"/></node>)");
    // The three points of the second system lie on one line and enclose no area. The single face
    // counted here is the first system's, which now draws its default triangle.
    const auto faces = registeredFrame(camera);
    EXPECT_EQ(faces.size(), 1u) << "the flat shape adds no face";
}

TEST_F(GpuParticlesGL, OnlyTheOwnNodesEventsRebuildTheShape)
{
    GpuParticleSystem* system = loadSystem(R"(<node name="n" layer="main">)"
                                           R"(<node name="shape"><Path points="0 0, 4 0, 4 4"/></node>)"
                                           R"(<GpuParticleSystem shapeNode="owner.shape"/></node>)");
    ASSERT_NE(system, nullptr);
    Node* shapeNode = Node::find(system->owner(), "owner.shape");
    Path* path = shapeNode->getComponent<Path>();
    // The points are assigned straight to the field, so the system hears nothing of the change
    // until an event is emitted. Its shape still comes from the old three points.
    path->points = {V2f(0, 0), V2f(8, 0), V2f(8, 8), V2f(0, 8)};
    Singleton<EventManager>::instance()->emitNodeEvent(shapeNode, "pathChanged", nullptr);
    EXPECT_EQ(system->shapeVertices().size(), 3u) << "the shape node's own event changes nothing";
    // The same event from the system's own node makes it read the path again. The square now found
    // there gives 4 - 2 = 2 triangles, hence 6 vertices. Whoever edits a shape node has to raise
    // the event on the owner of the system.
    Singleton<EventManager>::instance()->emitNodeEvent(system->owner(), "pathChanged", nullptr);
    EXPECT_EQ(system->shapeVertices().size(), 6u);

    // Only z is compared, before and after. No event is emitted by hand here: setLayerZ itself
    // leads to the rebuild, and a greater layerZ gives a greater z.
    const float before = system->shapeVertices()[0].z;
    system->setLayerZ(12.0f);
    EXPECT_GT(system->shapeVertices()[0].z, before) << "depthChanged rebuilds at the new depth";
}

TEST_F(GpuParticlesGL, TheUniformsCarryTheSpawnAreaAndTheRestartTime)
{
    Korrin* korrin = Singleton<Korrin>::instance();
    // The clock is set before loading because the system takes its spawn time from it. This 2 is
    // what u_spawnTime shows below, and it stays 2 when the clock moves on to 5.
    korrin->setCurrentTime(2.0);
    GpuParticleSystem* system = loadSystem(R"(<node name="n" layer="main"><GpuParticleSystem size="4 2" )"
                                           R"(instanceCount="7" force="1 2" centrifugal="true"/></node>)");
    ASSERT_NE(system, nullptr);
    // The range is ordered least x, greatest x, least y, greatest y. It is centred on the node, so
    // size 4 by 2 becomes -2 to 2 and -1 to 1.
    EXPECT_EQ(uniformAfterPreRender(system, "u_spawnPosRange", 4), (std::vector<float>{-2, 2, -1, 1}));
    EXPECT_EQ(uniformAfterPreRender(system, "u_force", 2), (std::vector<float>{1, 2}));
    // The instance count reaches the shader as a float, so the value 7 can be compared exactly.
    EXPECT_EQ(uniformAfterPreRender(system, "u_particlesInSystem", 1), (std::vector<float>{7}));
    EXPECT_EQ(uniformAfterPreRender(system, "u_spawnTime", 1), (std::vector<float>{2}));

    korrin->setCurrentTime(5.0);
    system->setActive(false);
    EXPECT_EQ(system->spawnTime(), 2.0f) << "switching off stops nothing";
    // Switching on again is a restart: the spawn time jumps from 2 to the clock's present 5. The
    // switch to inactive alone had left it at 2.
    system->setActive(true);
    EXPECT_EQ(uniformAfterPreRender(system, "u_spawnTime", 1), (std::vector<float>{5}));
    korrin->setCurrentTime(9.0);
    // A reset restarts an active system in the same way, without switching it off first, and the
    // new spawn time can be read before another pre-render.
    system->reset();
    EXPECT_EQ(system->spawnTime(), 9.0f);
}

TEST_F(GpuParticlesGL, PersistentOnlyWhileTheLevelBakesAndThenTheShapeStays)
{
    // Two conditions must hold together when a system loads: rendering to soup is on and the scene
    // is starting. The second system loads with the flag still on but the scene running, and so is
    // not persistent.
    manager->setRenderToSoup(true);
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneStarting);
    GpuParticleSystem* baked = loadSystem(R"(<node name="a" layer="main"><GpuParticleSystem/></node>)");
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    GpuParticleSystem* late = loadSystem(R"(<node name="b" layer="main"><GpuParticleSystem/></node>)");
    ASSERT_TRUE(baked && late);
    EXPECT_TRUE(baked->persistent());
    EXPECT_FALSE(late->persistent());
    // Persistence also shows in the render mask, so the flag and the mask have to agree.
    EXPECT_EQ(RenderMask::getMaskValue(baked->renderMask(), RenderMask::Persistent), 1u);

    // After the start a persistent shape keeps its triangle.
    Node* shape = NodeManager::createFromXml(
        KRN::Test::XmlElement(R"(<node name="s"><Path points="0 0, 4 0, 4 4, 0 4"/></node>)").get(), FixedSymbolize("level"));
    // The child is attached before the shape node is set, because "owner.s" is looked up through
    // the owner and the setter resolves it immediately.
    baked->owner()->addChild(shape->handle);
    baked->setShapeNode(Symbolize("owner.s"));
    // The square would give 6 vertices, as it does for the other system below. Staying at 3 shows
    // that the persistent system ignored the new shape.
    EXPECT_EQ(baked->shapeVertices().size(), 3u);
    Node* lateShape = NodeManager::createFromXml(
        KRN::Test::XmlElement(R"(<node name="s"><Path points="0 0, 4 0, 4 4, 0 4"/></node>)").get(), FixedSymbolize("level"));
    late->owner()->addChild(lateShape->handle);
    late->setShapeNode(Symbolize("owner.s"));
    EXPECT_EQ(late->shapeVertices().size(), 6u);
    // Both systems are still drawn, with one face each; being persistent does not take a system
    // out of the camera's frame.
    EXPECT_EQ(registeredFrame(camera).size(), 2u);
}

TEST_F(GpuParticlesGL, TheSafeFrameDecidesWhetherANodeJustOutOfViewIsDrawn)
{
    // The view spans -32 to 32; the node's box reaches from 34 to 36.
    GpuParticleSystem* system =
        loadSystem(R"(<node name="n" layer="main" position="35 0"><GpuParticleSystem size="2 2"/></node>)");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(registeredFrame(camera).size(), 1u) << "1.2 reaches 38.4";
    // At 1.0 the limit is the view's own edge at 32, short of the box's near side at 34. At the
    // default 1.2 it was 32 * 1.2 = 38.4, past 34, so the node counted as visible.
    system->safeFrame = 1.0f;
    EXPECT_TRUE(registeredFrame(camera).empty());
}

TEST_F(GpuParticlesGL, EachInstanceIsDrawnAndZeroInstancesDrawOnce)
{
    // The pixel counts below rest on each instance being drawn separately, so the test stops here
    // if instancing cannot be used.
    ASSERT_TRUE(GpuEffects::instancingAvailable());
    ShaderManager* shaders = Singleton<ShaderManager>::instance();
    MaterialManager* materials = Singleton<MaterialManager>::instance();
    const std::string folder = fixtureFolder();
    KRN::Test::XmlElement shaderXml(R"(<shader vertexProgram="instancePixel.vsh" fragmentProgram="instancePixel.fsh"/>)");
    // The unique_ptr owns the definition and load only gets the bare pointer, so the definition
    // has to stay alive until that call is over. The material below is handled alike.
    std::unique_ptr<Shader::Def> shaderDef(shaders->createDefFromXml(shaderXml.get(), folder.c_str(), folder.c_str()));
    ASSERT_NE(shaders->load(FixedSymbolize("instancePixel"), shaderDef.get()), nullptr);
    // The shader is loaded first, since the material refers to it by name. The material in turn
    // has to exist before the system that asks for it.
    KRN::Test::XmlElement materialXml(R"(<material shader="instancePixel"/>)");
    std::unique_ptr<Material::Def> materialDef(materials->createDefFromXml(materialXml.get()));
    // An allowed material name the global resources do not use.
    ASSERT_NE(materials->load(FixedSymbolize("psWindStreamsSimulationMaterial"), materialDef.get()), nullptr);

    GpuParticleSystem* system = loadSystem(R"(<node name="n" layer="main"><GpuParticleSystem )"
                                           R"(material="psWindStreamsSimulationMaterial" instanceCount="64" size="64 4"/></node>)");
    ASSERT_NE(system, nullptr);
    frame();
    // The fixture shader lights one pixel column per instance, so the number of lit pixels along
    // row 32 is the number of instances drawn. Row 40 has to stay dark, which shows that the
    // pixels keep to their row.
    int lit = 0;
    for (int x = 0; x < 64; ++x)
        lit += at(x, 32)[0] == 255 ? 1 : 0;
    EXPECT_EQ(lit, 64);
    EXPECT_EQ(at(10, 40)[0], 0);

    // With 20 instances the columns 0 to 19 are lit. Checking 19 and 20 pins down the edge, which
    // the count of 20 alone would not do.
    system->setInstanceCount(20);
    frame();
    lit = 0;
    for (int x = 0; x < 64; ++x)
        lit += at(x, 32)[0] == 255 ? 1 : 0;
    EXPECT_EQ(lit, 20);
    EXPECT_EQ(at(19, 32)[0], 255);
    EXPECT_EQ(at(20, 32)[0], 0);

    // Not instanced: only instance 0.
    system->setInstanceCount(0);
    frame();
    EXPECT_EQ(at(0, 32)[0], 255);
    EXPECT_EQ(at(1, 32)[0], 0);

    // The order runs from user to used: the system goes before its material and the material
    // before its shader. Loading the global resources then fills the borrowed material name again
    // for the tests that follow.
    NodeManager::destroy(system->owner(), false);
    materials->unload(FixedSymbolize("psWindStreamsSimulationMaterial"));
    shaders->unload(FixedSymbolize("instancePixel"));
    EXPECT_TRUE(KRN::Test::loadGlobalResources()) << "what the global resources hold under that name is back";
}

TEST_F(GpuParticlesGL, TheStatelessShaderShowsParticlesOfTheBlendColour)
{
    // The system is loaded at time 0 and drawn at 0.5, so its particles have had half a second to
    // appear. With zero force they do not drift out of the spawn area.
    Singleton<Korrin>::instance()->setCurrentTime(0.0);
    GpuParticleSystem* system = loadSystem(R"(<node name="n" layer="main"><GpuParticleSystem size="40 40" )"
                                           R"(scaleRange="3 3" force="0 0" emissionRate="100000" )"
                                           R"(blendColor="0 1 0 1" instanceCount="400"/></node>)");
    ASSERT_NE(system, nullptr);
    Singleton<Korrin>::instance()->setCurrentTime(0.5);
    frame();
    int green = 0, other = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const auto p = at(x, y);
            // Even a faint trace of green counts as a particle. The blend colour has no red or
            // blue, so a pixel with either of them is counted as wrong.
            if (p[1] > 0)
                ++green;
            if (p[0] || p[2])
                ++other;
            // The area reaches 20 from the centre and a triangle scaled by 3 another 1.5, which
            // makes 21.5 pixels at one pixel per unit. The limit of 23 leaves a little room for
            // rounding at the edges.
            if (p[1] > 0 && (std::abs(x - 32) > 23 || std::abs(y - 32) > 23))
                ADD_FAILURE() << "a particle outside the spawn area at " << x << " " << y;
        }
    // Particles can overlap, so the test asks for a minimum of green pixels and not for an exact
    // number.
    EXPECT_GT(green, 100);
    EXPECT_EQ(other, 0);
}

} // namespace
