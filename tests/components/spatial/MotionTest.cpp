// The event-driven movers: Move, Rotate, MoveBy, ScaleBy and Displace.
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/spatial/Displace.h"
#include "components/spatial/Move.h"
#include "components/spatial/MoveBy.h"
#include "components/spatial/Rotate.h"
#include "components/spatial/ScaleBy.h"

#include "Korrin/Korrin.h"
#include "Korrin/KorrinFixture.h"
#include "common/ComponentSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace KRN;

namespace {

// Counts how often one named event of a node fires. The connection holds the address of the
// Recorder and nothing here disconnects it, so the Recorder must stay in place and outlive the
// last emit that can reach it.
struct Recorder {
    int calls = 0;
    void on(void*) { ++calls; }
    void listen(Node* node, const char* name)
    {
        the<EventManager>()->getEvent(node, name)->connectMethod<Recorder, &Recorder::on>(this);
    }
};

// Drives the movers by hand, without the main loop. Two clocks matter: Move and Rotate advance by
// the game time step that frame() sets, MoveBy and ScaleBy by the unscaled time that at() sets.
class MotionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both clocks start at zero, so the times given to at() in a test count from 0 unless the
        // test moves the clock itself.
        KRN::Test::startComponents(64);
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneStarting);
        the<Korrin>()->setDt(0.0);
        the<Korrin>()->setRealTime(0.0);
    }
    void TearDown() override
    {
        // The components go first, while the EventManager and Korrin instances still exist.
        // Destroying those two afterwards keeps connections and clock values from leaking into the
        // next test.
        KRN::Test::releaseComponents();
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
        Singleton<EventManager>::destroyInstance();
        Singleton<Korrin>::destroyInstance();
    }

    static Node* load(const std::string& xml)
    {
        return KRN::Test::createNode(xml.c_str());
    }
    // One frame of dt seconds of game time.
    static void frame(double dt, UpdateStage::Enum stage)
    {
        // The step stays set after the call, and the stage must match the mover: FrameLogic for
        // Move, FrameAnimate for Rotate.
        the<Korrin>()->setDt(dt);
        ComponentManager::updateComponents(stage);
    }
    // The unscaled clock at t, then one FrameLogic.
    static void at(double t)
    {
        // Takes an absolute time, not a step: at(5.5) after at(5.0) is half a second. The game
        // time step is left as it was, zero unless frame() has set it.
        the<Korrin>()->setRealTime(t);
        ComponentManager::updateComponents(UpdateStage::FrameLogic);
    }
    static void emit(Node* node, const char* name) { the<EventManager>()->emitNodeEvent(node, name, nullptr); }
};

