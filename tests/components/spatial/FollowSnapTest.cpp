// Follow, GetPosition and Snap, with a camera where they need one.
#include "components/spatial/Follow.h"
#include "components/spatial/GetPosition.h"
#include "components/spatial/Snap.h"

#include "Korrin/Korrin.h"
#include "common/ComponentSupport.h"
#include "common/NoticeRecorder.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/geometry/Path.h"
#include "components/logic/SpawnOnEvent.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/Enum.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/window/RenderContext.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <string>

using namespace KRN;

namespace {

// Runs Follow, GetPosition and Snap on small node trees parsed from XML, stepping the update
// stages by hand so that a move can be tied to one update. The fixture brings up the scene, task,
// event and render singletons with a headless window, and takes them down again in an order that
// lets components leave first. A test loads its nodes, moves a target, fires an event or resizes
// the window, then compares positions, scales and path sizes with hand-computed numbers. Snap does
// its work while the node loads, so a test that needs a viewport adds its camera before loading.
class FollowSnapTest : public ::testing::Test {
protected:
    // The window is 1280 x 1024 while the design resolution is 1920 x 1080, so the two differ in
    // size and in aspect. Tests that need a particular viewport give it to their camera instead of
    // relying on the window.
    void SetUp() override
    {
        KRN::Test::startComponents(64);
        // The scene state is global. TearDown puts it back to SceneLoading, so a test must not
        // count on what an earlier one left.
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneStarting);
        Singleton<TaskManager>::instance()->init(64);
        RenderContext* window = Singleton<RenderContext>::instance();
        window->setHeadless(true);
        window->setWindowSize(V2u(1280, 1024));
        config()->createGroup(nullptr);
        config()->setValue("designResolution", "1920 1080", "rendering", FixedSymbolize("level"));
    }
    // Components go first, while the cameras, events and tasks they may still refer to exist. The
    // event and task singletons are destroyed last, so the next SetUp starts with fresh ones.
    void TearDown() override
    {
        KRN::Test::releaseComponents();
        the<RenderManager>()->unloadCameras();
        config()->clear(false);
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
        Singleton<EventManager>::destroyInstance();
        Singleton<TaskManager>::destroyInstance();
    }

    static ConfigurationManager* config() { return Singleton<ConfigurationManager>::instance(); }

    // The "used" setting is written before addCamera asks for "camera1", and the viewport is set
    // after it. Cameras stay until unloadCameras, which TearDown calls, so a test may call this
    // once and load several nodes.
    static Camera2D* camera(V2i viewport)
    {
        config()->setValue("used", "true", "camera1", FixedSymbolize("level"));
        Camera2D* c = the<RenderManager>()->addCamera("camera1", true);
        c->setViewportSize(viewport);
        return c;
    }

    static Node* load(const std::string& xml)
    {
        return KRN::Test::createNode(xml.c_str());
    }
    // Runs one FrameAnimate stage and nothing else. A Follow with updateTicked does not react to
    // it; tests for that run TickLogic themselves.
    static void frame() { ComponentManager::updateComponents(UpdateStage::FrameAnimate); }

    // Collects notices from the start of the test. Comparing two mark() values shows whether
    // something was reported between them.
    KRN::Test::NoticeRecorder notices;
};

