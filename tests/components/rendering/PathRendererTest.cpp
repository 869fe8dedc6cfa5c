// Path renderers without a GL context: binding, stroke faces, fans and
// triangle lists, filled pieces and their following of edits.
#include "RenderingTest.h"

#include "components/geometry/Path.h"
#include "components/rendering/FilledMultiPathRenderer.h"
#include "components/rendering/FilledPathRenderer.h"
#include "components/rendering/LinesPathRenderer.h"
#include "components/rendering/OutlinePathRenderer.h"
#include "components/rendering/TriangleFanPathRenderer.h"
#include "components/rendering/TrianglePathRenderer.h"
#include "core/EventManager.h"

#include <tinyxml.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

using namespace KRN;
using KRN::Test::CameraRenderingTest;

namespace {

class PathRendering : public CameraRenderingTest {
protected:
    static void pathChanged(Node* node)
    {
        Singleton<EventManager>::instance()->getEvent(node, "pathChanged")->emit(nullptr);
    }

    static std::vector<V2f> positions(const DrawnFace& face)
    {
        std::vector<V2f> out;
        for (u32 i = 0; i < face.vertexCount(); ++i)
            out.push_back(face.position(i));
        return out;
    }
};

TEST_F(PathRendering, AnOpenPathIsAStripAndClosedTheNextFrameALoop)
{
    Node* node = load(R"(<node name="n" layer="main"><Path points="0 0, 4 0, 4 3" closed="false"/>)"
                      R"(<OutlinePathRenderer/></node>)");
    auto* outline = node->getComponent<OutlinePathRenderer>();
    ASSERT_NE(outline->path(), nullptr);

    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].primitive, 3u); // line strip
    EXPECT_EQ(positions(faces[0]), (std::vector<V2f>{{0, 0}, {4, 0}, {4, 3}}));
    EXPECT_FLOAT_EQ(faces[0].z(0), Layer::depth(outline));
    EXPECT_FLOAT_EQ(faces[0].z(0), float((21.0 + 8.0 / 15.0) / 55.0));

    node->getComponent<Path>()->closed = true;
    faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].primitive, 2u); // line loop
    EXPECT_EQ(faces[0].vertexCount(), 3u);
}

TEST_F(PathRendering, ARendererBearingAPathsNameDrawsThatPathAndTheUnnamedOneTheFirst)
{
    Node* node = load(R"(<node name="n"><Path name="low" points="0 0, 1 0, 1 1"/>)"
                      R"(<Path name="high" points="0 5, 1 5, 1 6, 0 6"/>)"
                      R"(<OutlinePathRenderer name="high"/><OutlinePathRenderer/></node>)");
    std::vector<Component*> outlines;
    node->getComponents(&outlines, OutlinePathRenderer::_info.type, false, false, true);
    ASSERT_EQ(outlines.size(), 2u);
    Path* low = node->getComponent<Path>(Symbolize("low"));
    Path* high = node->getComponent<Path>(Symbolize("high"));
    EXPECT_EQ(static_cast<OutlinePathRenderer*>(outlines[0])->path(), high);
    EXPECT_EQ(static_cast<OutlinePathRenderer*>(outlines[1])->path(), low);

    // A name no path bears binds nothing, and nothing is drawn.
    auto* stray = loadRenderer<OutlinePathRenderer>(R"(<node name="m"><Path name="a" points="0 0, 1 0, 1 1"/>)"
                                                    R"(<OutlinePathRenderer name="b"/></node>)");
    EXPECT_EQ(stray->path(), nullptr);
}

TEST_F(PathRendering, ARemovedPathDrawsNothing)
{
    Node* node = load(R"(<node name="n"><Path points="0 0, 4 0, 4 3"/><OutlinePathRenderer/>)"
                      R"(<LinesPathRenderer/><FilledPathRenderer/></node>)");
    ASSERT_EQ(frame().size(), 3u);
    node->removeComponent(node->getComponent<Path>(), true);
    // A path made afterwards may take the freed slot; it is not bound.
    Node* other = load(R"(<node name="o"><Path points="0 0, 9 0, 9 9"/></node>)");
    ASSERT_NE(other->getComponent<Path>(), nullptr);
    EXPECT_EQ(node->getComponent<OutlinePathRenderer>()->path(), nullptr);
    EXPECT_EQ(node->getComponent<FilledPathRenderer>()->path(), nullptr);
    EXPECT_TRUE(frame().empty());
    // Cutting again without a path leaves no pieces; "visible" stays as saved.
    pathChanged(node);
    EXPECT_EQ(node->getComponent<FilledPathRenderer>()->pieceCount(), 0);
    EXPECT_TRUE(node->getComponent<FilledPathRenderer>()->visible());
    EXPECT_TRUE(frame().empty());
}

