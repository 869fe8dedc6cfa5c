/*
 * Drives keyframe editing for one animated rig. Mouse and key input transforms the selected
 * sub-node, or drags its body, through GraphicalEditor, and the panel's controller then writes the
 * result into a keyframe of the selected track. The rig is kept as a handle in m_editedRoot, so
 * state changes, presses and highlighting do nothing once it no longer resolves to a node. m_state
 * gates the input: mouse moves and transform keys are recorded in Edit and ignored in Play and
 * Live. init comes first, since it creates the controller; setActive then takes over the
 * controller's target and enters Edit.
 */
#include "ui/korred/modes/animation/AnimationEditor.h"

#include "Korrin/Korrin.h"
#include "components/animation/AnimationController.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/NodeAnimator.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/PropertyManager.h"
#include "core/PropertyRegistrar.h"
#include "graphics/Camera2D.h"
#include "graphics/Primitives.h"
#include "graphics/RenderManager.h"
#include "ui/korred/modes/animation/TrackController.h"
#include "ui/korred/root/CameraController.h"
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/root/WidgetManager.h"

#include <box2d/b2_mouse_joint.h>

namespace KRN {

namespace {

// Pairs a configuration key with the full name of the property it is bound to.
struct AnimationConfigKey {
    const char* key;
    const char* property;
};

// The property names must match those registered in preMain, with the "AnimationEditor." prefix in
// front; init binds each row to this editor.
constexpr AnimationConfigKey AnimationConfigKeys[] = {
    {"trackColorTransformation", "AnimationEditor.transformationColor"},
    {"trackColorPhysics", "AnimationEditor.physicsColor"},
    {"trackColorSprite", "AnimationEditor.spriteColor"},
    {"trackColorProperty", "AnimationEditor.propertyColor"},
    {"rootTorque", "AnimationEditor.rootTorque"},
    {"showEmptyTracks", "AnimationEditor.showEmptyTracks"},
};

constexpr V4f EditedRootColour(0.0f, 1.0f, 0.0f, 1.0f);
constexpr V4f DefaultTrackColour(0.3f, 0.3f, 0.3f, 0.3f);

// The physics animator of the node itself, not of a subclass.
PhysicsAnimator* animationOwnPhysicsAnimator(Node* node)
{
    // The false asks for the exact type without subclasses, which is what makes the static_cast
    // sound. A null node gives null.
    return node ? static_cast<PhysicsAnimator*>(node->getComponentByType(PhysicsAnimator::_info.type, false))
                : nullptr;
}

// Appends the animated descendants, each parent before its own children. The walk also goes
// through children without an animator, so an animated node below a plain one is still found. The
// starting node itself is not added; the caller does that.
void animationCollectAnimated(Node* node, std::vector<Node*>* out)
{
    for (Node* child : node->children()) {
        if (child->getComponent<NodeAnimator>())
            out->push_back(child);
        animationCollectAnimated(child, out);
    }
}

} // namespace

AnimationEditor::AnimationEditor() = default;

AnimationEditor::~AnimationEditor()
{
    // The bindings were made with this object as owner, so they must not outlive it. The manager
    // may already be gone when the program ends, hence the check that it exists.
    if (m_animationConfigBound && Singleton<ConfigurationManager>::exists())
        the<ConfigurationManager>()->releaseBindings(this);
}

void AnimationEditor::preMain()
{
    PropertyRegistrar<AnimationEditor> p("AnimationEditor");
    p.member("transformationColor", &AnimationEditor::m_transformationColor, DefaultTrackColour);
    p.member("physicsColor", &AnimationEditor::m_physicsColor, DefaultTrackColour);
    p.member("spriteColor", &AnimationEditor::m_spriteColor, DefaultTrackColour);
    p.member("propertyColor", &AnimationEditor::m_propertyColor, DefaultTrackColour);
    p.member("rootTorque", &AnimationEditor::m_rootTorque, 30.0f);
    // Registered through its setter instead of the bare member, because a change must also reach
    // the panel.
    p.rw("showEmptyTracks", &AnimationEditor::showEmptyTracks, &AnimationEditor::setShowEmptyTracks, false);
}

// May run more than once: the controller, the properties and the configuration bindings are each
// guarded against being made twice, while the base set-up and the flags below are done again on
// each call.
void AnimationEditor::init()
{
    if (!m_controller) {
        m_controller = std::make_unique<Widgets::Controllers::AnimationEditorController>();
        m_controller->init();
    }
    // One property stands for the whole set: if rootTorque is missing, none are taken to be
    // registered. This has to come before the configuration binds to them by name.
    if (!the<PropertyManager>()->get("AnimationEditor.rootTorque"))
        preMain();
    Widgets::Controllers::AnimationEditorController::registerProperties();
    if (!m_animationConfigBound) {
        ConfigurationManager* config = the<ConfigurationManager>();
        for (const AnimationConfigKey& key : AnimationConfigKeys)
            config->addConfigurationProperty(key.key, key.property, this, "animation", true, true);
        m_animationConfigBound = true;
    }
    GraphicalEditor::init();
    // Set after the base init, so that the values for this mode stand whatever the base chose.
    m_pauseOnMouseDown = false;
    // Assigned directly, not through setState, so no body is pinned or released here. Live is the
    // state in which nothing is pinned, which lets the first setState(Edit) do the pinning.
    m_state = Live;
    m_freezeNeedsAlt = false;
    m_motorStopNeedsShift = false;
    m_writeDefs = false;
}

void AnimationEditor::shutdown() { GraphicalEditor::shutdown(); }

// Order matters on both sides. Leaving returns to Live while the edited root is still known, since
// setState needs it to release the body. Entering reads the controller's target first, because
// setState(Edit) does nothing without a root.
void AnimationEditor::setActive(bool on)
{
    KorredEditorBase::setActive(on);
    Korrin* korrin = the<Korrin>();
    if (korrin->paused())
        korrin->setPaused(false);
    if (!on) {
        setState(Live);
        // Leaves the whole rig selected in place of the sub-node that was being edited.
        if (Node* root = editedRoot())
            selection()->selectObject(root);
    }
    if (m_controller) {
        m_controller->onAnimationEditorToggled(on);
        // Read back after the toggle, so the handle here agrees with whatever target the
        // controller has settled on, including none.
        Node* target = m_controller->animationTarget();
        m_editedRoot = target ? target->handle : PoolHandle();
    }
    if (on)
        setState(Edit);
}

Node* AnimationEditor::editedRoot() const { return Node::get(m_editedRoot); }

void AnimationEditor::setEditedRoot(Node* node)
{
    // Cleared first, so a null node, a missing controller or a node the controller turns down all
    // end with no edited root.
    m_editedRoot = PoolHandle();
    if (m_controller && m_controller->setAnimationTarget(node ? node->handle : PoolHandle()) && node)
        m_editedRoot = node->handle;
}

// Without an edited root the state stays as it was, so a caller can't rely on state() having
// changed.
void AnimationEditor::setState(State state)
{
    if (!editedRoot() || state == m_state)
        return;
    // The pin changes just when Live is entered or left. Live to Edit pins, Edit to Live releases,
    // and Edit to Play leaves the body pinned as it is.
    if (m_state == Live || state == Live)
        pinBody(nullptr, state != Live);
    m_state = state;
    // Comes after m_state is stored, so the controller can read the new state when it sets up the
    // animators.
    if (m_controller)
        m_controller->configureNodeAnimators();
}

// Ignores the body passed in and works on the edited root's own body, which is why setState can
// pass null.
void AnimationEditor::pinBody(Box2dBody*, bool pin)
{
    Node* root = editedRoot();
    PhysicsAnimator* animator = animationOwnPhysicsAnimator(root);
    // A physics animator that drives a joint holds the root by that joint.
    if (!animator || animator->joint())
        return;
    // A root animated without a body of its own has nothing to pin.
    Box2dBody* body = root->getComponent<Box2dBody>();
    if (!body)
        return;
    KorredEditorBase::pinBody(body, pin);
}

void AnimationEditor::createMouseJoint()
{
    // The base creates the joint first; what follows merely adjusts its force and leaves it alone
    // when there is no selected physics track.
    KorredEditorBase::createMouseJoint();
    Widgets::Controllers::TrackController* track = m_controller ? m_controller->selectedTrack() : nullptr;
    b2MouseJoint* joint = mouseJoint();
    if (!track || !joint || track->animationType() != Animation::Physics)
        return;
    auto* animator = dynamic_cast<PhysicsAnimator*>(track->animator());
    // An animator without a joint of its own marks the root's case, as in pinBody. Here
    // m_rootTorque, 30 by default, is used as the upper limit of the mouse joint's force.
    if (animator && !animator->joint())
        joint->SetMaxForce(m_rootTorque);
}

void AnimationEditor::releasePickedBody() { GraphicalEditor::releasePickedBody(); }

// Limits the hit test to the animated nodes of the rig, so other scene nodes under the cursor are
// never highlighted.
void AnimationEditor::highlightNodeAtCursor(V2f p)
{
    Node* root = editedRoot();
    if (!root)
        return;
    std::vector<Node*> roots;
    animationCollectAnimated(root, &roots);
    if (root->getComponent<NodeAnimator>())
        roots.push_back(root);
    std::vector<Node*> near;
    // The true lets children be returned as themselves; otherwise the pick would give their root
    // and no sub-node could be reached.
    m_highlighted = selection()->getNodeAtPosition(p, &near, true, &roots);
    m_candidates.clear();
    // Kept as handles because the list outlives this call and a node may be destroyed in the
    // meantime.
    for (Node* node : near)
        m_candidates.push_back(node->handle);
}

void AnimationEditor::setHighlightedNode(Node* node) { m_highlighted = node ? node->handle : PoolHandle(); }

void AnimationEditor::onSubnodeSelected(Node* node)
{
    selection()->selectObject(node);
    manager()->browseSelection();
}

// Centres the camera on the edited root; the selection plays no part and the zoom is not touched
// here.
void AnimationEditor::zoomToSelection()
{
    if (Node* root = editedRoot())
        manager()->cameraController().setPosition(root->worldPosition());
}

void AnimationEditor::setShowEmptyTracks(bool show)
{
    // Stored before the target is set again, so the controller sees the new value while it takes
    // the same target anew. Without a controller or target the flag is simply kept.
    m_showEmptyTracks = show;
    if (m_controller)
        if (Node* target = m_controller->animationTarget())
            m_controller->setAnimationTarget(target->handle);
}

V4f AnimationEditor::trackColor(Animation::Type type) const
{
    switch (type) {
    case Animation::Transformation:
        return m_transformationColor;
    case Animation::Physics:
        return m_physicsColor;
    case Animation::Property:
        return m_propertyColor;
    // Any type without a case of its own gets the sprite colour.
    default:
        return m_spriteColor;
    }
}

// ---- Mouse

bool AnimationEditor::onMouseDown(unsigned x, unsigned y, Mouse::Button button)
{
    // Reported as handled, so without a rig the press goes no further than this mode.
    if (!editedRoot())
        return true;
    Node* first = selection()->firstObject();
    // A press always acts on the selected sub-node, whatever lies under it.
    m_highlighted = first ? first->handle : PoolHandle();
    return GraphicalEditor::onMouseDown(x, y, button);
}

bool AnimationEditor::onMouseDoubleDown(unsigned, unsigned, Mouse::Button)
{
    // Found afresh, since onMouseDown points the highlight at the selected node and onMouseUp
    // clears it.
    highlightNodeAtCursor(m_mouseWorld);
    ObjectSelection* s = selection();
    Node* first = s->firstObject();
    Node* highlighted = Node::get(m_highlighted);
    // Picking the node that is already selected changes nothing and keeps the keyframe selection.
    // With an empty selection a double click does not pick either.
    if (!s->empty() && highlighted && highlighted != first && m_controller) {
        m_controller->clearKeyframeSelection();
        m_controller->onSubnodeSelected(highlighted);
    }
    return true;
}

bool AnimationEditor::onMouseMoved(unsigned x, unsigned y)
{
    if (m_state != Edit)
        return false;
    // The base moves the node or body first; the keyframe is written afterwards so that it
    // receives the new pose.
    const bool result = GraphicalEditor::onMouseMoved(x, y);
    if (pickedBody() || m_dragging) {
        if (m_controller)
            m_controller->writeToKeyframe(m_controller->selectedTrack());
    } else {
        highlightNodeAtCursor(m_mouseWorld);
    }
    return result;
}

bool AnimationEditor::onMouseUp(unsigned x, unsigned y, Mouse::Button button)
{
    // Without a highlight the release selects nothing.
    m_highlighted = PoolHandle();
    return GraphicalEditor::onMouseUp(x, y, button);
}

bool AnimationEditor::onMouseWheel(int delta) { return GraphicalEditor::onMouseWheel(delta); }

// ---- Keys

bool AnimationEditor::onKeyPressed(Key::Code key, bool alt, bool ctrl, bool shift)
{
    m_alt = alt;
    m_ctrl = ctrl;
    m_shift = shift;
    // A modifier's own press counts as held at once, whatever its flag says. The members, not the
    // parameters, are therefore used from here on.
    if (key == Key::LALT || key == Key::RALT) {
        m_alt = true;
    } else if (key == Key::LCTRL || key == Key::RCTRL) {
        m_ctrl = true;
    } else if (key == Key::LSHFT || key == Key::RSHFT) {
        m_shift = true;
        m_axisLock = true;
        // A new press of shift starts the axis lock with neither axis chosen.
        m_axisLockX = m_axisLockY = false;
    }
    // Typing into the panel's windows never edits keyframes.
    if (m_controller && !m_controller->trackPanelIsFocused())
        return true;
    // Tested before the Edit check, so space also works in the other states: Edit goes to Play, or
    // to Live with alt, and both of those return to Edit.
    if (key == Key::SPACE) {
        if (m_state == Edit)
            setState(m_alt ? Live : Play);
        else
            setState(Edit);
        return true;
    }
    if (m_state != Edit)
        return false;
    determineCurrentOperation();
    if (the<WidgetManager>()->focussed())
        return panelKey(key, m_alt, m_ctrl, m_shift);
    // Transform keys act while a mouse joint exists, and each one that is handled is recorded just
    // like a drag.
    if (mouseJoint() && keypressTransform(key)) {
        if (m_controller)
            m_controller->writeToKeyframe(m_controller->selectedTrack());
        return true;
    }
    return false;
}

// Returns false for keys it has no use for. The ctrl and plain switches come first and fall
// through on other keys, so ctrl+shift+left still reaches the shift switch with ctrl set, and
// ctrl+right steps the time bar.
bool AnimationEditor::panelKey(Key::Code key, bool alt, bool ctrl, bool shift)
{
    Widgets::Controllers::AnimationEditorController* panel = m_controller.get();
    if (!panel)
        return false;
    if (ctrl) {
        switch (key) {
        case Key::A:
            panel->selectAllKeyframes();
            return true;
        case Key::T:
            setShowEmptyTracks(!m_showEmptyTracks);
            return true;
        case Key::C:
            panel->copySelection();
            return true;
        case Key::V:
            panel->pasteSelection();
            return true;
        default:
            break;
        }
    } else {
        switch (key) {
        case Key::ESCAPE:
            panel->clearKeyframeSelection();
            return true;
        case Key::BACKSPACE:
            panel->deleteSelection();
            return true;
        case Key::PLUS:
            if (alt)
                panel->fillupKeyframesAtTimebar();
            else
                panel->getKeyframeAtSelectedTrackAtTimebar();
            return true;
        default:
            break;
        }
    }
    if (shift) {
        switch (key) {
        case Key::UP:
            panel->selectKeyframesAtTimebar(alt, false);
            return true;
        case Key::DOWN:
            panel->selectKeyframesAtTimebar(alt, true);
            return true;
        case Key::LEFT:
            panel->selectKeyframesBeforeTimebar(alt, ctrl);
            return true;
        case Key::RIGHT:
            panel->selectKeyframesAfterTimebar(alt, ctrl);
            return true;
        default:
            // Ends here so that shift with another key never reaches the plain arrow handling.
            return false;
        }
    }
    switch (key) {
    case Key::UP:
        panel->selectNeighbourTrack(false);
        return true;
    case Key::DOWN:
        panel->selectNeighbourTrack(true);
        return true;
    case Key::RIGHT:
        panel->setTimeBarValue(float(panel->frameAtTimeBar() + 1));
        return true;
    case Key::LEFT:
        // The time bar stops at frame 0: from 1 it steps to 0, and at 0 the key is reported as
        // unhandled. Stepping right has no limit here.
        if (panel->frameAtTimeBar() <= 0)
            return false;
        panel->setTimeBarValue(float(panel->frameAtTimeBar() - 1));
        return true;
    default:
        return false;
    }
}

bool AnimationEditor::onKeyReleased(Key::Code key, bool alt, bool ctrl, bool shift)
{
    if (KorredEditorBase::onKeyReleased(key, alt, ctrl, shift))
        return true;
    Widgets::Controllers::TrackController* track = m_controller ? m_controller->selectedTrack() : nullptr;
    // With a track of another type selected, the current operation is left as it is when a key is
    // released.
    if (!track || track->animationType() == Animation::Transformation)
        determineCurrentOperation();
    return false;
}

// ---- Drawing

void AnimationEditor::draw()
{
    // Runs before the root is looked up, as the controller may drop the edited root through
    // forgetEditedRoot.
    if (m_controller)
        m_controller->update();
    if (Node* root = editedRoot()) {
        const AxisAlignedBox2f box = root->parallaxedBoundingBox(the<RenderManager>()->firstActiveCam());
        // Four x, y pairs in order around the box: from the minimum corner along the left side,
        // across, and back along the right side. Drawing them in another order would cross the
        // outline.
        const float corners[] = {box.min.x, box.min.y, box.min.x, box.max.y,
                                 box.max.x, box.max.y, box.max.x, box.min.y};
        Primitives::drawPath(corners, 4, M23f(1.0f), EditedRootColour, true, false, V2f(0.0f), Layer::Value(52), 7.0f);
    }
    GraphicalEditor::draw();
}

} // namespace KRN