// Compares each axis on its own. It serves results that pass through trigonometry, a camera,
// smoothing or a physics body, where exact equality would be too strict.
void expectPlacedNear(V2f actual, V2f expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// The root wins when both flags are set: the parent of "c" is "mid", yet the target is "r". With
// trackParent alone the target is the direct parent, and a node without a parent gets no target
// rather than itself.
TEST_F(FollowSnapTest, FollowWithRootAndParentAndNoNameFollowsItsOwnRoot)
{
    Node* root = load(R"(<node name="r" position="5 5"><node name="mid"><node name="c">
        <Follow trackRoot="true" trackParent="true" /></node></node></node>)");
    // The search has to be recursive, because "c" is a grandchild of the root.
    Node* child = root->getChild(Symbolize("c"), true);
    EXPECT_EQ(child->getComponent<Follow>()->targetNode(), root);
    Node* parentOnly = load(R"(<node name="p"><node name="c2"><Follow trackParent="true" /></node></node>)");
    EXPECT_EQ(parentOnly->children()[0]->getComponent<Follow>()->targetNode(), parentOnly);
    Node* orphan = load(R"(<node name="o"><Follow trackParent="true" /></node>)");
    EXPECT_EQ(orphan->getComponent<Follow>()->targetNode(), nullptr);
}

// The distance is node minus target at activation. At load it is (10, 0) - (0, 0), so a target at
// (3, 3) puts the node at (13, 3).
TEST_F(FollowSnapTest, FollowKeepsAFixedDistanceTakenAgainOnActivation)
{
    Node* target = load(R"(<node name="t" />)");
    Node* node = load(R"(<node name="f" position="10 0"><Follow target="t" fixedDistance="true" /></node>)");
    target->setPosition(V2f(3.0f, 3.0f));
    frame();
    EXPECT_EQ(node->position(), V2f(13.0f, 3.0f));

    auto* follow = node->getComponent<Follow>();
    follow->setActive(false);
    node->setPosition(V2f(0.0f, 7.0f));
    // Activation measures again with the node at (0, 7) and the target still at (3, 3), which
    // gives (-3, 4). With the target then at the origin, that distance is the node's position; the
    // old one would give (10, 0).
    follow->setActive(true);
    target->setPosition(V2f(0.0f, 0.0f));
    frame();
    EXPECT_EQ(node->position(), V2f(-3.0f, 4.0f));
}

// With inertia 0.5 and a target at the origin each update keeps half of the gap: 8, 4, 2. Since
// updateTicked is set, only the TickLogic stage makes such a step.
TEST_F(FollowSnapTest, FollowInertiaHalvesTheGapAndSettlesPastTheOffset)
{
    load(R"(<node name="t" />)");
    Node* node = load(R"(<node name="f" position="8 0"><Follow target="t" inertia="0.5" updateTicked="true" /></node>)");
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    EXPECT_EQ(node->position(), V2f(4.0f, 0.0f));
    frame(); // ticked only
    EXPECT_EQ(node->position(), V2f(4.0f, 0.0f));
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    EXPECT_EQ(node->position(), V2f(2.0f, 0.0f));

    // The offset is added on every step, so the node does not rest at 2. The resting place solves
    // x = x / 2 + 2, which is 4. After 60 frames the remaining error is 4 / 2^60, far below the
    // tolerance.
    Node* offset = load(R"(<node name="g"><Follow target="t" inertia="0.5" offset="2 0" /></node>)");
    for (int i = 0; i < 60; ++i)
        frame();
    expectPlacedNear(offset->position(), V2f(4.0f, 0.0f));

    // Beyond 1 the smoothing would run away: it is held below 1 and settles.
    Node* heavy = load(R"(<node name="h" position="8 0"><Follow target="t" inertia="30" /></node>)");
    // Ten frames are enough for an unlimited factor of 30 to grow enormous. The checks ask only
    // that the node has moved towards the target without passing it, so they do not depend on the
    // exact limit.
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_TRUE(std::isfinite(heavy->position().x));
    EXPECT_LT(heavy->position().x, 8.0f);
    EXPECT_GT(heavy->position().x, 0.0f);
}

// A follower on "UI 1" lives in camera coordinates, while its target is in world units. One on
// "UI" gets the target's world position unchanged, camera or not.
TEST_F(FollowSnapTest, FollowOnUi1TakesTheCameraPixelsAndWorldUnitsWithoutACamera)
{
    Node* target = load(R"(<node name="t" position="100 -40" />)");
    Node* node = load(R"(<node name="f" layer="UI 1"><Follow target="t" /></node>)");
    Node* world = load(R"(<node name="w" layer="UI"><Follow target="t" /></node>)");
    frame();
    EXPECT_EQ(node->position(), V2f(100.0f, -40.0f)); // no camera draws it yet
    Camera2D* c = camera(V2i(1280, 1024));
    // The camera looks straight at the target, so the target sits in the middle of the view, and
    // that point is (0, 0) for a node on "UI 1".
    c->setTargetPosition(V2f(100.0f, -40.0f), true);
    frame();
    expectPlacedNear(node->position(), V2f(0.0f, 0.0f));
    EXPECT_EQ(world->position(), target->position()); // "UI" is not converted
}

// Having a start event makes the component begin inactive. Changing either name while running must
// move the listener to the new name and take it off the old one.
TEST_F(FollowSnapTest, FollowStartsAndStopsOnEventsAndARenamedEventDropsTheOldOne)
{
    Node* target = load(R"(<node name="t" position="1 1" />)");
    Node* node = load(R"(<node name="f"><Follow target="t" startEventName="go" stopEventName="halt" /></node>)");
    auto* follow = node->getComponent<Follow>();
    EXPECT_FALSE(follow->active());
    // An inactive Follow must not move its node, even though the target is valid and a frame
    // passes.
    frame();
    EXPECT_EQ(node->position(), V2f(0.0f, 0.0f));
    EventManager* events = the<EventManager>();
    events->emitNodeEvent(node, "go", nullptr);
    frame();
    EXPECT_EQ(node->position(), V2f(1.0f, 1.0f));
    events->emitNodeEvent(node, "halt", nullptr);
    EXPECT_FALSE(follow->active());

    follow->setStartEventName(Symbolize("begin"));
    // The old name is sent before the new one. Once "begin" has activated the component, a
    // leftover "go" listener would no longer show.
    events->emitNodeEvent(node, "go", nullptr);
    EXPECT_FALSE(follow->active());
    events->emitNodeEvent(node, "begin", nullptr);
    EXPECT_TRUE(follow->active());
    // The target moves so that the next frame proves that following has really resumed; at (1, 1)
    // the node would already be in place.
    target->setPosition(V2f(2.0f, 2.0f));
    frame();
    EXPECT_EQ(node->position(), V2f(2.0f, 2.0f));

    follow->setStopEventName(Symbolize("end"));
    // The same order for the stop event: the old name is tried while the component is active,
    // since only then would a leftover listener be noticed.
    events->emitNodeEvent(node, "halt", nullptr);
    EXPECT_TRUE(follow->active());
    events->emitNodeEvent(node, "end", nullptr);
    EXPECT_FALSE(follow->active());
}

// The named node is found first and its parent or root is taken from it afterwards. For "t.m.c"
// that gives m or t, with the root winning when both flags are set. For "t" with trackParent there
// is no parent, so the target is null.
TEST_F(FollowSnapTest, FollowTakesTheParentOrRootOfANamedTargetOrOfItsSpawner)
{
    Node* top = load(R"(<node name="t" position="1 2"><node name="m" position="3 0">
        <node name="c" /></node></node>)");
    Node* middle = top->children()[0];
    struct Case {
        const char* attributes;
        Node* expected;
    };
    // Taken before the loop, so that a warning from any of the four cases changes the mark
    // compared after it.
    const std::size_t warnings = notices.mark();
    for (const Case& c : {Case{R"(target="t.m.c" trackParent="true")", middle},
                          Case{R"(target="t.m.c" trackRoot="true")", top},
                          Case{R"(target="t.m.c" trackRoot="true" trackParent="true")", top},
                          Case{R"(target="t" trackParent="true")", nullptr}}) {
        SCOPED_TRACE(c.attributes);
        Node* node = load(std::string(R"(<node name="f"><Follow )") + c.attributes + " /></node>");
        EXPECT_EQ(node->getComponent<Follow>()->targetNode(), c.expected);
        // The follower is destroyed in each round, so the next case does not start with an older
        // node of the same name.
        NodeManager::destroy(node, false);
    }
    EXPECT_EQ(notices.mark(), warnings); // a root has no parent: no warning

    // The distance is taken between local positions, from the resolved node.
    Node* kept = load(R"(<node name="k" position="10 0"><Follow target="t.m.c" trackParent="true" fixedDistance="true" /></node>)");
    // The resolved node is m at local (3, 0), so the distance is 10 - 3 = 7. Its world position is
    // (4, 2) and would give (6, -2) instead.
    EXPECT_EQ(kept->getComponent<Follow>()->offset(), V2f(7.0f, 0.0f));

    Node* spawned = load(R"(<node name="s"><Follow trackSpawner="true" trackRoot="true" /></node>)");
    // The "spawned" event carries the spawning node. Here it is m, and trackRoot then leads from m
    // to t.
    the<EventManager>()->emitNodeEvent(spawned, "spawned", middle);
    EXPECT_EQ(spawned->getComponent<Follow>()->targetNode(), top);
    // The stored target name stays that of the spawner itself, although the node being followed is
    // its root. Name and node may therefore differ, and the name alone does not tell what is
    // followed.
    EXPECT_EQ(spawned->getComponent<Follow>()->target(), middle->fullName());
}

// The target's world position is the parent's (1, 2) plus its child's (1, 0), scaled to (2, 0) and
// turned by 0.5, about (2.755, 2.959). Rotation and scale come over too. One frame must reach it:
// inertia would leave the node halfway, and the offset would add 5 on both axes.
TEST_F(FollowSnapTest, FollowCopiesTheWholeWorldTransformWithoutOffsetOrInertia)
{
    Node* parent = load(R"(<node name="t" position="1 2" rotation="0.5" scale="2 3"><node name="c" position="1 0" /></node>)");
    Node* node = load(R"(<node name="f" position="10 0">
        <Follow target="t.c" applyTransformation="true" offset="5 5" inertia="0.5" /></node>)");
    // The follower reports itself dynamic before any frame has run, though its XML does not say
    // so.
    EXPECT_TRUE(node->dynamic());
    frame();
    expectPlacedNear(node->position(), V2f(1.0f + 2.0f * std::cos(0.5f), 2.0f + 2.0f * std::sin(0.5f)));
    EXPECT_NEAR(node->rotation(), 0.5f, 1e-5f);
    expectPlacedNear(node->scale(), V2f(2.0f, 3.0f));
    // The target's local position is only read. It must not be replaced by the world transform
    // computed for the follower.
    EXPECT_EQ(parent->children()[0]->position(), V2f(1.0f, 0.0f));
}

// A target name that matches nothing is reported once the node loads and leaves the node in place.
// It does not rule out trackSpawner: a later "spawned" event still supplies a target.
TEST_F(FollowSnapTest, FollowReportsAMissingTargetAndTracksItsSpawner)
{
    Node* node = load(R"(<node name="f"><Follow target="nowhere" trackSpawner="true" /></node>)");
    const auto& notes = notices.notices();
    // An assertion, because calling back() on an empty list is undefined.
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes.back().text.find("Follow can't find it's set target: nowhere"), std::string::npos);
    frame();
    EXPECT_EQ(node->position(), V2f(0.0f, 0.0f));

    Node* spawner = load(R"(<node name="spawner" position="-4 2" />)");
    the<EventManager>()->emitNodeEvent(node, "spawned", spawner);
    frame();
    EXPECT_EQ(node->position(), V2f(-4.0f, 2.0f));
}

