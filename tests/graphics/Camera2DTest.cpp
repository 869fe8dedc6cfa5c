// Cameras: viewport sizing, conversions, layers, tracking, constraints and shake.
#include "DrawingTestSupport.h"

#include "Korrin/Korrin.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"

#include <glm/gtc/constants.hpp>

#include <cstdlib>
#include <functional>

using namespace KRN;

namespace {

// The base class supplies the camera manager, the configuration, nodes at a position and a table
// of velocities by node handle. Tracking tests set up nodes, call updateTrackedNodes() to take in
// their motion, then finalTracking() to move the camera's target.
class Camera2DTest : public KRN::Test::DrawingTest {
protected:
    Camera2D* camera(const char* name = "camera1")
    {
        // Written before the camera is added, because the settings have to be there when the
        // manager sets it up. Tests that change other settings likewise do so before calling this.
        configure(name, "used", "true");
        return manager->addCamera(name, true);
    }

    static void expectNear(V2f actual, V2f expected, float tolerance = 1e-3f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
        EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    }
};

TEST_F(Camera2DTest, SizeFollowsTheViewportAspect)
{
    Camera2D* c = camera();
    c->setViewportSize(V2i(1920, 1080));
    // The width of 240 is kept and the height follows the viewport: 240 * 1080 / 1920 is 135.
    EXPECT_EQ(c->size(), V2f(240, 135));
    EXPECT_EQ(c->viewport(), glm::ivec4(0, 0, 1920, 1080));

    c->setViewportSize(V2i(1280, 1024));
    c->updateSpatialData(2);
    // Again 240 wide, and 240 * 1024 / 1280 is 192.
    EXPECT_EQ(c->size(), V2f(240, 192));
    EXPECT_FLOAT_EQ(c->aspect(), 1.25f);
    EXPECT_EQ(c->viewportPixels(), V2f(1280, 1024));
    EXPECT_EQ(c->halfExtent(), V2f(120, 96));
}

TEST_F(Camera2DTest, ViewportWithoutAreaIsRefused)
{
    Camera2D* c = camera();
    c->setViewportFrame(V4f(0, 0, 0.5f, 0.5f));
    const glm::ivec4 before = c->viewport();
    // A frame of zero width would leave no pixels to divide by in the conversions. The call
    // changes nothing at all, so the frame set before stays.
    c->setViewportFrame(V4f(0.2f, 0.2f, 0.0f, 1.0f));
    EXPECT_EQ(c->viewport(), before);
    EXPECT_EQ(c->viewportFrame(), V4f(0, 0, 0.5f, 0.5f));
    EXPECT_TRUE(std::isfinite(c->screenToWorld(V2f(10, 10)).x));
}

TEST_F(Camera2DTest, ScreenAndWorldRoundTrip)
{
    Camera2D* c = camera();
    c->setViewportFrame(V4f(0.25f, 0.5f, 0.5f, 0.5f)); // 640 x 512 at (320, 512)
    c->setTargetPosition(V2f(100, -40), true);
    c->setZoom(1.5f, true);
    c->setBaseRotation(0.3f);
    // The viewport's first corner, a point inside, its last pixel and its centre, all under a zoom
    // and a rotation. The tolerance is wider than the default because the result is in pixels,
    // which are finer than world units here.
    for (V2f s : {V2f(320, 512), V2f(500, 700), V2f(959, 1023), V2f(640, 768)}) {
        expectNear(c->worldToScreen(c->screenToWorld(s)), s, 2e-3f);
    }
    // The viewport's centre shows the camera position.
    expectNear(c->screenToWorld(V2f(640, 768)), V2f(100, -40));
    // Its right edge is half the view width to the right of it (without rotation).
    c->setBaseRotation(0.0f);
    expectNear(c->screenToWorld(V2f(960, 768)), V2f(100 + c->halfExtent().x, -40));
    // World units per pixel: the whole view size over the viewport's 640 x 512 pixels.
    expectNear(c->screenToWorldRatio(), 2.0f * c->halfExtent() / V2f(640, 512), 1e-6f);
}

TEST_F(Camera2DTest, DesignPixelExactAndParallaxRoundTrip)
{
    // Has to come before camera(), which reads the design resolution from the configuration.
    configure("rendering", "designResolution", "1920 1080");
    Camera2D* c = camera();
    EXPECT_EQ(c->designResolution(), V2f(1920, 1080));
    c->setTargetPosition(V2f(30, 70), true);
    c->setZoom(0.8f, true);
    // Both parts are non-zero and of opposite sign, so a swapped axis or sign would show.
    c->setPixelExactOffset(V2f(3, -2));
    const V2f p(55, 90);
    expectNear(c->designToWorld(c->worldToDesign(p)), p);
    expectNear(c->pixelExactToWorld(c->worldToPixelExact(p)), p);
    // The camera position is the design space's centre and pixel-exact (0, 0) less the offset.
    expectNear(c->worldToDesign(V2f(30, 70)), V2f(960, 540));
    expectNear(c->worldToPixelExact(V2f(30, 70)), V2f(-3, 2));

    // The main layer and one from either side of it. BackParallax05 has the factor 0.55, so a
    // point 100 units from the camera position is drawn 45 units from it.
    for (uint32_t layer : {uint32_t(Layer::Main), uint32_t(Layer::BackParallax05), uint32_t(Layer::FrontParallax03)}) {
        expectNear(c->parallaxToWorld(c->worldToParallax(p, layer), layer), p);
        expectNear(c->layerToDesign(c->designToLayer(V2f(400, 300), layer), layer), V2f(400, 300), 2e-3f);
    }
    // A parallax layer pulls points towards the camera position.
    expectNear(c->worldToParallax(V2f(130, 70), Layer::BackParallax05), V2f(30 + 100 * (1 - 0.55f), 70));
    // On this layer design coordinates pass through as they are, whatever the camera's position
    // and zoom.
    EXPECT_EQ(c->designToLayer(V2f(12, 34), Layer::UIDesign), V2f(12, 34));
}

// A window pixel in design coordinates: the design resolution spans the
// viewport, whatever the window's size and wherever the viewport starts.
TEST_F(Camera2DTest, WindowPixelsSpanTheDesignResolutionOverTheViewport)
{
    configure("rendering", "designResolution", "1920 1080");
    Camera2D* c = camera();
    struct Case {
        V2i window;
        V4f frame;
        V2f pixel;
        V2f design;
    };
    // Pixels are scaled from the viewport to the design resolution: 320 of 1280 gives 480 of 1920,
    // and 256 of 1024 gives 270 of 1080. With the half-size frame the viewport is 640 x 512 and
    // starts at (640, 512), so that pixel is the design origin and (960, 768) its centre.
    const Case cases[] = {
        {{1920, 1080}, {0, 0, 1, 1}, {400, 300}, {400, 300}},
        {{1280, 720}, {0, 0, 1, 1}, {640, 360}, {960, 540}},
        {{1280, 720}, {0, 0, 1, 1}, {1280, 720}, {1920, 1080}},
        {{1280, 1024}, {0, 0, 1, 1}, {320, 256}, {480, 270}},
        {{1280, 1024}, {0.5f, 0.5f, 0.5f, 0.5f}, {640, 512}, {0, 0}},
        {{1280, 1024}, {0.5f, 0.5f, 0.5f, 0.5f}, {960, 768}, {960, 540}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.window.x << " x " << k.window.y << " at " << k.pixel.x << ", "
                                        << k.pixel.y);
        c->setViewportSize(k.window);
        c->setViewportFrame(k.frame);
        expectNear(c->screenToDesign(k.pixel), k.design);
        // The same point of the world as the pixel.
        expectNear(c->designToWorld(c->screenToDesign(k.pixel)), c->screenToWorld(k.pixel));
    }
}

TEST_F(Camera2DTest, OnlyDrawAndDontDrawChooseLayers)
{
    Camera2D* c = camera();
    // These two labels name the layers 46 and 47; the loop goes over all the layers to see that no
    // other is drawn.
    c->setOnlyDraw({FixedSymbolize("UI design"), FixedSymbolize("UI design 1")});
    for (uint32_t layer = 0; layer < Layer::Count; ++layer)
        EXPECT_EQ(c->shouldDrawLayer(layer), layer == 46 || layer == 47) << layer;

    // A second camera, so that the list set above has no say in what follows.
    Camera2D* d = camera("camera2");
    d->setDontDraw({FixedSymbolize("main"), FixedSymbolize("no such layer")});
    EXPECT_FALSE(d->shouldDrawLayer(Layer::Main));
    EXPECT_FALSE(d->shouldDrawLayer(Layer::Back)); // an unknown label names "back"
    EXPECT_TRUE(d->shouldDrawLayer(Layer::Front));
}

TEST_F(Camera2DTest, CanSeeUsesTheLayersParallax)
{
    Camera2D* c = camera();
    c->setViewportSize(V2i(1920, 1080)); // 240 x 135
    // The view reaches 120 to the sides and 67.5 up and down, so (119, 60) is just inside and
    // (121, 0) just outside.
    EXPECT_TRUE(c->canSee(V2f(119, 60), Layer::Main));
    EXPECT_FALSE(c->canSee(V2f(121, 0), Layer::Main));
    // Far back, the point is drawn much nearer the camera.
    EXPECT_TRUE(c->canSee(V2f(1000, 0), Layer::BackParallax10));
}

TEST_F(Camera2DTest, TrackingAimsAtTheWeightedMean)
{
    Camera2D* c = camera();
    Node* a = nodeAt("a", V2f(0, 0));
    Node* b = nodeAt("b", V2f(4, 0));
    // Of the arguments, the second is the look-ahead in seconds and the third the weight. The
    // fifth is the zoom range for the speeds in the eighth, and the sixth is the share of the view
    // to keep around the node, with 0 for none.
    c->trackNode(a, 0, 1, 0, V2f(0), 0, false, V2f(10, 50), false);
    c->trackNode(b, 0, 3, 0, V2f(0), 0, false, V2f(10, 50), false);
    // The update has to come first: finalTracking() works from what it gathered about the nodes.
    // The mean is (0 * 1 + 4 * 3) / 4 = 3.
    c->updateTrackedNodes(1.0f / 60);
    c->finalTracking();
    expectNear(c->targetPosition(), V2f(3, 0));
}

TEST_F(Camera2DTest, PivotChildAndLookAheadMoveTheAim)
{
    configure("camTracking", "bufferSize", "4");
    Camera2D* c = camera();
    Node* bird = nodeAt("bird", V2f(0, 0));
    // The child is recognised by this name. Its position then stands in for that of the tracked
    // node.
    Node* pivot = nodeAt("trackedNodePivot", V2f(10, 5));
    bird->addChild(pivot->handle);
    velocities()[bird->handle.value()] = V2f(2, 0);
    c->trackNode(bird, 0.5f, 1, 0, V2f(0), 0, false, V2f(10, 50), false);
    // Fills the buffer of four samples, so that the averaged velocity is the full (2, 0). Half a
    // second of it adds 1 to the pivot's x of 10.
    for (int i = 0; i < 4; ++i)
        c->updateTrackedNodes(0.01f);
    c->finalTracking();
    // The pivot's position plus half a second of the averaged velocity.
    expectNear(c->targetPosition(), V2f(11, 5));
}

TEST_F(Camera2DTest, ADestroyedPivotChildLeavesTheNodeItselfAsTheAim)
{
    Camera2D* c = camera();
    Node* bird = nodeAt("bird", V2f(6, 4));
    Node* pivot = nodeAt("trackedNodePivot", V2f(10, 5));
    bird->addChild(pivot->handle);
    c->trackNode(bird, 0, 1, 0, V2f(0), 0, false, V2f(10, 50), false);
    // Destroyed after tracking began, so the camera must not go on using a pivot it found when the
    // node was added.
    NodeManager::destroy(pivot, false);
    c->updateTrackedNodes(0.01f);
    c->finalTracking();
    // Losing the pivot does not end the tracking of the node itself.
    ASSERT_EQ(c->trackedNodes().size(), 1u);
    expectNear(c->targetPosition(), V2f(6, 4));
}

TEST_F(Camera2DTest, WeightFadesInGameTime)
{
    Camera2D* c = camera();
    Node* a = nodeAt("a", V2f(0, 0));
    Camera2D::TrackedNode* t = c->trackNode(a, 0, 0, 0, V2f(0), 0, false, V2f(10, 50), false);
    // From 0 to 1 in two seconds, so by 0.25 in a step of half a second. Three steps give 0.75,
    // the fourth reaches 1, and a further one must not go beyond.
    c->setWeight(a, 1.0f, 2.0f);
    for (int i = 0; i < 3; ++i)
        c->updateTrackedNodes(0.5f);
    EXPECT_NEAR(t->weight, 0.75f, 1e-6f);
    c->updateTrackedNodes(0.5f);
    EXPECT_FLOAT_EQ(t->weight, 1.0f);
    c->updateTrackedNodes(0.5f);
    EXPECT_FLOAT_EQ(t->weight, 1.0f);

    // Here the last argument is a speed, not a duration: 4 per second for 0.1 seconds takes 0.4
    // off the weight of 1.
    c->setWeightWithSpeed(a, 0.0f, 4.0f);
    c->updateTrackedNodes(0.1f);
    EXPECT_NEAR(t->weight, 0.6f, 1e-6f);
    c->setWeightWithSpeed(a, 0.3f, 0.0f); // no speed: at once
    EXPECT_FLOAT_EQ(t->weight, 0.3f);
}

TEST_F(Camera2DTest, ZoomFollowsTheTrackedSpeed)
{
    // One sample and a full step, so a new speed shows in the target zoom at once, without
    // averaging or easing.
    configure("camTracking", "bufferSize", "1");
    configure("camTracking", "zoomInterpolation", "1");
    Camera2D* c = camera();
    Node* a = nodeAt("a", V2f(0, 0));
    c->trackNode(a, 0, 1, 0, V2f(1, 0.5f), 0, false, V2f(10, 50), false);
    // Speeds from 10 to 50 map to zooms from 1 to 0.5. 30 lies halfway and gives 0.75; speeds
    // outside the range keep the zoom of the nearer end.
    struct {
        float speed, zoom;
    } cases[] = {{0, 1}, {30, 0.75f}, {50, 0.5f}, {80, 0.5f}};
    for (auto k : cases) {
        velocities()[a->handle.value()] = V2f(0, k.speed);
        c->updateTrackedNodes(0.01f);
        c->finalTracking();
        EXPECT_NEAR(c->targetZoom(), k.zoom, 1e-5f) << k.speed;
    }
}

TEST_F(Camera2DTest, ZoomInterpolatorApproachesByItsFraction)
{
    // One sample keeps the speed exact, so the easing of the zoom is all that is left to see.
    configure("camTracking", "bufferSize", "1");
    configure("camTracking", "zoomInterpolation", "0.1");
    Camera2D* c = camera();
    Node* a = nodeAt("a", V2f(0, 0));
    c->trackNode(a, 0, 1, 0, V2f(1, 0.5f), 0, false, V2f(10, 50), false);
    velocities()[a->handle.value()] = V2f(50, 0);
    c->updateTrackedNodes(0.01f);
    c->finalTracking();
    EXPECT_NEAR(c->targetZoom(), 0.95f, 1e-5f);
    // Called again without an update: the step is taken per call, not per time passed. The first
    // goes from 1 by a tenth of the way to 0.5, which is 0.95; the second takes a tenth of the
    // remaining 0.45 and gives 0.905.
    c->finalTracking();
    EXPECT_NEAR(c->targetZoom(), 0.905f, 1e-5f);
}

TEST_F(Camera2DTest, SafeFrameKeepsTheNodeInView)
{
    Camera2D* c = camera();
    c->setViewportSize(V2i(1920, 1080)); // 240 x 135
    Node* main = nodeAt("main", V2f(0, 0));
    Node* edge = nodeAt("edge", V2f(118, 0));
    c->trackNode(main, 0, 1, 0, V2f(0), 0, false, V2f(10, 50), false);
    // Weight 0 keeps this node out of the mean, so the aim alone would be the main node at 0. Its
    // safe frame of 0.8 then pushes the target right until the view's edge reaches 118 + 96 = 214,
    // which puts the target at x = 94.
    c->trackNode(edge, 0, 0, 0, V2f(0), 0.8f, false, V2f(10, 50), false);
    c->updateTrackedNodes(0.01f);
    c->finalTracking();
    // The box of 80 % of the view around the edge node: 96 to each side.
    EXPECT_NEAR(c->targetPosition().x + 120.0f, 118.0f + 96.0f, 1e-3f);
}

TEST_F(Camera2DTest, ConstraintsSmallerThanTheViewAlignItsMinimum)
{
    Camera2D* c = camera();
    c->setViewportSize(V2i(1920, 1080)); // 240 x 135
    Node* a = nodeAt("a", V2f(500, 500));
    c->trackNode(a, 0, 1, 0, V2f(0), 0, false, V2f(10, 50), false);
    // Both sides are shorter than the 240 x 135 view, so no position fits. The view's lower corner
    // goes to (0, 0), which puts the target at (120, 67.5) although the node is at (500, 500).
    c->setConstraints({{0, 0}, {100, 100}});
    c->updateTrackedNodes(0.01f);
    c->finalTracking();
    expectNear(c->targetPosition() - c->size() * 0.5f, V2f(0, 0));

    // Now the view fits. The node at x = 990 would put the view's right edge at 1110, so the
    // target stops at 880.
    c->setConstraints({{-1000, -1000}, {1000, 1000}});
    a->setPosition(V2f(990, 0));
    c->updateTrackedNodes(0.01f);
    c->finalTracking();
    EXPECT_NEAR(c->targetPosition().x, 1000.0f - 120.0f, 1e-3f);
}

// A zoom or size set after the tracking (as camera actions set them, after
// the predraw) keeps the tracked node in the view drawn and the view inside
// the constraints, at every edge of the constraints; a target placed from
// outside stays where it was placed.
TEST_F(Camera2DTest, AZoomOrSizeSetAfterTheTrackingKeepsTheNodeInViewAtEveryEdge)
{
    Camera2D* c = camera();
    c->setViewportSize(V2i(1920, 1080));
    c->setSize(V2f(60.0f, 33.75f));
    const AxisAlignedBox2<float> frame{{-14.0f, -23.0f}, {250.0f, 76.0f}};
    c->setConstraints(frame);
    Node* bird = nodeAt("bird", V2f(0, 0));
    // At rest the tracking shows 40 x 22.5 of the world.
    c->trackNode(bird, 0, 1, 0, V2f(1.5f, 1.5f), 0, false, V2f(10, 50), false);
    const struct {
        const char* edge;
        V2f at;
    } edges[] = {
        {"west", {-12.1f, 20.0f}}, {"east", {248.0f, 20.0f}}, {"bottom", {100.0f, -21.0f}},
        {"top", {100.0f, 74.5f}},  {"south-west", {-12.1f, -21.0f}},
    };
    auto inside = [](const AxisAlignedBox2<float>& box, V2f p) {
        return box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y;
    };
    // Allows for rounding: a view pushed against the constraints lies on their edge and may pass
    // it by a tiny amount.
    auto within = [](const AxisAlignedBox2<float>& inner, const AxisAlignedBox2<float>& outer) {
        const float e = 1e-3f;
        return inner.min.x >= outer.min.x - e && inner.min.y >= outer.min.y - e && inner.max.x <= outer.max.x + e &&
               inner.max.y <= outer.max.y + e;
    };
    for (const auto& edge : edges) {
        bird->setPosition(edge.at);
        for (const float zoom : {10.0f, 4.2f, 70.0f}) {
            // Runs the tracking again, so each round starts from the same zoom of 1.5 and not from
            // the one set in the round before.
            c->predraw();
            ASSERT_NEAR(c->zoom(), 1.5f, 1e-4f) << edge.edge;
            // At the west edge the constraints hold the 40 wide view's centre at x = 6. Zoomed to
            // 10 the view is 6 wide, and around that centre it would show 3 to 9 and lose the node
            // at -12.1. The position must be worked out anew: the view then goes from -14 to -8.
            c->setZoom(zoom, true);
            EXPECT_TRUE(inside(c->bounds(), edge.at))
                << "zoom " << zoom << " at the " << edge.edge << " edge: the view from " << c->bounds().min.x << ", "
                << c->bounds().min.y << " to " << c->bounds().max.x << ", " << c->bounds().max.y;
            EXPECT_TRUE(within(c->bounds(), frame)) << "zoom " << zoom << " at the " << edge.edge << " edge";
        }
        c->predraw();
        c->setSize(V2f(12.0f, 6.75f));
        EXPECT_TRUE(inside(c->bounds(), edge.at)) << "a smaller size at the " << edge.edge << " edge";
        EXPECT_TRUE(within(c->bounds(), frame)) << "a smaller size at the " << edge.edge << " edge";
        // Puts the size back, as the next edge expects the same view at rest.
        c->setSize(V2f(60.0f, 33.75f));
    }

    c->predraw();
    // Placed from outside after the tracking, so the zoom that follows must keep this position and
    // not move the view back to the bird.
    c->setTargetPosition(V2f(20.0f, 10.0f), true);
    c->setZoom(10.0f, true);
    expectNear(c->position(), V2f(20.0f, 10.0f));
}

TEST_F(Camera2DTest, DestroyedTrackedNodesAreDropped)
{
    Camera2D* c = camera();
    Node* a = nodeAt("a", V2f(8, 8));
    Node* b = nodeAt("b", V2f(2, 2));
    c->trackNode(a, 0, 1, 0, V2f(0), 0, false, V2f(10, 50), false);
    c->trackNode(b, 0, 1, 0, V2f(0), 0, false, V2f(10, 50), false);
    NodeManager::destroy(a, false);
    c->updateTrackedNodes(0.01f);
    c->finalTracking();
    EXPECT_EQ(c->trackedNodes().size(), 1u);
    // Were the destroyed node still counted, the mean of the two would be (5, 5).
    expectNear(c->targetPosition(), V2f(2, 2));
}

TEST_F(Camera2DTest, LevelLoadedAddsTheCamerasOwnTrackNode)
{
    Camera2D* c = camera();
    // The camera adds its node in answer to this event, which is sent here by hand because no
    // level is loaded.
    Singleton<EventManager>::instance()->getEvent(FixedSymbolize("levelLoaded"))->emit(nullptr);
    ASSERT_NE(c->ownTrackedNode(), nullptr);
    Node* own = NodeManager::getNode(c->ownTrackedNode()->node);
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->name().c_str(), "camera1TrackNode");
    // With weight 0 the node has no pull on the aim until its weight is raised.
    EXPECT_EQ(c->ownTrackedNode()->weight, 0.0f);
}

