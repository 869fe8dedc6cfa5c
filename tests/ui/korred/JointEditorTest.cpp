// The joint mode: picking handles, the drags of every handle, re-attaching
// with Shift, grabbing bodies, the pin of an unconnected rig, the Limits
// panel, and joints or bodies that go while the mode holds them.
#include "ui/korred/GuiRootFixture.h"

#include "actions/EditActions.h"
#include "components/box2d/Box2dDistanceJoint.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/rendering/RenderBase2D.h"
#include "core/NodeUtils.h"
#include "math/Math.h"
#include "ui/korred/modes/joint/JointEditor.h"
#include "ui/korred/modes/joint/JointEditorController.h"
#include "ui/korred/widget-extensions/Controls/CheckBoxWithLabel.h"
#include "widgets/Controls/CheckBox.h"
#include "widgets/Controls/LabelClickable.h"

#include <box2d/b2_mouse_joint.h>

#include <cmath>

namespace KRN::Test {
namespace {

// The angle of a pointer straight above an anchor, in radians.
constexpr float HalfPi = 1.5707963f;

// A static post at the origin and, 2 units right, an arm on a hinge whose
// anchors both lie at the arm's origin; the arm's box is 4 x 2 so that a
// press can land on it away from every handle. θ is 0 there: body A does
// not turn and the reference angle and marker offset are 0.
constexpr const char* HingeRig = R"(<node name="post" layer="main"><Box2dBody bodyType="static"/>
    <node name="arm" position="2 0"><Box2dBody gravityScale="0"/>
        <Box2dRevoluteJoint lowerLimit="-3" upperLimit="1" limitEnabled="%s"/>
        <SpriteRenderer blendColor="0.2 0.4 0.6 1"/></node></node>)";

// A slider on the axis (1, 0): anchor B at the cart (4, 0), anchor A 2 units left.
constexpr const char* SliderRig = R"(<node name="rail" layer="main"><Box2dBody bodyType="static"/>
    <node name="cart" position="4 0"><Box2dBody gravityScale="0"/>
        <Box2dPrismaticJoint axisAngle="180" axisLength="2" lowerLimit="0" upperLimit="1"/></node></node>)";

// A bob 5 below a static hook, kept 1.5 from it: anchor A at (1, 0), B at (0, -4).
constexpr const char* DistanceRig = R"(<node name="hook" layer="main"><Box2dBody bodyType="static"/>
    <node name="bob" position="0 -5"><Box2dBody gravityScale="0"/>
        <Box2dDistanceJoint bodyA="hook" anchorA="1 0" anchorB="0 1" length="1.5" frequency="0"/></node></node>)";

// A loose dynamic crate to re-attach a joint to.
constexpr const char* Crate = R"(<node name="crate" layer="main" position="-6 0"><Box2dBody gravityScale="0"/>
    <SpriteRenderer blendColor="0.1 0.8 0.1 1"/></node>)";

// The pointer helpers take world points, so the tests can work out the handle positions from the
// rigs above.
class JointEditorTest : public EditorModeTest<JointEditor> {
protected:
    void SetUp() override
    {
        EditorModeTest::SetUp();
        // The editor is switched on before any mode is entered, as the pointer and the selection
        // reach the mode through it.
        gui.setActive(true);
        ed = gui.jointEditor();
        ASSERT_NE(ed, nullptr);
    }

    // Like levelRoot(), but with a choice of box size for the bodies; a rig that fails to load
    // gives null and is not listed.
    Node* rig(const char* xml, V2f box = V2f(1.0f, 1.0f))
    {
        Node* node = loadRig(xml, box);
        if (node)
            NodeManager::orderedRootNodes().push_back(node);
        return node;
    }
    Node* hinge(bool limits = false)
    {
        // Far larger than the rig's text: a truncated text would no longer parse.
        char text[1024];
        std::snprintf(text, sizeof text, HingeRig, limits ? "true" : "false");
        return rig(text, V2f(4.0f, 2.0f));
    }
    // The node selected and the joint mode entered (from Select).
    void enter(Node* node)
    {
        // The joint list is taken on entry, so a test that calls this twice must leave the mode
        // first; otherwise the second node's joints would be missed.
        gui.setEditorMode(Mode::Select);
        gui.objectSelection().selectObject(node);
        gui.setEditorMode(Mode::Joint);
        ASSERT_EQ(gui.currentEditor(), ed);
    }