TEST_F(PathRendering, AClosedSquareGivesTheLinePiecesTwentySixVertices)
{
    auto* lines = loadRenderer<LinesPathRenderer>(
        R"(<node name="n"><Path points="0 0, 8 0, 8 8, 0 8"/><LinesPathRenderer/></node>)");
    ASSERT_NE(lines, nullptr);
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].primitive, 1u);
    const std::vector<V2f> expected = {
        {0, 0}, {2, 0}, {2, 0}, {4, 0}, {4, 0}, {6, 0}, {6, 0}, {8, 0}, // four pieces meeting at the quarters
        {8, 0}, {8, 2}, {8, 2}, {8, 4}, {8, 4}, {8, 6}, {8, 6}, {8, 8},
        {8, 8}, {6, 8}, {6, 8}, {4, 8}, {4, 8}, {2, 8}, {2, 8}, {0, 8},
        {0, 8}, {0, 0}, // the closing pair, one piece
    };
    EXPECT_EQ(positions(faces[0]), expected);

    // Open: no closing pair. Fewer than two points: nothing.
    lines->path()->closed = false;
    faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].vertexCount(), 24u);
    lines->path()->points = {V2f(1, 1)};
    EXPECT_TRUE(frame().empty());
}

TEST_F(PathRendering, StrokesIgnoreTheCamerasButNotVisibility)
{
    Node* node = load(R"(<node name="far" position="900 900"><Path points="0 0, 4 0, 4 3"/>)"
                      R"(<OutlinePathRenderer/><LinesPathRenderer/><TriangleFanPathRenderer/></node>)");
    // Out of every view: both strokes still register, the fan does not.
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 2u);
    std::set<u32> primitives = {faces[0].primitive, faces[1].primitive};
    EXPECT_EQ(primitives, (std::set<u32>{1u, 2u}));
    node->getComponent<OutlinePathRenderer>()->setVisible(false);
    node->getComponent<LinesPathRenderer>()->setVisible(false);
    EXPECT_TRUE(frame().empty());
}

TEST_F(PathRendering, AnEditShowsInTheNextFrame)
{
    Node* node = load(R"(<node name="n"><Path points="0 0, 4 0, 4 3"/><OutlinePathRenderer/>)"
                      R"(<FilledMultiPathRenderer/></node>)");
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 2u);

    // The editor writes the points and tells the node.
    Path* path = node->getComponent<Path>();
    path->points = {V2f(0, 0), V2f(6, 0), V2f(6, 6), V2f(0, 6)};
    path->resize();
    pathChanged(node);
    faces = frame();
    ASSERT_EQ(faces.size(), 2u);
    for (const DrawnFace& face : faces) {
        SCOPED_TRACE(face.primitive);
        EXPECT_EQ(face.vertexCount(), 4u);
        for (const V2f& p : positions(face))
            EXPECT_TRUE(p.x == 0 || p.x == 6) << p.x;
    }
}

TEST_F(PathRendering, FansAndTriangleListsTakeThePointsStraight)
{
    Node* node = load(R"(<node name="n"><Path points="0 0, 1 0, 2 1, 2 2, 1 3, 0 3, -1 1"/>)"
                      R"(<TrianglePathRenderer/></node>)");
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].primitive, 4u);
    // Seven points: two triangles from the first six.
    EXPECT_EQ(positions(faces[0]), (std::vector<V2f>{{0, 0}, {1, 0}, {2, 1}, {2, 2}, {1, 3}, {0, 3}}));

    node->getComponent<Path>()->points.resize(2);
    EXPECT_TRUE(frame().empty());

    auto* fan = loadRenderer<TriangleFanPathRenderer>(
        R"(<node name="fan"><Path points="0 0, 2 0, 2 2, 0 2"/><TriangleFanPathRenderer flat="false"/></node>)");
    NodeManager::destroy(node, false);
    faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].primitive, 6u);
    EXPECT_EQ(faces[0].vertexCount(), 4u);
    // "flat" is kept and saved, nothing more.
    EXPECT_FALSE(fan->flat());
    std::unique_ptr<Component::Def> def(fan->createDef());
    EXPECT_FALSE(static_cast<TriangleFanPathRenderer::Def*>(def.get())->flat);
    fan->path()->points.resize(2);
    EXPECT_TRUE(frame().empty());
}