TEST_F(Camera2DTest, ShakeMovesWithinItsStrengthAndStopsWhenItsTimeIsUp)
{
    Camera2D* c = camera();
    c->setTargetPosition(V2f(5, 5), true);
    TaskManager* tasks = Singleton<TaskManager>::instance();
    // The strength first, then the duration in seconds. The duration schedules a task that ends
    // the shake.
    c->shake(2.0f, 0.5f);
    EXPECT_EQ(c->shakeStrength(), 2.0f);
    std::srand(7);
    bool moved = false;
    for (int i = 0; i < 10; ++i) {
        c->predraw();
        // zoomRange (0, 0): full strength.
        EXPECT_LE(glm::length(c->position() - V2f(5, 5)), 2.0f + 1e-5f);
        // One offset could happen to be zero, so it is enough that one of the ten frames moved.
        moved = moved || c->position() != V2f(5, 5);
    }
    EXPECT_TRUE(moved);
    // The loop did not move the game clock, so the timed stop is still waiting.
    EXPECT_EQ(tasks->numScheduled(), 1u);
    c->stopShake();
    EXPECT_EQ(c->shakeStrength(), 0.0f);
    // Stopping by hand takes the waiting task away as well; otherwise it could end a later shake
    // too early.
    EXPECT_EQ(tasks->numScheduled(), 0u);
    c->predraw();
    EXPECT_EQ(c->position(), V2f(5, 5));
}

