// Renderers at the edge of the family without a GL context: textured path
// mapping, decorations, NURBS curves, flat rectangles, debug renderers,
// clones and nodes held inside the default camera.
#include "RenderingTest.h"

#include "common/NoticeRecorder.h"
#include "components/geometry/Path.h"
#include "components/rendering/DecoratedPathRenderer.h"
#include "components/rendering/LinkPointRenderer.h"
#include "components/rendering/NurbsRenderer.h"
#include "components/rendering/PrimitiveRenderer.h"
#include "components/rendering/RenderClone.h"
#include "components/rendering/TexturedPathRenderer.h"
#include "core/EventManager.h"

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace KRN;
using KRN::Test::CameraRenderingTest;
using KRN::Test::RenderingTest;

namespace {

// Joins the base fixture's camera with a notice recorder, so a test can check both the faces that
// reach the camera and the messages raised along the way.
class EdgeRendering : public CameraRenderingTest {
protected:
    // The tests write straight into Path's fields and then call this. The event is what tells the
    // path renderers on the node to rebuild, so reading their pieces or vertices without it would
    // check the old shape.
    static void pathChanged(Node* node) { the<EventManager>()->emitNodeEvent(node, "pathChanged", nullptr); }

    // Meant to be compared as a difference between two calls: the absolute value also holds
    // whatever was recorded earlier in the test, for example while loading.
    size_t notifications() const { return notices.mark(); }