TEST_F(PathRendering, FilledPiecesAreFansOfTheConvexCut)
{
    // A concave L: more than one piece, their corners on the outline.
    Node* node = load(R"(<node name="n"><Path points="0 0, 6 0, 6 2, 2 2, 2 6, 0 6"/>)"
                      R"(<FilledPathRenderer blendColor="0.2 0.4 0.6 1"/></node>)");
    auto* filled = node->getComponent<FilledPathRenderer>();
    EXPECT_FALSE(filled->baked()) << "made after the level started";
    ASSERT_GE(filled->pieceCount(), 2);
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), size_t(filled->pieceCount()));
    float area = 0.0f;
    for (const DrawnFace& face : faces) {
        EXPECT_EQ(face.primitive, 6u);
        EXPECT_EQ(face.face.blendColor, Color4f(0.2f, 0.4f, 0.6f, 1.0f));
        const std::vector<V2f> p = positions(face);
        for (size_t i = 0; i < p.size(); ++i)
            area += 0.5f * (p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y);
    }
    EXPECT_NEAR(area, 20.0f, 1e-3f);

    // Out of view: cut, but nothing registered.
    node->setPosition(V2f(500, 0));
    EXPECT_TRUE(frame().empty());
}

// The filled paths of the cliffs level and the meadow's hills, concave and
// up to a hundred points and more, drawn by either filled renderer or the
// textured one: the pieces add up to the outline's area, all of them fans,
// and their triangles are round: every edge two of them share passes the
// empty circle test (the two angles facing it add up to half a turn at
// most). Long slivers from the base corners to the crests, as an ear cut
// leaves them, cost a software rasteriser several times the fill's area.
TEST_F(PathRendering, FillingRenderersFillTheLevelsOutlinesWholeInRoundTriangles)
{
    const struct {
        const char* file;
        int fills;
    } levels[] = {
        {"/data/Tarnvale/levels/cliffs.objects.xml", 4}, // the soil, the rock face and two mountain ranges
        {"/data/Tarnvale/environments/meadow.objects.xml", 2}, // the hills and the far hills
    };
    for (const auto& source : levels) {
        SCOPED_TRACE(source.file);
        TiXmlDocument level;
        ASSERT_TRUE(level.LoadFile((KRN::Test::sourceDir() + source.file).c_str()));
        int filled = 0;
        for (const TiXmlElement* node = level.RootElement()->FirstChildElement("node"); node;
             node = node->NextSiblingElement("node")) {
            const TiXmlElement* path = node->FirstChildElement("Path");
            if (!path || !node->FirstChildElement("FilledPathRenderer"))
                continue;
            ++filled;
            Node* probe = load((std::string(R"(<node name="probe"><Path points=")") + path->Attribute("points") +
                                "\"/></node>")
                                   .c_str());
            const std::vector<V2f> points = probe->getComponent<Path>()->points;
            const float whole = probe->getComponent<Path>()->area();
            const V2f centre = probe->getComponent<Path>()->center();
            NodeManager::destroy(probe, false);
            for (const char* renderer : {"FilledPathRenderer", "FilledMultiPathRenderer", "TexturedPathRenderer"}) {
                SCOPED_TRACE(std::string(node->Attribute("name")) + " " + renderer);
                // In the camera's view: the node's origin on the outline's centre.
                const std::string xml = "<node name=\"fill\" position=\"" + std::to_string(-centre.x) + " " +
                                        std::to_string(-centre.y) + "\"><Path points=\"" +
                                        path->Attribute("points") + "\"/><" + renderer + "/></node>";
                Node* fill = load(xml.c_str());
                ASSERT_NE(fill, nullptr);
                const std::vector<DrawnFace> faces = frame();
                ASSERT_FALSE(faces.empty());
                double area = 0.0;
                // Each edge by its ends, with the corners facing it.
                std::map<std::pair<std::pair<float, float>, std::pair<float, float>>, std::vector<V2f>> facing;
                for (const DrawnFace& face : faces) {
                    EXPECT_EQ(face.primitive, 6u);
                    const std::vector<V2f> p = positions(face);
                    for (size_t i = 2; i < p.size(); ++i) {
                        area += 0.5 * ((double(p[i - 1].x) - p[0].x) * (double(p[i].y) - p[0].y) -
                                       (double(p[i - 1].y) - p[0].y) * (double(p[i].x) - p[0].x));
                        const V2f t[3] = {p[0], p[i - 1], p[i]};
                        for (int k = 0; k < 3; ++k)
                            facing[std::minmax(std::make_pair(t[k].x, t[k].y),
                                               std::make_pair(t[(k + 1) % 3].x, t[(k + 1) % 3].y))]
                                .push_back(t[(k + 2) % 3]);
                    }
                }
                EXPECT_NEAR(area, std::fabs(whole), 1e-5 * std::fabs(whole)) << points.size() << " points";
                int slivers = 0;
                for (const auto& [edge, corners] : facing) {
                    if (corners.size() != 2)
                        continue;
                    const V2f a(edge.first.first, edge.first.second), b(edge.second.first, edge.second.second);
                    double angles = 0.0;
                    for (V2f c : corners) {
                        const V2f u = a - c, v = b - c;
                        angles += std::atan2(std::fabs(double(u.x) * v.y - double(u.y) * v.x),
                                             double(u.x) * v.x + double(u.y) * v.y);
                    }
                    slivers += angles > M_PI + 1e-4;
                }
                EXPECT_EQ(slivers, 0) << "shared edges failing the circle test";
                NodeManager::destroy(fill, false);
            }
        }
        EXPECT_EQ(filled, source.fills);
    }
}