// Goes the whole way from template to spawned node instead of sending the "spawned" event by hand.
// The spawner must be the target without its name appearing in the template.
TEST_F(FollowSnapTest, ASpawnedFollowerTracksTheNodeThatSpawnedIt)
{
    TiXmlDocument document;
    // The outer root element only makes the text a document; parseScene is given the node element
    // inside it.
    document.Parse(R"(<root><node templateName="Tail" name="tail"><Follow trackSpawner="true" /></node></root>)");
    TemplateManager* templates = Singleton<TemplateManager>::instance();
    templates->parseScene(document.RootElement()->FirstChildElement(), FixedSymbolize("level"));
    Node* spawner = load(R"(<node name="spawner" position="-4 2"><SpawnOnEvent templateName="Tail" offset="1 1" /></node>)");
    spawner->getComponent<SpawnOnEvent>()->spawn();
    Node* tail = NodeManager::getNode(FindSymbol("tail"));
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->getComponent<Follow>()->targetNode(), spawner);
    spawner->setPosition(V2f(6.0f, -3.0f));
    frame();
    // The spawn offset (1, 1) leaves no trace, as Follow has no offset of its own and puts the
    // node exactly on its target.
    EXPECT_EQ(tail->position(), V2f(6.0f, -3.0f));
    // TearDown does not clear templates, so the test removes "Tail" itself to keep it from later
    // tests.
    templates->clear();
}