    KRN::Test::NoticeRecorder notices;
};

// The (x, y, u, v) of each vertex of a list of (x y z u v).
struct TexturedVertex {
    // Depth, the third float in the list, is dropped, because the mapping checks compare only the
    // plane position with the texture coordinates.
    float x, y, u, v;
};
std::vector<TexturedVertex> texturedVertices(const std::vector<float>& list)
{
    std::vector<TexturedVertex> out;
    // The bound is written as i + 4 < size so that an empty list ends the loop at once, where size
    // - 4 would wrap around in unsigned arithmetic. A list of 30 floats gives i = 0, 5 ... 25,
    // hence six vertices.
    for (size_t i = 0; i + 4 < list.size(); i += 5)
        out.push_back({list[i], list[i + 1], list[i + 3], list[i + 4]});
    return out;
}

// With a scale of 64 the origin of the path falls on the middle of the texture, and v runs against
// y: u = x / 64 + 0.5 and v = 0.5 - y / 64. The corner (32, -32) therefore gets (1, 1) and (-32,
// 32) gets (0, 0).
TEST_F(EdgeRendering, ATexturedPathMapsItsLocalSpaceOnceARepeatOfScale)
{
    auto* fill = loadRenderer<TexturedPathRenderer>(
        R"(<node name="n"><Path points="-32 -32, 32 -32, 32 32, -32 32"/>)"
        R"(<TexturedPathRenderer scale="64 64"/></node>)");
    ASSERT_EQ(frame().size(), 1u); // one fan: the square is one convex piece
    ASSERT_EQ(fill->pieceVertices().size(), 1u);
    // Guards against a loop that passes because no vertex matched: the flag proves that the corner
    // (32, -32) was found and its coordinates compared.
    bool seen = false;
    for (const TexturedVertex& v : texturedVertices(fill->pieceVertices()[0]))
        if (v.x == 32.0f && v.y == -32.0f) {
            seen = true;
            EXPECT_FLOAT_EQ(v.u, 1.0f);
            EXPECT_FLOAT_EQ(v.v, 1.0f);
        } else if (v.x == -32.0f && v.y == 32.0f) {
            EXPECT_FLOAT_EQ(v.u, 0.0f);
            EXPECT_FLOAT_EQ(v.v, 0.0f);
        }
    EXPECT_TRUE(seen);

    // Offset shifts, relative scale spans the path's 128 units once per unit.
    auto* relative = loadRenderer<TexturedPathRenderer>(
        R"(<node name="r"><Path points="-64 -16, 64 -16, 64 16, -64 16"/>)"
        R"(<TexturedPathRenderer scale="1 1" offset="0.25 0" relativeScale="true"/></node>)");
    frame();
    // The 0.75 is the centring half plus the offset of 0.25. At x = -64 this gives u = 0.25 and at
    // x = 64 it gives 1.25, one whole repeat across the path.
    for (const TexturedVertex& v : texturedVertices(relative->pieceVertices()[0]))
        EXPECT_FLOAT_EQ(v.u, v.x / 128.0f + 0.75f) << v.x;
    // With the relative scale off, the same scale of 1 means one repeat for one local unit, so u
    // at x = 64 goes from 1.25 to 64.75. A frame runs before the vertices are read again.
    relative->setRelativeScale(false);
    frame();
    for (const TexturedVertex& v : texturedVertices(relative->pieceVertices()[0]))
        EXPECT_FLOAT_EQ(v.u, v.x + 0.75f) << v.x;
}

// Cut to nothing (too few points, crossing edges): nothing drawn, "visible"
// left alone; mended, drawn again.
TEST_F(EdgeRendering, ATexturedPathCutToNothingDrawsAgainOnceMended)
{
    Node* node = load(R"(<node name="n"><Path points="0 0, 8 0, 8 8, 0 8"/><TexturedPathRenderer/></node>)");
    auto* fill = node->getComponent<TexturedPathRenderer>();
    Path* path = node->getComponent<Path>();
    EXPECT_EQ(frame().size(), 1u);

    // The first outline has two points and encloses nothing. In the second, the edges (0, 0)-(8,
    // 8) and (8, 0)-(0, 8) cross at (4, 4), so it has enough points but no valid cut.
    for (const std::vector<V2f>& uncut :
         {std::vector<V2f>{{0, 0}, {8, 0}}, std::vector<V2f>{{0, 0}, {8, 8}, {8, 0}, {0, 8}}}) {
        path->points = uncut;
        pathChanged(node);
        // Read before a frame has run: the piece count must already follow the event. An empty
        // result must also not be stored as "visible" being false, or mending the path would not
        // bring the fill back.
        EXPECT_EQ(fill->pieceCount(), 0u);
        EXPECT_TRUE(fill->visible());
        EXPECT_TRUE(frame().empty());
    }

    // The original square again, which shows that a failed cut leaves no lasting state behind.
    path->points = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    pathChanged(node);
    EXPECT_EQ(fill->pieceCount(), 1u);
    EXPECT_TRUE(fill->visible());
    EXPECT_EQ(frame().size(), 1u);

    // Without a path there is nothing to draw: the square's face alone.
    load(R"(<node name="bare"><TexturedPathRenderer/></node>)");
    EXPECT_EQ(frame().size(), 1u);
}

// One decoration: its six (x, y, u, v).
struct Decoration {
    // Two triangles forming a quad. Corner 0 is the foot on the path, corner 1 lies outwards from
    // it and corner 5 lies further along the path, so the three helpers measure the quad from
    // corner 0. Corner 2 is on the outer edge at the far end, where u is 1.
    TexturedVertex v[6];
    V2f foot() const { return {v[0].x, v[0].y}; }
    V2f out() const { return V2f(v[1].x, v[1].y) - foot(); }
    V2f along() const { return V2f(v[5].x, v[5].y) - foot(); }
};
std::vector<Decoration> decorations(const DecoratedPathRenderer& r)
{
    const std::vector<TexturedVertex> all = texturedVertices(r.vertices());
    // Relies on the vertex count being a multiple of six. For 36 vertices it makes six
    // decorations, and vertex 13 becomes corner 1 of decoration 2.
    std::vector<Decoration> out(all.size() / 6);
    for (size_t i = 0; i < all.size(); ++i)
        out[i / 6].v[i % 6] = all[i];
    return out;
}

// The segment of length 10 takes a decoration at steps of 1.5, and 10 / 1.5 rounds down to six.
// Their feet stand at 0, 1.5 ... 7.5, which is where the upper bound on the foot comes from.
TEST_F(EdgeRendering, DecorationsStandOnTheSegmentsAndHangUnderTheClosingOne)
{
    Node* node = load(R"(<node name="n"><Path points="0 0, 10 0" closed="false"/><DecoratedPathRenderer/></node>)");
    auto* r = node->getComponent<DecoratedPathRenderer>();
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    // Primitive 4 is GL_TRIANGLES, so nothing is shared between decorations: six of them take 6 *
    // 6 = 36 vertices.
    EXPECT_EQ(faces[0].primitive, 4u);
    EXPECT_EQ(r->vertexCount(), 36u);
    std::vector<Decoration> open = decorations(*r);
    ASSERT_EQ(open.size(), 6u);
    for (const Decoration& d : open) {
        EXPECT_EQ(d.foot().y, 0.0f);
        EXPECT_GE(d.foot().x, 0.0f);
        EXPECT_LE(d.foot().x, 7.5f);
        // The size is random within a range around 5: the length is 0.8 to 1.0 times it, so 4 to
        // 5, and the height is 0.85 to 1.15 times it, so 4.25 to 5.75. The small tolerance absorbs
        // float rounding, since a length is the difference of two positions.
        EXPECT_GE(d.along().x, 4.0f - 1e-4f);
        EXPECT_LE(d.along().x, 5.0f + 1e-4f);
        EXPECT_EQ(d.along().y, 0.0f);
        EXPECT_GE(d.out().y, 4.25f - 1e-4f);
        EXPECT_LE(d.out().y, 5.75f + 1e-4f);
        EXPECT_EQ(d.out().x, 0.0f);
        // The path edge takes v 1, the outer edge v 0.
        EXPECT_EQ(d.v[0].v, 1.0f);
        EXPECT_EQ(d.v[1].v, 0.0f);
        EXPECT_EQ(d.v[2].u, 1.0f);
    }
    // Every decoration of one segment shares its size.
    EXPECT_NEAR(open[0].along().x, open[5].along().x, 1e-5f);
    EXPECT_NEAR(open[0].out().y, open[5].out().y, 1e-5f);

    // The same node rebuilt gives the same decoration, also after other users of rand.
    const std::vector<float> first = r->vertices();
    // Moves the global random sequence on. The rebuild must still give exactly equal floats, which
    // works only if the renderer seeds the generator itself before drawing its sizes.
    std::rand();
    pathChanged(node);
    EXPECT_EQ(r->vertices(), first);

    // Closing the path adds a segment from (10, 0) back to (0, 0), with six more decorations after
    // the first six.
    node->getComponent<Path>()->closed = true;
    pathChanged(node);
    std::vector<Decoration> closed = decorations(*r);
    ASSERT_EQ(closed.size(), 12u);
    // The closing segment runs towards negative x, so its left side points down. That turns both
    // the outward and the along vectors negative, and the feet go from x = 10 down to 10 - 7.5 =
    // 2.5.
    for (size_t i = 6; i < 12; ++i) {
        EXPECT_LT(closed[i].out().y, -4.0f);
        EXPECT_LT(closed[i].along().x, -3.9f);
        EXPECT_GE(closed[i].foot().x, 2.5f);
    }
}

// The first segment has length 1, and 1 / 1.5 rounds down to no decoration. It must still use up
// its two random numbers, so that the size of a later segment depends on its place in the path and
// not on how many decorations came before it.
TEST_F(EdgeRendering, AShortSegmentStillTakesTwoDrawsAndTheOffsetMovesV)
{
    Node* node = load(R"(<node name="n"><Path points="0 0, 1 0, 11 0" closed="false"/>)"
                      R"(<DecoratedPathRenderer textureOffset="2" segmentsize="4 3"/></node>)");
    auto* r = node->getComponent<DecoratedPathRenderer>();
    frame();
    const std::vector<Decoration> all = decorations(*r);
    ASSERT_EQ(all.size(), 6u); // 10 / 1.5 on the second segment, none on the first

    // The draws the second segment's size came from: the third and fourth.
    std::srand(node->handle.index());
    std::rand();
    std::rand();
    // Two separate statements, because the order matters: the first number sets the length and the
    // second the height. Inside one expression the compiler could call rand in either order.
    const float r1 = float(double(std::rand()) / 2147483647.0);
    const float r2 = float(double(std::rand()) / 2147483647.0);
    // For r1 = 0.5 the length would be (0.1 + 0.8) * 4 = 3.6, and for r2 = 0.5 the height would be
    // (0.15 + 0.85) * 3 = 3.
    EXPECT_FLOAT_EQ(all[0].along().x, (r1 * 0.2f + 0.8f) * 4.0f);
    EXPECT_FLOAT_EQ(all[0].out().y, (r2 * 0.3f + 0.85f) * 3.0f);
    for (const Decoration& d : all) {
        // The offset of 2 is added to v on both edges: 1 + 2 = 3 on the path and 0 + 2 = 2 on the
        // outer edge. Corner 5 is on the path again and so gets 3.
        EXPECT_EQ(d.v[0].v, 3.0f);
        EXPECT_EQ(d.v[1].v, 2.0f);
        EXPECT_EQ(d.v[5].v, 3.0f);
    }
}

TEST_F(EdgeRendering, AUselessDensityGivesNoDecorationAndOneMessage)
{
    const char* cases[] = {
        R"(<node name="n"><Path points="0 0, 10 0" closed="false"/><DecoratedPathRenderer density="0"/></node>)",
        R"(<node name="n"><Path points="0 0, 10 0" closed="false"/><DecoratedPathRenderer density="-2"/></node>)",
        // Billions of decorations: refused before anything is reserved.
        R"(<node name="n"><Path points="0 0, 100000 0" closed="false"/><DecoratedPathRenderer density="1e-5"/></node>)",
    };
    for (const char* xml : cases) {
        SCOPED_TRACE(xml);
        Node* node = load(xml);
        auto* r = node->getComponent<DecoratedPathRenderer>();
        // Taken after loading, so that only messages raised by the frames are counted.
        const size_t before = notifications();
        EXPECT_TRUE(frame().empty());
        EXPECT_EQ(r->vertexCount(), 0u);
        EXPECT_TRUE(r->vertices().empty());
        EXPECT_EQ(notifications(), before + 1);
        EXPECT_TRUE(frame().empty());
        // The second frame must stay silent. A renderer that tried and reported again for each
        // frame would flood the log for as long as the node exists.
        EXPECT_EQ(notifications(), before + 1);
        // Removes the node so that the next case starts with an empty scene and the name "n" is
        // free again.
        NodeManager::destroy(node, false);
    }
}

// The curve takes three samples for each link point, so four links give 12 vertices. With the
// filled band switched off they form one line strip, primitive 3.
TEST_F(EdgeRendering, NurbsThroughFourLinkPointsStartsAtTheFirst)
{
    Node* node = load(R"(<node name="n"><NurbsRenderer drawFilledRect="false"/>
        <node name="a" position="0 0"><LinkPointRenderer/></node>
        <node name="b" position="10 0"><LinkPointRenderer/></node>
        <node name="c" position="20 0"><LinkPointRenderer/></node>
        <node name="d" position="30 0"><LinkPointRenderer/></node></node>)");
    auto* nurbs = node->getComponent<NurbsRenderer>();
    EXPECT_EQ(nurbs->linkCount(), 4u);
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].primitive, 3u);
    ASSERT_EQ(faces[0].vertexCount(), 12u);
    EXPECT_NEAR(faces[0].position(0).x, 0.0f, 1e-5f);
    for (u32 i = 0; i < 12; ++i) {
        EXPECT_NEAR(faces[0].position(i).y, 0.0f, 1e-5f);
        if (i > 0) {
            // The links lie on the x axis in child order, so strictly growing x shows that the
            // samples follow that order and never repeat a point.
            EXPECT_GT(faces[0].position(i).x, faces[0].position(i - 1).x);
        }
    }
    // The samples stop short of the end of the curve: the last one lies between 25 and 30 and does
    // not reach the fourth link.
    EXPECT_LT(faces[0].position(11).x, 30.0f);
    EXPECT_GT(faces[0].position(11).x, 25.0f);

    // A destroyed link node drops out of the curve.
    NodeManager::destroy(node->getChild(Symbolize("d"), false), false);
    faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].vertexCount(), 9u);
}

