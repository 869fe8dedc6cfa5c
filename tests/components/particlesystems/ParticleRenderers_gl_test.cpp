// Particle renderers with the global resources: the faces they register and
// what "camera1" shows of them.
#include "../rendering/RenderingTest.h"

#include "Korrin/Korrin.h"
#include "components/particlesystems/ParticleRenderers.h"
#include "components/particlesystems/ParticleSystem.h"
#include "graphics/TextureManager.h"

#include <cmath>
#include <string>
#include <vector>

using namespace KRN;
using KRN::Test::RenderingGL;
using KRN::Test::Pixel;
using KRN::Test::Black;
using KRN::Test::Green;

namespace {

// Builds a node with a burst emitter and its renderers from level XML, writes known values into
// the particle slots, and checks the result as vertices of the registered faces or, in the last
// two tests, as drawn pixels. A test calls emitter() first, then renderer() or inOrder() to reach
// what it changes, then faces() or frame(). Speed is 0, so a position written by hand still holds
// after a tick. A face list is a snapshot: a change to a particle or renderer shows only in one
// fetched afterwards.
class ParticleRenderersGL : public RenderingGL {
protected:
    // The base class tears down first, while the Korrin singleton still exists; destroying the
    // instance afterwards gives the next test a fresh one.
    void TearDown() override
    {
        RenderingGL::TearDown();
        Singleton<Korrin>::destroyInstance();
    }

    // A node "p" with a burst emitter of `count` still particles (rate
    // count - 1 over lifetime 1) and the given renderer.
    ParticleSystem* emitter(int count, const std::string& attributes, const std::string& renderer,
                            const std::string& nodeAttributes = "name=\"p\"")
    {
        // The quota is the rate times the lifetime, cut to a whole number, plus one. A count of 10
        // gives rate 9.5, so 9.5 + 1 = 10.5 is cut to 10; the half keeps the product clear of a
        // whole number, where rounding could tip it.
        const std::string xml = "<node layer=\"main\" " + nodeAttributes +
                                "><ParticleSystem needsCamera=\"false\" burst=\"true\" speed=\"0\" emissionRate=\"" +
                                std::to_string(count - 1) + ".5\" " + attributes + "/>" + renderer + "</node>";
        Node* node = load(xml.c_str());
        ParticleSystem* s = node ? node->getComponent<ParticleSystem>() : nullptr;
        // A ribbon switches the birth-order list on at level start, which resets the emitter and
        // drops the burst made at creation. After a reset a burst waits for the camera test, so
        // FrameSimulate must run before the tick.
        if (s && s->particleCount() == 0) { // a ribbon's reset: the next tick bursts
            s->update(UpdateStage::FrameSimulate);
            s->update(UpdateStage::TickPostPhysics);
        }
        EXPECT_EQ(s ? s->particleCount() : 0, count);
        return s;
    }

    template <class T>
    static T* renderer(ParticleSystem* s)
    {
        return s->owner()->getComponent<T>();
    }

    // The system's particles in birth order.
    static std::vector<Particle*> inOrder(ParticleSystem* s)
    {
        // The pointers name slots, not particles: when a death moves another particle into a freed
        // slot, an old pointer shows the newcomer, so the list must be fetched again after a tick.
        // The limit of 400 lies above the largest quota, 301, and ends the walk should the links
        // ever form a loop.
        std::vector<Particle*> out;
        for (u32 i = s->firstParticle(); i != Particle::None && out.size() < 400; i = s->particles()[i].next)
            out.push_back(&s->particles()[i]);
        return out;
    }

    std::vector<DrawnFace> faces() { return registeredFrame(camera); }
};

TEST_F(ParticleRenderersGL, AQuadPerParticleInOneFaceOfNineFloatVertices)
{
    ParticleSystem* s = emitter(10, "", "<ParticleRenderer/>");
    auto* quads = renderer<ParticleRenderer>(s);
    EXPECT_STREQ(quads->material().c_str(), "particles");
    EXPECT_EQ(RenderMask::getVertexSize(quads->renderMask()), 9u);
    for (i32 i = 0; i < 10; ++i)
        s->particles()[i].position = V2f(float(i), 0.0f);
    std::vector<DrawnFace> drawn = faces();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].primitive, 4u);
    EXPECT_EQ(drawn[0].vertexSize, 9u);
    // Ten quads of two separate triangles: 10 x 6 = 60 vertices. Vertex 6 is therefore the first
    // corner of the second quad, at 1 - 0.5 = 0.5.
    ASSERT_EQ(drawn[0].vertexCount(), 60u);
    EXPECT_FLOAT_EQ(drawn[0].z(0), Layer::depth(quads));
    // Slot order without keepOrder: the first quad is slot 0's.
    EXPECT_FLOAT_EQ(drawn[0].position(0).x, -0.5f);
    EXPECT_FLOAT_EQ(drawn[0].position(6).x, 0.5f);
    // Colour per vertex: the particle's.
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(drawn[0].vertices[5 + k], s->particles()[0].color[k]);

    // A hidden renderer and an emitter without particles both register no face at all, rather than
    // an empty one.
    quads->setVisible(false);
    EXPECT_TRUE(faces().empty());
    quads->setVisible(true);
    s->reset();
    EXPECT_TRUE(faces().empty());
}