// Edits that cannot be cut (edges crossing, too few points) draw nothing
// and leave "visible" alone; the edit that mends the outline draws it again.
TEST_F(PathRendering, AnEditThatCannotBeCutDrawsNothingUntilTheOutlineIsMended)
{
    Node* node = load(R"(<node name="n"><Path points="0 0, 4 0, 4 4, 0 4"/><FilledPathRenderer/></node>)");
    auto* filled = node->getComponent<FilledPathRenderer>();
    ASSERT_EQ(filled->pieceCount(), 1);
    ASSERT_EQ(frame().size(), 1u);

    Path* path = filled->path();
    const std::vector<V2f> square = path->points;
    for (const std::vector<V2f>& uncut : {std::vector<V2f>{V2f(0, 0), V2f(4, 0), V2f(0, 4), V2f(4, 4)},
                                          std::vector<V2f>{V2f(0, 0), V2f(4, 0)}}) {
        path->points = uncut;
        pathChanged(node);
        EXPECT_EQ(filled->pieceCount(), 0);
        EXPECT_TRUE(filled->visible());
        EXPECT_TRUE(frame().empty());
    }

    path->points = square;
    pathChanged(node);
    EXPECT_EQ(filled->pieceCount(), 1);
    EXPECT_TRUE(filled->visible());
    EXPECT_EQ(frame().size(), 1u);
}

TEST_F(PathRendering, ADepthChangeRecutsAndMovesTheVertices)
{
    Node* node = load(R"(<node name="n" layer="main"><Path points="0 0, 4 0, 4 4"/><FilledPathRenderer/></node>)");
    auto* filled = node->getComponent<FilledPathRenderer>();
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_FLOAT_EQ(faces[0].z(0), Layer::depth(filled));
    filled->setLayerZ(3.0f);
    faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_FLOAT_EQ(faces[0].z(0), float((21.0 + 3.0 / 15.0) / 55.0));
    node->setLayer(Layer::Back05);
    faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_FLOAT_EQ(faces[0].z(2), float((16.0 + 3.0 / 15.0) / 55.0));
}

TEST_F(PathRendering, AMultiPathRendererFillsEveryPathOfItsNode)
{
    Node* node = load(R"(<node name="n"><Path name="a" points="0 0, 2 0, 2 2, 0 2"/>)"
                      R"(<Path name="b" points="5 0, 9 0, 9 2, 7 2, 7 6, 5 6"/>)"
                      R"(<node name="child"><Path points="0 0, 1 0, 1 1"/></node>)"
                      R"(<FilledMultiPathRenderer/></node>)");
    auto* multi = node->getComponent<FilledMultiPathRenderer>();
    EXPECT_EQ(multi->numBoundPaths(), 2u) << "children's paths are not bound";
    ASSERT_GE(multi->pieceCount(), 3);
    EXPECT_EQ(frame().size(), size_t(multi->pieceCount()));

    // A removed path takes its pieces along; the square stays.
    node->removeComponent(node->getComponent<Path>(Symbolize("b")), true);
    std::vector<DrawnFace> faces = frame();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(multi->pieceCount(), 1);
    EXPECT_EQ(faces[0].vertexCount(), 4u);

    // No path gives a piece: nothing drawn, "visible" left alone; mended,
    // the square is drawn again.
    Path* square = node->getComponent<Path>(Symbolize("a"));
    const std::vector<V2f> corners = square->points;
    square->points.resize(2);
    pathChanged(node);
    EXPECT_EQ(multi->pieceCount(), 0);
    EXPECT_TRUE(multi->visible());
    EXPECT_TRUE(frame().empty());
    square->points = corners;
    pathChanged(node);
    EXPECT_EQ(multi->pieceCount(), 1);
    EXPECT_EQ(frame().size(), 1u);
}

} // namespace
