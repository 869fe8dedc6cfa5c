// Baking static filled paths into the triangle soups of their layers while
// a level loads, without a GL context: where the soup lives, what it holds,
// what goes off, and the face it registers once the level has loaded.
#include "RenderingTest.h"

#include "components/geometry/Path.h"
#include "components/rendering/FilledPathRenderer.h"
#include "components/rendering/TriangleSoupRenderer.h"
#include "core/EventManager.h"
#include "gameflow/SavegameManager.h"

#include <memory>

#include <tinyxml.h>

using namespace KRN;
using KRN::Test::CameraRenderingTest;

namespace {

// Receives an event in the tests: counts the calls and keeps the last payload. It is connected by
// address, so it has to be disconnected before it goes out of scope.
struct SoupWitness {
    int calls = 0;
    void* payload = nullptr;
    void on(void* p)
    {
        ++calls;
        payload = p;
    }
};

// Loads small levels with baking switched on and looks at the soups they leave behind. A test
// builds its nodes as XML, passes them to loadLevel, then finds nodes by name with node and their
// soups with soupOn. Tests that need baking off, or on for another reason, change the switch
// themselves before loading.
class SoupBaking : public CameraRenderingTest {
protected:
    void SetUp() override
    {
        CameraRenderingTest::SetUp();
        // Baking outside the editor, whatever the save user.
        manager->setRenderToSoup(true);
    }

    void TearDown() override
    {
        // Both settings outlast a test, so both are put back: the switch from SetUp and the save
        // user that the play mode test sets. This comes before the base class tears down.
        manager->setRenderToSoup(false);
        Singleton<SavegameManager>::instance()->setUser(FixedSymbol());
        CameraRenderingTest::TearDown();
    }

    // What a level load does with these nodes: init stages through
    // LevelStarted while the scene is starting, then the soups' faces.
    void loadLevel(std::initializer_list<const char*> nodes)
    {
        // The state has to be set before the first node is loaded, because the sources bake while
        // their nodes go through the init stages.
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneStarting);
        for (const char* xml : nodes)
            ASSERT_NE(load(xml), nullptr) << xml;
        // Comes after the last node: a soup registers its face with the vertices it has at that
        // moment, and triangles added later are not drawn until the next load.
        manager->levelLoaded();
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    }

    // Gives null when there is no such node, which tests use to show that no soup node was made. A
    // child is found by its full name, such as "cart.plank".
    static Node* node(const char* name) { return NodeManager::getNode(FindSymbol(name)); }
    // Looks the component up by its type id, which is what makes the static_cast valid. A null
    // node gives null, so the result of node can be passed straight in.
    static TriangleSoupRenderer* soupOn(const Node* n)
    {
        return n ? static_cast<TriangleSoupRenderer*>(ComponentManager::getComponent(TriangleSoupRenderer::_info.type,
                                                                                     n->components()))
                 : nullptr;
    }
    // Counts the soups, where soupOn would hide a second one. The node must not be null.
    static size_t soupsOn(const Node* n)
    {
        std::vector<Component*> out;
        ComponentManager::getComponents(out, TriangleSoupRenderer::_info.type, n->components());
        return out.size();
    }
    // The x/y of every soup vertex.
    static std::vector<V2f> corners(const TriangleSoupRenderer* soup)
    {
        std::vector<V2f> out;
        const std::vector<float>& v = soup->vertices();
        // Steps from vertex to vertex and takes the first two floats; the depth and the four
        // colour values that follow are skipped.
        for (size_t i = 0; i < v.size(); i += TriangleSoupRenderer::FloatsPerVertex)
            out.emplace_back(v[i], v[i + 1]);
        return out;
    }

    // A filled square of side 2 round the node's origin.
    static std::string square(const char* name, const char* attributes, const char* extra = "")
    {
        return std::string("<node name=\"") + name + "\" " + attributes +
               "><Path points=\"-1 -1, 1 -1, 1 1, -1 1\"/><FilledPathRenderer/>" + extra + "</node>";
    }
};

