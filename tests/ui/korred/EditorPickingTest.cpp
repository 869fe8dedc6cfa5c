// An editing mode grabbing bodies of the running game: the mouse joint on a
// crate hung from a plank, the plank frozen with Alt, the crate's animator
// held, the pin, and bodies or pins that go while they are held.
#include "ui/korred/GuiRootFixture.h"

#include "actions/ActionManager.h"
#include "actions/UndoManager.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dUtils.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "input/InputManager.h"
#include "platform/window/RenderContext.h"
#include "ui/korred/modes/KorredEditorBase.h"

#include <box2d/b2_mouse_joint.h>

#include <cmath>
#include <string>

namespace KRN::Test {
namespace {

// Makes the picking code of KorredEditorBase usable by itself: refresh and draw are empty, so what
// the tests see comes from the base class. A hold runs through onMouseDown, pickBody, onMouseMoved
// with update, and onMouseUp.
class GrabbingMode : public KorredEditorBase {
public:
    void refresh() override {}
    void draw() override {}
};

// A plank hanging from the world by a hinge, a crate hanging from the plank
// by the hinge its animator drives; 1 x 1 boxes.
const char* const hingeXml = "<node name=\"plank\"><Box2dBody allowSleep=\"false\"/><Box2dRevoluteJoint/>"
                             "<node name=\"crate\" position=\"0 -3\"><Box2dBody allowSleep=\"false\"/>"
                             "<Box2dRevoluteJoint name=\"animation\"/><PhysicsAnimator/></node></node>";

// Two modes of the same class are registered, one under Select and one under Animation, because
// the base class treats the crate's animator differently in the two. Most tests call the Select
// one directly; the parameterised test goes through the GUIManager's current editor.
class PickingTest : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        startEditorView();
        mode.init();
        animationMode.init();
        gui.setModeEditor(Mode::Select, &mode);
        gui.setModeEditor(Mode::Animation, &animationMode);
        gui.init();
        // The editor is active during these tests, yet the bodies have to go on moving under
        // ticks, so editing must not pause the game.
        gui.setPauseWhileEditing(false);
        gui.setActive(true);
    }

    void TearDown() override
    {
        // The editor is switched off and destroyed first, while the cameras and the scene it works
        // on still exist.
        gui.setActive(false);
        destroyEditor();
        the<RenderManager>()->unloadCameras();
        JointTest::TearDown();
    }

    // Presses where the body is and grabs it there.
    static void grab(KorredEditorBase& m, Box2dBody* body)
    {
        // The press goes to the pixel under the body's present centre, so the hold begins with no
        // distance between target and body. The press has to come before pickBody, since a press
        // lets go of whatever is held.
        const V2u at = screenOf(body->position());
        m.onMouseDown(at.x, at.y, Mouse::Left);
        m.pickBody(body);
    }

    void loadHinge()
    {
        // Fills in the three pointers the tests share. The animator's joint is the hinge between
        // plank and crate; the plank's own joint is the hinge to the world. Both must exist in the
        // physics world before a grab is tried.
        plank = loadRig(hingeXml);
        ASSERT_NE(plank, nullptr);
        crate = child(plank, "crate");
        ASSERT_NE(crate, nullptr);
        animator = crate->getComponent<PhysicsAnimator>();
        ASSERT_NE(animator, nullptr);
        ASSERT_NE(animator->joint(), nullptr);
        ASSERT_NE(jointOf(plank)->joint(), nullptr);
    }

    GrabbingMode mode;
    GrabbingMode animationMode;
    GUIManager& gui = *the<GUIManager>();
    Node* plank = nullptr;
    Node* crate = nullptr;
    PhysicsAnimator* animator = nullptr;
};

