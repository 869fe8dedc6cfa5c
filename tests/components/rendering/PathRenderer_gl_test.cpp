// Path renderers, baked soups and the camera tracker with the global
// resources, drawn through "camera1" and read back.
#include "RenderingTest.h"

#include "components/geometry/Path.h"
#include "components/rendering/CameraTracker.h"
#include "components/rendering/FilledPathRenderer.h"
#include "components/rendering/LinesPathRenderer.h"
#include "components/rendering/OutlinePathRenderer.h"
#include "components/rendering/TriangleSoupRenderer.h"
#include "components/rendering/TrishapePathRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace KRN;
using KRN::Test::RenderingGL;
using KRN::Test::Pixel;
using KRN::Test::Black;
using KRN::Test::Red;
using KRN::Test::Green;
using KRN::Test::White;

namespace {

// Within one step of 8-bit rounding.
::testing::AssertionResult near(const Pixel& got, const Pixel& want)
{
    for (int c = 0; c < 4; ++c)
        if (std::abs(got[c] - want[c]) > 1)
            return ::testing::AssertionFailure()
                   << "got " << got[0] << " " << got[1] << " " << got[2] << " " << got[3] << ", want " << want[0] << " "
                   << want[1] << " " << want[2] << " " << want[3];
    return ::testing::AssertionSuccess();
}

class PathGL : public RenderingGL {
protected:
    void TearDown() override
    {
        manager->setRenderToSoup(false);
        RenderingGL::TearDown();
    }
};

TEST_F(PathGL, AMaterialOfAnotherVertexFormatFallsBackToFlat)
{
    struct Case {
        const char* renderer;
        const char* configured;
        const char* used;
        u32 floats;
    };
    const Case cases[] = {
        {"OutlinePathRenderer", "textured", "flat", 3},       // texture coordinates
        {"FilledPathRenderer", "flatVColored", "flat", 3},    // vertex colours
        {"LinesPathRenderer", "defaultMaterial", "flat", 3},  // the default material
        {"OutlinePathRenderer", "noSuchMaterial", "flat", 3}, // the default stands in
        {"TrishapePathRenderer", "textured", "flatVColored", 7},
        {"TrishapePathRenderer", "flatVColored", "flatVColored", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.renderer) + " " + c.configured);
        const std::string xml = std::string(R"(<node name="n"><Path points="0 0, 4 0, 4 4"/><)") + c.renderer +
                                " material=\"" + c.configured + "\"/></node>";
        Node* node = load(xml.c_str());
        ASSERT_NE(node, nullptr);
        auto* renderer = static_cast<RenderBase2D*>(
            ComponentManager::getComponent(ComponentManager::typeSafe(c.renderer), node->components()));
        ASSERT_NE(renderer, nullptr);
        EXPECT_STREQ(renderer->material().c_str(), c.used);
        EXPECT_EQ(RenderMask::getVertexSize(renderer->renderMask()), c.floats);
        NodeManager::destroy(node, false);
    }
}

TEST_F(PathGL, AnOutlineDrawsItsLinesAndLeavesTheInsideEmpty)
{
    // Corners on pixel centres: the lower edge on row 22, the right one on column 42.
    load(R"(<node name="n" layer="main"><Path points="-9.5 -9.5, 10.5 -9.5, 10.5 10.5, -9.5 10.5"/>)"
         R"(<OutlinePathRenderer blendColor="0 1 0 1"/></node>)");
    frame();
    // Lines may be drawn smoothed, so a line pixel is any clear green.
    auto green = [](const Pixel& p) { return p[0] == 0 && p[2] == 0 && p[1] >= 100; };
    int lit = 0;
    for (int x = 24; x <= 40; ++x)
        lit += green(at(x, 22)) ? 1 : 0;
    EXPECT_EQ(lit, 17);
    lit = 0;
    for (int y = 24; y <= 40; ++y)
        lit += green(at(42, y)) ? 1 : 0;
    EXPECT_EQ(lit, 17);
    EXPECT_EQ(at(32, 32), Black);
    EXPECT_EQ(at(32, 26), Black);
    EXPECT_EQ(at(5, 5), Black);
}

TEST_F(PathGL, AShadedFanGivesFullHalfThirdAndFullBrightness)
{
    load(R"(<node name="n" layer="main"><Path points="-12 -12, 12 -12, 12 12, -12 12"/>)"
         R"(<TrishapePathRenderer/></node>)");
    frame();
    // Triangle 0 below the origin, 1 to its right, 2 above, 3 to its left.
    EXPECT_TRUE(near(at(32, 24), White));
    EXPECT_TRUE(near(at(40, 32), Pixel{128, 128, 128, 255}));
    EXPECT_TRUE(near(at(32, 40), Pixel{85, 85, 85, 255}));
    EXPECT_TRUE(near(at(24, 32), White));
    EXPECT_EQ(at(2, 2), Black);
}