TEST_F(EdgeRendering, ANurbsBandLiesOnTheLeftOfItsChordOrAroundTheCurve)
{
    // The last closing tag belongs to the parent node, which each load below opens in front of
    // this text. The string is not valid XML on its own.
    const char* links = R"(<node name="a" position="0 0"><LinkPointRenderer/></node>
        <node name="b" position="10 0"><LinkPointRenderer/></node>
        <node name="c" position="20 0"><LinkPointRenderer/></node>
        <node name="d" position="30 0"><LinkPointRenderer/></node></node>)";
    // The chord runs from the first link towards the last, here along +x, so its left is +y. Even
    // vertices stay on the curve and odd ones are moved by the distance of 10, making 12 * 2 = 24
    // vertices of a triangle strip, primitive 5.
    load((std::string(R"(<node name="side"><NurbsRenderer fillCentered="false"/>)") + links).c_str());
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].primitive, 5u);
    ASSERT_EQ(faces[0].vertexCount(), 24u);
    for (u32 k = 0; k < 12; ++k) {
        EXPECT_NEAR(faces[0].position(2 * k).y, 0.0f, 1e-5f);
        EXPECT_NEAR(faces[0].position(2 * k + 1).y, 10.0f, 1e-5f);
        // Both vertices of a pair share their x because the offset is perpendicular to the chord.
        EXPECT_EQ(faces[0].position(2 * k).x, faces[0].position(2 * k + 1).x);
    }
    // The first band has to go before the second is loaded, since the checks below expect a single
    // face.
    NodeManager::destroy(Node::find(Symbolize("side")), false);

    // A centred band splits its distance evenly, so a distance of 4 puts the edges at -2 and +2
    // around the curve.
    load((std::string(R"(<node name="mid"><NurbsRenderer fillDistance="4"/>)") + links).c_str());
    faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_NEAR(faces[0].position(0).y, -2.0f, 1e-5f);
    EXPECT_NEAR(faces[0].position(1).y, 2.0f, 1e-5f);
}