TEST_F(Camera2DTest, APlainMagnitudeEndsAPendingTimedStop)
{
    Camera2D* c = camera();
    c->shake(3.0f, 0.5f);
    // Without a duration the new strength has no end, so the stop left from shake() has to be
    // dropped.
    c->setShakeMagnitude(1.5f);
    GameClock* clock = Singleton<GameClock>::instance();
    const double start = clock->currentTime();
    // Well past the half second, so a stop that was still scheduled would run in the update and
    // set the strength to 0.
    clock->setCurrentTime(start + 1.0);
    Singleton<TaskManager>::instance()->update();
    // The clock is a singleton, so its time is put back for the tests that follow.
    clock->setCurrentTime(start);
    EXPECT_FLOAT_EQ(c->shakeStrength(), 1.5f);
}

TEST_F(Camera2DTest, NothingMovesWhilePaused)
{
    Camera2D* c = camera();
    c->setTargetPosition(V2f(5, 5), true);
    c->shake(3.0f, 1.0f);
    Korrin* app = Singleton<Korrin>::instance();
    app->setPaused(true);
    c->predraw();
    EXPECT_EQ(c->position(), V2f(5, 5));
    // The pause is set on the application singleton and would otherwise carry over into other
    // tests.
    app->setPaused(false);
}