TEST_F(PathGL, ABakedSquareShowsInItsColourWithItsSourceOffAndGoesOutOfView)
{
    manager->setRenderToSoup(true);
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneStarting);
    Node* node = load(R"(<node name="block" layer="main"><Path points="-6 -6, 6 -6, 6 6, -6 6"/>)"
                      R"(<FilledPathRenderer blendColor="1 0 0 1"/></node>)");
    manager->levelLoaded();
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->active()) << "the source went off";
    ASSERT_NE(NodeManager::getNode(FindSymbol("soupNode_21")), nullptr);

    frame();
    EXPECT_EQ(at(32, 32), Red);
    EXPECT_EQ(at(36, 28), Red);
    EXPECT_EQ(at(45, 32), Black);

    // The camera looks elsewhere: the soup registers nothing and nothing shows.
    camera->setTargetPosition(V2f(200.0f, 0.0f), true);
    camera->setPosition(V2f(200.0f, 0.0f));
    camera->updateBoundingBox();
    camera->updateSpatialData(Camera2D::KeepBoth);
    registerFrame();
    EXPECT_EQ(faces(camera), 0u);
    drawFrame();
    EXPECT_EQ(at(32, 32), Black);
}

// The cliffs' rock face, a concave outline of 24 points, squeezed into the
// view by its node's scale and filled three ways: by a filled renderer
// drawing itself, baked into the soup, and by a multi-path renderer. Every
// pixel whose centre lies inside the outline, more than a pixel from its
// border, is lit; every one outside it, the notches between the peaks
// included, is not.
TEST_F(PathGL, AConcaveOutlineIsFilledWholeAndItsNotchesLeftEmpty)
{
    const char* rockFace = "243 -16, 601 -16, 601 -12, 590 2, 575 -1, 556 9, 538 4, 520 12, 503 6, 486 14, "
                           "470 7, 452 11, 437 3, 418 10, 402 5, 384 13, 366 6, 350 10, 334 2, 316 8, 298 4, "
                           "282 11, 262 5, 243 12";
    const struct {
        const char* renderer;
        bool baked;
    } cases[] = {{"FilledPathRenderer", false}, {"FilledPathRenderer", true}, {"FilledMultiPathRenderer", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.renderer) + (c.baked ? " baked" : ""));
        manager->setRenderToSoup(c.baked);
        if (c.baked)
            Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneStarting);
        // The outline's centre (422, -1) on the view's.
        const std::string xml =
            std::string(R"(<node name="rock" layer="main" position="-67.52 1.6" scale="0.16 1.6"><Path points=")") +
            rockFace + R"("/><)" + c.renderer + R"( blendColor="1 0 0 1"/></node>)";
        Node* node = load(xml.c_str());
        ASSERT_NE(node, nullptr);
        if (c.baked) {
            manager->levelLoaded();
            Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
            ASSERT_FALSE(node->active()) << "baked";
        }
        std::vector<V2f> outline;
        for (V2f p : node->getComponent<Path>()->points)
            outline.push_back(node->localToGlobal(p));
        frame();

        // A notch: above the valley at (575, -1) between two peaks, and below it the rock.
        EXPECT_EQ(at(56, 38), Black);
        EXPECT_EQ(at(56, 20), Red);
        int inside = 0, outside = 0, gaps = 0, spills = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const V2f q(float(x) + 0.5f - 32.0f, float(y) + 0.5f - 32.0f);
                bool in = false;
                float nearest = 1e9f;
                for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
                    const V2f a = outline[j], b = outline[i];
                    if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x)
                        in = !in;
                    const float t = glm::clamp(glm::dot(q - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
                    nearest = std::min(nearest, glm::length(q - (a + t * (b - a))));
                }
                if (nearest < 1.0f)
                    continue; // the border's pixels may go either way
                const bool lit = at(x, y) == Red;
                EXPECT_TRUE(lit || at(x, y) == Black) << x << " " << y;
                if (in) {
                    ++inside;
                    gaps += !lit;
                } else {
                    ++outside;
                    spills += lit;
                }
            }
        EXPECT_GT(inside, 1000);
        EXPECT_GT(outside, 1000);
        EXPECT_EQ(gaps, 0);
        EXPECT_EQ(spills, 0);
        NodeManager::destroy(node, false);
        if (Node* soup = NodeManager::getNode(FindSymbol("soupNode_21")))
            NodeManager::destroy(soup, false);
    }
}

TEST_F(PathGL, ATrackedNodeStaysAtTheViewportCentreOnceTheCameraSettled)
{
    // The bird circles the turning node at a distance of 20; the tracker
    // takes no part in zooming, so one world unit stays one pixel.
    Node* turning = load(R"(<node name="turning" layer="main"><node name="bird" position="20 0">)"
                         R"(<SpriteRenderer texture="white" size="4 4" blendColor="0 1 0 1"/>)"
                         R"(<CameraTracker zoomRange="0 0"/></node></node>)");
    ASSERT_NE(turning, nullptr);
    Node* bird = turning->getChild(Symbolize("bird"), false);
    ASSERT_NE(bird->getComponent<CameraTracker>()->record(), nullptr);

    // Before the camera moves the bird is drawn right of the centre.
    frame();
    EXPECT_EQ(at(52, 32), Green);
    EXPECT_EQ(at(32, 32), Black);

    for (float angle : {0.0f, 1.0f, 2.5f, 4.0f}) {
        SCOPED_TRACE(angle);
        turning->setRotation(angle);
        NodeManager::update();
        for (int i = 0; i < 200; ++i)
            manager->predraw();
        EXPECT_NEAR(camera->position().x, 20.0f * std::cos(angle), 1e-3f);
        EXPECT_NEAR(camera->position().y, 20.0f * std::sin(angle), 1e-3f);
        frame();
        EXPECT_EQ(at(32, 32), Green);
        EXPECT_EQ(at(32 + 8, 32), Black);
        EXPECT_EQ(at(32 - 8, 32), Black);
    }
}

} // namespace