TEST_F(EdgeRendering, NurbsWithoutLinkPointsOrWithOneSampleStaysFinite)
{
    load(R"(<node name="none"><NurbsRenderer/><node name="child"/></node>)");
    EXPECT_TRUE(frame().empty());

    // One control point with lod 1: a single sample at the start, and a band
    // whose chord has no length.
    load(R"(<node name="one"><NurbsRenderer lod="1"/><node name="a" position="3 4"><LinkPointRenderer/></node></node>)");
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    ASSERT_EQ(faces[0].vertexCount(), 2u);
    // A chord of length zero cannot be normalised: dividing by its length would give NaN, which
    // would spread into the vertices.
    for (float f : faces[0].vertices)
        EXPECT_TRUE(std::isfinite(f));
    // Without a direction to go by, the band still extends along +y by its full distance of 10.
    // Comparing the difference keeps the check independent of whether the band is centred.
    EXPECT_EQ(faces[0].position(1) - faces[0].position(0), V2f(0.0f, 10.0f));

    // A degree of 40 is not kept: it reads back as 3.
    auto* nurbs = loadRenderer<NurbsRenderer>(R"(<node name="deg"><NurbsRenderer degree="40"/></node>)");
    EXPECT_EQ(nurbs->degree(), 3);
}

// The vertices hold local corners at half the size, in strip order: lower left, upper left, lower
// right, upper right. Size (4, 2) gives x = -2 or 2 and y = -1 or 1. The node's position is found
// only in the translation column of the transform.
TEST_F(EdgeRendering, ARectIsAFlatStripAroundItsNodeAtTheLayerDepth)
{
    auto* rect = loadRenderer<RectRenderer>(
        R"(<node name="n" position="5 6" layer="main"><RectRenderer size="4 2" layerZ="3"/></node>)");
    EXPECT_EQ(rect->material(), Symbolize("flat"));
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].primitive, 5u);
    ASSERT_EQ(faces[0].vertexCount(), 4u);
    const V2f expected[4] = {{-2, -1}, {-2, 1}, {2, -1}, {2, 1}};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(faces[0].position(i), expected[i]);
        EXPECT_FLOAT_EQ(faces[0].z(i), Layer::depth(rect));
    }
    EXPECT_EQ(V2f(faces[0].face.transform[2]), V2f(5.0f, 6.0f));

    // A new size takes effect on the next frame without any further call; the upper right corner
    // moves to (6 / 2, 8 / 2) = (3, 4).
    rect->setSize(V2f(6.0f, 8.0f));
    faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].position(3), V2f(3.0f, 4.0f));
}