    // The joint of the handle selected by a click on it.
    void selectAt(V2f handle)
    {
        // A press selects and grabs; the release ends the drag, so a later hover does not move the
        // handle.
        press(handle);
        release(handle);
    }
    // The last flag is true on the press and false on the release, so the mode sees Shift as held
    // just in between.
    void shift(bool down)
    {
        if (down)
            ed->onKeyPressed(Key::LSHFT, false, false, true);
        else
            ed->onKeyReleased(Key::LSHFT, false, false, false);
    }
    // Counts the steps named "Snap" in the undo history; tests compare the count before and after
    // an action.
    int snaps() const
    {
        int n = 0;
        for (const Actions::Command* c : the<UndoManager>()->commands())
            n += std::string(c->name().c_str()) == "Snap";
        return n;
    }
    // Needs a node with a renderer: the component is used without a check.
    static V4f colourOf(Node* node) { return node->getComponent<RenderBase2D>()->blendColor(); }
};

// ---- Picking

TEST_F(JointEditorTest, HandlesAnswerWithinEightPixelsInOrderBThenAThenTheArms)
{
    // 0.1 world units per pixel: tolerance 0.8, arms 6 long.
    Node* post = hinge();
    Node* hook = rig(DistanceRig);
    gui.objectSelection().selectObject(post);
    gui.objectSelection().addObject(hook);
    enter(post);
    Box2dJoint* revolute = jointOf(child(post, "arm"));
    ASSERT_EQ(ed->joints(), std::vector<Box2dJoint*>{revolute}) << "the first selected node's joints only";

    const float upper = 1.0f;
    // The arm's origin, from which the handle positions below are measured.
    const V2f a(2.0f, 0.0f);
    // Offsets stay inside the tolerance of 0.8: (0.5, 0.3) is 0.58 from the anchors, and the lower
    // handle is missed by 0.7. The reference and marker handles lie on the same line at 4.2 and 6,
    // which is 1.8 apart, so neither point reaches the other handle.
    struct Case {
        const char* what;
        V2f at;
        int handle;
    } cases[] = {
        {"both anchors", a + V2f(0.5f, 0.3f), JointEditor::AnchorBHandle},
        {"reference", a + V2f(4.2f, 0.0f), JointEditor::ReferenceAngleHandle},
        {"marker", a + V2f(6.0f, 0.3f), JointEditor::AngleOffsetHandle},
        {"upper", a + 6.0f * V2f(std::cos(upper), std::sin(upper)), JointEditor::UpperLimitHandle},
        {"lower", a + 6.0f * V2f(std::cos(-3.0f), std::sin(-3.0f)) + V2f(0.0f, 0.7f), JointEditor::LowerLimitHandle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ed->pickJoint(c.at), revolute);
        EXPECT_EQ(ed->hoverHandle(), c.handle);
    }
    // 0.81 from both anchors is just past 0.8, and the arm handles are much farther away. The
    // lower limit was the last case above, so that is the handle that stays.
    EXPECT_EQ(ed->pickJoint(a + V2f(0.0f, 0.81f)), nullptr);
    EXPECT_EQ(ed->hoverHandle(), JointEditor::LowerLimitHandle) << "a miss keeps the handle";
}

TEST_F(JointEditorTest, OfTwoAnchorsAPressNearBothTakesBAndOneNearAOnlyTakesA)
{
    Node* hook = rig(DistanceRig);
    enter(child(hook, "bob"));
    auto* j = jointOf<Box2dDistanceJoint>(child(hook, "bob"));
    // Anchors at (1, 0) and (0, -4): move B next to A first.
    press(V2f(0.0f, -4.0f));
    // Brings B to 0.7 below A, so that the tolerance circles of the two overlap.
    hover(V2f(1.0f, -0.7f));
    release(V2f(1.0f, -0.7f));
    ASSERT_NEAR(j->globalAnchorB().y, -0.7f, 1e-3f);
    // Halfway, 0.35 from both anchors: B is tried first and wins.
    EXPECT_EQ(ed->pickJoint(V2f(1.0f, -0.35f)), j);
    EXPECT_EQ(ed->hoverHandle(), JointEditor::AnchorBHandle);
    // 0.3 from A but 1.0 from B, outside its tolerance, so A is taken.
    EXPECT_EQ(ed->pickJoint(V2f(1.0f, 0.3f)), j);
    EXPECT_EQ(ed->hoverHandle(), JointEditor::AnchorAHandle);
}

