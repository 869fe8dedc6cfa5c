/*
 * Gives an editor mode its pointer, key, pause, grid, picking and pinning behaviour. Mouse events
 * pass through updateMousePos, which derives the world position that steers the Box2D mouse joint
 * made by pickBody and ended by releasePickedBody. Pausing records a reason in beginPause, and
 * unpause queues a delayed resumption that runs the task made by setActive(true), so a mode must
 * be active before it can resume the game. Bodies and joints may vanish between two events, so
 * they are looked up again before use.
 */
#include "ui/korred/modes/KorredEditorBase.h"

#include "Korrin/Korrin.h"
#include "componentsystem/ComponentManager.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/Box2dUserData.h"
#include "components/spatial/Sizer.h"
#include "core/ConfigurationManager.h"
#include "core/PropertyManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeUtils.h"
#include "actions/ActionManager.h"
#include "actions/ComponentActions.h"
#include "actions/CoreActions.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "input/InputManager.h"
#include "components/box2d/Box2dUtils.h"
#include "graphics/Primitives.h"
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/root/WidgetManager.h"

#include <box2d/b2_mouse_joint.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>

namespace KRN {

namespace {

bool isAltKey(Key::Code key) { return key == Key::LALT || key == Key::RALT; }
bool isCtrlKey(Key::Code key) { return key == Key::LCTRL || key == Key::RCTRL; }
bool isShiftKey(Key::Code key) { return key == Key::LSHFT || key == Key::RSHFT; }

bool guiHasFocus() { return the<WidgetManager>()->focussed(); }

// A resumption started and not yet done (it may not have had its first step).
bool resumePending(PoolHandle action)
{
    // A handle whose action is gone gives null, which counts as not pending.
    const Actions::ActionBase* sequence = the<ActionManager>()->getAction(action);
    return sequence && !sequence->retired() && !sequence->isDone();
}

PhysicsAnimator* animatorOf(Box2dBody* body)
{
    Node* node = body ? body->owner() : nullptr;
    return node ? node->getComponent<PhysicsAnimator>() : nullptr;
}

} // namespace

GUIManager* KorredEditorBase::manager() const { return the<GUIManager>(); }

ObjectSelection* KorredEditorBase::selection() const { return &the<GUIManager>()->objectSelection(); }

Camera2D* KorredEditorBase::camera() const { return the<RenderManager>()->directorsCam(); }

const Camera2D* KorredEditorBase::parallaxCam() { return the<RenderManager>()->firstActiveCam(); }

void KorredEditorBase::bindConfiguration(void* owner, const char* probe, void (*registerProperties)(),
                                         std::initializer_list<ConfigEntry> entries)
{
    // The probe is the name of one property; finding it means the group is already registered, so
    // registration is not repeated.
    if (!the<PropertyManager>()->get(probe))
        registerProperties();
    // Entries are bound once; a later call leaves the first owner in place.
    if (m_configOwner)
        return;
    ConfigurationManager* config = the<ConfigurationManager>();
    for (const ConfigEntry& entry : entries)
        config->addConfigurationProperty(entry.name, entry.property, owner, "editor", true, true);
    m_configOwner = owner;
}

void KorredEditorBase::releaseConfiguration()
{
    // The configuration manager may already be gone at shutdown; its bindings then need no
    // release.
    if (m_configOwner && Singleton<ConfigurationManager>::exists())
        the<ConfigurationManager>()->releaseBindings(m_configOwner);
}

// ---- Life

void KorredEditorBase::init()
{
    m_alt = m_ctrl = m_shift = false;
    m_active = false;
    m_pauseOnMouseDown = false;
    m_mouseScreen = m_mouseWorld = m_previousScreen = m_previousWorld = m_pressScreen = m_pressWorld = V2f(0.0f, 0.0f);
    // Lets the first pointer position in, however far it lies from the zero set above.
    m_mouseUnknown = true;
    _wasPaused = false;
    _pinJoint = PoolHandle();
    // A fresh editor holds no button or key, and handles of managers made
    // before it name nothing it made.
    _pausedByMouse = _pausedByKeyboard = _wasDown = false;
    _unpauseTask = _unpauseTaskAction = PoolHandle();
}

// Only the handle is dropped; the next pinBody(…, true) builds a new pin node.
void KorredEditorBase::reset() { _pinJoint = PoolHandle(); }

void KorredEditorBase::setActive(bool on)
{
    if (on) {
        // A modifier released while another mode was active was not seen here, so none is assumed
        // held.
        m_alt = m_shift = m_ctrl = false;
        // Switching on twice (the editor's switch on the current mode) keeps one task.
        the<TaskManager>()->cancel(_unpauseTask, true);
        // The task that unpause() runs after its delay: it calls setPaused(false).
        _unpauseTask = createTask<&Korrin::setPaused>(the<Korrin>(), false);
        // A resumption started by the mode just left runs the task it killed:
        // it starts again with this mode's task.
        if (resumePending(_unpauseTaskAction))
            unpause();
    } else {
        the<TaskManager>()->cancel(_unpauseTask, true);
    }
    m_active = on;
    refresh();
}

// ---- Pointer

void KorredEditorBase::updateMousePos(float x, float y, bool down)
{
    // Takes a new pointer position unless it jumps too far from the last one. The squared length
    // is compared, so a move of (30, 40) gives 2500 against MaxMouseJump squared.
    const V2f position(x, y);
    const V2f jump = position - m_mouseScreen;
    if (m_mouseUnknown || glm::dot(jump, jump) < MaxMouseJump * MaxMouseJump) {
        m_mouseScreen = position;
        m_mouseUnknown = false;
    }
    // Recomputed even when the jump was rejected, since the camera may have moved under a still
    // pointer.
    if (const Camera2D* cam = camera())
        m_mouseWorld = cam->screenToWorld(m_mouseScreen);
    manager()->setEditorMouseWorldPosition(m_mouseWorld);
    // The press point is the accepted position, which after a rejected jump is the previous one.
    if (down) {
        m_pressScreen = m_mouseScreen;
        m_pressWorld = m_mouseWorld;
    }
}

// Strengthens the drag while the body lags behind the pointer. The factor is 2d + 1: a distance of
// 0 leaves the force alone, 0.5 doubles it and 1 triples it. It multiplies the force already
// reached, so a lasting lag makes it grow from update to update.
void KorredEditorBase::update()
{
    b2MouseJoint* joint = mouseJoint();
    if (!joint)
        return;
    const float d = glm::length(Box2dUtils::physicsToWorld(joint->GetAnchorB()) - m_mouseWorld);
    joint->SetMaxForce(joint->GetMaxForce() * (2.0f * d + 1.0f));
}

bool KorredEditorBase::onLostFocus()
{
    // Key releases go elsewhere while the window lacks focus, so the modifiers are dropped now.
    m_alt = m_shift = m_ctrl = false;
    return false;
}

bool KorredEditorBase::onMouseEntered()
{
    // The pointer may come back anywhere: its first position counts.
    m_mouseUnknown = true;
    return guiHasFocus();
}

// Ends held left and right buttons as if they were released at the last known position, so a drag
// or a mouse pause does not outlive the pointer's stay.
bool KorredEditorBase::onMouseLeft()
{
    const InputManager* input = the<InputManager>();
    // Clamped because converting a negative float to unsigned is undefined; -3 becomes 0.
    const unsigned x = unsigned(std::max(0.0f, m_mouseScreen.x));
    const unsigned y = unsigned(std::max(0.0f, m_mouseScreen.y));
    for (Mouse::Button button : {Mouse::Left, Mouse::Right})
        if (input->isMouseButtonDown(button))
            onMouseUp(x, y, button);
    return false;
}

bool KorredEditorBase::onMouseDown(unsigned x, unsigned y, Mouse::Button button)
{
    updateMousePos(float(x), float(y), true);
    if (m_pauseOnMouseDown && button == Mouse::Left)
        beginPause(&_pausedByMouse);
    // A new press ends a drag still held, whichever button it is.
    if (holdsBody())
        releasePickedBody();
    // Lets onMouseUp tell a release whose press came through here from one that did not.
    _wasDown = true;
    return false;
}

bool KorredEditorBase::onMouseDoubleDown(unsigned x, unsigned y, Mouse::Button)
{
    updateMousePos(float(x), float(y), true);
    _wasDown = true;
    return false;
}

bool KorredEditorBase::onMouseMoved(unsigned x, unsigned y)
{
    // Stored before the update, so previous and current positions span exactly this move.
    m_previousScreen = m_mouseScreen;
    m_previousWorld = m_mouseWorld;
    updateMousePos(float(x), float(y), false);
    b2MouseJoint* joint = mouseJoint();
    if (!joint)
        return false;
    // The joint works in physics units, so the world position is converted. True is returned only
    // while a body is being dragged.
    joint->SetTarget(Box2dUtils::worldToPhysics(m_mouseWorld));
    return true;
}

bool KorredEditorBase::onMouseUp(unsigned x, unsigned y, Mouse::Button button)
{
    m_previousScreen = m_mouseScreen;
    m_previousWorld = m_mouseWorld;
    updateMousePos(float(x), float(y), false);
    // If the game was paused before the press, the editor did not pause it and must not resume it.
    if (m_pauseOnMouseDown && button == Mouse::Left && !_wasPaused) {
        _pausedByMouse = false;
        unpause();
    }
    if (holdsBody())
        releasePickedBody();
    // False for a release that follows a press seen here, true for one without it.
    if (_wasDown) {
        _wasDown = false;
        return false;
    }
    return true;
}

// ---- Pause

void KorredEditorBase::beginPause(bool* reason)
{
    Korrin* korrin = the<Korrin>();
    // The game is still paused by the editor at this point. Reading paused() afresh below would
    // take that for the user's own pause, and the game would not resume.
    if (resumePending(_unpauseTaskAction)) {
        // Paused by the editor and about to resume: stay paused for this
        // reason instead, as if the game had not resumed in between.
        the<ActionManager>()->removeAction(_unpauseTaskAction);
        _unpauseTaskAction = PoolHandle();
        if (korrin->paused() && !_wasPaused) {
            *reason = true;
            return;
        }
    }
    // One reason already holds the pause; the second is not recorded, so releasing the first one
    // resumes the game.
    if (_pausedByMouse || _pausedByKeyboard)
        return;
    // Remembers a pause that was there before, which unpause() then respects.
    _wasPaused = korrin->paused();
    if (!_wasPaused) {
        *reason = true;
        // The reason points to one of these two flags and was just set, so this pauses.
        korrin->setPaused(_pausedByMouse || _pausedByKeyboard);
    }
}

void KorredEditorBase::unpause()
{
    ActionManager* actions = the<ActionManager>();
    // Removes an earlier resumption, so there is at most one waiting.
    actions->removeAction(_unpauseTaskAction);
    _unpauseTaskAction = PoolHandle();
    // Callers clear their own flag first; any reason left, or an earlier pause, keeps the game
    // paused.
    if (_pausedByMouse || _pausedByKeyboard || _wasPaused)
        return;
    // During the delay a new beginPause can still remove the sequence, so quick repeated clicks do
    // not let the game run in between.
    _unpauseTaskAction = actions->runRealtimeSequence(
        {new Actions::Delay(UnpauseDelay), new Actions::Task(_unpauseTask, false)});
}

// ---- Keys

bool KorredEditorBase::onKeyPressed(Key::Code key, bool alt, bool ctrl, bool shift)
{
    m_alt = alt;
    m_ctrl = ctrl;
    m_shift = shift;
    // The event's flags may not yet count the key being pressed, so it is set by hand;
    // onKeyReleased clears it in the same way.
    if (isAltKey(key))
        m_alt = true;
    else if (isCtrlKey(key))
        m_ctrl = true;
    else if (isShiftKey(key)) {
        // Shift starts an axis lock with neither axis chosen yet.
        m_shift = true;
        m_axisLock = true;
        m_axisLockX = m_axisLockY = false;
    }
    // Modifiers are tracked above even while the GUI has focus; only the shortcuts are withheld.
    if (guiHasFocus())
        return false;

    switch (key) {
    case Key::PAGE_DOWN:
    case Key::PAGE_UP:
        // Steps are relative to the present zoom: from 2.0, PAGE_DOWN gives 1.96 and PAGE_UP 2.04.
        if (Camera2D* cam = camera())
            cam->setZoom(cam->zoom() * (key == Key::PAGE_DOWN ? 0.98f : 1.02f), false);
        return true;
    case Key::SPACE:
        // Already selecting, so there is no mode to push and no pause to begin.
        if (manager()->mode() == Mode::Select)
            return false;
        beginPause(&_pausedByKeyboard);
        manager()->pushEditorMode(Mode::Select);
        return true;
    default:
        return false;
    }
}

bool KorredEditorBase::onKeyReleased(Key::Code key, bool alt, bool ctrl, bool shift)
{
    m_alt = alt;
    m_ctrl = ctrl;
    m_shift = shift;
    if (isAltKey(key))
        m_alt = false;
    else if (isCtrlKey(key))
        m_ctrl = false;
    else if (isShiftKey(key)) {
        m_shift = false;
        m_axisLock = m_axisLockX = m_axisLockY = false;
    }
    if (guiHasFocus())
        return false;

    if (key == Key::SPACE) {
        if (_pausedByKeyboard) {
            // Cleared before the call, as unpause() does nothing while a reason is set.
            _pausedByKeyboard = false;
            unpause();
        }
        manager()->popEditorMode();
    }
    // The grid is toggled when G is released, with Alt and Ctrl still held.
    if (m_alt && m_ctrl && key == Key::G)
        manager()->setShowGrid(!manager()->showGrid());
    return false;
}

// ---- Grid and view

void KorredEditorBase::gridLines(V2f min, V2f max, V2f cell,
                                 const std::function<void(bool vertical, float at, bool strong)>& line)
{
    if (!gridUsable(cell))
        return;
    // Axis 1 gives the horizontal lines, along y, and axis 0 the vertical ones, along x.
    for (int axis = 1; axis >= 0; --axis) {
        const double from = axis ? min.y : min.x;
        const double to = axis ? max.y : max.x;
        const double size = axis ? cell.y : cell.x;
        // Written as a negation so that NaN bounds are skipped too.
        if (!(to >= from) || !std::isfinite(to - from))
            continue;
        // Lines every `every` cells; indices in double, far past an int's range.
        double every = 1.0;
        // Thins the lines tenfold until they fit: a span of 5000 with cells of 1 needs 5000, then
        // 500, then 50 steps, and the first count not above MaxGridLines is used.
        while ((to - from) / (size * every) > MaxGridLines)
            every *= 10.0;
        const double step = size * every;
        // Starts at the multiple of the step nearest to the lower bound. From 23 to 60 with cells
        // of 5, the first is 5 and the lines run from 25 to 60.
        const double first = std::round(from / step);
        for (double k = 0.0; k * step < to - from; k += 1.0) {
            const double index = (first + k) * every;
            // The index counts cells from the origin, so strong lines keep their place when the
            // view scrolls: with cells of 5 they lie at 0, 50 and 100. Once lines are thinned,
            // those left are all strong.
            const bool strong = std::fmod(index, 10.0) == 0.0;
            line(axis == 0, float(index * size), strong);
        }
    }
}

void KorredEditorBase::drawViewGrid() const
{
    const V2f g = grid();
    const Camera2D* cam = camera();
    // A cell that is not positive and finite would never end the loops.
    if (!manager()->showGrid() || !gridUsable(g) || !cam)
        return;
    const AxisAlignedBox2<float> view = cam->bounds();
    drawGrid(view.min, view.max, g);
}

void KorredEditorBase::drawGrid(V2f min, V2f max, V2f cell) const
{
    const V4f colour = manager()->gridColor();
    V4f strong = colour;
    // Twice the grid's opacity, capped at opaque: 0.3 becomes 0.6, 0.7 becomes 1.
    strong.a = std::min(1.0f, colour.a * 2.0f);
    gridLines(min, max, cell, [&](bool vertical, float at, bool isStrong) {
        if (vertical)
            Primitives::drawLine(V2f(at, min.y), V2f(at, max.y), isStrong ? strong : colour);
        else
            Primitives::drawLine(V2f(min.x, at), V2f(max.x, at), isStrong ? strong : colour);
    });
}

// Widens the cell as the view zooms out. A configured cell of 10 becomes 200 below zoom 0.5, 100
// below 1, 50 below 2, stays 10 up to and including zoom 10, and is 5 beyond. Without a camera the
// zoom counts as 1.
V2f KorredEditorBase::grid() const
{
    const V2f g = manager()->grid();
    const Camera2D* cam = camera();
    const float z = cam ? cam->zoom() : 1.0f;
    if (z < 0.5f)
        return g * 20.0f;
    if (z < 1.0f)
        return g * 10.0f;
    if (z < 2.0f)
        return g * 5.0f;
    if (z > 10.0f)
        return g * 0.5f;
    return g;
}

void KorredEditorBase::zoomToSelection()
{
    const ObjectSelection* selected = selection();
    if (selected->empty())
        return;
    // Only the first selected object counts, and it may no longer resolve to a node.
    Node* node = Node::get(selected->items().front());
    Camera2D* cam = camera();
    if (!node || !cam)
        return;
    // Aims at the root of the node's tree, not at the node itself; the zoom is not changed.
    cam->setTargetPosition(node->root()->position(), true);
}

// ---- Picking

Box2dBody* KorredEditorBase::pickedBody() const { return m_pickedBody.get(); }

// Use this instead of reading m_mouseJoint, which may point to a joint Box2D has already freed. It
// can also clear m_pickedBody.
b2MouseJoint* KorredEditorBase::mouseJoint()
{
    // Box2D destroyed the joint with its body, or with the world: forgotten,
    // never destroyed again.
    if (m_mouseJoint && (!m_pickedBody.get() || m_mouseJointWorld != Box2dManager::worldSerial())) {
        m_mouseJoint = nullptr;
        m_pickedBody = ComponentRef<Box2dBody>();
    }
    return m_mouseJoint;
}

bool KorredEditorBase::holdsBody()
{
    // A parent frozen for a drag whose body went still waits for its release.
    return mouseJoint() || m_bodyTypeChanged;
}

void KorredEditorBase::pickBody(Box2dBody* body)
{
    // A second pick would leave the first body tied to the pointer for good.
    if (mouseJoint())
        releasePickedBody();
    m_pickedBody = ComponentRef<Box2dBody>(body);
    // The grab point in physics units, taken where the pointer is at the moment of picking.
    m_pickAnchor = Box2dUtils::worldToPhysics(m_mouseWorld);
    createMouseJoint();
}

void KorredEditorBase::createMouseJoint()
{
    Box2dBody* picked = m_pickedBody.get();
    if (!picked || !picked->body() || !picked->owner())
        return;
    b2World* world = Box2dManager::world();
    b2Body* ground = Box2dManager::worldBody();
    // Box2D does not allow joints to be created while the world is stepping.
    if (!world || !ground || world->IsLocked())
        return;
    if (mouseJoint()) {
        Box2dManager::destroyJoint(m_mouseJoint);
        m_mouseJoint = nullptr;
    }
    b2MouseJointDef def;
    def.bodyA = ground;
    def.bodyB = picked->body();
    def.collideConnected = false;
    // A Box2D mouse joint ties the body at its initial target, so the body is held where it was
    // grabbed.
    def.target = m_pickAnchor;
    // Turns a frequency and a damping ratio into the stiffness and damping the joint takes,
    // according to the bodies' masses.
    b2LinearStiffness(def.stiffness, def.damping, MouseJointFrequency, MouseJointDampingRatio, def.bodyA, def.bodyB);
    const float force = picked->modelInertia(Box2dUtils::modelMassCenter(picked->owner())) * MouseJointForceFactor;
    // A force that is not finite and positive becomes 0. The growth in update() multiplies, so
    // such a joint stays without force.
    def.maxForce = std::isfinite(force) && force > 0.0f ? force : 0.0f;
    m_mouseJoint = static_cast<b2MouseJoint*>(world->CreateJoint(&def));
    m_mouseJointWorld = Box2dManager::worldSerial();
    // A sleeping body would not follow the joint.
    def.bodyB->SetAwake(true);

    if (PhysicsAnimator* animator = animatorOf(picked)) {
        if (manager()->mode() != Mode::Animation)
            animator->setEdited(true);
        // A running motor would work against the drag. Shift is needed for this only when
        // m_motorStopNeedsShift is set.
        if (m_shift || !m_motorStopNeedsShift)
            if (Box2dJoint* joint = animator->joint())
                joint->setMotorEnabled(false);
    }
    if (m_alt || !m_freezeNeedsAlt) {
        if (Box2dBody* parent = Box2dUtils::parentBody(picked)) {
            // The type is saved before it is overwritten, for releasePickedBody to restore.
            m_savedBodyType = int(parent->bodyType());
            m_bodyTypeChanged = true;
            m_frozenParent = ComponentRef<Box2dBody>(parent);
            parent->setBodyType(b2_staticBody);
        }
    }
}

void KorredEditorBase::releasePickedBody()
{
    // Read before mouseJoint() is called, which may forget the picked body.
    Box2dBody* picked = m_pickedBody.get();
    if (PhysicsAnimator* animator = animatorOf(picked)) {
        if (manager()->mode() != Mode::Animation)
            animator->setEdited(false);
        if (Box2dJoint* joint = animator->joint())
            joint->setMotorEnabled(true);
    }
    // The flag is cleared even if the parent is gone; otherwise holdsBody() would go on reporting
    // a held body.
    if (m_bodyTypeChanged) {
        m_bodyTypeChanged = false;
        if (Box2dBody* parent = m_frozenParent.get())
            parent->setBodyType(b2BodyType(m_savedBodyType));
        m_frozenParent = ComponentRef<Box2dBody>();
    }
    // Null if Box2D has already destroyed the joint, so it is not destroyed twice.
    b2MouseJoint* joint = mouseJoint();
    m_pickedBody = ComponentRef<Box2dBody>();
    m_mouseJoint = nullptr;
    if (joint)
        Box2dManager::destroyJoint(joint);
}

// ---- Pin

Box2dRevoluteJoint* KorredEditorBase::pinJoint() { return resolveComponent<Box2dRevoluteJoint>(_pinJoint); }

Box2dBody* KorredEditorBase::pinnedBody()
{
    Box2dRevoluteJoint* pin = pinJoint();
    b2Joint* joint = pin ? pin->joint() : nullptr;
    // The pin's own anchor is body A, so the pinned body is B.
    return joint ? bodyComponent(joint->GetBodyB()) : nullptr;
}

void KorredEditorBase::removePin() { pinBody(nullptr, false); }

void KorredEditorBase::pinBody(Box2dBody* body, bool pin)
{
    Box2dRevoluteJoint* joint = pinJoint();
    if (!pin) {
        // Only the Box2D joint goes; the pin node stays for the next pin.
        if (joint)
            joint->destroyJoint(false);
        return;
    }
    // Built on first use, and again when the former pin node no longer exists.
    if (!joint) {
        Node* node = NodeUtils::createEmptyNode("editorNodePin", FixedSymbolize("level"));
        if (!node)
            return;
        auto* anchor = static_cast<Box2dBody*>(node->addComponent(Box2dBody::_info.type));
        auto* hinge = static_cast<Box2dRevoluteJoint*>(node->addComponent(Box2dRevoluteJoint::_info.type));
        auto* sizer = static_cast<Sizer*>(node->addComponent(Sizer::_info.type));
        // A node lacking one of its three components is removed whole, not left half built.
        if (!anchor || !hinge || !sizer) {
            NodeManager::destroy(node, false);
            return;
        }
        auto* bodyDef = static_cast<Box2dBody::Def*>(ComponentManager::createDef(anchor->className(), nullptr));
        // Static, so the anchor stays put while the pinned body hangs from it.
        bodyDef->bodyType = b2_staticBody;
        anchor->fromDef(bodyDef, true);
        anchor->setDef(bodyDef);
        auto* hingeDef = static_cast<Box2dRevoluteJoint::Def*>(ComponentManager::createDef(hinge->className(), nullptr));
        // There is no body to pin at init time; the joint is created explicitly at the end of this
        // method.
        hingeDef->autoCreate = false;
        hinge->fromDef(hingeDef, true);
        hinge->setDef(hingeDef);
        auto* sizerDef = static_cast<Sizer::Def*>(ComponentManager::createDef(sizer->className(), nullptr));
        sizerDef->size = V2f(3.0f, 3.0f);
        sizer->fromDef(sizerDef, true);
        sizer->setDef(sizerDef);
        node->callInit(nullptr);
        hinge->setBodyA(anchor);
        // Kept as a handle, so a pin node destroyed later resolves to null instead of a dangling
        // pointer.
        _pinJoint = hinge->handle;
        joint = hinge;
    }
    // Lets go of the body pinned before, ahead of the checks below; an unsuitable new body
    // therefore leaves nothing pinned.
    joint->destroyJoint(false);

    // Joints cannot move static or kinematic bodies, so only a dynamic one is pinned.
    if (!body || !body->body() || body->bodyType() != b2_dynamicBody)
        return;
    Box2dBody* anchor = joint->bodyComponentA();
    if (!anchor || !anchor->body())
        return;
    ConfigurationManager* config = the<ConfigurationManager>();
    const ConfigurationManager::Entry* entry = config->getEntry("liftAnimationTarget", "animation");
    // Without the configuration entry the body is not lifted. With a lift of 20, a body at y 100
    // is pinned at 120.
    const float lift = entry ? config->getValue<float>(entry) : 0.0f;
    const V2f target = body->position() + V2f(0.0f, lift);
    body->setModelPosition(target);
    body->setAngularVelocity(0.0f);
    // The anchor goes to the same point as the body, with no rotation.
    anchor->body()->SetTransform(Box2dUtils::worldToPhysics(target), 0.0f);
    joint->setBodyB(body);
    joint->setUseGlobalAnchorB(true);
    Node* model = body->owner();
    // Computed after the move, because the anchor on body B is given in global coordinates. A body
    // without a node uses its own position.
    const V2f centre = model ? Box2dUtils::modelMassCenter(model) : body->position();
    joint->setAnchorB(centre);
    // The force limit grows with the model's inertia about the pin point, so heavier models get a
    // stronger one.
    joint->setSavedMaxMotorForce(body->modelInertia(centre) * PinForceFactor);
    // Comes last, when both bodies, the anchor and the force limit are set.
    joint->createJoint(false);
}

} // namespace KRN