// Losing the target must neither crash nor reset the node: it keeps its last position (2, 3).
TEST_F(FollowSnapTest, AFollowerWhoseTargetIsGoneStaysWhereItIs)
{
    Node* target = load(R"(<node name="t" position="2 3" />)");
    Node* node = load(R"(<node name="f"><Follow target="t" /></node>)");
    frame();
    EXPECT_EQ(node->position(), V2f(2.0f, 3.0f));
    NodeManager::destroy(target, false);
    frame();
    EXPECT_EQ(node->getComponent<Follow>()->targetNode(), nullptr);
    EXPECT_EQ(node->position(), V2f(2.0f, 3.0f));
    // The slot goes to another node: the follower must not take it for its target.
    load(R"(<node name="other" position="9 9" />)");
    // Both update stages run, so neither gets a chance to pick up the new node at (9, 9).
    frame();
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    EXPECT_EQ(node->getComponent<Follow>()->targetNode(), nullptr);
    EXPECT_EQ(node->position(), V2f(2.0f, 3.0f));
}

// A body attached to the node takes precedence over the node's own position. The body is looked up
// at the time of the call, so adding or removing it later changes the answer.
TEST_F(FollowSnapTest, GetPositionReadsTheBodyOrTheNode)
{
    // The physics manager has to be running before a node with a Box2dBody is loaded.
    Box2dManager::init();
    Node* body = load(R"(<node name="b" position="3 4"><Box2dBody /><GetPosition /></node>)");
    Node* plain = load(R"(<node name="p" position="5 6"><GetPosition /></node>)");
    // Only the body moves. No update runs, so the node stays at (3, 4), and the two sources can be
    // told apart.
    body->getComponent<Box2dBody>()->setPosition(V2f(7.0f, 8.0f));
    expectPlacedNear(body->getComponent<GetPosition>()->position(), V2f(7.0f, 8.0f));
    EXPECT_EQ(body->position(), V2f(3.0f, 4.0f));
    EXPECT_EQ(plain->getComponent<GetPosition>()->positionY(), 6.0f);
    // A body taken off the node but still alive is not its position; back on, it is.
    Box2dBody* b2 = body->getComponent<Box2dBody>();
    // The false keeps the component alive, so the pointer b2 is still valid and can be added again
    // below. The later removal with true gives it up, and b2 is not used after that.
    body->removeComponent(b2, false);
    EXPECT_EQ(body->getComponent<GetPosition>()->position(), V2f(3.0f, 4.0f));
    body->addComponent(b2);
    expectPlacedNear(body->getComponent<GetPosition>()->position(), V2f(7.0f, 8.0f));
    // A body removed later is not read through a stale pointer.
    body->removeComponent(b2, true);
    EXPECT_EQ(body->getComponent<GetPosition>()->position(), V2f(3.0f, 4.0f));
    // Bodies are released before the physics manager shuts down. TearDown releases components
    // again, so a second call must do no harm.
    KRN::Test::releaseComponents();
    Box2dManager::shutdown();
    // The physics scale is shared by all tests, so it is put back to 1.
    Box2dManager::setPhysicsScale(1.0f);
}