TEST_F(SoupBaking, StaticPathsOfOneLayerShareOneSoupNodeAndAnotherLayerGetsItsOwn)
{
    const std::string a = square("a", R"(layer="backParallax06")");
    const std::string b = square("b", R"(layer="backParallax06" position="10 0")");
    const std::string c = square("c", R"(layer="backParallax05")");
    loadLevel({a.c_str(), b.c_str(), c.c_str()});

    // The number in the name is not the one in the layer's name: backParallax06 gets soupNode_5
    // and backParallax05 gets soupNode_6.
    Node* five = node("soupNode_5");
    Node* six = node("soupNode_6");
    ASSERT_NE(five, nullptr);
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(soupsOn(five), 1u);
    EXPECT_EQ(soupsOn(six), 1u);
    EXPECT_EQ(five->parent(), nullptr);
    EXPECT_EQ(five->effectiveLayer(), Layer::BackParallax06);
    EXPECT_EQ(six->effectiveLayer(), Layer::BackParallax05);
    EXPECT_TRUE(five->scope().empty()) << "never saved with the level";

    TriangleSoupRenderer* soup = soupOn(five);
    EXPECT_TRUE(soup->transient()) << "never saved either";
    // Two squares, two triangles each, in world space (the soup node is a root at the origin).
    EXPECT_EQ(soup->vertexCount(), 12u);
    // The one square on the other layer: two triangles of three vertices.
    EXPECT_EQ(soupOn(six)->vertexCount(), 6u);
    float minX = 1e9f, maxX = -1e9f;
    for (const V2f& p : corners(soup)) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    // Square a covers -1 to 1, and b, moved by 10, covers 9 to 11. A maximum of 11 shows that the
    // position of the node was baked in.
    EXPECT_FLOAT_EQ(minX, -1.0f);
    EXPECT_FLOAT_EQ(maxX, 11.0f);
    // The third float is the depth on the source's layer. The squares set no layerZ, and 8 is what
    // they are baked with.
    EXPECT_FLOAT_EQ(soup->vertices()[2], Layer::depth(8.0f, Layer::BackParallax06));

    // The sources hold nothing else: their nodes went off.
    EXPECT_FALSE(node("a")->active());
    EXPECT_FALSE(node("b")->active());
    // Switching the node off does not remove the renderer, which remembers that it was baked.
    EXPECT_TRUE(node("a")->getComponent<FilledPathRenderer>()->baked());

    // One persistent face per soup, drawn from the next frame on.
    ASSERT_NE(soup->faceId(), TriangleSoupRenderer::NotRegistered);
    // The first frame after the load: two soups give two faces, although there were three paths.
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 2u);
    for (const DrawnFace& face : faces) {
        EXPECT_EQ(RenderMask::getMaskValue(face.face.mask, RenderMask::Persistent), 1u);
        EXPECT_EQ(face.primitive, 4u);
        // Seven floats are the position and a colour for each vertex, which lets one face hold
        // paths of different colours.
        EXPECT_EQ(face.vertexSize, 7u);
    }
    // 12 and 6 vertices. The sum is checked because the order of the two faces does not matter
    // here.
    EXPECT_EQ(faces[0].vertexCount() + faces[1].vertexCount(), 18u);
    // Persistent: the same vertices again next frame without new registration.
    EXPECT_EQ(frame().size(), 2u);
}

TEST_F(SoupBaking, UnderADynamicNodeTheSoupSitsOnItAndMovesWithIt)
{
    // The cart is dynamic, so a soup in world space would stay behind when the cart moves. The
    // plank is baked into the cart's space and no root soup node is made.
    loadLevel({R"(<node name="cart" dynamic="true" layer="backParallax06" position="10 0">)"
               R"(<node name="plank" position="1 0" scale="2 2"><Path points="-1 -1, 1 -1, 1 1, -1 1"/>)"
               R"(<FilledPathRenderer/></node></node>)"});
    Node* cart = node("cart");
    EXPECT_EQ(node("soupNode_5"), nullptr);
    TriangleSoupRenderer* soup = soupOn(cart);
    ASSERT_NE(soup, nullptr);
    EXPECT_FALSE(node("cart.plank")->active());
    // In the cart's space: the plank's square, scaled, beside the origin.
    for (const V2f& p : corners(soup)) {
        // The corners at -1 and 1 are scaled by 2 and moved by 1, giving -1 and 3. The cart's own
        // 10 must not appear, as its transform is applied when drawing.
        EXPECT_TRUE(p.x == -1.0f || p.x == 3.0f) << p.x;
        EXPECT_TRUE(p.y == -2.0f || p.y == 2.0f) << p.y;
    }
    EXPECT_EQ(soup->center(), V2f(1.0f, 0.0f));
    EXPECT_EQ(soup->size(), V2f(4.0f, 4.0f));

    // Moves the cart after the baking. The vertices stay as they are, and the new position arrives
    // through the face's transform.
    cart->setPosition(V2f(-12.0f, 3.0f));
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].face.transform[2], V2f(-12.0f, 3.0f));
}