TEST_F(EdgeRendering, ADebugRendererDrawsNothingAndSavesItsRendererFields)
{
    auto* debug = loadRenderer<DebugRenderer>(
        R"(<node name="n"><DebugRenderer size="3 4" layerZ="2" blendColor="1 0 0 1" visible="false"/></node>)");
    EXPECT_TRUE(frame().empty());
    // Rules out that the first empty frame was due to visible="false" alone: nothing is drawn in
    // the visible state either.
    debug->setVisible(true);
    EXPECT_TRUE(frame().empty());
    // The colour in use is a fixed green that ignores the loaded red. The red is kept separately
    // as the saved colour, so loading and saving a node does not lose it.
    EXPECT_EQ(debug->blendColor(), Color4f(0.5f, 1.0f, 0.5f, 1.0f));
    EXPECT_EQ(debug->material(), Symbolize("flat"));

    // The caller owns the definition that createDef returns, hence the unique_ptr.
    std::unique_ptr<Component::Def> def(debug->createDef());
    const auto* saved = static_cast<const DebugRenderer::Def*>(def.get());
    EXPECT_EQ(saved->size, V2f(3.0f, 4.0f));
    EXPECT_EQ(saved->layerZ, 2.0f);
    EXPECT_EQ(debug->savedBlendColor(), Color4f(1.0f, 0.0f, 0.0f, 1.0f));
    // True although the node was loaded with false, because the definition is made from the
    // current state, after setVisible(true).
    EXPECT_TRUE(saved->visible);
}