// A Snap without attributes has no direction, offset or stretch. It still places the node, moving
// it from (7, 7) to the origin, but touches neither scale nor path size.
TEST_F(FollowSnapTest, DefaultSnapPutsItsNodeAtTheOriginAndLeavesScaleAndSize)
{
    camera(V2i(1920, 1080));
    Node* node = load(R"(<node name="s" layer="UI" position="7 7" scale="2 3"><Path points="-1 -1, 1 -1, 1 1" /><Snap /></node>)");
    EXPECT_EQ(node->position(), V2f(0.0f, 0.0f));
    EXPECT_EQ(node->scale(), V2f(2.0f, 3.0f));
    EXPECT_EQ(node->getComponent<Path>()->size(), V2f(2.0f, 2.0f));
}

// Direction times the viewport gives the anchor: (0.5, -0.5) x (1920, 1080) = (960, -540).
// Aligning "top left" moves the node by half of its 200 x 100 box, 100 to the left and 50 up, to
// (860, -490).
TEST_F(FollowSnapTest, SnapPinsAHudNodeToTheTopLeftOfTheViewport)
{
    camera(V2i(1920, 1080));
    Node* node = load(R"(<node name="s" layer="UI"><Path points="-100 -50, 100 -50, 100 50, -100 50" />
        <Snap direction="0.5 -0.5" alignment="top left" /></node>)");
    expectPlacedNear(node->position(), V2f(860.0f, -490.0f));
    EXPECT_EQ(node->getComponent<Snap>()->referenceSize(), V2f(1920.0f, 1080.0f));
}

// Each node is stretched from its own scale of 1, so both end at 1920 x 1080. A stretch divides
// the viewport by the present scale, so a second pass over the same node would give 1080 / 1080 =
// 1 again.
TEST_F(FollowSnapTest, TwoSnapsInOneTreeStretchOnce)
{
    camera(V2i(1920, 1080));
    Node* root = load(R"(<node name="r" layer="UI"><Snap stretch="max" />
        <node name="c"><Snap stretch="max" /></node></node>)");
    EXPECT_EQ(root->scale(), V2f(1920.0f, 1080.0f));
    EXPECT_EQ(root->children()[0]->scale(), V2f(1920.0f, 1080.0f));
}