TEST_F(JointEditorTest, APressOnNothingDeselectsAndGrabsNothingAndAPressOnABodyGrabsIt)
{
    Node* post = hinge();
    enter(post);
    Box2dJoint* revolute = jointOf(child(post, "arm"));
    // The event is sent with the editor itself as payload, which the recorder keeps for the
    // comparison.
    Event* changed = the<EventManager>()->getEvent(Symbolize("Korred_ChangeJoint"));
    EventRecorder heard;
    changed->connectMethod<EventRecorder, &EventRecorder::on>(&heard);

    selectAt(V2f(2.0f, 0.0f));
    EXPECT_EQ(ed->selectedJoint(), revolute);
    EXPECT_EQ(ed->grabbedHandle(), JointEditor::AnchorBHandle);
    EXPECT_EQ(heard.calls, 1);
    EXPECT_EQ(heard.last, static_cast<void*>(ed));

    // Far from the rig yet inside the view, which reaches 64 units to each side and 51.2 up and
    // down.
    press(V2f(-20.0f, 10.0f));
    EXPECT_EQ(ed->selectedJoint(), nullptr);
    EXPECT_EQ(heard.calls, 2) << "every press without Shift";
    // Bodies are grabbed in update(), not in the press, so the test has to run a frame before it
    // can look.
    ed->update();
    EXPECT_EQ(ed->mouseJoint(), nullptr);
    EXPECT_EQ(ed->pickedBody(), nullptr);
    EXPECT_TRUE(ed->pickPending()) << "tried again next frame";
    // Held and moved onto the arm's box, away from its handles: grabbed.
    hover(V2f(3.5f, 0.6f));
    // The pointer is now 1.5 right of and 0.6 above the hinge, 1.62 from the anchors, so no handle
    // is near and the body is taken.
    ed->update();
    ASSERT_NE(ed->mouseJoint(), nullptr);
    EXPECT_EQ(ed->pickedBody(), child(post, "arm")->getComponent<Box2dBody>());
    EXPECT_FALSE(ed->pickPending());
    release(V2f(3.5f, 0.6f));
    EXPECT_EQ(ed->mouseJoint(), nullptr);
    EXPECT_EQ(ed->hoverHandle(), JointEditor::NoHandle);
    // The recorder lives on the stack, so it must leave the event before the test ends.
    changed->disconnect(&heard);
}

// ---- Drags

TEST_F(JointEditorTest, LimitHandlesTakeTheAngleFromAnchorAUnwrappedAndDoNotRebuild)
{
    Node* post = hinge();
    Node* arm = child(post, "arm");
    enter(arm);
    auto* j = jointOf(arm);
    EventRecorder destroyed;
    destroyed.listen(arm, "jointDestroyed");
    const V2f a(2.0f, 0.0f);
    // The upper limit of 1 radian on an arm of 6 puts the handle at about (5.24, 5.05).
    const V2f handle = a + 6.0f * V2f(std::cos(1.0f), std::sin(1.0f));
    // Straight above anchor A gives π/2 and straight below gives -π/2, still above the lower limit
    // of -3. The pointer is 2 away and not 6: the angle counts, not the distance.
    struct Case {
        V2f to;
        float expected;
    } cases[] = {{a + V2f(0.0f, 2.0f), HalfPi}, {a + V2f(0.0f, -2.0f), -HalfPi}};
    V2f from = handle;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        drag(from, c.to);
        // The same value is checked in three places: the component, the saved definition and the
        // Box2D joint.
        EXPECT_NEAR(j->upperLimit(), c.expected, 1e-4f);
        EXPECT_NEAR(static_cast<Box2dRevoluteJoint::Def*>(j->def())->upperLimit, c.expected, 1e-4f);
        EXPECT_NEAR(j->revoluteJoint()->GetUpperLimit(), c.expected, 1e-4f) << "the live joint";
        // The handle has moved with the limit, so the next drag has to start from its new place.
        from = a + 6.0f * V2f(std::cos(c.expected), std::sin(c.expected));
    }
    EXPECT_EQ(destroyed.calls, 0) << "a limit drag does not rebuild the joint";
    // Each drag of four moves is one step.
    undo();
    // Takes back the second drag, from -π/2 to π/2; the next undo returns to the rig's value of 1.
    EXPECT_NEAR(j->upperLimit(), HalfPi, 1e-3f);
    undo();
    EXPECT_NEAR(j->upperLimit(), 1.0f, 1e-4f);
    EXPECT_NEAR(static_cast<Box2dRevoluteJoint::Def*>(j->def())->upperLimit, 1.0f, 1e-4f);
}