TEST_F(EdgeRendering, ACloneDrawsItsSourceWhereItIsTheNextFrame)
{
    Node* source = load(R"(<node name="src" position="-10 0"><RectRenderer size="4 4"/></node>)");
    Node* clone = load(R"(<node name="clone" position="10 5"><RenderClone original="src"/></node>)");
    auto* c = clone->getComponent<RenderClone>();
    ASSERT_EQ(c->source(), source->getComponent<RectRenderer>());

    EXPECT_EQ(frame().size(), 1u); // the source alone
    // The clone hands in its face during PostDraw, after the drawing of the current frame, so it
    // shows up one frame behind its source.
    ComponentManager::updateComponents(UpdateStage::PostDraw);
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 2u);
    const DrawnFace* copy = nullptr;
    // The two faces have the same shape, so the copy is recognised by its translation, which must
    // be the clone's own position and not the source's (-10, 0).
    for (const DrawnFace& f : faces)
        if (V2f(f.face.transform[2]) == V2f(10.0f, 5.0f))
            copy = &f;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->vertexCount(), 4u);
    EXPECT_EQ(copy->position(3), V2f(2.0f, 2.0f));

    // Invisible or out of every camera: the face reaches no camera.
    c->setVisible(false);
    // The stage has to run again for each check, because a clone's face lasts for one frame only.
    ComponentManager::updateComponents(UpdateStage::PostDraw);
    EXPECT_EQ(frame().size(), 1u);
    c->setVisible(true);
    clone->setPosition(V2f(500.0f, 0.0f));
    // Carries the new position into the node's transform before the clone uses it.
    NodeManager::update();
    ComponentManager::updateComponents(UpdateStage::PostDraw);
    EXPECT_EQ(frame().size(), 1u);

    // Its source gone, the clone draws nothing.
    clone->setPosition(V2f(10.0f, 5.0f));
    NodeManager::update();
    NodeManager::destroy(source, false);
    EXPECT_EQ(c->source(), nullptr);
    ComponentManager::updateComponents(UpdateStage::PostDraw);
    EXPECT_TRUE(drawnFaces(camera).empty());
}

TEST_F(EdgeRendering, ACloneNamesItselfAsCallbackRendererAndForgetsAGoneSource)
{
    // A gradient is its own callback renderer.
    Node* source = load(R"(<node name="sky"><GradientRenderer size="8 8"/></node>)");
    auto* gradient = source->getComponent<GradientRenderer>();
    ASSERT_EQ(gradient->renderInfo().owner, gradient);
    auto* clone = loadRenderer<RenderClone>(R"(<node name="copy" position="4 0"><RenderClone original="sky"/></node>)");
    // FrameDraw is left out on purpose: the gradient does not hand in its own face, and the single
    // face found is the clone's.
    ComponentManager::updateComponents(UpdateStage::PostDraw);
    std::vector<DrawnFace> faces = drawnFaces(camera);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].face.owner, clone);

    // The source goes while the clone's face waits for the next draw: the
    // face still names the clone, which calls nothing any more.
    NodeManager::destroy(source, false);
    EXPECT_EQ(clone->source(), nullptr);
    // The face must not name the gradient, which is destroyed by now. The clone is still alive, so
    // these calls are valid and must simply return without reaching for the source.
    faces[0].face.owner->onPreRender();
    faces[0].face.owner->onPostRender();
    // Drops the waiting face. Without this the next check would find the old one and not what the
    // clone does without a source.
    endFrame();
    ComponentManager::updateComponents(UpdateStage::PostDraw);
    EXPECT_TRUE(drawnFaces(camera).empty());

    // A source without callbacks gives a face without callback renderer.
    load(R"(<node name="plainSrc"><RectRenderer size="2 2"/></node>)");
    auto* plain = loadRenderer<RenderClone>(R"(<node name="copy2"><RenderClone original="plainSrc"/></node>)");
    EXPECT_EQ(plain->renderInfo().owner, nullptr);
}