TEST_F(ParticleRenderersGL, WithKeepOrderTheOldestQuadComesFirst)
{
    ParticleSystem* s = emitter(3, R"(keepOrder="true")", "<ParticleRenderer/>");
    ASSERT_EQ(s->particleCount(), 3);
    std::vector<Particle*> order = inOrder(s);
    ASSERT_EQ(order.size(), 3u);
    for (int i = 0; i < 3; ++i)
        order[size_t(i)]->position = V2f(10.0f * float(i), 0.0f);
    // Slot 0 (oldest) moves to the end of the slots by a death and a birth.
    s->particles()[0].lifetime = 0.0f;
    // With the burst off, the tick only removes the dead particle. The last slot's particle, at x
    // = 20, fills slot 0, so slot order and birth order now differ.
    s->burst = false;
    s->update(UpdateStage::TickPostPhysics);
    ASSERT_EQ(s->particleCount(), 2);
    std::vector<DrawnFace> drawn = faces();
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].vertexCount(), 12u);
    order = inOrder(s);
    EXPECT_FLOAT_EQ(drawn[0].position(0).x, order[0]->position.x - 0.5f);
    EXPECT_FLOAT_EQ(drawn[0].position(0).x, 9.5f); // the second born, now in slot 1
    EXPECT_FLOAT_EQ(drawn[0].position(6).x, 19.5f); // the youngest, moved into slot 0
}

TEST_F(ParticleRenderersGL, QuadCornersAreScaledTurnedAndShifted)
{
    ParticleSystem* s = emitter(1, "", R"(<ParticleRenderer rotate="true"/>)");
    Particle& p = s->particles()[0];
    p.size = V2f(2.0f, 1.0f);
    p.rotation = 90.0f;
    p.position = V2f(10.0f, 0.0f);
    std::vector<DrawnFace> drawn = faces();
    ASSERT_EQ(drawn.size(), 1u);
    // The corner (-0.5, -0.5) is scaled to (-1, -0.5), turned by 90 degrees to (0.5, -1), then
    // shifted by (10, 0) to (10.5, -1). Turning before scaling would give (11, -0.5) instead.
    EXPECT_NEAR(drawn[0].position(0).x, 10.5f, 1e-5f);
    EXPECT_NEAR(drawn[0].position(0).y, -1.0f, 1e-5f);
    renderer<ParticleRenderer>(s)->rotate = false;
    drawn = faces();
    EXPECT_NEAR(drawn[0].position(0).x, 9.0f, 1e-5f);
    EXPECT_NEAR(drawn[0].position(0).y, -0.5f, 1e-5f);
}

TEST_F(ParticleRenderersGL, TheFrameIsTruncatedAndClampedToTheTexturesFrames)
{
    ParticleSystem* s = emitter(1, "", R"(<ParticleRenderer texture="defaultTexture"/>)");
    auto* quads = renderer<ParticleRenderer>(s);
    quads->setTexture(Symbolize("grid2x2")); // the second texture's table only
    ASSERT_EQ(quads->frameCount(), 4u);
    // Four frames of six vertices with two texture coordinates each make 48 floats. setTexture()
    // has to replace the table of the first texture; appending to it would give more.
    EXPECT_EQ(quads->frameTable().size(), 48u);
    const std::vector<float>& table = quads->frameTable();
    struct Case {
        float frame;
        u32 shown;
    };
    // 2.9 is cut to 2, not rounded to 3. 1e30 fits no 32-bit integer, and converting such a float
    // is undefined in C++, so the limit has to be applied before the conversion.
    for (const Case& c : {Case{2.9f, 2}, Case{0.0f, 0}, Case{7.0f, 3}, Case{-1.0f, 0}, Case{1e30f, 3}}) {
        SCOPED_TRACE(c.frame);
        s->particles()[0].frame = c.frame;
        std::vector<DrawnFace> drawn = faces();
        ASSERT_EQ(drawn.size(), 1u);
        for (int k = 0; k < 6; ++k) {
            // Texture coordinates are floats 3 and 4 of a vertex's nine, and a frame starts at 12
            // times its index: for frame 2 and vertex 1 the pair is table[26] and table[27].
            EXPECT_EQ(drawn[0].vertices[size_t(k) * 9 + 3], table[c.shown * 12 + size_t(k) * 2]);
            EXPECT_EQ(drawn[0].vertices[size_t(k) * 9 + 4], table[c.shown * 12 + size_t(k) * 2 + 1]);
        }
    }
}