TEST_F(SoupBaking, AParentOnAnotherLayerPutsTheSoupOnTheOwnNodeAndOnlyTheRendererGoesOff)
{
    // The house is not dynamic but is on another layer than the wall, so the soup goes on the wall
    // itself.
    loadLevel({R"(<node name="house" layer="main"><node name="wall" layer="backParallax06" position="3 0">)"
               R"(<Path points="-1 -1, 1 -1, 1 1, -1 1"/><FilledPathRenderer/></node></node>)"});
    Node* wall = node("house.wall");
    TriangleSoupRenderer* soup = soupOn(wall);
    ASSERT_NE(soup, nullptr);
    EXPECT_EQ(node("soupNode_5"), nullptr);
    // The wall carries the soup, so switching off the whole node would take the soup with it. Only
    // the source renderer is switched off.
    EXPECT_TRUE(wall->active());
    EXPECT_FALSE(wall->getComponent<FilledPathRenderer>()->active());
    EXPECT_TRUE(soup->active());
    // Its own space: the square as the path holds it.
    EXPECT_EQ(soup->center(), V2f(0.0f, 0.0f));
    // The side of 2 is unscaled and the centre above is at the origin: the wall's offset of 3 is
    // left to its transform.
    EXPECT_EQ(soup->size(), V2f(2.0f, 2.0f));
}

TEST_F(SoupBaking, WhatGoesOffIsTheNodeOnlyWhenItHoldsNothingElse)
{
    // All three have a path and a filled renderer. The second also has another component and the
    // third a child node, and either one must keep the node on.
    const std::string bare = square("bare", R"(layer="backParallax01")");
    const std::string third = square("third", R"(layer="backParallax01")", "<Sizer/>");
    const std::string parent = square("parent", R"(layer="backParallax01")", R"(<node name="kid"/>)");
    loadLevel({bare.c_str(), third.c_str(), parent.c_str()});
    struct Case {
        const char* node;
        bool nodeActive;
    };
    for (const Case& c : {Case{"bare", false}, Case{"third", true}, Case{"parent", true}}) {
        SCOPED_TRACE(c.node);
        Node* n = node(c.node);
        auto* filled = n->getComponent<FilledPathRenderer>();
        EXPECT_TRUE(filled->baked());
        // The renderer goes off in all three cases; only the state of the node differs.
        EXPECT_FALSE(filled->active());
        EXPECT_EQ(n->active(), c.nodeActive);
    }
    // Three squares of six vertices share one soup, whether their nodes went off or not.
    EXPECT_EQ(soupOn(node("soupNode_10"))->vertexCount(), 18u);

    // Switched on again, a baked source still draws nothing itself: only the soup's face comes.
    for (const char* name : {"bare", "third"}) {
        // For "bare" the node and the renderer are both off, so both have to be switched on before
        // the renderer could draw.
        node(name)->setActive(true);
        node(name)->getComponent<FilledPathRenderer>()->setActive(true);
    }
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    // A filled path that draws itself has vertices of 3 floats, so 7 shows that the one face is
    // the soup's.
    EXPECT_EQ(faces[0].vertexSize, 7u);
}