TEST_F(Camera2DTest, NodesAreSeenByTheActiveCameras)
{
    Camera2D* one = camera("camera1");
    Camera2D* two = camera("camera2");
    for (Camera2D* c : {one, two})
        c->setViewportSize(V2i(1920, 1080)); // 240 x 135
    two->setPosition(V2f(1000, 0));
    // Ends the test if a camera is not active, as the questions about any camera below depend on
    // both.
    ASSERT_EQ(manager->activeCameras().size(), 2u);
    auto at = [](const char* name, V2f position) {
        Node* n = NodeManager::create(name, FixedSymbolize("level"));
        n->setPosition(position);
        return n;
    };
    // The upper corner of the first view, (120, 67.5); the other positions are chosen around it.
    const V2f corner = one->bounds().max;
    Node* border = at("border", corner);
    Node* beyond = at("beyond", corner + V2f(1, 0));
    Node* margin = at("margin", V2f(140, 0)); // 20 past the side at 120
    Node* right = at("right", V2f(1000, 0));
    Node* nowhere = at("nowhere", V2f(500, 500));

    // The border belongs to the camera; a point's box only touches it.
    EXPECT_TRUE(border->isInCamera(one, false));
    EXPECT_TRUE(border->isInCamera(one, 1.0f, false));
    EXPECT_TRUE(border->isInCamera(one, true));
    EXPECT_FALSE(beyond->isInCamera(one, false));
    EXPECT_FALSE(beyond->isInCamera(one, 1.0f, true));
    // A factor grows the box by (factor - 1) half sizes; a margin by itself.
    EXPECT_FALSE(margin->isInCamera(one, 1.0f, false));
    EXPECT_TRUE(margin->isInCamera(one, 1.5f, false));
    EXPECT_TRUE(margin->isInCamera(one, V2f(20, 0), false));
    // A margin of 20 brings the side from 120 to 140, right onto the node, and the border counts
    // as inside. 19 ends at 139.
    EXPECT_FALSE(margin->isInCamera(one, V2f(19, 0), false));

    EXPECT_TRUE(right->isInAnyCamera(false));
    EXPECT_FALSE(nowhere->isInAnyCamera(false));
    // Height decides here: 7 * 67.5 is 472.5 and does not reach the node's 500, while 8 * 67.5 is
    // 540 and does.
    EXPECT_FALSE(nowhere->isInAnyCamera(7.0f, false));
    EXPECT_TRUE(nowhere->isInAnyCamera(8.0f, false)); // camera1: half extent (960, 540)
    // The list names cameras to leave out. Just camera2 sees this node, so leaving it out gives
    // false and leaving out camera1 changes nothing.
    EXPECT_FALSE(right->isInAnyCamera(1.0f, std::vector<Symbol>{FixedSymbolize("camera2")}, false));
    EXPECT_TRUE(right->isInAnyCamera(1.0f, std::vector<Symbol>{FixedSymbolize("camera1")}, false));
    // A camera that does not draw the asked layer does not count, even if the node is within its
    // view.
    two->setDontDraw({FixedSymbolize("main")});
    EXPECT_FALSE(right->isInAnyCamera(1.0f, Layer::Main, false));
    EXPECT_TRUE(right->isInAnyCamera(1.0f, Layer::Front, false));

    // One bit per camera that sees the node, at the camera's index.
    const u32 bitOne = 1u << (one->index() % 32), bitTwo = 1u << (two->index() % 32);
    ASSERT_NE(bitOne, bitTwo);
    EXPECT_EQ(border->isInCameraMask(false), bitOne);
    EXPECT_EQ(right->isInCameraMask(false), bitTwo);
    EXPECT_EQ(nowhere->isInCameraMask(false), 0u);
    // At factor 8 camera2's view reaches from 40 to 1960 in x, so both cameras include the node at
    // 500.
    EXPECT_EQ(nowhere->isInCameraMask(8.0f, false), bitOne | bitTwo);

    // On a UI layer the camera box is the viewport in screen units around the origin.
    Node* label = at("label", V2f(900, 500));
    EXPECT_FALSE(label->isInCamera(one, false));
    // On this layer the box reaches half the viewport, 960 x 540, from the origin. (900, 500) is
    // therefore inside and x = 961 is not, though in the world the view ends at 120.
    label->setLayer(Layer::UI);
    EXPECT_TRUE(label->isInCamera(one, false));
    label->setPosition(V2f(961, 0));
    EXPECT_FALSE(label->isInCamera(one, false));
}

