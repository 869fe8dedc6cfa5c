/*
 * Lets the user select, drag and reattach the Box2D joints below the selected body, and draws
 * their handles over the scene. Activation collects the joints; mouse moves find the handle under
 * the pointer, a press makes its joint the selected one, and further moves go through dragHandle,
 * which turns the pointer position into property values. Writes go to the live component and its
 * saved def and may rebuild the joint, so joints are held as ComponentRef and resolved again after
 * each edit. pickJoint and draw compute the same handle positions and must change together. A
 * press without a joint under it picks a body instead, in the next update.
 */
#include "ui/korred/modes/joint/JointEditor.h"

#include "Korrin/Korrin.h"
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dDistanceJoint.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/Box2dUserData.h"
#include "components/rendering/RenderBase2D.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/PropertyManager.h"
#include "core/PropertyRegistrar.h"
#include "actions/UndoManager.h"
#include "graphics/Camera2D.h"
#include "math/Math.h"
#include "components/box2d/Box2dUtils.h"
#include "graphics/Primitives.h"
#include "ui/korred/modes/ObjectSelection.h"
#include "utils/StringUtils.h"

#include <box2d/b2_fixture.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_world.h>

#include <cmath>

namespace KRN {

namespace {

struct JointConfigKey {
    const char* key;
    const char* property;
};
// The second name must match a property registered in preMain under "JointEditor"; init ties the
// two together.
constexpr JointConfigKey JointConfigKeys[] = {
    {"jointColor", "JointEditor.jointColor"},
    {"upperLimitColor", "JointEditor.upperLimitColor"},
    {"lowerLimitColor", "JointEditor.lowerLimitColor"},
    {"inactiveAlpha", "JointEditor.inactiveAlpha"},
};

V2f jointDirection(float angle) { return V2f(std::cos(angle), std::sin(angle)); }

float jointUnwrap(float angle) { return Math<float>::UnwrapRadian(angle); }

// The texts of the values a handle writes: six decimals, so a quarter turn
// stays a quarter turn (the default three would round it past π/2).
template <class T>
std::string jointText(const T& value)
{
    return StringUtils::from(value, "%.6f");
}

// Writes one property of the joint, live and saved, as one undo step.
void writeJointProperty(Box2dJoint* joint, const char* name, const std::string& text)
{
    // Looked up under the joint's own class name, so names that exist on one joint type only, such
    // as "axisAngle", are found. The write may rebuild the joint: callers that go on using it must
    // hold a ComponentRef.
    PropertyBase* live = ComponentManager::getComponentProperty(joint->className(), name);
    PropertyBase* saved = ComponentManager::getComponentDefProperty(joint->className(), name);
    NodeUtils::setPropertyDef(live, joint, saved, joint->def(), text.c_str());
}

// The joint's geometry in world units as the live joint has it now.
struct JointFrame {
    // Anchors of body A and body B.
    V2f a{0.0f, 0.0f};
    V2f b{0.0f, 0.0f};
    // In radians, like the joint angles added to it.
    float angleA = 0.0f;
    b2Rot rotA{0.0f};
};

bool jointFrameOf(Box2dJoint* joint, JointFrame* out)
{
    // Accepts null. Without a live Box2D joint and both its bodies it returns false and leaves the
    // output untouched, and the callers skip the joint.
    b2Joint* live = joint ? joint->joint() : nullptr;
    if (!live || !live->GetBodyA() || !live->GetBodyB())
        return false;
    out->a = Box2dUtils::physicsToWorld(live->GetAnchorA());
    out->b = Box2dUtils::physicsToWorld(live->GetAnchorB());
    out->angleA = live->GetBodyA()->GetAngle();
    out->rotA = live->GetBodyA()->GetTransform().q;
    return true;
}

// Revolute: the angle the handles count from (body A's turn, the reference
// angle and the marker's offset).
float hingeBase(const Box2dRevoluteJoint* hinge, const JointFrame& f)
{
    // Body A at 0.5, reference 0.2 and offset 0.1 give 0.8; limits and the joint angle are added
    // to this.
    return f.angleA + hinge->referenceAngle() + hinge->visualiseAngleOffset();
}

float hingeAngle(const Box2dRevoluteJoint* hinge)
{
    const b2RevoluteJoint* live = hinge->revoluteJoint();
    // Box2D measures this as body B's angle minus body A's minus the reference angle, so added to
    // hingeBase it follows body B's turn plus the marker's offset.
    return live ? live->GetJointAngle() : 0.0f;
}

// Prismatic: the axis in world units per Box2D unit, and its normal.
V2f sliderAxis(Box2dPrismaticJoint* slider, const JointFrame& f)
{
    const b2PrismaticJoint* live = slider->prismaticJoint();
    // The live joint's axis is preferred; the component's own stands in when there is no live
    // prismatic joint. Either is relative to body A and has to be turned with it.
    const b2Vec2 local = live ? live->GetLocalAxisA() : b2Vec2(slider->localAxis().x, slider->localAxis().y);
    const b2Vec2 world = b2Mul(f.rotA, local);
    // Limits are kept in Box2D units, so a limit times this vector is an offset in world units.
    return V2f(world.x, world.y) * Box2dManager::INV_PHYSICS_SCALE;
}

// A quarter turn that keeps the length: (1, 0) becomes (0, 1). Applied to sliderAxis it puts the
// limit handles one Box2D unit off the axis.
V2f normalOf(V2f a) { return V2f(-a.y, a.x); }

} // namespace

JointEditor::~JointEditor()
{
    // The configuration holds a pointer to this editor; at shutdown the manager may already be
    // gone.
    if (m_configBound && Singleton<ConfigurationManager>::exists())
        the<ConfigurationManager>()->releaseBindings(this);
}

void JointEditor::preMain()
{
    PropertyRegistrar<JointEditor> p("JointEditor");
    const V4f grey(0.3f, 0.3f, 0.3f, 0.3f);
    p.member("jointColor", &JointEditor::jointColor, grey);
    p.member("upperLimitColor", &JointEditor::upperLimitColor, grey);
    p.member("lowerLimitColor", &JointEditor::lowerLimitColor, grey);
    p.member("inactiveAlpha", &JointEditor::inactiveAlpha, 0.3f);
}

// ---- Life

void JointEditor::init()
{
    KorredEditorBase::init();
    // The configuration keys bound below refer to these properties, so they must be registered
    // first; the lookup prevents a second registration.
    if (!the<PropertyManager>()->get("JointEditor.jointColor"))
        preMain();
    // init may run again, but the keys are bound once; the destructor relies on the same flag.
    if (!m_configBound) {
        ConfigurationManager* config = the<ConfigurationManager>();
        for (const JointConfigKey& key : JointConfigKeys)
            config->addConfigurationProperty(key.key, key.property, this, "editor", true, true);
        m_configBound = true;
    }
    m_selectedJoint = ComponentRef<Box2dJoint>();
    m_hoverJoint = ComponentRef<Box2dJoint>();
    m_attachBody = ComponentRef<Box2dBody>();
    m_attachNode = PoolHandle();
    m_pickedBodyCandidate = ComponentRef<Box2dBody>();
}

void JointEditor::setActive(bool on)
{
    KorredEditorBase::setActive(on);
    // The list is rebuilt on each activation; a change of selection while active does not refill
    // it here.
    m_joints.clear();
    if (!on) {
        // The highlight and the pin affect the scene itself and would otherwise outlast the
        // editor.
        unmarkAttachBody();
        removePin();
        return;
    }
    m_pickPending = false;
    Node* node = selection()->firstObject();
    // Without a body on the first selected node the editor is active but has no joints.
    if (!node || !node->getComponent<Box2dBody>())
        return;
    std::vector<Component*> found;
    // Includes joints on descendants, unlike the search on the root below, which takes the root's
    // own.
    node->getComponents(&found, Box2dJoint::_info.type, true, true, true);
    for (Component* c : found)
        m_joints.emplace_back(static_cast<Box2dJoint*>(c));

    // An unconnected rig is held in place while its joints are edited.
    Node* root = Box2dUtils::getConnectedRoot(node);
    if (!root)
        return;
    std::vector<Component*> rootJoints;
    root->getComponents(&rootJoints, Box2dJoint::_info.type, true, false, true);
    // A live joint on the root already ties it to something, so no pin is added.
    for (Component* c : rootJoints)
        if (static_cast<Box2dJoint*>(c)->joint())
            return;
    if (Box2dBody* body = root->getComponent<Box2dBody>())
        pinBody(body, true);
}

void JointEditor::refresh() { m_dragging = m_pressedOnSelection = false; }

void JointEditor::update()
{
    // onMouseDown asks for the pick and it is done here. It is tried again on each update until a
    // body is met or the button is released; a selected joint holds it back, since the drag then
    // belongs to its handle.
    if (m_pickPending && !selectedJoint())
        pickBody();
    KorredEditorBase::update();
}

std::vector<Box2dJoint*> JointEditor::joints() const
{
    std::vector<Box2dJoint*> out;
    // Joints that have gone are left out, so the result can be shorter than m_joints.
    for (const ComponentRef<Box2dJoint>& ref : m_joints)
        if (Box2dJoint* joint = ref.get())
            out.push_back(joint);
    return out;
}

Box2dJoint* JointEditor::selectedJoint()
{
    Box2dJoint* joint = m_selectedJoint.get();
    // Drops a dead reference, so callers get either a live joint or null.
    if (!joint)
        m_selectedJoint = ComponentRef<Box2dJoint>();
    return joint;
}

Box2dJoint* JointEditor::hoverJoint() const { return m_hoverJoint.get(); }

Box2dBody* JointEditor::attachBody() const { return m_attachBody.get(); }

// ---- Bodies under the pointer

bool JointEditor::ReportFixture(b2Fixture* fixture)
{
    // Box2D calls this for each fixture whose box overlaps the query; true goes on, false ends it.
    // A body with a live joint ends the search, while others are just remembered as candidates.
    m_pickedBody = ComponentRef<Box2dBody>();
    b2Body* body = fixture->GetBody();
    // Sensors and static bodies can't be dragged, so they don't hide a movable body at the same
    // point.
    if (fixture->IsSensor() || body->GetType() == b2_staticBody)
        return true;
    // The query compares bounding boxes, so the actual shape still has to be tested: a circle's
    // box has corners outside the circle.
    if (!fixture->TestPoint(m_pickAnchor))
        return true;
    Box2dBody* candidate = bodyComponent(body);
    if (!candidate)
        return true;
    // Overwritten by each further match, so without a jointed body the last one reported wins.
    m_pickedBodyCandidate = ComponentRef<Box2dBody>(candidate);
    Node* node = candidate->owner();
    auto* joint = node ? static_cast<Box2dJoint*>(node->getComponentByType(Box2dJoint::_info.type, true, EmptySymbol,
                                                                            false, false))
                       : nullptr;
    if (joint && joint->joint()) {
        m_pickedBody = ComponentRef<Box2dBody>(candidate);
        return false;
    }
    return true;
}

Box2dBody* JointEditor::queryBody()
{
    m_pickAnchor = Box2dUtils::worldToPhysics(m_mouseWorld);
    // A query that meets nothing must not hand on what an earlier one met.
    m_pickedBodyCandidate = ComponentRef<Box2dBody>();
    m_pickedBody = ComponentRef<Box2dBody>();
    b2World* world = Box2dManager::world();
    // Box2D is locked during a step; the result is then null, and a pending pick stays pending.
    if (!world || world->IsLocked())
        return nullptr;
    b2AABB box;
    // A box without extent: the query is for a single point.
    box.lowerBound = box.upperBound = m_pickAnchor;
    world->QueryAABB(this, box);
    // No jointed body was under the point, so the plain candidate is taken, which may be empty
    // too.
    if (!m_pickedBody.get())
        m_pickedBody = m_pickedBodyCandidate;
    return m_pickedBody.get();
}

void JointEditor::pickBody()
{
    if (queryBody())
        m_pickPending = false;
    // Called whether or not a body was found; queryBody has left its result in m_pickedBody.
    createMouseJoint();
}

void JointEditor::releasePickedBody()
{
    KorredEditorBase::releasePickedBody();
    // The candidate belongs to this class, so it is cleared here after the base has released its
    // own state.
    m_pickedBodyCandidate = ComponentRef<Box2dBody>();
}

namespace {

void jointHighlightNode(Node* node, bool on)
{
    if (!node)
        return;
    std::vector<RenderBase2D*> renderers;
    NodeUtils::getBodyRenderers(node, renderers);
    // The highlight touches the live colour alone. Removing it restores the saved colour, so a
    // live colour that differed from the saved one is not brought back.
    for (RenderBase2D* r : renderers)
        r->setBlendColor(on ? JointEditor::HighlightColour : r->savedBlendColor());
}

} // namespace

void JointEditor::highlightBody(Box2dBody* body, bool on) { jointHighlightNode(body ? body->owner() : nullptr, on); }

void JointEditor::unmarkAttachBody()
{
    // Goes through the node's handle rather than the body, so the highlight can be removed even
    // when the body component has gone.
    jointHighlightNode(Node::get(m_attachNode), false);
    m_attachBody = ComponentRef<Box2dBody>();
    m_attachNode = PoolHandle();
}

// ---- Handles

Box2dJoint* JointEditor::pickJoint(V2f mouse)
{
    const Camera2D* cam = camera();
    // Tolerance and arm length follow the camera, so handles keep their size on screen at any
    // zoom.
    const V2f r = cam ? cam->screenToWorldRatio() : V2f(1.0f, 1.0f);
    const float tolerance = r.x * HandleTolerance;
    const float arm = r.y * HandleLength;
    auto near = [&](V2f p) { return glm::length(mouse - p) < tolerance; };
    for (const ComponentRef<Box2dJoint>& ref : m_joints) {
        Box2dJoint* joint = ref.get();
        JointFrame f;
        if (!jointFrameOf(joint, &f))
            continue;
        int hit = NoHandle;
        // The order settles overlaps. The two anchors of a hinge normally coincide, so a hit there
        // counts as anchor B, whose drag moves the joint's node.
        if (near(f.b))
            hit = AnchorBHandle;
        else if (near(f.a))
            hit = AnchorAHandle;
        else if (auto* hinge = dynamic_cast<Box2dRevoluteJoint*>(joint)) {
            // The reference and angle markers sit around anchor B, the limit markers around anchor
            // A, as in draw. The shorter reference arm keeps its marker apart from the angle
            // marker when the joint angle is 0.
            const float theta = hingeBase(hinge, f);
            if (near(f.b + ReferenceArm * arm * jointDirection(theta)))
                hit = ReferenceAngleHandle;
            else if (near(f.b + arm * jointDirection(theta + hingeAngle(hinge))))
                hit = AngleOffsetHandle;
            else if (near(f.a + arm * jointDirection(theta + hinge->lowerLimit())))
                hit = LowerLimitHandle;
            else if (near(f.a + arm * jointDirection(theta + hinge->upperLimit())))
                hit = UpperLimitHandle;
        } else if (auto* slider = dynamic_cast<Box2dPrismaticJoint*>(joint)) {
            const V2f a = sliderAxis(slider, f);
            if (near(f.a + slider->lowerLimit() * a + normalOf(a)))
                hit = LowerLimitHandle;
            else if (near(f.a + slider->upperLimit() * a + normalOf(a)))
                hit = UpperLimitHandle;
        }
        if (hit != NoHandle) {
            // Written on a hit only; it has a meaning just while the returned joint is not null.
            m_hoverHandle = hit;
            return joint;
        }
    }
    return nullptr;
}

// ---- Mouse and keys

bool JointEditor::onMouseDown(unsigned x, unsigned y, Mouse::Button button)
{
    if (KorredEditorBase::onMouseDown(x, y, button))
        return true;
    if (button != Mouse::Left)
        return m_pressedOnSelection;
    if (!m_shift) {
        m_pressedOnSelection = true;
        m_dragStepOpen = false;
        // A press beside every handle clears the selection, since the hovered joint is null then.
        m_selectedJoint = ComponentRef<Box2dJoint>(m_hoverJoint.get());
        // Copied at the press because the hover state is reset on release; dragHandle works from
        // this copy.
        m_grabbedHandle = m_hoverHandle;
        // Sent once joint and handle are set, so that a listener reading them sees the new ones.
        if (Event* event = the<EventManager>()->getEvent(Symbolize("Korred_ChangeJoint")))
            event->emit(this);
        m_pickPending = true;
        return true;
    }
    // With shift held, the click joins the highlighted body to the joint selected earlier, and the
    // selection stays.
    Box2dJoint* joint = selectedJoint();
    Box2dBody* body = m_attachBody.get();
    if (joint && body)
        reattach(joint, body);
    return m_pressedOnSelection;
}

void JointEditor::reattach(Box2dJoint* joint, Box2dBody* body)
{
    Node* node = body->owner();
    if (!node)
        return;
    // Kept by handle: each edit may rebuild what it touches.
    const ComponentRef<Box2dJoint> ref(joint);
    // Bodies are stored by node name. The name is copied before the first write, which may rebuild
    // things.
    const std::string name = node->fullName().c_str();
    // Both attachment flags are cleared before body A is named; the joint is resolved again
    // between writes, and the remaining ones are skipped once it has gone.
    writeJointProperty(joint, "attachToParent", "false");
    if ((joint = ref.get()))
        writeJointProperty(joint, "attachToWorld", "false");
    if ((joint = ref.get()))
        writeJointProperty(joint, "bodyA", name);
    if ((joint = ref.get()))
        joint->recreate(true);
}

bool JointEditor::onMouseMoved(unsigned x, unsigned y)
{
    if (KorredEditorBase::onMouseMoved(x, y))
        return true;
    Box2dJoint* selected = selectedJoint();
    // A drag starts only on the joint that was under the pointer at the press.
    if (m_pressedOnSelection && selected && selected == m_hoverJoint.get()) {
        m_dragging = true;
        dragHandle();
        return false;
    }
    // The hover reference may die when an edit rebuilds the joint; the flag keeps the drag going,
    // and dragHandle resolves the joint itself.
    if (m_dragging) {
        dragHandle();
        return false;
    }
    // The button is down without a handle, so the hover stays frozen while a body is being
    // dragged.
    if (m_pressedOnSelection)
        return false;

    m_hoverJoint = ComponentRef<Box2dJoint>(pickJoint(m_mouseWorld));
    if (m_shift && !mouseJoint() && selected) {
        Box2dBody* found = queryBody();
        // Highlights change only when another body comes under the pointer, not on each move.
        if (found != m_attachBody.get()) {
            unmarkAttachBody();
            // The body on the joint's own node is refused, since the joint would link it to
            // itself.
            if (found && found->owner() && found->owner() != selected->owner()) {
                m_attachBody = ComponentRef<Box2dBody>(found);
                m_attachNode = found->owner()->handle;
                highlightBody(found, true);
            }
        }
        // queryBody leaves its find in m_pickedBody; this search was for the highlight, so the
        // find must not remain as a picked body.
        m_pickedBody = ComponentRef<Box2dBody>();
    }
    return false;
}

bool JointEditor::onMouseUp(unsigned x, unsigned y, Mouse::Button button)
{
    if (KorredEditorBase::onMouseUp(x, y, button))
        return true;
    m_pickPending = m_dragging = m_pressedOnSelection = m_dragStepOpen = false;
    // The next move finds the hover afresh. The selected joint stays, so it can still be
    // reattached with shift.
    m_hoverJoint = ComponentRef<Box2dJoint>();
    m_hoverHandle = NoHandle;
    return false;
}

bool JointEditor::onKeyReleased(Key::Code key, bool alt, bool ctrl, bool shift)
{
    if (KorredEditorBase::onKeyReleased(key, alt, ctrl, shift))
        return true;
    if (!m_shift)
        unmarkAttachBody();
    return false;
}

// ---- Dragging a handle

void JointEditor::writeDragged(Box2dJoint* joint, const char* name, const std::string& text)
{
    // Gathers a whole drag into one undo step. The last step is reopened only if the history still
    // has the depth and the top command this drag left; after another push or an undo, a new step
    // begins.
    UndoManager* undo = the<UndoManager>();
    const auto& commands = undo->commands();
    if (m_dragStepOpen && commands.size() == m_dragStepDepth && !commands.empty() &&
        commands.back() == m_dragStepTop)
        undo->reopen();
    writeJointProperty(joint, name, text);
    m_dragStepOpen = true;
    // Recorded after the write, for the next call to compare with.
    m_dragStepDepth = commands.size();
    m_dragStepTop = commands.empty() ? nullptr : commands.back();
}

void JointEditor::dragHandle()
{
    Box2dJoint* joint = selectedJoint();
    JointFrame f;
    if (!jointFrameOf(joint, &f))
        return;
    const V2f m = m_mouseWorld;
    // The pointer's direction seen from anchor A, in radians; the hinge handles solve their angle
    // sum for the one term they change.
    const float phi = std::atan2(m.y - f.a.y, m.x - f.a.x);
    b2Joint* live = joint->joint();

    if (auto* hinge = dynamic_cast<Box2dRevoluteJoint*>(joint)) {
        switch (m_grabbedHandle) {
        case ReferenceAngleHandle: {
            // The marker stands at body angle + reference + offset, so with phi = 1.5, body 0.5
            // and offset 0.2 the new reference angle is 0.8.
            const float r = jointUnwrap(phi - f.angleA - hinge->visualiseAngleOffset());
            // Taken before the write, which replaces the old reference angle; listeners get the
            // difference, not the new value.
            float change = r - hinge->referenceAngle();
            Node* node = hinge->owner();
            const ComponentRef<Box2dJoint> ref(hinge);
            writeDragged(hinge, "referenceAngle", jointText(r));
            if (node)
                the<EventManager>()->emitNodeEvent(node, "onReferenceAngleEdited", &change);
            if (Box2dJoint* j = ref.get())
                j->recreate(false);
            return;
        }
        case AngleOffsetHandle:
            // The angle marker also includes the joint angle, so that is subtracted too, and what
            // remains is the offset.
            writeDragged(hinge, "visualiseAngleOffset",
                               jointText(jointUnwrap(phi - f.angleA - hinge->referenceAngle() - hingeAngle(hinge))));
            return;
        case LowerLimitHandle:
        case UpperLimitHandle:
            // Pointer direction minus hingeBase: phi = 1.0 over a base of 0.4 gives a limit of
            // 0.6.
            writeDragged(
                hinge, m_grabbedHandle == LowerLimitHandle ? "lowerLimit" : "upperLimit",
                jointText(jointUnwrap(phi - f.angleA - hinge->referenceAngle() - hinge->visualiseAngleOffset())));
            return;
        default:
            break;
        }
    }
    auto* slider = dynamic_cast<Box2dPrismaticJoint*>(joint);
    if ((slider || dynamic_cast<Box2dRevoluteJoint*>(joint)) && m_grabbedHandle == AnchorBHandle) {
        // Dragging anchor B moves the joint's node, which is allowed only while the simulation is
        // paused.
        if (!the<Korrin>()->paused())
            return;
        Node* node = joint->owner();
        Box2dBody* bodyB = bodyComponent(live->GetBodyB());
        if (!node)
            return;
        // Has to come before the node's position is read below, since the shift is measured from
        // it.
        if (bodyB)
            bodyB->updateNodeTransformation();
        // The shift that brings the pivot under the pointer: pivot (10, 5) and pointer (12, 5)
        // give (2, 0).
        const V2f d = m - node->pivotWorldPosition();
        V2f position = node->position() + d;
        // The shift is in world space, but a node that uses its parent's transform stores a local
        // position. The new world position is therefore converted as a whole, which accounts for
        // the parent's rotation and scale.
        if (Node* parent = node->parent(); parent && node->useParentTransform())
            position = parent->globalToLocal(node->worldPosition() + d);
        const ComponentRef<Box2dJoint> ref(joint);
        NodeUtils::setNodePosition(node, position, true, false);
        if (Box2dJoint* j = ref.get())
            j->recreate(true);
        return;
    }
    if (slider) {
        switch (m_grabbedHandle) {
        case AnchorAHandle: {
            // The axis is read from the point, then put back for a moment, so
            // that the undo step records the axis from before the move.
            const float oldAngle = slider->axisAngle();
            const float oldLength = slider->axisLength();
            slider->convertToPolar(Box2dUtils::worldToPhysics(m));
            const float angle = slider->axisAngle();
            const float length = slider->axisLength();
            slider->setAxisAngle(oldAngle);
            slider->setAxisLength(oldLength);
            const ComponentRef<Box2dJoint> ref(slider);
            writeDragged(slider, "axisAngle", jointText(angle));
            // The second write reopens the step the first one left, so one undo takes back angle
            // and length together.
            if (Box2dJoint* j = ref.get())
                writeDragged(j, "axisLength", jointText(length));
            if (Box2dJoint* j = ref.get())
                j->recreate(true);
            return;
        }
        case LowerLimitHandle:
        case UpperLimitHandle: {
            const b2Vec2 t = Box2dUtils::worldToPhysics(m) - live->GetAnchorA();
            // Turned into body A's frame, where the axis is constant however the body lies.
            const b2Vec2 local = b2MulT(f.rotA, t);
            const b2PrismaticJoint* prismatic = slider->prismaticJoint();
            const b2Vec2 axis = prismatic ? prismatic->GetLocalAxisA()
                                          : b2Vec2(slider->localAxis().x, slider->localAxis().y);
            // The projection onto the axis is the limit: axis (1, 0) and point (3, 1) give 3. The
            // sideways part is dropped, as it must be for a handle that sits beside the axis.
            writeDragged(slider, m_grabbedHandle == LowerLimitHandle ? "lowerLimit" : "upperLimit",
                               jointText(b2Dot(local, axis)));
            return;
        }
        default:
            return;
        }
    }
    if (dynamic_cast<Box2dDistanceJoint*>(joint) &&
        (m_grabbedHandle == AnchorAHandle || m_grabbedHandle == AnchorBHandle)) {
        const bool isB = m_grabbedHandle == AnchorBHandle;
        const bool global = isB ? joint->useGlobalAnchorB() : joint->useGlobalAnchorA();
        V2f anchor = m;
        // A global anchor is stored as the world position. A local one is relative to its body, so
        // the point goes to Box2D units, into the body's frame and back to world scale.
        if (!global) {
            const b2Body* body = isB ? live->GetBodyB() : live->GetBodyA();
            anchor = Box2dUtils::physicsToWorld(body->GetLocalPoint(Box2dUtils::worldToPhysics(m)));
        }
        const ComponentRef<Box2dJoint> ref(joint);
        writeDragged(joint, isB ? "anchorB" : "anchorA", jointText(anchor));
        // The write changes the component; the live joint has to be rebuilt to take the new
        // anchor.
        if (Box2dJoint* j = ref.get())
            j->recreate(true);
    }
}

// ---- Overlay

void JointEditor::draw()
{
    const Camera2D* cam = camera();
    const V2f r = cam ? cam->screenToWorldRatio() : V2f(1.0f, 1.0f);
    // Sizes must match those in pickJoint, or the handles would not react where they are drawn.
    const float arm = r.y * HandleLength;
    const V2f caret = r * CaretSize;
    const V2f smallCaret = caret * SmallCaret;
    const M23f identity(1.0f);
    Box2dJoint* selected = selectedJoint();

    for (const ComponentRef<Box2dJoint>& ref : m_joints) {
        Box2dJoint* joint = ref.get();
        JointFrame f;
        if (!jointFrameOf(joint, &f))
            continue;
        // Fades the joints that are not selected by scaling their alpha: with the defaults from
        // preMain, 0.3 * 0.3 = 0.09.
        const float alpha = joint == selected ? 1.0f : inactiveAlpha;
        auto faded = [alpha](V4f c) { return V4f(c.r, c.g, c.b, c.a * alpha); };
        const V4f main = faded(jointColor);
        const V4f lower = faded(lowerLimitColor);
        const V4f upper = faded(upperLimitColor);

        Primitives::drawCircle(f.b, r.x * CaretSize, main, false);
        Primitives::drawCircle(f.a, r.x * CaretSize, main, false);
        Primitives::drawLine(f.a, f.b, main);

        if (auto* hinge = dynamic_cast<Box2dRevoluteJoint*>(joint)) {
            const float theta = hingeBase(hinge, f);
            const bool limits = hinge->limitEnabled();
            const V2f lowerEnd = f.a + arm * jointDirection(theta + hinge->lowerLimit());
            const V2f upperEnd = f.a + arm * jointDirection(theta + hinge->upperLimit());
            // The limit lines show even while limits are off, so they can be dragged; the carets
            // mark them as enabled.
            Primitives::drawLine(f.a, lowerEnd, lower);
            Primitives::drawLine(f.a, upperEnd, upper);
            if (limits) {
                Primitives::drawCaret(lowerEnd, caret, identity, lower);
                Primitives::drawCaret(upperEnd, caret, identity, upper);
            }
            const V2f reference = f.b + ReferenceArm * arm * jointDirection(theta);
            // The gap between this line and the reference line is the hinge's current angle.
            const V2f current = f.b + arm * jointDirection(theta + hingeAngle(hinge));
            Primitives::drawLine(f.b, reference, main);
            Primitives::drawLine(f.b, current, main);
            Primitives::drawCaret(reference, smallCaret, identity, main);
            Primitives::drawCaret(current, smallCaret, identity, main);
        } else if (auto* slider = dynamic_cast<Box2dPrismaticJoint*>(joint)) {
            const V2f a = sliderAxis(slider, f);
            const V2f n = normalOf(a);
            // The foot of the limit bar lies on the axis; its far end, one normal away, is the
            // point pickJoint tests.
            const V2f l = f.a + slider->lowerLimit() * a;
            const V2f u = f.a + slider->upperLimit() * a;
            Primitives::drawLine(l, l + n, lower);
            Primitives::drawLine(u, u + n, upper);
            if (slider->limitEnabled()) {
                Primitives::drawCaret(l + n, caret, identity, lower);
                Primitives::drawCaret(u + n, caret, identity, upper);
            }
        }
    }
}

} // namespace KRN