TEST_F(SoupBaking, InPlayModeAStaticPathBakesInItsBlendColour)
{
    // Takes back the switch from SetUp, so that the save user alone is what turns baking on here.
    manager->setRenderToSoup(false);
    Singleton<SavegameManager>::instance()->setUser(FixedSymbolize("player"));
    ASSERT_TRUE(manager->renderToSoup());
    loadLevel({R"(<node name="hill" layer="backParallax01" position="2 1"><Path points="0 0, 4 0, 4 2, 0 2"/>)"
               R"(<FilledPathRenderer blendColor="0.25 0.5 0.75 1"/></node>)"});
    EXPECT_FALSE(node("hill")->active());
    TriangleSoupRenderer* soup = soupOn(node("soupNode_10"));
    ASSERT_NE(soup, nullptr);
    ASSERT_EQ(soup->vertexCount(), 6u);
    const std::vector<float>& v = soup->vertices();
    for (u32 i = 0; i < soup->vertexCount(); ++i) {
        const float* vertex = v.data() + i * TriangleSoupRenderer::FloatsPerVertex;
        // The blend colour is written into every vertex, since the sources in a soup have no face
        // of their own to carry it.
        EXPECT_EQ(Color4f(vertex[3], vertex[4], vertex[5], vertex[6]), Color4f(0.25f, 0.5f, 0.75f, 1.0f));
    }
    // The path runs from (0, 0) to (4, 2) with its centre at (2, 1); the node's position of (2, 1)
    // is added to that.
    EXPECT_EQ(soup->center(), V2f(4.0f, 2.0f));
    EXPECT_FALSE(soup->transparent());
}

TEST_F(SoupBaking, HighLayersBlendableNodesAndInvisibleRenderersAreNotBaked)
{
    // Each of the three nodes has one thing that rules out baking: its layer, the blendable flag
    // or the invisible renderer.
    const std::string high = square("high", R"(layer="camera1.fb0")");
    const std::string blend = square("blend", R"(layer="backParallax01" blendable="true")");
    const std::string hidden =
        R"(<node name="hidden" layer="backParallax01"><Path/><FilledPathRenderer visible="false"/></node>)";
    loadLevel({high.c_str(), blend.c_str(), hidden.c_str()});
    for (const char* name : {"high", "blend", "hidden"}) {
        SCOPED_TRACE(name);
        auto* filled = node(name)->getComponent<FilledPathRenderer>();
        EXPECT_FALSE(filled->baked());
        // A path that is not baked must stay on, or nothing would draw it.
        EXPECT_TRUE(filled->active());
        EXPECT_TRUE(node(name)->active());
    }
    // The soup nodes that these layers would have been given must not exist.
    EXPECT_EQ(node("soupNode_10"), nullptr);
    EXPECT_EQ(node("soupNode_40"), nullptr);
    // The two visible ones draw themselves.
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 2u);
    for (const DrawnFace& face : faces) {
        // Three floats are the position alone; there is no colour in these vertices, unlike in a
        // soup.
        EXPECT_EQ(face.vertexSize, 3u);
        EXPECT_EQ(face.primitive, 6u);
    }
}

TEST_F(SoupBaking, InTheEditorWithoutTheSoupSwitchFilledPathsDrawThemselves)
{
    // SetUp has forced baking on, so it is taken back. With no save user set either, the assert
    // below confirms that baking is off.
    manager->setRenderToSoup(false);
    ASSERT_FALSE(manager->renderToSoup());
    const std::string a = square("a", R"(layer="backParallax01")");
    loadLevel({a.c_str()});
    auto* filled = node("a")->getComponent<FilledPathRenderer>();
    EXPECT_FALSE(filled->baked());
    EXPECT_TRUE(node("a")->active());
    EXPECT_EQ(node("soupNode_10"), nullptr);
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    // The four corners of the outline; a soup would hold the same square as six vertices.
    EXPECT_EQ(faces[0].vertexCount(), 4u);

    // An edit that cannot be cut (the outline dragged flat onto one line):
    // nothing drawn, "visible" left as saved; repaired, drawn again.
    Path* path = filled->path();
    // A copy, so that the same outline can be put back after the edit.
    const std::vector<V2f> before = path->points;
    // Four points on the line y = x enclose no area, so no piece can be cut from them.
    path->points = {V2f(-1, -1), V2f(0, 0), V2f(1, 1), V2f(2, 2)};
    // Writing to the points tells no one. The renderer cuts its pieces anew when this event comes,
    // so each edit has to be followed by it.
    Singleton<EventManager>::instance()->getEvent(node("a"), "pathChanged")->emit(nullptr);
    EXPECT_EQ(filled->pieceCount(), 0);
    // The flag is the user's saved setting. If the failed cut cleared it, the repaired path would
    // stay hidden.
    EXPECT_TRUE(filled->visible());
    EXPECT_TRUE(frame().empty());
    path->points = before;
    Singleton<EventManager>::instance()->getEvent(node("a"), "pathChanged")->emit(nullptr);
    EXPECT_EQ(filled->pieceCount(), 1);
    EXPECT_EQ(frame().size(), 1u);
}