TEST_F(ParticleRenderersGL, TrianglesFilledAndOutlined)
{
    ParticleSystem* s = emitter(10, "", R"(<TriangleParticleRenderer/>)");
    auto* triangles = renderer<TriangleParticleRenderer>(s);
    EXPECT_STREQ(triangles->material().c_str(), "flatVColored");
    std::vector<DrawnFace> drawn = faces();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].primitive, 4u);
    EXPECT_EQ(drawn[0].vertexSize, 7u);
    EXPECT_EQ(drawn[0].vertexCount(), 30u);
    // An outline needs each of the three edges as its own pair of end points, so a triangle grows
    // from 3 to 6 vertices and ten of them from 30 to 60.
    triangles->setOutline(true);
    EXPECT_EQ(RenderMask::getMaskValue(triangles->renderMask(), RenderMask::Primitive), 1u);
    drawn = faces();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].primitive, 1u);
    EXPECT_EQ(drawn[0].vertexCount(), 60u);
}

TEST_F(ParticleRenderersGL, TheShapeTriangleComesFromAPath)
{
    ParticleSystem* s = emitter(1, "", R"(<Path points="0 0, 4 0, 0 2"/><TriangleParticleRenderer/>)");
    s->particles()[0].position = V2f(1.0f, 1.0f);
    s->particles()[0].size = V2f(2.0f, 2.0f);
    std::vector<DrawnFace> drawn = faces();
    ASSERT_EQ(drawn.size(), 1u);
    // Path points are multiplied by the particle's size and then moved to its position: (4, 0)
    // becomes (8, 0) and then (9, 1), and (0, 2) becomes (1, 5).
    EXPECT_EQ(drawn[0].position(0), V2f(1.0f, 1.0f));
    EXPECT_EQ(drawn[0].position(1), V2f(9.0f, 1.0f));
    EXPECT_EQ(drawn[0].position(2), V2f(1.0f, 5.0f));
}

TEST_F(ParticleRenderersGL, ARibbonJoinsTheParticlesInBirthOrder)
{
    ParticleSystem* s = emitter(3, "", "<RibbonParticleRenderer/>");
    EXPECT_TRUE(s->keepOrder()); // switched on when the level started
    std::vector<Particle*> order = inOrder(s);
    ASSERT_EQ(order.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        order[size_t(i)]->position = V2f(float(i), 0.0f);
        order[size_t(i)]->size = V2f(1.0f, 1.0f);
    }
    std::vector<DrawnFace> drawn = faces();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].primitive, 5u);
    // Three particles give two pairs of vertices. A pair needs the direction to a later particle,
    // so the youngest only aims the pair before it and gets none itself.
    ASSERT_EQ(drawn[0].vertexCount(), 4u);
    // For a direction (dx, dy) the first vertex of a pair lies half the size along (dy, -dx) and
    // the second opposite. Along x that is (0, -0.5) and (0, 0.5).
    const V2f expected[4] = {{0.0f, -0.5f}, {0.0f, 0.5f}, {1.0f, -0.5f}, {1.0f, 0.5f}};
    // The coordinate along the ribbon is the place in birth order divided by the particle count,
    // so the second pair has 1/3 and the ribbon never reaches 1.
    const float t[4] = {0.0f, 0.0f, 1.0f / 3.0f, 1.0f / 3.0f};
    for (u32 k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(drawn[0].position(k).x, expected[k].x, 1e-5f);
        EXPECT_NEAR(drawn[0].position(k).y, expected[k].y, 1e-5f);
        EXPECT_NEAR(drawn[0].vertices[k * 9 + 3], t[k], 1e-6f);
        EXPECT_EQ(drawn[0].vertices[k * 9 + 4], float(k % 2));
    }

    // The second on the first: the first pair looks at the third.
    order[1]->position = V2f(0.0f, 0.0f);
    order[2]->position = V2f(0.0f, 2.0f);
    // The direction to the third particle is (0, 1), so the first vertex moves to x = 0.5.
    // Dividing by the zero distance to the second would give no usable direction.
    drawn = faces();
    EXPECT_NEAR(drawn[0].position(0).x, 0.5f, 1e-5f);
    EXPECT_NEAR(drawn[0].position(0).y, 0.0f, 1e-5f);
    // All at one point: the first pair takes (0, 1), an offset along x, and
    // the next pair the one before.
    order[2]->position = V2f(0.0f, 0.0f);
    drawn = faces();
    EXPECT_NEAR(drawn[0].position(0).x, 0.5f, 1e-5f);
    EXPECT_NEAR(drawn[0].position(2).x, 0.5f, 1e-5f);
    EXPECT_NEAR(drawn[0].position(3).x, -0.5f, 1e-5f);

    // Two particles or fewer, or a system without its list: no ribbon.
    s->setKeepOrder(false);
    // Switching the list off has emptied the emitter, so a tick gives the burst its chance;
    // without particles, the missing face would say nothing about the missing list.
    s->update(UpdateStage::TickPostPhysics);
    EXPECT_TRUE(faces().empty());
}