TEST_F(EdgeRendering, ACloneOfNothingDoesNothing)
{
    // No such node; its own node (a path to one of its properties); a node
    // without renderer.
    for (const char* xml : {R"(<node name="c"><RenderClone original="nowhere"/></node>)",
                            R"(<node name="c1"><RenderClone original="/position"/></node>)",
                            R"(<node name="c"><RenderClone/></node>)",
                            R"(<node name="plain"/>)"}) {
        SCOPED_TRACE(xml);
        Node* node = load(xml);
        // The last case has no clone of its own, so it serves as the target and a second node is
        // loaded to point at it. The target exists there but has no renderer to copy.
        Node* clone = node->getComponent<RenderClone>()
                          ? node
                          : load(R"(<node name="c2"><RenderClone original="/plain"/></node>)");
        EXPECT_EQ(clone->getComponent<RenderClone>()->source(), nullptr);
        ComponentManager::updateComponents(UpdateStage::PostDraw);
        EXPECT_TRUE(drawnFaces(camera).empty());
        endFrame();
    }
}

// The move is temporary: FrameAnimate puts the node at the edge of the view for drawing, and
// FrameDrawLate puts it back. Code that runs between the two stages sees the clamped position.
TEST_F(EdgeRendering, RenderInCameraDrawsAtTheViewsEdgeAndKeepsItsTruePosition)
{
    Node* node = load(R"(<node name="n" position="1000 -3"><RenderInCamera/><RectRenderer size="2 2"/></node>)");
    NodeManager::update();
    EXPECT_TRUE(frame().empty()); // out of view without the clamp

    ComponentManager::updateComponents(UpdateStage::FrameAnimate);
    const V2f clamped = node->position();
    EXPECT_LT(clamped.x, 40.0f);
    EXPECT_GT(clamped.x, 24.0f);
    // Only the axis that is out of view is changed; y was inside and stays at -3.
    EXPECT_EQ(clamped.y, -3.0f);
    std::vector<DrawnFace> faces = frame(); // the node manager and the draw stage between the two
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(V2f(faces[0].face.transform[2]), clamped);
    ComponentManager::updateComponents(UpdateStage::FrameDrawLate);
    EXPECT_EQ(node->position(), V2f(1000.0f, -3.0f));
    // The restored position is a local value, so the transform keeps the clamped one until the
    // node manager has updated it.
    NodeManager::update();
    EXPECT_EQ(V2f(node->transformation()[2]), V2f(1000.0f, -3.0f));

    // Inside the view nothing moves.
    node->setPosition(V2f(4.0f, 5.0f));
    ComponentManager::updateComponents(UpdateStage::FrameAnimate);
    EXPECT_EQ(node->position(), V2f(4.0f, 5.0f));
    ComponentManager::updateComponents(UpdateStage::FrameDrawLate);
    EXPECT_EQ(node->position(), V2f(4.0f, 5.0f));
}

TEST_F(RenderingTest, RenderInCameraWithoutCamera1DoesNothing)
{
    manager->unloadCameras();
    ASSERT_EQ(manager->defaultCam(), nullptr);
    Node* node = load(R"(<node name="n" position="1000 -3"><RenderInCamera/></node>)");
    ComponentManager::updateComponents(UpdateStage::FrameAnimate);
    EXPECT_EQ(node->position(), V2f(1000.0f, -3.0f));
    // A new position between the stages shows that nothing was stored: a late stage that restored
    // blindly would put the node back at x = 1000.
    node->setPosition(V2f(7.0f, 0.0f));
    ComponentManager::updateComponents(UpdateStage::FrameDrawLate);
    EXPECT_EQ(node->position(), V2f(7.0f, 0.0f));
}

} // namespace