// A path whose edges cross when the level loads has nothing to bake: it
// stays on, draws nothing, and fills once an edit mends it.
TEST_F(SoupBaking, APathThatCannotBeCutAtTheLoadIsNotBakedAndFillsOnceMended)
{
    // The edge from (-1, -1) to (1, 1) crosses the one from (1, -1) to (-1, 1) at the origin.
    loadLevel({R"(<node name="bow" layer="backParallax06"><Path points="-1 -1, 1 1, 1 -1, -1 1"/>)"
               R"(<FilledPathRenderer/></node>)"});
    auto* filled = node("bow")->getComponent<FilledPathRenderer>();
    // Had it been marked as baked, it would draw nothing itself even after the edit, and no soup
    // would hold it.
    EXPECT_FALSE(filled->baked());
    EXPECT_TRUE(filled->active());
    EXPECT_TRUE(node("bow")->active());
    EXPECT_TRUE(filled->visible());
    EXPECT_TRUE(frame().empty());

    // The same four corners in an order that goes round the square, so that no edges cross.
    filled->path()->points = {V2f(-1, -1), V2f(1, -1), V2f(1, 1), V2f(-1, 1)};
    Singleton<EventManager>::instance()->getEvent(node("bow"), "pathChanged")->emit(nullptr);
    EXPECT_EQ(filled->pieceCount(), 1);
    EXPECT_EQ(frame().size(), 1u);
}