TEST_F(ParticleRenderersGL, WorldPositionsAreNotTransformedTwice)
{
    ParticleSystem* s = emitter(3, "", "<ParticleRenderer/><RibbonParticleRenderer/><TriangleParticleRenderer/>");
    ASSERT_TRUE(s->useNodeWorldPosition);
    // Particles born at the node's world position must not be moved by the node again. The quad
    // renderer drops the node transform on load, the triangle renderer only when it draws, so its
    // flag is still set here.
    EXPECT_FALSE(renderer<ParticleRenderer>(s)->useNodeTransform()); // at SceneLoaded
    EXPECT_TRUE(renderer<TriangleParticleRenderer>(s)->useNodeTransform());
    faces();
    EXPECT_FALSE(renderer<RibbonParticleRenderer>(s)->useNodeTransform()); // at the draw
    EXPECT_FALSE(renderer<TriangleParticleRenderer>(s)->useNodeTransform());

    ParticleSystem* local = emitter(3, R"(useNodeWorldPosition="false")", R"(<ParticleRenderer/>)", "name=\"q\"");
    // Without world positions, particles are placed relative to the node, so the renderer has to
    // keep the node transform.
    EXPECT_TRUE(renderer<ParticleRenderer>(local)->useNodeTransform());
}

TEST_F(ParticleRenderersGL, ABurstOfQuadsShowsWhereAndInTheColourBorn)
{
    emitter(4, R"(color="0 1 0 1" scale="6 6" useNodeWorldPosition="false")",
            R"(<ParticleRenderer texture="white"/>)", R"(name="p" position="10 -8")");
    frame();
    // World (x, y) falls on pixel (32 + x, 32 + y). The quads cover x from 7 to 13 and y from -11
    // to -5, so pixels (42, 24) and (40, 22) are inside, while 47 stands for x = 15, outside.
    // Black at (32, 32) shows that the node's position was applied.
    EXPECT_EQ(at(42, 24), Green);
    EXPECT_EQ(at(40, 22), Green);
    EXPECT_EQ(at(32, 32), Black);
    EXPECT_EQ(at(47, 24), Black);
}

TEST_F(ParticleRenderersGL, ARibbonIsDrawnBetweenItsParticles)
{
    ParticleSystem* s = emitter(3, R"(color="0 1 0 1")", R"(<RibbonParticleRenderer texture="white"/>)");
    std::vector<Particle*> order = inOrder(s);
    ASSERT_EQ(order.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        order[size_t(i)]->position = V2f(-16.0f + 16.0f * float(i), 0.0f);
        order[size_t(i)]->size = V2f(6.0f, 6.0f);
    }
    frame();
    EXPECT_EQ(at(24, 32), Green); // world (-8, 0)
    // Pixel (24, 34) is world y = 2, inside the half width of 3 but near the edge, so a lower
    // bound on green is enough. The pairs stand at x = -16 and 0, which leaves x = 8 uncovered.
    EXPECT_GT(at(24, 34)[1], 100);
    EXPECT_EQ(at(24, 40), Black);  // outside the width
    EXPECT_EQ(at(40, 32), Black);  // past the last pair
}

} // namespace