TEST_F(PickingTest, TheJointPullsWithTheCratesInertiaAndHarderWhileItLags)
{
    loadHinge();
    Box2dBody* body = bodyOf(crate);
    grab(mode, body);
    b2MouseJoint* joint = mode.mouseJoint();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetBodyA(), Box2dManager::worldBody());
    EXPECT_EQ(joint->GetBodyB(), body->body());
    // The base pull grows with the body: its model inertia about its own mass centre, times 10000.
    // Later checks are multiples of this value.
    const float force = body->modelInertia(Box2dUtils::modelMassCenter(crate)) * 10000.0f;
    ASSERT_GT(force, 0.0f);
    EXPECT_FLOAT_EQ(joint->GetMaxForce(), force);
    float stiffness = 0.0f, damping = 0.0f;
    // The expected spring is worked out by Box2D itself from 20 Hz and a damping ratio of 1, which
    // is critical damping, for the same pair of bodies the joint connects.
    b2LinearStiffness(stiffness, damping, 20.0f, 1.0f, joint->GetBodyA(), joint->GetBodyB());
    EXPECT_FLOAT_EQ(joint->GetStiffness(), stiffness);
    EXPECT_FLOAT_EQ(joint->GetDamping(), damping);

    // No distance to make up yet, so an update leaves the force at its base value.
    mode.update();
    EXPECT_NEAR(joint->GetMaxForce(), force, force * 1e-4f) << "on target";
    const V2u at = screenOf(body->position());
    // Five pixels to the right are half a world unit in this view, so the target moves to the
    // body's x plus 0.5.
    EXPECT_TRUE(mode.onMouseMoved(at.x + 5, at.y)) << "a drag is consumed";
    EXPECT_NEAR(Box2dUtils::physicsToWorld(joint->GetTarget()).x, body->position().x + 0.5f, 1e-3f);
    // No tick runs between these updates, so the crate stays 0.5 behind. Each update scales the
    // force the joint has now, not the base: 1 becomes 2, then 4 times the base.
    mode.update();
    EXPECT_NEAR(joint->GetMaxForce(), 2.0f * force, force * 1e-3f) << "half a unit behind";
    mode.update();
    EXPECT_NEAR(joint->GetMaxForce(), 4.0f * force, force * 1e-3f) << "and growing";

    // The crate started at x = 0, so after sixty ticks it should be near the target at 0.5.
    ticks(60);
    EXPECT_NEAR(body->position().x, 0.5f, 0.05f) << "the crate follows";
    // The release ends the hold but is not consumed, unlike the drag. With nothing held, a further
    // move is not consumed either.
    EXPECT_FALSE(mode.onMouseUp(at.x + 5, at.y, Mouse::Left));
    EXPECT_EQ(mode.mouseJoint(), nullptr);
    EXPECT_EQ(mode.pickedBody(), nullptr);
    EXPECT_FALSE(mode.onMouseMoved(at.x, at.y));
}

// The first three flags are what the test sets up, the last three what must hold after the grab
// and before the release.
struct HoldCase {
    const char* name;
    bool alt;
    bool shift;
    bool animationMode;
    bool plankStatic;
    bool edited;
    bool motorOn;
};

class HoldingTheRig : public PickingTest, public testing::WithParamInterface<HoldCase> {};

TEST_P(HoldingTheRig, AltFreezesThePlankShiftStopsTheMotorAndTheReleaseGivesBoth)
{
    const HoldCase& c = GetParam();
    loadHinge();
    if (c.animationMode)
        gui.setEditorMode(Mode::Animation);
    // Asked for after the mode switch, so m is the animation mode in that case and the Select mode
    // in the others.
    KorredEditorBase& m = *gui.currentEditor();
    if (c.alt)
        m.onKeyPressed(Key::LALT, true, false, false);
    // The Shift press passes on whether Alt is already down, so that in the AltShift case the
    // second key does not appear to release the first.
    if (c.shift)
        m.onKeyPressed(Key::LSHFT, c.alt, false, true);
    // Read before the grab, because grabbing may switch the animator to Edited and the release has
    // to return it to this state.
    const NodeAnimator::PlaybackState before = animator->playbackState();
    grab(m, bodyOf(crate));
    ASSERT_NE(m.mouseJoint(), nullptr);
    EXPECT_EQ(bodyOf(plank)->bodyType() == b2_staticBody, c.plankStatic);
    EXPECT_EQ(animator->playbackState() == NodeAnimator::Edited, c.edited);
    EXPECT_EQ(animator->joint()->motorEnabled(), c.motorOn);

    const V2u at = screenOf(bodyOf(crate)->position());
    m.onMouseUp(at.x, at.y, Mouse::Left);
    // These hold for each case, also where the grab changed nothing: the plank is dynamic and the
    // motor runs again.
    EXPECT_EQ(bodyOf(plank)->bodyType(), b2_dynamicBody);
    EXPECT_EQ(animator->playbackState(), before);
    EXPECT_TRUE(animator->joint()->motorEnabled());
}