TEST_F(SoupBaking, ASavedLevelHoldsNoSoup)
{
    // The two nodes give both kinds of soup: one on a root node made for it, which must be left
    // out as a whole, and one on the cart, where only the component may be left out.
    const std::string ground = square("ground", R"(layer="backParallax06")");
    loadLevel({ground.c_str(), R"(<node name="cart" dynamic="true" layer="backParallax06"><node name="plank">)"
                               R"(<Path points="-1 -1, 1 -1, 1 1, -1 1"/><FilledPathRenderer/></node></node>)"});
    // Without these two checks the test could pass just because nothing was baked.
    ASSERT_NE(soupOn(node("soupNode_5")), nullptr);
    ASSERT_NE(soupOn(node("cart")), nullptr);
    NodeManager::createOrderedRootNodes();
    TiXmlElement root("root");
    NodeManager::saveToXml(&root, FixedSymbolize("level"), false);
    TiXmlPrinter printer;
    root.Accept(&printer);
    const std::string xml = printer.CStr();
    // The sources and the cart are written; soups and their node are not.
    EXPECT_NE(xml.find("name=\"cart\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("name=\"ground\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<FilledPathRenderer"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("TriangleSoupRenderer"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("soupNode"), std::string::npos) << xml;
}

TEST_F(SoupBaking, AnAlphaBelowOneMakesTheWholeSoupTransparent)
{
    Node* n = load(R"(<node name="n" layer="back05"/>)");
    // Makes the soup on the first call, so no path is needed, and the triangles can be added by
    // hand.
    TriangleSoupRenderer* soup = TriangleSoupRenderer::getSoupRenderer(n);
    ASSERT_NE(soup, nullptr);
    EXPECT_EQ(TriangleSoupRenderer::getSoupRenderer(n), soup) << "found again, not made twice";
    soup->addTriangle(V2f(0, 0), V2f(1, 0), V2f(0, 1), 0.3f, Color4f(1, 0, 0, 1));
    EXPECT_FALSE(soup->transparent());
    // One vertex colour with an alpha of 0.5 is enough, as the soup is drawn as a single face and
    // cannot be transparent in part.
    soup->addTriangle(V2f(2, 0), V2f(3, 0), V2f(2, 1), 0.3f, Color4f(0, 1, 0, 0.5f));
    EXPECT_TRUE(soup->transparent());
    soup->addTriangle(V2f(4, 0), V2f(5, 0), V2f(4, 1), 0.3f, Color4f(0, 0, 1, 1));
    EXPECT_TRUE(soup->transparent()) << "nothing sets it back";
    // Called directly, as there are no sources to load; it registers the face with the flag as it
    // is now.
    manager->levelLoaded();
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_TRUE(Renderer::isTransparent(faces[0].face));
    // Three triangles of three vertices, the opaque ones included.
    EXPECT_EQ(faces[0].vertexCount(), 9u);
}

TEST_F(SoupBaking, AnEmptySoupSendsNothingAndRegistersNoFace)
{
    Node* n = load(R"(<node name="n" layer="back05"/>)");
    TriangleSoupRenderer* soup = TriangleSoupRenderer::getSoupRenderer(n);
    ASSERT_NE(soup, nullptr);
    SoupWitness witness;
    // The event belongs to the node that carries the soup, which is why it is looked up on the
    // soup's owner.
    Event* configured = Singleton<EventManager>::instance()->getEvent(soup->owner(), "soupConfigured");
    configured->connectMethod<SoupWitness, &SoupWitness::on>(&witness);

    manager->levelLoaded();
    // 4294967295 is the largest 32 bit number and the id a soup has while it has no face.
    EXPECT_EQ(soup->faceId(), 4294967295u);
    EXPECT_EQ(witness.calls, 0);
    EXPECT_TRUE(frame().empty());

    soup->addTriangle(V2f(0, 0), V2f(1, 0), V2f(0, 1), 0.3f, Color4f(1.0f));
    // The empty attempt leaves nothing behind that blocks a second one: with one triangle the face
    // is registered and the event sent once.
    manager->levelLoaded();
    EXPECT_NE(soup->faceId(), 4294967295u);
    EXPECT_EQ(witness.calls, 1);
    EXPECT_EQ(witness.payload, soup);
    // The witness is a local variable, so the event must drop it before the test ends.
    configured->disconnect(&witness);
}

TEST_F(SoupBaking, SizeAndCentreAreTheVerticesExtentSoTheSoupIsCulledWithThem)
{
    Node* n = load(R"(<node name="n" layer="back05"/>)");
    TriangleSoupRenderer* soup = TriangleSoupRenderer::getSoupRenderer(n);
    // The soup is on a root node of its own and not on n, so it is this node that has to be moved
    // below.
    Node* host = soup->owner();
    ASSERT_STREQ(host->fullName().c_str(), "soupNode_16");
    // x runs from -2 to 4 and y from 1 to 7. Both sides are therefore 6 long, and the centre is
    // ((-2 + 4) / 2, (1 + 7) / 2) = (1, 4).
    soup->addTriangle(V2f(-2, 1), V2f(4, 1), V2f(1, 7), 0.3f, Color4f(1.0f));
    soup->registerFace();
    EXPECT_EQ(soup->size(), V2f(6.0f, 6.0f));
    EXPECT_EQ(soup->center(), V2f(1.0f, 4.0f));
    // The node's box is the centre plus and minus half the size, 3 each way, which gives back the
    // extent of the vertices.
    const AxisAlignedBox2f& box = host->localBoundingBox();
    EXPECT_EQ(box.min, V2f(-2.0f, 1.0f));
    EXPECT_EQ(box.max, V2f(4.0f, 7.0f));
    EXPECT_EQ(frame().size(), 1u);

    // The view ends at x = 32: the triangles beyond it are not drawn.
    host->setPosition(V2f(35.0f, 0.0f));
    // At 35 the left edge is 35 - 2 = 33, just past the end of the view.
    EXPECT_TRUE(frame().empty());
    // At 31 the soup covers 29 to 35, so part of it is in view and the whole face is drawn.
    host->setPosition(V2f(31.0f, 0.0f));
    EXPECT_EQ(frame().size(), 1u);
}

TEST_F(SoupBaking, VerticesAddedAfterRegistrationWaitForTheNextLoad)
{
    const std::string a = square("a", R"(layer="back05")");
    loadLevel({a.c_str()});
    TriangleSoupRenderer* soup = soupOn(node("soupNode_16"));
    ASSERT_NE(soup, nullptr);
    // The soup takes the triangle, 6 + 3 = 9 vertices, but its face was registered with 6 and goes
    // on drawing those.
    soup->addTriangle(V2f(0, 0), V2f(1, 0), V2f(0, 1), 0.3f, Color4f(1.0f));
    EXPECT_EQ(soup->vertexCount(), 9u);
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].vertexCount(), 6u);

    // The old face is dropped first, so that levelLoaded registers the soup again, now with all 9
    // vertices.
    manager->clearFaces();
    manager->levelLoaded();
    faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].vertexCount(), 9u);
}

} // namespace