TEST_F(JointEditorTest, TheMarkerAndTheSliderAxisFollowThePointer)
{
    Node* post = hinge();
    Node* arm = child(post, "arm");
    enter(arm);
    auto* hingeJoint = jointOf(arm);
    // The marker at B + 6 along θ + the joint angle (0).
    drag(V2f(8.0f, 0.0f), V2f(2.0f, 6.0f));
    // From B at (2, 0) the pointer at (2, 6) is straight up, which is π/2.
    EXPECT_NEAR(hingeJoint->visualiseAngleOffset(), HalfPi, 1e-4f);
    EXPECT_NEAR(static_cast<Box2dRevoluteJoint::Def*>(hingeJoint->def())->visualiseAngleOffset, HalfPi, 1e-4f);

    // The slider's anchor A: the axis from anchor B in body B's frame.
    Node* rail = rig(SliderRig);
    // The hinge stays in the level, but entering with the cart selected replaces the joint list,
    // so its handles no longer answer.
    Node* cart = child(rail, "cart");
    enter(cart);
    auto* slider = jointOf<Box2dPrismaticJoint>(cart);
    // The rig's axis of 180 degrees and length 2 from B at (4, 0) puts this at (2, 0).
    const V2f a = slider->globalAnchorA();
    drag(a, V2f(4.0f, 3.0f));
    // The pointer is (0, 3) from anchor B: 90 degrees and length 3. The axis angle is in degrees,
    // unlike the hinge's radians.
    EXPECT_NEAR(slider->axisAngle(), 90.0f, 1e-3f);
    EXPECT_NEAR(slider->axisLength(), 3.0f, 1e-4f);
    auto* def = static_cast<Box2dPrismaticJoint::Def*>(slider->def());
    EXPECT_NEAR(def->axisAngle, 90.0f, 1e-3f);
    EXPECT_NEAR(def->axisLength, 3.0f, 1e-4f);
    ASSERT_NE(slider->joint(), nullptr);
    EXPECT_NEAR(slider->globalAnchorA().y, 3.0f, 1e-3f) << "rebuilt on the new axis";
    // Angle and length are two properties changed by one drag, so a single undo must restore 180
    // and 2 together.
    undo();
    EXPECT_NEAR(def->axisAngle, 180.0f, 1e-3f) << "both values in one step";
    EXPECT_NEAR(def->axisLength, 2.0f, 1e-4f);
}

TEST_F(JointEditorTest, TheReferenceHandleSetsTheAngleSendsItsChangeAndRebuilds)
{
    Node* post = hinge();
    Node* arm = child(post, "arm");
    enter(arm);
    auto* j = jointOf(arm);
    std::vector<float> changes;
    // Copies the float out of the payload during the call, so nothing points at it later.
    struct Ear {
        std::vector<float>* out;
        void on(void* payload) { out->push_back(*static_cast<float*>(payload)); }
    } ear{&changes};
    the<EventManager>()->getEvent(arm, "onReferenceAngleEdited")->connectMethod<Ear, &Ear::on>(&ear);
    EventRecorder destroyed;
    destroyed.listen(arm, "jointDestroyed");

    const V2f b(2.0f, 0.0f);
    press(b + V2f(4.2f, 0.0f));
    ASSERT_EQ(ed->grabbedHandle(), JointEditor::ReferenceAngleHandle);
    // The offset (3, 3) from anchor B is 45 degrees, or 0.7854.
    hover(b + V2f(3.0f, 3.0f));
    release(b + V2f(3.0f, 3.0f));
    EXPECT_NEAR(j->referenceAngle(), 0.7854f, 1e-4f);
    EXPECT_NEAR(static_cast<Box2dRevoluteJoint::Def*>(j->def())->referenceAngle, 0.7854f, 1e-4f);
    // One move gives one event, and the release adds none.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0], 0.7854f, 1e-4f);
    // At least one: how often the joint is rebuilt is not fixed here, just that it was.
    EXPECT_GE(destroyed.calls, 1) << "rebuilt";
    ASSERT_NE(j->joint(), nullptr);
    // Read from the new Box2D joint, which shows that the rebuild used the edited angle.
    EXPECT_NEAR(j->revoluteJoint()->GetReferenceAngle(), 0.7854f, 1e-4f);
}

TEST_F(JointEditorTest, AnUndoInTheMiddleOfADragLeavesTheEarlierStepOutOfTheRestOfTheDrag)
{
    Node* post = hinge();
    Node* arm = child(post, "arm");
    enter(arm);
    auto* j = jointOf<Box2dRevoluteJoint>(arm);
    const V2f b(2.0f, 0.0f);
    // The first step of the history: the reference angle goes from 0 to 45 degrees.
    drag(b + V2f(4.2f, 0.0f), b + V2f(3.0f, 3.0f));
    ASSERT_NEAR(j->referenceAngle(), 0.7854f, 1e-4f);

    // The handle now lies 4.2 along 45 degrees, and 4.2 × 0.7071 is 2.97 on both axes.
    press(b + V2f(2.97f, 2.97f));
    ASSERT_EQ(ed->grabbedHandle(), JointEditor::ReferenceAngleHandle);
    // Straight up, so the angle is at 90 degrees when the undo comes with the button still held.
    hover(b + V2f(0.0f, 3.0f));
    undo();
    // An undo writes back the value's text.
    EXPECT_NEAR(j->referenceAngle(), 0.7854f, 1e-3f) << "the drag so far is undone";
    hover(b + V2f(-3.0f, 3.0f));
    release(b + V2f(-3.0f, 3.0f));
    // (-3, 3) is 135 degrees, or 2.3562: the drag goes on after the undo.
    EXPECT_NEAR(j->referenceAngle(), 2.3562f, 1e-4f);
    // The moves after the undo must form a step of their own. Merged into the first drag's step,
    // this undo would go straight to 0 instead of 0.7854.
    undo();
    EXPECT_NEAR(j->referenceAngle(), 0.7854f, 1e-3f) << "the first drag is kept";
    undo();
    EXPECT_NEAR(j->referenceAngle(), 0.0f, 1e-4f);
}