// Alt and Shift act independently: Alt makes the plank static, Shift stops the motor, and AltShift
// does both. In the Select mode the animator is held with or without them; in the Animation mode a
// plain grab leaves plank, animator and motor as they were.
INSTANTIATE_TEST_SUITE_P(Modifiers, HoldingTheRig,
                         testing::Values(HoldCase{"Plain", false, false, false, false, true, true},
                                         HoldCase{"Alt", true, false, false, true, true, true},
                                         HoldCase{"Shift", false, true, false, false, true, false},
                                         HoldCase{"AltShift", true, true, false, true, true, false},
                                         HoldCase{"AnimationMode", false, false, true, false, false, true}),
                         [](const testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

TEST_F(PickingTest, WithoutTheFlagsTheParentFreezesAndTheMotorStopsWithoutModifiers)
{
    loadHinge();
    // With both requirements off, a plain grab does what otherwise takes Alt and Shift together.
    mode.setFreezeNeedsAlt(false);
    mode.setMotorStopNeedsShift(false);
    grab(mode, bodyOf(crate));
    EXPECT_EQ(bodyOf(plank)->bodyType(), b2_staticBody);
    EXPECT_FALSE(animator->joint()->motorEnabled());
    // A new press lets go first.
    const V2u at = screenOf(bodyOf(crate)->position());
    mode.onMouseDown(at.x, at.y, Mouse::Left);
    EXPECT_EQ(mode.mouseJoint(), nullptr);
    EXPECT_EQ(bodyOf(plank)->bodyType(), b2_dynamicBody);
}

TEST_F(PickingTest, ACrateDestroyedMidDragLeavesNothingFreedToTouch)
{
    loadHinge();
    // Alt makes the grab freeze the plank too, so there is something to give back after the crate
    // is gone.
    mode.onKeyPressed(Key::LALT, true, false, false);
    grab(mode, bodyOf(crate));
    ASSERT_NE(mode.mouseJoint(), nullptr);
    ASSERT_EQ(bodyOf(plank)->bodyType(), b2_staticBody);
    NodeManager::destroy(crate, false);
    crate = nullptr;

    // The hold notices that its body is gone: the move is not consumed, update runs without a
    // joint, and both accessors give null. The release still has the plank to make dynamic again,
    // although the grabbed body no longer exists.
    EXPECT_FALSE(mode.onMouseMoved(700, 500));
    mode.update();
    EXPECT_EQ(mode.mouseJoint(), nullptr);
    EXPECT_EQ(mode.pickedBody(), nullptr);
    EXPECT_FALSE(mode.onMouseUp(700, 500, Mouse::Left));
    EXPECT_EQ(bodyOf(plank)->bodyType(), b2_dynamicBody) << "the frozen parent is given back";
    // The physics world must still step normally with the joint gone and the plank dynamic again.
    ticks(10);
}

class PinTest : public PickingTest {
protected:
    void SetUp() override
    {
        PickingTest::SetUp();
        // Sets the lift of a pinned body to 2 world units, which the expected heights below rely
        // on.
        the<ConfigurationManager>()->setValue("liftAnimationTarget", "2", "animation", FixedSymbolize("level"));
    }

    static Node* bodyAt(const char* name, V2f p, const char* type = "dynamic")
    {
        const std::string xml = std::string("<node name=\"") + name + "\" position=\"" + std::to_string(p.x) + " " +
                                std::to_string(p.y) + "\"><Box2dBody bodyType=\"" + type + "\"/></node>";
        return loadRig(xml.c_str());
    }
};

TEST_F(PinTest, APinnedBodyIsLiftedAndHeldStill)
{
    Node* bob = bodyAt("bob", V2f(3.0f, 1.0f));
    Box2dBody* body = bodyOf(bob);
    // A spin to begin with, so that the zero after pinning is the pin's doing.
    body->setAngularVelocity(3.0f);
    mode.pinBody(body, true);
    EXPECT_EQ(KorredEditorBase::pinnedBody(), body);
    EXPECT_EQ(gui.pinnedBody(), body);
    ASSERT_NE(gui.pinJoint(), nullptr);
    EXPECT_EQ(gui.pinJoint(), KorredEditorBase::pinJoint());
    // x is kept and y is raised by the lift: 1 + 2 = 3. The body is there at once, before any
    // tick.
    EXPECT_NEAR(body->position().x, 3.0f, 1e-4f);
    EXPECT_NEAR(body->position().y, 3.0f, 1e-4f);
    EXPECT_EQ(body->angularVelocity(), 0.0f);
    // The pin's motor force uses the same inertia as the mouse joint but a factor of 100 instead
    // of 10000.
    EXPECT_FLOAT_EQ(gui.pinJoint()->maxMotorForce(), body->modelInertia(Box2dUtils::modelMassCenter(bob)) * 100.0f);

    Node* pinNode = gui.pinJoint()->owner();
    ASSERT_NE(pinNode, nullptr);
    EXPECT_EQ(std::string(pinNode->name().c_str()), "editorNodePin");
    // The pin hangs on a node of its own, whose static body gives the joint something that does
    // not move.
    EXPECT_EQ(bodyOf(pinNode)->bodyType(), b2_staticBody);
    EXPECT_FALSE(gui.pinJoint()->autoCreate());

    ticks(90);
    EXPECT_NEAR(body->position().x, 3.0f, 0.02f);
    EXPECT_NEAR(body->position().y, 3.0f, 0.02f);
    EXPECT_NEAR(body->angularVelocity(), 0.0f, 1e-3f);
}

TEST_F(PinTest, TheNextPinReusesTheNodeAndLettingGoKeepsIt)
{
    Box2dBody* first = bodyOf(bodyAt("first", V2f(3.0f, 1.0f)));
    Box2dBody* second = bodyOf(bodyAt("second", V2f(-3.0f, 1.0f)));
    mode.pinBody(first, true);
    Box2dRevoluteJoint* pin = KorredEditorBase::pinJoint();
    // A handle can be looked up again later through Node::get, which shows whether the node still
    // exists.
    const PoolHandle pinNode = pin->owner()->handle;
    // No removePin in between: pinning another body moves the one pin over to it.
    mode.pinBody(second, true);
    EXPECT_EQ(KorredEditorBase::pinJoint(), pin);
    EXPECT_EQ(pin->owner()->handle, pinNode);
    EXPECT_EQ(KorredEditorBase::pinnedBody(), second);

    mode.removePin();
    EXPECT_EQ(KorredEditorBase::pinnedBody(), nullptr);
    // Only the physics joint is destroyed; the component and its node remain.
    EXPECT_EQ(pin->joint(), nullptr);
    EXPECT_EQ(KorredEditorBase::pinJoint(), pin) << "the node stays for the next pin";
    EXPECT_NE(Node::get(pinNode), nullptr);

    mode.pinBody(bodyOf(bodyAt("wall", V2f(0.0f, 5.0f), "static")), true);
    EXPECT_EQ(KorredEditorBase::pinnedBody(), nullptr) << "a static body is not pinned";
    mode.pinBody(nullptr, true);
    EXPECT_EQ(KorredEditorBase::pinnedBody(), nullptr);
}

TEST_F(PinTest, APinForgottenOrGoneIsMadeAnew)
{
    Box2dBody* body = bodyOf(bodyAt("bob", V2f(3.0f, 1.0f)));
    mode.pinBody(body, true);
    // The handle is kept to tell this pin joint from the one made later.
    const PoolHandle firstPin = KorredEditorBase::pinJoint()->handle;
    // Unlike removePin, reset forgets the pin joint as well as the body, so the next pinBody has
    // to build a new one.
    mode.reset();
    EXPECT_EQ(KorredEditorBase::pinnedBody(), nullptr);
    EXPECT_EQ(gui.pinJoint(), nullptr);
    mode.pinBody(body, true);
    ASSERT_NE(KorredEditorBase::pinJoint(), nullptr);
    EXPECT_NE(KorredEditorBase::pinJoint()->handle, firstPin);
    EXPECT_EQ(KorredEditorBase::pinnedBody(), body);

    // The level goes without a reset: the pin goes with it.
    NodeManager::deleteAll();
    // Both accessors must notice that the nodes are gone and give null, and the next pin must not
    // build on the old node.
    EXPECT_EQ(KorredEditorBase::pinJoint(), nullptr);
    EXPECT_EQ(KorredEditorBase::pinnedBody(), nullptr);
    Box2dBody* next = bodyOf(bodyAt("next", V2f(1.0f, 1.0f)));
    mode.pinBody(next, true);
    EXPECT_EQ(KorredEditorBase::pinnedBody(), next);
}

} // namespace
} // namespace KRN::Test