void expectMovedNear(V2f actual, V2f expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// At speed 4 a frame of 0.5 s covers 2 units, so the x position runs 3, 5, 7, 9, 11. The end is
// passed only by the frame after that.
TEST_F(MotionTest, MoveSlidesOnItsEventAndLandsExactlyOnTheOffset)
{
    Node* node = load(R"(<node name="n" position="1 1"><Move event="go" moveBy="10 0" speed="4" /></node>)");
    Recorder done;
    done.listen(node, "moveDone");
    frame(0.5, UpdateStage::FrameLogic);
    EXPECT_EQ(node->position(), V2f(1.0f, 1.0f)); // not before its event
    emit(node, "go");
    frame(0.5, UpdateStage::FrameLogic);
    expectMovedNear(node->position(), V2f(3.0f, 1.0f));
    // Were the start taken anew here, at x = 3, the slide would end at 13 instead of 11.
    emit(node, "go"); // while moving: the start stays where it was
    for (int i = 0; i < 4; ++i)
        frame(0.5, UpdateStage::FrameLogic);
    expectMovedNear(node->position(), V2f(11.0f, 1.0f));
    EXPECT_EQ(done.calls, 0); // exactly on the end is not past it
    frame(0.5, UpdateStage::FrameLogic);
    // Compared exactly, because the finishing frame must put the node on start plus offset and not
    // leave the overshoot of a further 2 units.
    EXPECT_EQ(node->position(), V2f(11.0f, 1.0f));
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(node->getComponent<Move>()->moving());
    emit(node, "go"); // after the end: on from where it is
    frame(0.5, UpdateStage::FrameLogic);
    expectMovedNear(node->position(), V2f(13.0f, 1.0f));
}

// A zero offset means there is no end to reach, so the mover stays in motion and moveDone is not
// emitted until something stops it.
TEST_F(MotionTest, MoveWithoutOffsetNeverEndsAndTheStopEventRestoresTheCreatedPosition)
{
    Node* node = load(R"(<node name="n" position="2 3"><Move moveBy="0 0" stopEvent="halt" /></node>)");
    Recorder done;
    done.listen(node, "moveDone");
    auto* move = node->getComponent<Move>();
    move->trigger();
    for (int i = 0; i < 10; ++i)
        frame(0.1, UpdateStage::FrameLogic);
    EXPECT_TRUE(move->moving());
    EXPECT_EQ(done.calls, 0);
    // Moved far away first, so that the stop event is seen to restore the position from the XML,
    // (2, 3), and not the current one.
    node->setPosition(V2f(50.0f, 50.0f));
    emit(node, "halt");
    EXPECT_FALSE(move->moving());
    EXPECT_EQ(node->position(), V2f(2.0f, 3.0f));
}

// Each 0.1 s frame adds 5 * 0.1 = 0.5 deg/s, so the speed climbs from 10 to exactly 20 in twenty
// frames. One more frame shows that it is held there.
TEST_F(MotionTest, RotateAcceleratesToItsMaximumAndStandsStillAtTimeScaleZero)
{
    Node* node = load(R"(<node name="n"><Rotate speed="10" acceleration="5" maxSpeed="20" /></node>)");
    auto* rotate = node->getComponent<Rotate>();
    rotate->trigger();
    for (int i = 0; i < 20; ++i)
        frame(0.1, UpdateStage::FrameAnimate);
    EXPECT_NEAR(rotate->speed(), 20.0f, 1e-4f);
    frame(0.1, UpdateStage::FrameAnimate);
    EXPECT_NEAR(rotate->speed(), 20.0f, 1e-4f);
    // Each frame speeds up before it turns: 10.5 .. 20 deg/s over two
    // seconds turn 30.5 degrees, the last frame 2 more.
    EXPECT_NEAR(node->rotation(), 32.5f * 0.017453292f, 1e-4f);

    const float before = node->rotation();
    frame(0.0, UpdateStage::FrameAnimate);
    EXPECT_EQ(node->rotation(), before);
}

// Acceleration alone would give 10 + 5 * 0.01 = 10.05 after the frame. The limit is lower than
// that, so the speed becomes -20 in one step and does not ramp down.
TEST_F(MotionTest, RotateWithANegativeMaximumTakesItAtOnce)
{
    Node* node = load(R"(<node name="n"><Rotate speed="10" acceleration="5" maxSpeed="-20" /></node>)");
    auto* rotate = node->getComponent<Rotate>();
    rotate->trigger();
    frame(0.01, UpdateStage::FrameAnimate);
    EXPECT_EQ(rotate->speed(), -20.0f);
}

// The pivot lies 2 to the right of the node, at (7, 0). A quarter turn swings that offset to (0,
// 2), and since the pivot must not move, the node ends at (7, 0) - (0, 2) = (7, -2).
TEST_F(MotionTest, RotateTurnsAboutThePivotAndStopKeepsTheRotation)
{
    Node* node = load(R"(<node name="n" position="5 0" pivot="2 0"><Rotate speed="90" stopEvent="reset" /></node>)");
    const V2f pivot = node->pivotWorldPosition();
    auto* rotate = node->getComponent<Rotate>();
    rotate->trigger();
    frame(1.0, UpdateStage::FrameAnimate);
    EXPECT_NEAR(node->rotation(), 1.5707963f, 1e-4f);
    expectMovedNear(node->pivotWorldPosition(), pivot);
    expectMovedNear(node->position(), V2f(7.0f, -2.0f));

    // The two ways of stopping differ: the "stop" callback ends the turning and leaves the angle,
    // while the stop event also puts back the created rotation, here 0.
    node->triggerPropertyCallback("Rotate", "stop");
    frame(1.0, UpdateStage::FrameAnimate);
    EXPECT_NEAR(node->rotation(), 1.5707963f, 1e-4f);
    rotate->trigger();
    emit(node, "reset");
    EXPECT_EQ(node->rotation(), 0.0f);
    EXPECT_FALSE(rotate->rotating());
}

// The parent is itself turned by 90 degrees and scaled by 2, so a mover that mixed world and local
// coordinates would end elsewhere. The pivot is checked in world space, the position in the
// parent's space.
TEST_F(MotionTest, RotateOfAChildTurnsAboutItsPivotInTheParentsFrame)
{
    Node* parent = load(R"(<node name="p" position="10 0" rotation="1.5707963" scale="2 2">
        <node name="c" position="5 0" pivot="2 0"><Rotate speed="90" /></node>
    </node>)");
    Node* child = parent->getChildByPath("c");
    ASSERT_NE(child, nullptr);
    // Without the parent's transform in effect the remaining checks would pass for the wrong
    // reason.
    ASSERT_TRUE(child->useParentTransform());
    const V2f pivot = child->pivotWorldPosition();
    child->getComponent<Rotate>()->trigger();
    frame(1.0, UpdateStage::FrameAnimate);
    EXPECT_NEAR(child->rotation(), 1.5707963f, 1e-4f);
    expectMovedNear(child->pivotWorldPosition(), pivot);
    expectMovedNear(child->position(), V2f(7.0f, -2.0f)); // parent-local, as without a parent
}

// The slide covers 10 units in 2 s, so after 0.5 s the node is at 1 + 2.5 = 3.5. Turning back
// keeps the same pace: 0.25 s later it is at 2.25, and after 0.5 s at the origin.
TEST_F(MotionTest, MoveByRunsOnTheUnscaledClockAndTurnsWhereItIs)
{
    Node* node = load(R"(<node name="n" position="1 0"><MoveBy moveBy="10 0" duration="2" /></node>)");
    Recorder done;
    done.listen(node, "moveDone");
    the<Korrin>()->setRealTime(5.0);
    node->triggerPropertyCallback("MoveBy", "move");
    at(5.5);
    expectMovedNear(node->position(), V2f(3.5f, 0.0f));
    node->triggerPropertyCallback("MoveBy", "moveBack");
    at(5.75);
    expectMovedNear(node->position(), V2f(2.25f, 0.0f));
    // Reversing emits nothing. The event comes once, on arrival, and unlike with Move the frame
    // that lands exactly on the end already counts as done.
    EXPECT_EQ(done.calls, 0);
    at(6.0);
    EXPECT_EQ(node->position(), V2f(1.0f, 0.0f));
    EXPECT_EQ(done.calls, 1);

    // The snap leaves the node at the far end, yet the next move starts from the origin at x = 1
    // and not from 11. Half a second after the clock's 6.0 it is at 3.5 once more.
    node->triggerPropertyCallback("MoveBy", "snap");
    EXPECT_EQ(node->position(), V2f(11.0f, 0.0f));
    node->triggerPropertyCallback("MoveBy", "move"); // from the origin again
    at(6.5);
    expectMovedNear(node->position(), V2f(3.5f, 0.0f));
}

TEST_F(MotionTest, MoveBySnapsSnapBackIsSilentFirstAndZeroDurationFinishesAtOnce)
{
    Node* node = load(R"(<node name="n" position="1 0"><MoveBy moveBy="0 4" duration="0" /></node>)");
    Recorder done;
    done.listen(node, "moveDone");
    auto* moveBy = node->getComponent<MoveBy>();
    // Nothing has been moved yet, so there is nothing to go back from: no event and no change of
    // position. After a snap the same call does emit moveDone.
    moveBy->snapBack();
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(node->position(), V2f(1.0f, 0.0f));

    moveBy->snap();
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(node->position(), V2f(1.0f, 4.0f));
    moveBy->snapBack();
    EXPECT_EQ(done.calls, 2);
    EXPECT_EQ(node->position(), V2f(1.0f, 0.0f));

    moveBy->doMove(false);
    // No time has passed since the start, but with a duration of 0 the first update must already
    // finish the move, place the node at the full offset and emit the event.
    at(0.0);
    EXPECT_EQ(node->position(), V2f(1.0f, 4.0f));
    EXPECT_EQ(done.calls, 3);
    EXPECT_FALSE(moveBy->moving());
}

// The first move takes the current position, (3, 0), as its origin: half of the default duration
// later the node is at 3 + 5 = 8. The stop event ignores that origin and returns to (1, 0) from
// the XML.
TEST_F(MotionTest, MoveByStopEventRestoresTheCreatedPositionNotTheOrigin)
{
    Node* node = load(R"(<node name="n" position="1 0"><MoveBy moveBy="10 0" stopEvent="halt" /></node>)");
    node->setPosition(V2f(3.0f, 0.0f));
    auto* moveBy = node->getComponent<MoveBy>();
    moveBy->doMove(false);
    at(0.5);
    expectMovedNear(node->position(), V2f(8.0f, 0.0f));
    emit(node, "halt");
    EXPECT_FALSE(moveBy->moving());
    EXPECT_EQ(node->position(), V2f(1.0f, 0.0f));
}

TEST_F(MotionTest, ScaleByObeysItsLocksAndJumpsToTheMirroredPointOnAReversal)
{
    // Expected scale halfway through a growth from 1 to 2: a free axis shows 1.5, a locked one
    // stays at 1. With both locks set only Y is held and X still grows.
    struct Case {
        const char* locks;
        V2f half;
    };
    for (const Case& c : {Case{"", {1.5f, 1.5f}}, Case{R"(lockX="true")", {1.0f, 1.5f}},
                          Case{R"(lockY="true")", {1.5f, 1.0f}}, Case{R"(lockX="true" lockY="true")", {1.5f, 1.0f}}}) {
        SCOPED_TRACE(c.locks);
        // Set back for each case, because the previous one left the clock at 0.5 and the scaling
        // is timed from the moment it is triggered.
        the<Korrin>()->setRealTime(0.0);
        Node* node = load(std::string(R"(<node name="n"><ScaleBy scaleBy="1 1" )") + c.locks + " /></node>");
        node->triggerPropertyCallback("ScaleBy", "scale");
        at(0.5);
        expectMovedNear(node->scale(), c.half);
        NodeManager::destroy(node, false);
    }

    the<Korrin>()->setRealTime(0.0);
    Node* node = load(R"(<node name="n"><ScaleBy scaleBy="2 2" stopEvent="halt" /></node>)");
    Recorder done;
    done.listen(node, "scaleDone");
    node->triggerPropertyCallback("ScaleBy", "scale");
    at(0.25);
    // Scaling runs from 1 to 3, so a quarter of the way is 1.5. The reversal keeps the elapsed
    // quarter and counts it from the other end: 3 - 0.5 = 2.5. MoveBy, by contrast, turns where it
    // is.
    node->triggerPropertyCallback("ScaleBy", "scaleBack");
    at(0.25);
    expectMovedNear(node->scale(), V2f(2.5f, 2.5f));
    at(1.0);
    EXPECT_EQ(node->scale(), V2f(1.0f, 1.0f));
    EXPECT_EQ(done.calls, 1);

    node->triggerPropertyCallback("ScaleBy", "scale");
    at(1.5);
    emit(node, "halt");
    EXPECT_EQ(node->scale(), V2f(1.0f, 1.0f));

    // No duration: done in the first frame.
    Node* instant = load(R"(<node name="i"><ScaleBy scaleBy="1 2" duration="0" /></node>)");
    Recorder instantDone;
    instantDone.listen(instant, "scaleDone");
    instant->triggerPropertyCallback("ScaleBy", "scale");
    at(1.5);
    EXPECT_EQ(instant->scale(), V2f(2.0f, 3.0f));
    EXPECT_EQ(instantDone.calls, 1);
    // The scaling was already stopped by the earlier halt, so a second one finds the mover idle
    // and must leave the created scale as it is.
    emit(node, "halt");
    EXPECT_EQ(node->scale(), V2f(1.0f, 1.0f));
    EXPECT_FALSE(node->getComponent<ScaleBy>()->scaling());
}

// A plain displacement adds up: two kicks of (4, 2) take (1, 1) to (9, 5). A random one stays
// within half the offset to either side, so at most 2 in x and 1 in y.
TEST_F(MotionTest, DisplaceMovesByItsOffsetOrWithinHalfOfItAtRandom)
{
    Node* node = load(R"(<node name="n" position="1 1"><Displace event="kick" offset="4 2" /></node>)");
    emit(node, "kick");
    emit(node, "kick");
    EXPECT_EQ(node->position(), V2f(9.0f, 5.0f));

    // A fixed seed makes the sequence of rand() repeatable from run to run.
    std::srand(7);
    Node* shaken = load(R"(<node name="s"><Displace offset="4 2" random="true" /></node>)");
    auto* displace = shaken->getComponent<Displace>();
    bool moved = false;
    for (int i = 0; i < 50; ++i) {
        const V2f before = shaken->position();
        displace->displace();
        const V2f d = shaken->position() - before;
        EXPECT_LE(std::fabs(d.x), 2.0f);
        EXPECT_LE(std::fabs(d.y), 1.0f);
        // A single draw may be zero, so the test only asks that at least one of the fifty moves
        // the node.
        moved = moved || d != V2f(0.0f, 0.0f);
    }
    EXPECT_TRUE(moved);
}

TEST_F(MotionTest, InactiveMoversIgnoreTheirEventWhileTheCallbacksOfMoveByScaleByAndDisplaceAct)
{
    // One row for each mover: its XML, the name of its callback, whether that callback works while
    // the component is inactive, and a check that tells if it has started. Displace has no running
    // state, so its check looks at the position.
    struct Case {
        const char* component;
        const char* callback;
        bool callbackActs;
        bool (*started)(Node*);
    };
    const Case cases[] = {
        {R"(<Move event="go" moveBy="4 0" />)", "move", false,
         [](Node* n) { return n->getComponent<Move>()->moving(); }},
        {R"(<Rotate event="go" />)", "rotate", false, [](Node* n) { return n->getComponent<Rotate>()->rotating(); }},
        {R"(<MoveBy event="go" moveBy="4 0" />)", "move", true,
         [](Node* n) { return n->getComponent<MoveBy>()->moving(); }},
        {R"(<ScaleBy event="go" scaleBy="1 1" />)", "scale", true,
         [](Node* n) { return n->getComponent<ScaleBy>()->scaling(); }},
        {R"(<Displace event="go" offset="4 0" />)", "displace", true,
         [](Node* n) { return n->position() != V2f(0.0f, 0.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        Node* node = load(std::string(R"(<node name="n">)") + c.component + "</node>");
        // Each node holds a single component, so the front one is the mover under test.
        Component* mover = node->components().front();
        mover->setActive(false);
        emit(node, "go");
        EXPECT_FALSE(c.started(node));
        // Called straight on the component through its property, so the event connection plays no
        // part in the result.
        mover->getProperty(c.callback)->call(mover);
        EXPECT_EQ(c.started(node), c.callbackActs);
        NodeManager::destroy(node, false);
    }
}

TEST_F(MotionTest, OnAPhysicalNodeTheMoversMoveTheBody)
{
    // The physics world has to exist before nodes with a Box2dBody are loaded.
    Box2dManager::init();
    Node* moved = load(R"(<node name="m" position="1 0"><Box2dBody type="dynamic" /><Move moveBy="10 0" speed="4" /></node>)");
    Node* movedBy = load(R"(<node name="b" position="1 0"><Box2dBody type="dynamic" /><MoveBy moveBy="0 6" /></node>)");
    Node* displaced = load(R"(<node name="d" position="1 0"><Box2dBody type="dynamic" /><Displace offset="3 3" /></node>)");
    moved->getComponent<Move>()->trigger();
    // Only Move needs a frame, 4 * 0.5 = 2 units. The snap and the displacement act inside their
    // callbacks.
    frame(0.5, UpdateStage::FrameLogic);
    movedBy->triggerPropertyCallback("MoveBy", "snap");
    displaced->triggerPropertyCallback("Displace", "displace");
    for (auto [node, expected] : {std::pair{moved, V2f(3.0f, 0.0f)}, std::pair{movedBy, V2f(1.0f, 6.0f)},
                                  std::pair{displaced, V2f(4.0f, 3.0f)}}) {
        SCOPED_TRACE(node->name().c_str());
        expectMovedNear(node->position(), expected);
        // Node and body are compared separately, since moving only one of them would leave the two
        // apart. No physics update is called in between that could bring them together.
        expectMovedNear(node->getComponent<Box2dBody>()->position(), expected);
    }
    // The bodies must be released while their world still exists, so this comes before the
    // shutdown and does not wait for TearDown, which calls it again. The scale is static state and
    // is set back for later tests.
    KRN::Test::releaseComponents();
    Box2dManager::shutdown();
    Box2dManager::setPhysicsScale(1.0f);
}

// Switching a mover either way resets what it drives: Move is turned off and restores the
// position, Rotate is set active and restores the rotation.
TEST_F(MotionTest, ActivationOfAMoverRestoresTheCreatedPose)
{
    Node* node = load(R"(<node name="n" position="4 4" rotation="0.5"><Move moveBy="1 0" /><Rotate /></node>)");
    node->setPosition(V2f(0.0f, 0.0f));
    node->setRotation(2.0f);
    node->getComponent<Move>()->setActive(false);
    EXPECT_EQ(node->position(), V2f(4.0f, 4.0f));
    node->getComponent<Rotate>()->setActive(true);
    EXPECT_EQ(node->rotation(), 0.5f);
}

// The movers inside the running main loop.
class MotionInTheLoopTest : public KRN::Test::KorrinTest {};

TEST_F(MotionInTheLoopTest, FrozenFramesTurnARotateByTheLastStepAndHoldAMove)
{
    start();
    // No level is loaded: room for a few nodes and components.
    ComponentManager::recreatePools();
    NodeManager::initScene(16);
    frame(1.0 / 60.0);
    Node* node = KRN::Test::loadNode(R"(<node name="n"><Rotate speed="90" /><Move moveBy="100 0" speed="10" /></node>)",
                                     InitStage::LevelStarted);
    node->getComponent<Rotate>()->trigger();
    node->getComponent<Move>()->trigger();
    frame(0.02);
    // Read from the loop after the frame instead of assuming 0.02, so the expectation follows the
    // step the loop really used.
    const float step = float(korrin->dt()) * 90.0f * 0.017453292f;
    ASSERT_GT(step, 0.0f);
    const float rotation = node->rotation();
    const V2f position = node->position();
    EXPECT_GT(position.x, 0.0f);

    korrin->setFrozen(true);
    // Long frames on purpose: a Rotate using their 0.5 s would turn 45 degrees each time. It must
    // repeat the last step instead, three times in all, while Move stays where it is.
    frames(3, 0.5);
    korrin->setFrozen(false);
    EXPECT_NEAR(node->rotation(), rotation + 3.0f * step, 1e-5f);
    EXPECT_EQ(node->position(), position);
}

TEST_F(MotionInTheLoopTest, WhilePausedMoveByGoesOnAndMoveWaitsAndAFreezeHoldsMoveBy)
{
    start();
    ComponentManager::recreatePools();
    NodeManager::initScene(16);
    frame(1.0 / 60.0);
    Node* slider = KRN::Test::loadNode(R"(<node name="s"><Move moveBy="100 0" speed="10" /></node>)",
                                       InitStage::LevelStarted);
    Node* glider = KRN::Test::loadNode(R"(<node name="g"><MoveBy moveBy="10 0" duration="1" /></node>)",
                                       InitStage::LevelStarted);
    korrin->setPaused(true);
    slider->getComponent<Move>()->trigger();
    glider->triggerPropertyCallback("MoveBy", "move");
    // Fifteen frames of 0.02 s make 0.3 s, which is 3 of the 10 units for MoveBy. Move depends on
    // game time, which stands still during the pause.
    frames(15, 0.02);
    EXPECT_EQ(slider->position(), V2f(0.0f, 0.0f));
    EXPECT_NEAR(glider->position().x, 3.0f, 1e-3f);

    const float held = glider->position().x;
    korrin->setFrozen(true);
    // If these 1.5 s counted, the one-second slide would be over at x = 10. The next frame of 0.02
    // s must add just 0.2.
    frames(3, 0.5);
    korrin->setFrozen(false);
    EXPECT_EQ(glider->position().x, held);
    frame(0.02); // frozen time is left out of the unscaled clock
    EXPECT_NEAR(glider->position().x, held + 0.2f, 1e-3f);
}

} // namespace