// The mask test keeps the cameras' views between questions: every change of
// a camera or of the active list must reach the next answer.
TEST_F(Camera2DTest, CameraMaskFollowsEveryCameraChange)
{
    Camera2D* one = camera("camera1");
    one->setViewportSize(V2i(1920, 1080)); // 240 x 135
    Camera2D* two = nullptr;
    Node* node = NodeManager::create("watched", FixedSymbolize("level"));
    node->setPosition(V2f(500, 0));
    // Works out the bit when asked, because one of the steps gives a camera another index.
    auto bit = [](const Camera2D* c) { return 1u << (c->index() % 32); };
    // The expected mask is a function too, so that it is worked out after the change. camera2 does
    // not exist until its step has run, and its bit cannot be known beforehand.
    struct Step {
        const char* change;
        std::function<void()> apply;
        std::function<u32()> expected;
    };
    // The steps build on one another: each starts from the cameras and the layer the ones before
    // it left, so they cannot be reordered or run alone. After camera2 is replaced, the pointer to
    // it is no longer used.
    const Step steps[] = {
        {"none yet", [] {}, [] { return 0u; }},
        {"camera1 moves onto the node", [&] { one->setPosition(V2f(450, 0)); }, [&] { return bit(one); }},
        {"camera2 is added beside it",
         [&] {
             two = camera("camera2");
             two->setViewportSize(V2i(1920, 1080));
             // Centred at 520 the view covers 400 to 640 and so the node at 500. camera1 at 450
             // loses it in the next step, when a zoom of 4 narrows its view to 420 to 480.
             two->setTargetPosition(V2f(520, 10), true);
         },
         [&] { return bit(one) | bit(two); }},
        {"camera1 zooms in, away from the node", [&] { one->setZoom(4.0f, true); }, [&] { return bit(two); }},
        {"camera2 takes another index", [&] { two->setIndex(7); }, [] { return 1u << 7; }},
        {"camera2 is replaced by an unused one", [&] { manager->addCamera("camera2", false); }, [] { return 0u; }},
        {"camera1 zooms out again", [&] { one->setZoom(1.0f, true); }, [&] { return bit(one); }},
        // On a UI layer the node is tested against the viewport around the origin.
        {"camera1's viewport narrows to 800 x 600, the node on a UI layer",
         [&] {
             node->setLayer(Layer::UI);
             // Half of 800 is 400, short of the node at 500. The next step widens that to 960 and
             // the node is seen again.
             one->setViewportSize(V2i(800, 600));
         },
         [] { return 0u; }},
        {"camera1's viewport widens again", [&] { one->setViewportSize(V2i(1920, 1080)); }, [&] { return bit(one); }},
        {"the cameras are unloaded", [&] { manager->unloadCameras(); }, [] { return 0u; }},
    };
    for (const Step& step : steps) {
        step.apply();
        // Asked right after the change with nothing in between, so an answer from views kept
        // before the change fails at the step that caused it.
        EXPECT_EQ(node->isInCameraMask(true), step.expected()) << step.change;
    }
}

} // namespace