// Width takes the full 1920, and the relative height follows the path's 2:1 aspect to 960. Padding
// comes off last, giving 1910 and 940.
TEST_F(FollowSnapTest, SnapStretchesSizesToTheReferenceAndSparesZeroAxes)
{
    camera(V2i(1920, 1080));
    Node* node = load(R"(<node name="s" layer="UI"><Path points="0 0, 2 0, 2 1, 0 1" />
        <Snap stretchX="max" stretchY="relative" padding="10 20" /></node>)");
    expectPlacedNear(node->getComponent<Path>()->size(), V2f(1910.0f, 940.0f));

    // A size without height has no aspect: the relative axis stays.
    Node* line = load(R"(<node name="l" layer="UI"><Path points="0 0, 2 0" closed="false" />
        <Snap stretchX="max" stretchY="relative" /></node>)");
    EXPECT_EQ(line->getComponent<Path>()->size(), V2f(1920.0f, 0.0f));

    // The stretch divides by the scale, so a zero axis is left at 0 while the other becomes 1080 /
    // 1.
    Node* flat = load(R"(<node name="z" layer="UI" scale="0 1"><Snap stretch="max" /></node>)");
    EXPECT_EQ(flat->scale(), V2f(0.0f, 1080.0f));

    // No viewport at all: the fixed scale is left alone.
    the<RenderManager>()->unloadCameras();
    Node* fixed = load(R"(<node name="x" layer="UI" scale="2 2"><Snap stretch="fixed" /></node>)");
    EXPECT_EQ(fixed->scale(), V2f(2.0f, 2.0f));
}

// Stretching fits the viewport divided by the world scale, then takes off the padding. With scale
// (2, 4), 1920 / 2 - 10 = 950 and 1080 / 4 - 20 = 250. A relative axis follows the other before
// padding: 540 high gives 1080 wide, less 10 is 1070. Once one axis stretches, padding also comes
// off an axis set to none, 2 - 10 = -8; with neither stretched the size is untouched.
TEST_F(FollowSnapTest, SnapFitsEachSizeAxisByItsModeAndTakesThePaddingOff)
{
    camera(V2i(1920, 1080));
    struct Case {
        const char* stretchX;
        const char* stretchY;
        const char* scale;       // the node's
        const char* parentScale; // of a parent whose transform the node does not use; none when null
        V2f size;
    };
    // A 2 x 1 path, padding (10, 20), a 1920 x 1080 viewport.
    for (const Case& c : {Case{"none", "none", "1 1", nullptr, {2.0f, 1.0f}},
                          Case{"none", "max", "1 1", nullptr, {-8.0f, 1060.0f}},
                          Case{"half", "relative", "1 1", nullptr, {950.0f, 460.0f}},
                          Case{"relative", "half", "1 1", nullptr, {1070.0f, 520.0f}},
                          Case{"max", "max", "2 4", nullptr, {950.0f, 250.0f}},
                          Case{"max", "max", "1 2", "2 1", {950.0f, 520.0f}}}) {
        SCOPED_TRACE(std::string(c.stretchX) + "/" + c.stretchY + " scale " + c.scale);
        const std::string snapped = std::string(R"(<node name="s" scale=")") + c.scale +
                                    R"(" useParentTransform="false"><Path points="0 0, 2 0, 2 1, 0 1" />)" +
                                    R"(<Snap padding="10 20" stretchX=")" + c.stretchX + R"(" stretchY=")" +
                                    c.stretchY + R"(" /></node>)";
        // The snapped node is a child in every case, so children()[0] and the cleanup work the
        // same with or without a parent scale. The last case shows that this scale counts despite
        // useParentTransform being off: 1920 / (1 x 2) - 10 = 950.
        Node* root = load(c.parentScale ? std::string(R"(<node name="p" layer="UI" scale=")") + c.parentScale +
                                              R"(">)" + snapped + "</node>"
                                        : std::string(R"(<node name="p" layer="UI">)") + snapped + "</node>");
        Node* node = root->children()[0];
        expectPlacedNear(node->getComponent<Path>()->size(), c.size);
        NodeManager::destroy(root, false);
    }
}