TEST_F(JointEditorTest, AnchorBMovesTheNodeWhilePausedAndNothingWhileRunning)
{
    Node* post = hinge();
    Node* arm = child(post, "arm");
    enter(arm);
    auto* j = jointOf(arm);
    // The running case comes first: it leaves the arm at (2, 0), so the paused case can start its
    // drag from the same point.
    struct Case {
        bool paused;
        V2f position;
    } cases[] = {{false, V2f(2.0f, 0.0f)}, {true, V2f(3.0f, 1.0f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paused);
        the<Korrin>()->setPaused(c.paused);
        drag(V2f(2.0f, 0.0f), V2f(3.0f, 1.0f));
        // The post is at the origin and not turned, so the pointer's move of (1, 1) is the arm's
        // own move, from (2, 0) to (3, 1).
        EXPECT_NEAR(arm->position().x, c.position.x, 1e-4f);
        EXPECT_NEAR(arm->position().y, c.position.y, 1e-4f);
        // The saved definition moves with the live node, so the new place is kept with the level.
        EXPECT_NEAR(arm->savedDef()->position.x, c.position.x, 1e-4f);
        ASSERT_NE(j->joint(), nullptr);
        EXPECT_NEAR(j->globalAnchorB().x, c.position.x, 1e-3f) << "the joint follows";
    }
}

TEST_F(JointEditorTest, ASliderLimitIsTheDistanceAlongItsAxisInBox2dUnits)
{
    // The numbers below are worked out for this scale, so a change of it stops the test here.
    ASSERT_FLOAT_EQ(Box2dManager::PHYSICS_SCALE, 0.3f);
    Node* rail = rig(SliderRig);
    Node* cart = child(rail, "cart");
    enter(cart);
    auto* j = jointOf<Box2dPrismaticJoint>(cart);
    ASSERT_NE(j->prismaticJoint(), nullptr);
    // The axis runs from A towards B, so it is (1, 0) although the rig's angle from B to A is 180
    // degrees.
    ASSERT_NEAR(j->prismaticJoint()->GetLocalAxisA().x, 1.0f, 1e-5f);
    const V2f a = j->globalAnchorA();
    ASSERT_NEAR(a.x, 2.0f, 1e-4f);
    // Its upper handle: A + upper × axis / 0.3 + the normal.
    const float unit = 1.0f / 0.3f;
    drag(a + V2f(unit, unit), a + V2f(3.0f, 0.0f));
    // 3 world units along the axis times 0.3 is 0.9. The drag also drops 3.33 across the axis,
    // which does not count.
    EXPECT_NEAR(j->upperLimit(), 0.9f, 1e-4f);
    EXPECT_NEAR(static_cast<Box2dPrismaticJoint::Def*>(j->def())->upperLimit, 0.9f, 1e-4f);
}

TEST_F(JointEditorTest, ADistanceAnchorGoesToThePointGlobalOrInBodyBsFrame)
{
    // Both cases drag to the same world point (1, -3). Kept as global it is saved unchanged; in
    // the bob's frame it is (1, -3) minus (0, -5), which is (1, 2).
    struct Case {
        bool global;
        V2f saved;
    } cases[] = {{true, V2f(1.0f, -3.0f)}, {false, V2f(1.0f, 2.0f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.global);
        Node* hook = rig(DistanceRig);
        Node* bob = child(hook, "bob");
        enter(bob);
        auto* j = jointOf<Box2dDistanceJoint>(bob);
        // Set after entering and before the drag, since the flag decides in which frame the drag
        // saves the anchor.
        j->setUseGlobalAnchorB(c.global);
        drag(V2f(0.0f, -4.0f), V2f(1.0f, -3.0f));
        const V2f saved = static_cast<Box2dJoint::Def*>(j->def())->anchorB;
        EXPECT_NEAR(saved.x, c.saved.x, 1e-4f);
        EXPECT_NEAR(saved.y, c.saved.y, 1e-4f);
        ASSERT_NE(j->joint(), nullptr) << "rebuilt";
        // Whichever way it is saved, the rebuilt joint must have its anchor at the pointer.
        EXPECT_NEAR(j->globalAnchorB().x, 1.0f, 1e-4f);
        EXPECT_NEAR(j->globalAnchorB().y, -3.0f, 1e-4f);
        // The next pass loads a rig with the same names, and its joint finds body A by the name
        // "hook", so the old one has to go first.
        NodeManager::destroy(hook, false);
    }
}

// ---- Re-attaching

TEST_F(JointEditorTest, ShiftMarksAnotherBodyAndShiftPressReattachesTheJointToIt)
{
    Node* post = hinge();
    Node* arm = child(post, "arm");
    Node* crate = rig(Crate);
    enter(arm);
    auto* j = jointOf(arm);
    // Both colours are noted before any marking, since the highlight overwrites the blend colour.
    const V4f crateColour = colourOf(crate);
    const V4f armColour = colourOf(arm);
    // Re-attaching needs a selected joint, so the hinge is chosen before Shift goes down.
    selectAt(V2f(2.0f, 0.0f));
    ASSERT_EQ(ed->selectedJoint(), j);

    shift(true);
    // The arm's box is under the pointer, but a joint cannot be attached to the body on its own
    // node.
    hover(V2f(3.5f, 0.6f));
    EXPECT_EQ(ed->attachBody(), nullptr) << "the joint's own node";
    EXPECT_EQ(colourOf(arm), armColour);
    hover(V2f(-6.0f, 0.0f));
    EXPECT_EQ(ed->attachBody(), crate->getComponent<Box2dBody>());
    EXPECT_EQ(colourOf(crate), JointEditor::HighlightColour);
    // A body marked for attaching is kept apart from one picked for dragging.
    EXPECT_EQ(ed->pickedBody(), nullptr);

    const int before = snaps();
    const V2u at = screenOf(V2f(-6.0f, 0.0f));
    // Sent to the mode itself, in window pixels rather than world points.
    ed->onMouseDown(at.x, at.y, Mouse::Left);
    ed->onMouseUp(at.x, at.y, Mouse::Left);
    EXPECT_FALSE(j->attachToParent());
    EXPECT_FALSE(j->attachToWorld());
    EXPECT_EQ(std::string(j->bodyA().c_str()), "crate");
    auto* def = static_cast<Box2dJoint::Def*>(j->def());
    EXPECT_FALSE(def->attachToParent);
    EXPECT_FALSE(def->attachToWorld);
    EXPECT_EQ(std::string(def->bodyA.c_str()), "crate");
    // The Box2D joint must have been recreated too, or the simulation would still hold the arm to
    // the post.
    ASSERT_NE(j->joint(), nullptr);
    EXPECT_EQ(j->joint()->GetBodyA(), crate->getComponent<Box2dBody>()->body());
    // The parent flag, the world flag and the name of body A are written as separate steps.
    EXPECT_EQ(snaps(), before + 3) << "three undo steps";

    shift(false);
    EXPECT_EQ(ed->attachBody(), nullptr);
    // Releasing Shift gives the crate back the colour it had before the highlight.
    EXPECT_EQ(colourOf(crate), crateColour);

    undo();
    // The name was written last, so it is undone first; a full return to the old attachment takes
    // three undos.
    EXPECT_EQ(std::string(def->bodyA.c_str()), "post") << "one step back: the body's name only";
    EXPECT_FALSE(def->attachToWorld);
}

TEST_F(JointEditorTest, ShiftWithoutASelectedJointMarksNothing)
{
    // Entering the mode lists the hinge but selects no joint, which is the state under test.
    Node* post = hinge();
    Node* crate = rig(Crate);
    enter(child(post, "arm"));
    shift(true);
    hover(V2f(-6.0f, 0.0f));
    EXPECT_EQ(ed->attachBody(), nullptr);
    press(V2f(-6.0f, 0.0f));
    release(V2f(-6.0f, 0.0f));
    // The press on the crate changed no attachment: the hinge still takes its parent as body A.
    EXPECT_TRUE(jointOf(child(post, "arm"))->attachToParent());
    EXPECT_EQ(colourOf(crate), V4f(0.1f, 0.8f, 0.1f, 1.0f));
}

// ---- The pin

TEST_F(JointEditorTest, EnteringPinsAnUnconnectedRigsRootAndLeavingLetsGo)
{
    // A ragdoll's limb hangs on its torso, which hangs on nothing.
    Node* torso = rig(R"(<node name="torso" layer="main" position="0 5"><Box2dBody/>
        <node name="limb" position="1 0"><Box2dBody/><Box2dRevoluteJoint/></node></node>)");
    Node* post = hinge();
    // The second rig already hangs on a static post, so nothing needs to be pinned.
    struct Case {
        Node* selected;
        Box2dBody* pinned;
    } cases[] = {{child(torso, "limb"), torso->getComponent<Box2dBody>()}, {child(post, "arm"), nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected->name().c_str());
        // Passes through Select on the way in, so the second case cannot inherit the first one's
        // pin.
        enter(c.selected);
        EXPECT_EQ(KorredEditorBase::pinnedBody(), c.pinned);
        gui.setEditorMode(Mode::Select);
        EXPECT_EQ(KorredEditorBase::pinnedBody(), nullptr);
    }
}

// ---- The panel

class JointPanelTest : public JointEditorTest {
protected:
    void SetUp() override
    {
        JointEditorTest::SetUp();
        // The panel belongs to the widget manager, which the base SetUp() has ready by now.
        panel = widgets->jointPanel();
        ASSERT_NE(panel, nullptr);
        // The check box inside the labelled control; the tests press it directly.
        box = panel->limits()->Checkbox();
    }
    bool shown() const { return !panel->panel()->Hidden(); }

    Widgets::Controllers::JointEditorController* panel = nullptr;
    Widgets::Controls::CheckBox* box = nullptr;
};

TEST_F(JointPanelTest, APressShowsTheHingesLimitsAndAClickSwitchesThemWithUndo)
{
    Node* post = hinge(true);
    Node* arm = child(post, "arm");
    enter(arm);
    ASSERT_TRUE(shown());
    EXPECT_EQ(panel->limits()->Label()->GetText(), "Limits");
    auto* j = jointOf(arm);
    // The hinge has its limits on, but no joint has been pressed yet, so the box does not show
    // them.
    ASSERT_FALSE(box->IsChecked());
    selectAt(V2f(2.0f, 0.0f));
    EXPECT_TRUE(box->IsChecked()) << "follows the press";

    // Stands in for a click: the handler toggles the box and, with a hinge selected, writes the
    // new state to the joint.
    box->ReceiveEventPress(nullptr);
    EXPECT_FALSE(box->IsChecked());
    // Component, saved definition and Box2D joint must agree after the switch.
    EXPECT_FALSE(j->limitEnabled());
    EXPECT_FALSE(static_cast<Box2dRevoluteJoint::Def*>(j->def())->limitEnabled);
    EXPECT_FALSE(j->revoluteJoint()->IsLimitEnabled());
    undo();
    EXPECT_TRUE(j->limitEnabled());
    EXPECT_TRUE(static_cast<Box2dRevoluteJoint::Def*>(j->def())->limitEnabled);
    // The undo restores the joint but not the box, so the two differ until the panel next follows
    // a press.
    EXPECT_FALSE(box->IsChecked()) << "not refreshed until the next press";
}

TEST_F(JointPanelTest, ADistanceJointRevertsTheClickAndWithoutAJointTheBoxTogglesFreely)
{
    Node* hook = rig(DistanceRig);
    enter(child(hook, "bob"));
    // Taken before any click, so the final comparison covers the free toggles, the selecting press
    // and the refused click.
    const size_t commands = the<UndoManager>()->commands().size();
    box->ReceiveEventPress(nullptr);
    EXPECT_TRUE(box->IsChecked()) << "no joint selected";
    // Brings the box back to unchecked, so that the later check starts from a known state.
    box->ReceiveEventPress(nullptr);
    EXPECT_FALSE(box->IsChecked());

    selectAt(V2f(0.0f, -4.0f));
    ASSERT_NE(ed->selectedJoint(), nullptr);
    // A distance joint has no limits to switch, so the toggle is taken back at once.
    box->ReceiveEventPress(nullptr);
    EXPECT_FALSE(box->IsChecked()) << "set back to the joint's state";
    EXPECT_EQ(the<UndoManager>()->commands().size(), commands) << "nothing written";
}

TEST_F(JointPanelTest, TheCaptionAndSpaceToggleTheBoxAndNothingIsReachedByTab)
{
    Widgets::Controls::CheckBoxWithLabel* limits = panel->limits();
    EXPECT_EQ(limits->Width(), 200);
    EXPECT_EQ(limits->Height(), 19);
    EXPECT_FALSE(limits->IsTabable());
    EXPECT_FALSE(limits->Checkbox()->IsTabable());
    EXPECT_FALSE(limits->Label()->IsTabable());
    // A press on the caption toggles the box just as a press on the box does.
    limits->Label()->ReceiveEventPress(nullptr);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_TRUE(limits->OnKeySpace(true));
    EXPECT_FALSE(box->IsChecked());
    // The key's release is reported as handled too, but must not toggle a second time, or one tap
    // of Space would change nothing.
    EXPECT_TRUE(limits->OnKeySpace(false));
    EXPECT_FALSE(box->IsChecked()) << "only on the press";
}

TEST_F(JointPanelTest, TheBoxIsNotRefreshedByALimitChangeMadeElsewhere)
{
    Node* post = hinge(true);
    Node* arm = child(post, "arm");
    enter(arm);
    auto* j = jointOf(arm);
    selectAt(V2f(2.0f, 0.0f));
    ASSERT_TRUE(box->IsChecked());
    PropertyManager* properties = the<PropertyManager>();
    // Writes the live property and its saved twin together, as text, without going through the
    // panel.
    NodeUtils::setPropertyDef(properties->get("Box2dRevoluteJoint", "limitEnabled"), j,
                              properties->get("Box2dRevoluteJoint::Def", "limitEnabled"), j->def(), "false");
    ASSERT_FALSE(j->limitEnabled());
    EXPECT_TRUE(box->IsChecked()) << "until the next press";
    // Selecting the joint again is what makes the box read its state anew.
    selectAt(V2f(2.0f, 0.0f));
    EXPECT_FALSE(box->IsChecked());
}

TEST_F(JointEditorTest, TheJointListIsTakenOnEntryOnly)
{
    Node* post = hinge();
    enter(child(post, "arm"));
    Node* hook = rig(DistanceRig);
    // The selection changes while the mode is on, and the list still holds the hinge.
    gui.objectSelection().selectObject(child(hook, "bob"));
    EXPECT_EQ(ed->joints(), std::vector<Box2dJoint*>{jointOf(child(post, "arm"))});
    // Leaving and entering again reads the new selection, so the bob's joint replaces the hinge.
    gui.setEditorMode(Mode::Select);
    gui.setEditorMode(Mode::Joint);
    EXPECT_EQ(ed->joints(), std::vector<Box2dJoint*>{jointOf<Box2dDistanceJoint>(child(hook, "bob"))});
}

// ---- What goes while the mode holds it

TEST_F(JointEditorTest, AJointThatGoesIsSkippedAndDeselectedAndABodyThatGoesIsUnmarked)
{
    Node* post = hinge();
    Node* arm = child(post, "arm");
    Node* crate = rig(Crate);
    enter(arm);
    auto* j = jointOf(arm);
    selectAt(V2f(2.0f, 0.0f));
    // The hover after the release sets the hovered joint as well, so both references are held when
    // the joint goes.
    hover(V2f(2.0f, 0.0f));
    ASSERT_EQ(ed->selectedJoint(), j);
    ASSERT_EQ(ed->hoverJoint(), j);

    shift(true);
    hover(V2f(-6.0f, 0.0f));
    ASSERT_NE(ed->attachBody(), nullptr);
    // The body goes while its node is highlighted. The mode must still restore the colour when
    // Shift is released, though the body it marked no longer exists.
    crate->removeComponent(crate->getComponent<Box2dBody>(), true);
    shift(false);
    EXPECT_EQ(colourOf(crate), V4f(0.1f, 0.8f, 0.1f, 1.0f)) << "unmarked through its node";

    // Puts the pointer back on the hinge, so that the joint is hovered again when it is removed.
    hover(V2f(2.0f, 0.0f));
    arm->removeComponent(j, true);
    // The checks follow an editor update, in which the mode can let go of the removed joint.
    gui.update();
    EXPECT_EQ(ed->selectedJoint(), nullptr);
    EXPECT_EQ(ed->hoverJoint(), nullptr);
    EXPECT_TRUE(ed->joints().empty());
    const V2f before = arm->position();
    // With the joint in place this drag would carry the paused arm to (3, 1); now there is no
    // handle to take.
    drag(V2f(2.0f, 0.0f), V2f(3.0f, 1.0f));
    gui.update();
    EXPECT_EQ(arm->position(), before);
}

TEST_F(JointEditorTest, ABodyMetUnderShiftIsNotGrabbedByALaterPressOnNothing)
{
    Node* post = hinge();
    rig(Crate);
    enter(child(post, "arm"));
    selectAt(V2f(2.0f, 0.0f));
    shift(true);
    hover(V2f(-6.0f, 0.0f));
    // Makes sure the crate really was met under Shift, or the rest would prove nothing.
    ASSERT_NE(ed->attachBody(), nullptr);
    shift(false);
    // Empty space, so a body picked up here could only be the crate left over from the Shift
    // hover.
    press(V2f(-20.0f, 10.0f));
    ed->update();
    EXPECT_EQ(ed->mouseJoint(), nullptr);
    EXPECT_EQ(ed->pickedBody(), nullptr);
    release(V2f(-20.0f, 10.0f));
}

TEST_F(JointEditorTest, TheColoursAreSettingsOfTheEditorGroup)
{
    ConfigurationManager* config = the<ConfigurationManager>();
    // The mode registers its colours as settings, so the entries exist without any level or file
    // setting them.
    for (const char* key : {"jointColor", "upperLimitColor", "lowerLimitColor", "inactiveAlpha"}) {
        SCOPED_TRACE(key);
        EXPECT_NE(config->getEntry(key, "editor"), nullptr);
    }
    config->setValue("jointColor", V4f(1.0f, 0.0f, 1.0f, 1.0f), "editor");
    // The editor's field follows the setting directly, with no reload or new entry into the mode.
    EXPECT_EQ(ed->jointColor, V4f(1.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(ed->inactiveAlpha, 0.3f);
}

} // namespace
} // namespace KRN::Test