// Without a camera the anchor is just the offset (100, 100). The node moves towards the named side
// by half of its unscaled box, so "left" gives 90, not the 80 that the world width of 40 would
// give.
TEST_F(FollowSnapTest, SnapAlignsTheNodeOnTheNamedSideOfTheAnchor)
{
    struct Case {
        const char* alignment;
        V2f position;
    };
    // World box 40 x 5 at scale (2, 0.5): half extents 10 and 5 in the node's own units.
    for (const Case& c : {Case{"center", {100.0f, 100.0f}}, Case{"left", {90.0f, 100.0f}},
                          Case{"top", {100.0f, 105.0f}}, Case{"right", {110.0f, 100.0f}},
                          Case{"bottom", {100.0f, 95.0f}}, Case{"top left", {90.0f, 105.0f}},
                          Case{"top right", {110.0f, 105.0f}}, Case{"bottom left", {90.0f, 95.0f}},
                          Case{"bottom right", {110.0f, 95.0f}}}) {
        SCOPED_TRACE(c.alignment);
        Node* node = load(std::string(R"(<node name="a" scale="2 0.5"><Path points="-10 -5, 10 -5, 10 5, -10 5" />)") +
                          R"(<Snap offset="100 100" alignment=")" + c.alignment + R"(" /></node>)");
        expectPlacedNear(node->position(), c.position);
        NodeManager::destroy(node, false);
    }
}

// Under a parent with a path the reference is the parent's box, not the viewport. Half of 100 x 40
// is (50, 20), and "bottom right" adds the child's half extents as (1, -1), giving (51, 19).
TEST_F(FollowSnapTest, SnapUnderAParentMeasuresItsBoxAndSnapsAgainOnlyOnItsCallback)
{
    camera(V2i(1920, 1080));
    Node* parent = load(R"(<node name="p" layer="UI"><Path points="-50 -20, 50 -20, 50 20, -50 20" />
        <node name="c"><Path points="-1 -1, 1 -1, 1 1, -1 1" /><Snap direction="0.5 0.5" alignment="bottom right" />
        </node></node>)");
    Node* child = parent->children()[0];
    auto* snap = child->getComponent<Snap>();
    EXPECT_EQ(snap->referenceSize(), V2f(100.0f, 40.0f));
    expectPlacedNear(child->position(), V2f(51.0f, 19.0f));

    // A live write only stores; the callback snaps with the last reference.
    snap->getProperty("direction")->setString(snap, "-0.5 0");
    expectPlacedNear(child->position(), V2f(51.0f, 19.0f));
    // Calling the "snap" property applies the stored direction: (-50, 0) plus (1, -1) is (-49,
    // -1).
    snap->getProperty("snap")->call(snap);
    expectPlacedNear(child->position(), V2f(-49.0f, -1.0f));

    Box2dManager::init();
    // On a node with a physics body the snapped position must reach the body, so the body is read
    // here and not the node.
    Node* physical = load(R"(<node name="b" layer="UI"><Box2dBody /><Snap offset="30 40" /></node>)");
    expectPlacedNear(physical->getComponent<Box2dBody>()->position(), V2f(30.0f, 40.0f));
    KRN::Test::releaseComponents();
    Box2dManager::shutdown();
    Box2dManager::setPhysicsScale(1.0f);
}

// An axis whose viewport size is zero keeps its scale of 2, while the other is still stretched:
// 1080 / 2 = 540 for max and 540 / 2 = 270 for half.
TEST_F(FollowSnapTest, SnapLeavesTheScaleAxisOfAZeroViewportAlone)
{
    // A window without width: the camera keeps its last viewport rectangle,
    // but its viewport size is zero across.
    camera(V2i(0, 1080));
    struct Case {
        const char* mode;
        V2f scale;
    };
    for (const Case& c : {Case{"max", {2.0f, 540.0f}}, Case{"half", {2.0f, 270.0f}}, Case{"fixed", {2.0f, 1.0f}}}) {
        SCOPED_TRACE(c.mode);
        Node* node = load(std::string(R"(<node name="s" layer="UI" scale="2 2"><Snap stretch=")") + c.mode +
                          R"(" /></node>)");
        EXPECT_EQ(node->scale(), c.scale);
        NodeManager::destroy(node, false);
    }
}

// The child names no layer, so its root's "UI" decides which viewport counts, even with
// useParentTransform off. Half of 1920 x 1080 is (960, 540).
TEST_F(FollowSnapTest, SnapOnLayerNoneUsesItsRootsLayerAndStretchModeIsAnEnum)
{
    camera(V2i(1920, 1080));
    Node* root = load(R"(<node name="r" layer="UI"><node name="c" useParentTransform="false">
        <Snap direction="0.5 0.5" /></node></node>)");
    EXPECT_EQ(root->children()[0]->position(), V2f(960.0f, 540.0f));
    Enum* modes = Enum::get(Stretch::EnumId);
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->getValue(FixedSymbolize("relative")), 4u);
}

// The node, its scale and its path's size, and so its children, as another.
void expectLaidOutAs(Node* node, Node* as)
{
    expectPlacedNear(node->position(), as->position());
    expectPlacedNear(node->scale(), as->scale());
    const Path* path = node->getComponent<Path>();
    // Path sizes are compared only when both nodes have a path, as some trees stretch the scale
    // alone.
    if (path && as->getComponent<Path>())
        expectPlacedNear(path->size(), as->getComponent<Path>()->size());
    // This must hold before the loop, which uses one index for both child lists.
    ASSERT_EQ(node->children().size(), as->children().size());
    for (size_t i = 0; i < node->children().size(); ++i)
        expectLaidOutAs(node->children()[i], as->children()[i]);
}

// A window of another size: the cameras take it, and every tree laid out is
// laid out again from what it had before its first stretch, as a level
// starting at that size lays it out.
TEST_F(FollowSnapTest, AResizedWindowLaysEveryTreeOutAgainAsAStartAtItsSize)
{
    // The trees cover alignment with an offset, the stretch modes on scale and on size, and a
    // stretched child inside a stretched parent, where the child depends on the parent's new size.
    const char* trees[] = {
        R"(<node name="t" layer="UI"><Path points="-100 -50, 100 -50, 100 50, -100 50" />
            <Snap direction="0.5 -0.5" offset="-56 56" alignment="top left" /></node>)",
        R"(<node name="t" layer="UI" scale="2 4"><Snap stretch="max" /></node>)",
        R"(<node name="t" layer="UI" scale="2 4"><Snap stretch="half" /></node>)",
        R"(<node name="t" layer="UI"><Snap stretch="fixed" /></node>)",
        R"(<node name="t" layer="UI"><Path points="0 0, 2 0, 2 1, 0 1" />
            <Snap stretchX="max" stretchY="relative" padding="10 20" /></node>)",
        R"(<node name="t" layer="UI"><Path points="0 0, 2 0, 2 1, 0 1" />
            <Snap stretchX="none" stretchY="max" padding="10 20" direction="-0.5 0" alignment="left" /></node>)",
        R"(<node name="t" layer="UI"><Path points="0 0, 2 0, 2 1, 0 1" /><Snap stretchX="half" stretchY="half" />
            <node name="c"><Path points="0 0, 2 0, 2 1, 0 1" />
            <Snap stretchX="max" stretchY="relative" direction="0.5 0.5" alignment="top right" /></node></node>)",
    };
    for (const char* xml : trees) {
        SCOPED_TRACE(xml);
        Camera2D* cam = camera(V2i(1920, 1080));
        Node* resized = load(xml);
        // The layout must restart from the loaded values. For scale (2, 4) with max, 1920 x 1080
        // gives (960, 270) and 1280 x 720 must give (640, 180). Starting from 960 would give 1280
        // / 960 instead.
        the<RenderManager>()->windowResized(1280, 720);
        EXPECT_EQ(cam->viewport(), glm::ivec4(0, 0, 1280, 720));
        // Loaded after the resize, this tree has only ever seen the new size and so serves as the
        // expected result.
        Node* started = load(xml);
        expectLaidOutAs(resized, started);
        // Once more, back to the first size.
        the<RenderManager>()->windowResized(1920, 1080);
        NodeManager::destroy(started, false);
        // A fresh tree is needed, since the previous one has itself been through a resize and
        // would no longer be an independent reference.
        started = load(xml);
        expectLaidOutAs(resized, started);
        NodeManager::destroy(started, false);
        NodeManager::destroy(resized, false);
        the<RenderManager>()->unloadCameras();
    }
}

} // namespace
