/*
 * Ties a Box2D body to a node, scaling vectors by PHYSICS_SCALE on the way in and by its inverse
 * on the way out. The body is created static at the Allocated stage and takes the node's pose at
 * Created; after that, update carries the simulated pose back to the node, through a
 * TickInterpolator where there is one. Bodies on child nodes form a model, which the model methods
 * walk recursively. Outside physics editing, child nodes with bodies hold world transforms and are
 * linked to their parents again only for operations on the hierarchy. Gravity scale and damping
 * exist twice, live on the body and saved here for resets.
 */
#include "components/box2d/Box2dBody.h"

#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUserData.h"
#include "components/spatial/TickInterpolator.h"
#include "componentsystem/ComponentRef.h"
#include "core/EditMode.h"
#include "base/Fatal.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeServices.h"
#include "core/SaveEvents.h"
#include "graphics/Camera2D.h"
#include "math/Math.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dBody)

namespace {

constexpr int32_t BodyTypeEnum = 55;

float scale() { return Box2dManager::PHYSICS_SCALE; }
float invScale() { return Box2dManager::INV_PHYSICS_SCALE; }
// Serves positions, velocities, forces and impulses alike. Angles, torques and masses pass to and
// from Box2D unscaled.
b2Vec2 toBox2d(V2f v) { return b2Vec2(v.x * scale(), v.y * scale()); }
V2f fromBox2d(const b2Vec2& v) { return V2f(v.x, v.y) * invScale(); }
bool finite(V2f v) { return std::isfinite(v.x) && std::isfinite(v.y); }
// Finite and not above the limit; negative components of any size pass.
bool stable(const b2Vec2& v) { return finite(V2f(v.x, v.y)) && v.x <= Box2dBody::MaxForce && v.y <= Box2dBody::MaxForce; }

// Accepts null so that callers can pass the parent of a root node directly.
Box2dBody* bodyOf(const Node* node) { return node ? node->getComponent<Box2dBody>() : nullptr; }

bool editModeActive() { return the<EditMode>()->physicsEditActive(); }

// The services nodes and the node manager call on bodies.
V2f servicePosition(const Component* c) { return static_cast<const Box2dBody*>(c)->position(); }
float serviceAngle(const Component* c) { return static_cast<const Box2dBody*>(c)->angle(); }
void serviceAdapt(Component* c, bool children, bool parents)
{
    static_cast<Box2dBody*>(c)->adaptToNodeTransformation(children, parents);
}
void serviceAdaptDef(Component* c, bool children, bool parents)
{
    static_cast<Box2dBody*>(c)->adaptDefTransformation(children, parents);
}
void serviceUpdateNode(Component* c) { static_cast<Box2dBody*>(c)->updateNodeTransformation(); }
void serviceBuild(Component* c) { static_cast<Box2dBody*>(c)->buildHierarchy(); }
void serviceFlatten(Component* c) { static_cast<Box2dBody*>(c)->flattenHierarchy(); }

// What camera tracking reads of a tracked node.
V2f nodeVelocity(Node* node)
{
    const Box2dBody* body = bodyOf(node);
    return body ? body->velocity() : V2f(0.0f, 0.0f);
}

// Fills the bottom row with 0, 0, 1 so that the 2x3 transform can be multiplied with the 3x3
// inverse in buildHierarchy.
M33f toM33(const M23f& m) { return M33f(V3f(m[0], 0.0f), V3f(m[1], 0.0f), V3f(m[2], 1.0f)); }

// Inertia about the body's centre of mass (Box2D's is about the origin).
float centralInertia(const b2Body* body)
{
    // By the parallel axis theorem the inertia about the origin is the central one plus m * c * c.
    // With inertia 20 about the origin, mass 2 and the centre 3 away, 20 - 2 * 9 = 2 remains.
    const b2Vec2 c = body->GetLocalCenter();
    return body->GetInertia() - body->GetMass() * b2Dot(c, c);
}

} // namespace

void Box2dBody::declareProperties(ComponentProperties<Box2dBody>& p)
{
    // Declaring the properties also installs the function pointers through which nodes reach their
    // bodies, so this has to run before they are used.
    NodeServices::PhysicsBody& services = NodeServices::physicsBody();
    // The service functions cast their Component pointer without a check, so it has to be a
    // component of this class.
    services.className = ClassName;
    services.position = &servicePosition;
    services.angle = &serviceAngle;
    services.adaptToNodeTransformation = &serviceAdapt;
    services.adaptDefTransformation = &serviceAdaptDef;
    services.updateNodeTransformation = &serviceUpdateNode;
    services.buildHierarchy = &serviceBuild;
    services.flattenHierarchy = &serviceFlatten;
    services.soundScale = [](Node* node, V2f scale) {
        return Box2dFixture::soundNodeScale(node, scale, V2f(1.0f, 1.0f));
    };
    Camera2D::bodyVelocity() = &nodeVelocity;

    // The node's own transform carries the pose in files.
    p.accessor("position", &Box2dBody::position, &Box2dBody::setPosition, &Def::position).unsaved();
    p.accessor("angle", &Box2dBody::angle, &Box2dBody::setAngle, &Def::angle, "step=0.1").unsaved();
    // The plain names are bound to the saved setters, so a value set through them also becomes
    // what a reset returns to. The override properties further down change the live value alone.
    p.accessor("gravityScale", &Box2dBody::gravityScale, &Box2dBody::setSavedGravityScale, &Def::gravityScale,
               "step=0.1");
    // The Def's velocities come before its type: a body still static keeps them.
    p.accessor("velocity", &Box2dBody::declaredVelocity, &Box2dBody::declareVelocity, &Def::velocity);
    p.accessor("angularVelocity", &Box2dBody::declaredAngularVelocity, &Box2dBody::declareAngularVelocity,
               &Def::angularVelocity, "step=0.1 ");
    p.accessor("linearDamping", &Box2dBody::linearDamping, &Box2dBody::setSavedLinearDamping, &Def::linearDamping,
               "min=0 step=0.01 ");
    p.accessor("angularDamping", &Box2dBody::angularDamping, &Box2dBody::setSavedAngularDamping,
               &Def::angularDamping, "min=0 step=0.01 ");
    p.accessor("awake", &Box2dBody::awake, &Box2dBody::setAwake, &Def::awake);
    p.accessor("allowSleep", &Box2dBody::allowSleep, &Box2dBody::setAllowSleep, &Def::allowSleep);
    p.accessor("fixedRotation", &Box2dBody::fixedRotation, &Box2dBody::setFixedRotation, &Def::fixedRotation);
    p.accessor("bullet", &Box2dBody::bullet, &Box2dBody::setBullet, &Def::bullet);
    p.accessor<BodyTypeEnum>("bodyType", &Box2dBody::bodyType, &Box2dBody::setBodyType, &Def::bodyType);
    p.accessor("usePreSolveEvent", &Box2dBody::usePreSolveEvent, &Box2dBody::setUsePreSolveEvent,
               &Def::usePreSolveEvent);
    p.accessor("usePostSolveEvent", &Box2dBody::usePostSolveEvent, &Box2dBody::setUsePostSolveEvent,
               &Def::usePostSolveEvent);
    p.field("fixedPosition", &Box2dBody::m_fixedPosition, &Def::fixedPosition);
    p.field("ignoreModelCollision", &Box2dBody::m_ignoreModelCollision, &Def::ignoreModelCollision);
    p.field("semipermeabilityAngle", &Box2dBody::m_semipermeabilityAngle, &Def::semipermeabilityAngle);
    p.ro("velocityLength", &Box2dBody::velocityLength);
    p.ro("mass", &Box2dBody::mass, "precision=5");
    p.ro("modelMass", &Box2dBody::modelMass, "precision=5");
    p.ro("massCenter", &Box2dBody::massCenter);
    p.ro("isFalling", &Box2dBody::isFalling, "visible=false");
    p.wo("overrideAngularDamping", &Box2dBody::setAngularDamping, "visible=false").unsaved();
    p.callback("resetAngularDamping", &Box2dBody::resetAngularDamping, "visible=false");
    p.wo("overrideLinearDamping", &Box2dBody::setLinearDamping, "visible=false").unsaved();
    p.callback("resetLinearDamping", &Box2dBody::resetLinearDamping, "visible=false");
    p.callback("assignUniqueCollisionGroup", &Box2dBody::assignUniqueCollisionGroup, "visible=false");
}

// ---- Life cycle

void Box2dBody::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    switch (stage) {
    case InitStage::Allocated: {
        m_body = nullptr;
        m_tickInterpolator = PoolHandle();
        m_preSolveEvent = m_postSolveEvent = nullptr;
        m_usePreSolveEvent = m_usePostSolveEvent = false;
        m_wasAwake = false;
        m_fixedPosition = false;
        m_ignoreModelCollision = true;
        m_semipermeabilityAngle = -1.0f;
        m_modelMass = 0.0f;
        m_savedLinearDamping = m_savedAngularDamping = 0.0f;
        m_savedGravityScale = 1.0f;
        m_velocityDeclared = m_angularVelocityDeclared = false;
        m_collisionGroup = 0;
        // Without a world the component goes on without a body, which is why the getters and
        // setters below test m_body.
        b2World* world = Box2dManager::world();
        if (!world)
            break;
        b2BodyDef def;
        // Because the body starts static, velocities declared before its type have to wait in
        // members until setBodyType makes it movable.
        def.type = b2_staticBody;
        def.awake = false;
        def.allowSleep = true;
        def.enabled = true;
        def.gravityScale = 1.0f;
        def.userData.pointer = reinterpret_cast<uintptr_t>(this);
        m_body = world->CreateBody(&def);
        // Remembered for deInit: Box2D frees the bodies together with their world, so a body from
        // an earlier world must not be destroyed again.
        m_worldSerial = Box2dManager::worldSerial();
        break;
    }
    case InitStage::Created: {
        Node* node = owner();
        if (!node)
            break;
        // Box2D simulates in world space, so outside physics editing the node stops following its
        // parent; otherwise the parent's motion would be added to the simulated one. The world
        // transform is read before the link is cut and written back after it, which keeps the node
        // in place.
        if (node->parent() && !editModeActive()) {
            const M23f world = node->transformation();
            node->setUseParentTransform(false);
            node->setTransformation(world);
        }
        adaptToNodeTransformation(false, false);
        if (auto* interpolator = node->getComponent<TickInterpolator>()) {
            m_tickInterpolator = interpolator->handle;
            interpolator->jumpTo(node->position(), node->rotation());
            if (!active()) // an inactive body leaves its node unblended
                interpolator->setActive(false);
        }
        updateModelMass();
        // The starting point for the comparison in update. Left at false, it would make a body
        // that is already awake emit a "wakeup" on its first tick.
        m_wasAwake = awake();
        if (m_body && m_body->GetType() != b2_staticBody)
            node->setDynamic(true);
        SaveEvents::listen<Box2dBody, &Box2dBody::onSync>(this);
        break;
    }
    case InitStage::SceneLoaded:
        // A body on a parentless node assigns one group for its whole model. Flattened child nodes
        // still have their parent, as only their transform is detached, so they do not draw groups
        // of their own here.
        if (owner() && !owner()->parent())
            assignUniqueCollisionGroup();
        break;
    default:
        break;
    }
}

void Box2dBody::deInit()
{
    returnCollisionGroup();
    SaveEvents::stopListening(this);
    if (m_body && Box2dManager::world() && m_worldSerial == Box2dManager::worldSerial())
        Box2dManager::destroyBody(m_body);
    m_body = nullptr;
    m_tickInterpolator = PoolHandle();
    // Switched off through the setters so that the static user counts drop again if this body was
    // counted.
    setUsePreSolveEvent(false);
    setUsePostSolveEvent(false);
    Component::deInit();
}

void Box2dBody::setActive(bool on)
{
    if (on == active())
        return;
    if (refusedWhileStepping(on ? "activation" : "deactivation"))
        return;
    // Before Created the interpolator is not known yet: ask the node.
    TickInterpolator* interpolator = tickInterpolator();
    if (!interpolator && m_tickInterpolator.isNull() && owner())
        interpolator = owner()->getComponent<TickInterpolator>();
    if (interpolator)
        interpolator->setActive(on);
    Component::setActive(on);
    // Enabling or disabling creates or destroys the body's broad-phase proxies and contacts, which
    // Box2D does not allow in a locked world; hence the refusal above.
    if (m_body)
        m_body->SetEnabled(on);
}

void Box2dBody::setBody(b2Body* body)
{
    // The old body is let go, not destroyed. Its back pointer is cleared only if it still leads
    // here, since another component may have taken that body over.
    if (m_body && m_body != body && m_body->GetUserData().pointer == reinterpret_cast<uintptr_t>(this))
        m_body->GetUserData().pointer = 0;
    m_body = body;
    // Velocities declared for the previous body do not carry over to the new one.
    m_velocityDeclared = m_angularVelocityDeclared = false;
    m_worldSerial = Box2dManager::worldSerial();
    if (m_body)
        m_body->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
}

TickInterpolator* Box2dBody::tickInterpolator() const
{
    TickInterpolator* interpolator = resolveComponent<TickInterpolator>(m_tickInterpolator);
    // An interpolator that now sits on another node counts as none, so this body never drives a
    // foreign node.
    return interpolator && interpolator->owner() == owner() ? interpolator : nullptr;
}

bool Box2dBody::refusedWhileStepping(const char* what) const
{
    // Box2D locks the world during a step, contact callbacks included, and bodies must not be
    // moved, retyped or enabled then. Without a body there is nothing to refuse and the answer is
    // false, so callers still need their own null check.
    if (!m_body || !m_body->GetWorld()->IsLocked())
        return false;
    KRN_LOG("Box2dBody %s: %s refused inside a physics step", owner() ? owner()->fullName().c_str() : "",
            what);
    return true;
}

// ---- The tick

void Box2dBody::update(UpdateStage::Enum)
{
    Node* node = owner();
    if (!m_body || !node)
        return;
    if (the<EditMode>()->mode() == Mode::Animation) {
        // Two full turns either way are tolerated: the limit is 2 * 6.283 = 12.566, so an angle of
        // 12 stays as it is while 13 has the angles of the model unwrapped.
        const float a = m_body->GetAngle();
        if (a < -2.0f * Math<float>::TWO_PI || a > 2.0f * Math<float>::TWO_PI)
            unwrapAngle(true);
    }
    // Here the node leads and the body follows, except for the angle, which stays with the
    // simulation. The velocity is cleared as well, or gravity would build it up from tick to tick.
    if (m_fixedPosition) {
        m_body->SetTransform(toBox2d(node->position()), m_body->GetAngle());
        if (m_body->GetType() != b2_staticBody)
            m_body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    }
    // A sleeping body does not move, so its node is left alone. With an interpolator the tick's
    // pose is handed over for blending instead of being written to the node directly.
    if (m_body->IsAwake()) {
        if (TickInterpolator* interpolator = tickInterpolator())
            interpolator->setCurTickValues(position(), Math<float>::UnwrapRadian(m_body->GetAngle()));
        else
            updateNodeTransformation();
    }
    if (m_body->IsAwake() != m_wasAwake) {
        Singleton<EventManager>::instance()->emitNodeEvent(node, m_wasAwake ? "sleep" : "wakeup", this);
        // Read again because a listener may have changed or removed the body. If a "sleep"
        // listener wakes it, true is stored and the next tick emits no "wakeup" for that change.
        m_wasAwake = m_body && m_body->IsAwake();
    }
}

void Box2dBody::onSync(void*)
{
    if (!m_body)
        return;
    // Replaces live overrides by the saved settings. A value given to setGravityScale,
    // setLinearDamping or setAngularDamping alone is lost here.
    m_body->SetGravityScale(m_savedGravityScale);
    m_body->SetAngularDamping(m_savedAngularDamping);
    m_body->SetLinearDamping(m_savedLinearDamping);
}

// ---- Pose and motion

V2f Box2dBody::position() const { return m_body ? fromBox2d(m_body->GetPosition()) : V2f(0.0f, 0.0f); }

void Box2dBody::setPosition(V2f p)
{
    if (!finite(p)) {
        KRN_REFUSE("broken position (%f %f)", double(p.x), double(p.y));
        return;
    }
    if (!m_body || refusedWhileStepping("placement"))
        return;
    m_body->SetTransform(toBox2d(p), m_body->GetAngle());
    // SetTransform does not wake a body, and update skips sleeping ones, so without this the node
    // would stay at the old place.
    if (m_body->GetType() != b2_staticBody)
        m_body->SetAwake(true);
}

float Box2dBody::angle() const { return m_body ? m_body->GetAngle() : 0.0f; }

void Box2dBody::setAngle(float a)
{
    if (!std::isfinite(a)) {
        KRN_REFUSE("broken angle (%f)", double(a));
        return;
    }
    if (!m_body || refusedWhileStepping("rotation"))
        return;
    m_body->SetTransform(m_body->GetPosition(), a);
}

V2f Box2dBody::velocity() const { return m_body ? fromBox2d(m_body->GetLinearVelocity()) : V2f(0.0f, 0.0f); }

void Box2dBody::setVelocity(V2f v)
{
    if (!finite(v)) {
        KRN_REFUSE("broken velocity (%f %f)", double(v.x), double(v.y));
        return;
    }
    if (!m_body || m_body->GetType() == b2_staticBody)
        return;
    // Only motion wakes the body; a zero velocity given to a sleeping one leaves it asleep.
    if (v.x != 0.0f || v.y != 0.0f)
        m_body->SetAwake(true);
    m_body->SetLinearVelocity(toBox2d(v));
}

float Box2dBody::angularVelocity() const { return m_body ? m_body->GetAngularVelocity() : 0.0f; }

void Box2dBody::setAngularVelocity(float w)
{
    if (!std::isfinite(w)) {
        KRN_REFUSE("broken angular velocity (%f)", double(w));
        return;
    }
    if (!m_body || m_body->GetType() == b2_staticBody)
        return;
    if (w != 0.0f)
        m_body->SetAwake(true);
    m_body->SetAngularVelocity(w);
}

V2f Box2dBody::declaredVelocity() const
{
    // A static body has no motion of its own, so the property reads back what was declared, and
    // the live velocity in all other cases.
    return isStatic() && m_velocityDeclared ? m_declaredVelocity : velocity();
}

void Box2dBody::declareVelocity(V2f v)
{
    // A value that is not finite also goes to setVelocity, which refuses it with a message, so
    // nothing broken waits for the type change. A finite one, say (2, 0) on a static body, is kept
    // until setBodyType makes the body kinematic or dynamic.
    if (!isStatic() || !finite(v)) {
        setVelocity(v);
        return;
    }
    m_declaredVelocity = v;
    m_velocityDeclared = true;
}

float Box2dBody::declaredAngularVelocity() const
{
    return isStatic() && m_angularVelocityDeclared ? m_declaredAngularVelocity : angularVelocity();
}

void Box2dBody::declareAngularVelocity(float w)
{
    if (!isStatic() || !std::isfinite(w)) {
        setAngularVelocity(w);
        return;
    }
    m_declaredAngularVelocity = w;
    m_angularVelocityDeclared = true;
}

float Box2dBody::velocityLength() const { return glm::length(velocity()); }

V2f Box2dBody::massCenter() const { return m_body ? fromBox2d(m_body->GetWorldCenter()) : V2f(0.0f, 0.0f); }

bool Box2dBody::testPoint(V2f point) const
{
    if (!m_body)
        return false;
    const b2Vec2 p = toBox2d(point);
    // Tests the shapes themselves, not their bounding boxes. Edge and chain shapes contain no
    // points in Box2D, so a body made only of those answers false.
    for (const b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext())
        if (f->TestPoint(p))
            return true;
    return false;
}

bool Box2dBody::isFalling() const { return m_body && m_body->GetLinearVelocity().y < 0.0f; }

void Box2dBody::updateNodeTransformation()
{
    Node* node = owner();
    if (!node || !m_body)
        return;
    // The body's pose is written to the node at once, and the interpolator has to jump along;
    // otherwise it would go on blending from the earlier pose.
    node->setPosition(position());
    node->setRotation(Math<float>::UnwrapRadian(m_body->GetAngle()));
    if (TickInterpolator* interpolator = tickInterpolator())
        interpolator->jumpTo(node->position(), node->rotation());
}

void Box2dBody::adaptToNodeTransformation(bool children, bool parents)
{
    Node* node = owner();
    if (!node)
        return;
    // The opposite direction of updateNodeTransformation. It takes the world pose, the third
    // column of the transform being the translation, because Box2D knows no parents.
    setPosition(V2f(node->transformation()[2]));
    setAngle(Math<float>::UnwrapRadian(node->worldRotation()));
    // Each direction passes on only itself: downwards as (true, false), upwards as (false, true).
    // Passing both on would send the calls back and forth between parent and child without end.
    if (children)
        forEachChildBody([](Box2dBody* child) { child->adaptToNodeTransformation(true, false); });
    if (parents)
        if (Box2dBody* parent = bodyOf(node->parent()))
            parent->adaptToNodeTransformation(false, true);
}

void Box2dBody::adaptDefTransformation(bool children, bool parents)
{
    Node* node = owner();
    if (!node)
        return;
    // Stores the node's own position, scale and rotation, and only where the node has a saved Def.
    // The physics body is not touched, and the recursion is one-way as in
    // adaptToNodeTransformation.
    if (Node::Def* def = node->savedDef()) {
        def->position = node->position();
        def->scale = node->scale();
        def->rotation = node->rotation();
    }
    if (children)
        forEachChildBody([](Box2dBody* child) { child->adaptDefTransformation(true, false); });
    if (parents)
        if (Box2dBody* parent = bodyOf(node->parent()))
            parent->adaptDefTransformation(false, true);
}

void Box2dBody::unwrapAngle(bool recursive)
{
    setAngle(Math<float>::UnwrapRadian(angle()));
    if (!recursive || !owner())
        return;
    std::vector<Component*> bodies;
    owner()->getComponents(&bodies, _info.type, true, true, false);
    for (Component* c : bodies)
        if (c != this)
            static_cast<Box2dBody*>(c)->setAngle(Math<float>::UnwrapRadian(static_cast<Box2dBody*>(c)->angle()));
}

// ---- Models

template <class F>
void Box2dBody::forEachChildBody(F&& f) const
{
    if (!owner())
        return;
    // Visits direct children that have a body. A child node without one ends the walk on its
    // branch, so bodies below it are not reached by the recursive model methods.
    for (Node* child : owner()->children())
        if (Box2dBody* body = bodyOf(child))
            f(body);
}

void Box2dBody::setModelPosition(V2f p)
{
    Node* node = owner();
    if (!node)
        return;
    if (!finite(p)) {
        KRN_REFUSE("broken position (%f %f)", double(p.x), double(p.y));
        return;
    }
    // Refused before anything is changed, since a refusal halfway would leave the rig unflipped or
    // the hierarchy linked.
    if (refusedWhileStepping("model placement"))
        return;
    // A mirrored rig is moved unmirrored; one step lets it settle.
    const NodeServices::AnimationControl& animation = NodeServices::animationControl();
    const u32 controllerType = NodeServices::typeOf(animation.className);
    Component* controller =
        controllerType == ComponentInfo::Unregistered ? nullptr : node->getComponentByType(controllerType, true);
    if (controller && animation.finishSmoothFlip && animation.isFlipped && animation.setFlip) {
        animation.finishSmoothFlip(controller);
        if (animation.isFlipped(controller)) {
            animation.setFlip(controller, false);
            // Runs physics for one tick, so other bodies may move too.
            Box2dManager::update(static_cast<float>(GameClock::TICK_DURATION));
        }
    }
    const bool editing = editModeActive();
    // Flattened child nodes would stay behind when the root moves. Linked to their parents for the
    // moment, they move along, their bodies are placed from the resulting world poses, and then
    // the links are cut again. With an unrotated, unscaled root at (0, 0) and a child at (1, 2),
    // moving the root to (10, 0) puts the child's body at (11, 2).
    if (!editing)
        buildHierarchy();
    node->setPosition(p);
    adaptToNodeTransformation(true, false);
    if (!editing) {
        flattenHierarchy();
        updateNodeTransformation();
    }
}

void Box2dBody::setModelVelocity(V2f v)
{
    setVelocity(v);
    forEachChildBody([v](Box2dBody* child) { child->setModelVelocity(v); });
}

void Box2dBody::setModelAngularVelocity(float w)
{
    // Each body turns about its own centre of mass; the model does not revolve around its root.
    setAngularVelocity(w);
    forEachChildBody([w](Box2dBody* child) { child->setModelAngularVelocity(w); });
}

void Box2dBody::setModelBodyType(b2BodyType type)
{
    setBodyType(type);
    forEachChildBody([type](Box2dBody* child) { child->setModelBodyType(type); });
}

void Box2dBody::setModelGravityScale(float g)
{
    setGravityScale(g);
    forEachChildBody([g](Box2dBody* child) { child->setModelGravityScale(g); });
}

void Box2dBody::resetModelGravityScale()
{
    // Every body returns to its own saved scale, so bodies that differed before
    // setModelGravityScale differ again afterwards.
    setGravityScale(m_savedGravityScale);
    forEachChildBody([](Box2dBody* child) { child->resetModelGravityScale(); });
}

void Box2dBody::setModelActive(bool on)
{
    if (!owner())
        return;
    std::vector<Component*> bodies;
    owner()->getComponents(&bodies, _info.type, true, true, true);
    for (Component* c : bodies) {
        auto* body = static_cast<Box2dBody*>(c);
        body->setActive(on);
        // Puts the node on the body's exact pose, as it may have been at a blended one when the
        // interpolator was switched.
        body->updateNodeTransformation();
    }
}

void Box2dBody::buildHierarchy()
{
    Node* node = owner();
    if (!node)
        return;
    forEachChildBody([node](Box2dBody* child) {
        Node* childNode = child->owner();
        // The inverse of the parent's world transform times the child's gives the local one that
        // leaves the child in place: unrotated and unscaled, a parent at (10, 5) and a child at
        // (12, 5) give (2, 0). It has to be computed before the link is set, while the child's
        // transform is still a world one.
        const M33f local = node->inverseTransformation() * toM33(childNode->transformation());
        childNode->setUseParentTransform(true);
        childNode->setTransformation(local);
        child->buildHierarchy();
    });
}

void Box2dBody::flattenHierarchy()
{
    Node* node = owner();
    if (!node)
        return;
    forEachChildBody([node](Box2dBody* child) {
        Node* childNode = child->owner();
        // Undoes buildHierarchy: a parent at (10, 5) and a local (2, 0) become (12, 5) again.
        // Parents are flattened before their children, so the transform each child starts from is
        // already a world one.
        M23f world = node->transformation();
        childNode->localTransformation(&world);
        childNode->setUseParentTransform(false);
        childNode->setTransformation(world);
        child->flattenHierarchy();
    });
}

float Box2dBody::localInertia(V2f point) const
{
    if (!m_body)
        return 0.0f;
    // The parallel axis theorem for this body alone, with the distance in Box2D units: a central
    // inertia of 2, mass 3 and distance 2 give 2 + 3 * 4 = 14.
    const float d = b2Distance(m_body->GetWorldCenter(), toBox2d(point));
    return centralInertia(m_body) + m_body->GetMass() * d * d;
}

float Box2dBody::modelInertia(V2f point) const
{
    if (!owner())
        return 0.0f;
    b2World* world = Box2dManager::world();
    const float gy = world ? std::fabs(world->GetGravity().y) : 0.0f;
    const b2Vec2 p = toBox2d(point);
    std::vector<Component*> bodies;
    owner()->getComponents(&bodies, _info.type, true, true, true);
    float sum = 0.0f;
    for (Component* c : bodies) {
        const b2Body* b = static_cast<Box2dBody*>(c)->m_body;
        if (!b)
            continue;
        const float m = b->GetMass();
        const float d = b2Distance(b->GetWorldCenter(), p);
        // Besides its inertia about the point, each body adds m * gy * d, its weight at full
        // leverage, so the result grows with gravity as well. Mass 2 at distance 3 under gravity
        // 10 adds 18 + 60 to the central inertia.
        sum += centralInertia(b) + m * d * d + m * gy * d;
    }
    return sum;
}

void Box2dBody::updateModelMass()
{
    if (!m_body)
        return;
    // The mass is computed anew from the fixtures, then each child refreshes its own total before
    // it is added. Bodies of mass 5, 2 and 1 in a chain get the totals 8, 3 and 1.
    m_body->ResetMassData();
    m_modelMass = m_body->GetMass();
    forEachChildBody([this](Box2dBody* child) {
        child->updateModelMass();
        m_modelMass += child->m_modelMass;
    });
}

void Box2dBody::resetMassData()
{
    if (m_body)
        m_body->ResetMassData();
    Node* node = owner();
    if (!node)
        return;
    // A model mass counts the bodies of child nodes only, so a node without
    // a body above this one (a grouping node, a root without a body) cuts it
    // off from the root's: refresh from the top of its own chain of bodies,
    // which is the root's body when nothing cuts it.
    Box2dBody* top = this;
    for (Node* up = node->parent(); up; up = up->parent()) {
        Box2dBody* body = bodyOf(up);
        if (!body)
            break;
        top = body;
    }
    top->updateModelMass();
}

// ---- Forces

void Box2dBody::applyForceAtCenter(V2f force, bool timesMass) { applyForceAtCenter(force, timesMass, true); }

void Box2dBody::applyForceAtCenter(V2f force, bool timesMass, bool wake)
{
    b2Vec2 f = toBox2d(force);
    // The limit is tested before the mass is multiplied in, so with timesMass it bounds the
    // acceleration asked for, not the final force.
    if (!stable(f)) {
        KRN_REFUSE("instable force (%f | %f)", double(f.x), double(f.y));
        return;
    }
    // The mass of the whole model counts although only this body is pushed: with a model mass of
    // 8, a scaled force of 2 becomes 16. The total is as fresh as the last updateModelMass.
    if (timesMass)
        f *= m_modelMass;
    if (m_body)
        m_body->ApplyForceToCenter(f, wake);
}

void Box2dBody::applyForce(V2f force, V2f worldPoint, bool timesMass)
{
    b2Vec2 f = toBox2d(force);
    if (!stable(f)) {
        KRN_REFUSE("instable force (%f | %f)", double(f.x), double(f.y));
        return;
    }
    if (!finite(worldPoint)) {
        KRN_REFUSE("broken position (%f %f)", double(worldPoint.x), double(worldPoint.y));
        return;
    }
    if (timesMass)
        f *= m_modelMass;
    // Away from the centre of mass the force also turns the body.
    if (m_body)
        m_body->ApplyForce(f, toBox2d(worldPoint), true);
}

void Box2dBody::applyForceAtLocalPosition(V2f force, V2f localPoint, bool timesMass)
{
    b2Vec2 f = toBox2d(force);
    if (!stable(f)) {
        KRN_REFUSE("instable force (%f | %f)", double(f.x), double(f.y));
        return;
    }
    if (!finite(localPoint)) {
        KRN_REFUSE("broken position (%f %f)", double(localPoint.x), double(localPoint.y));
        return;
    }
    if (timesMass)
        f *= m_modelMass;
    // Only the point is local. The force keeps its world direction however the body is turned.
    if (m_body)
        m_body->ApplyForce(f, m_body->GetWorldPoint(toBox2d(localPoint)), true);
}

void Box2dBody::applyImpulseAtCenter(V2f impulse, bool timesMass)
{
    b2Vec2 i = toBox2d(impulse);
    if (!stable(i)) {
        KRN_REFUSE("instable impulse (%f | %f)", double(i.x), double(i.y));
        return;
    }
    // An impulse changes the velocity at once by impulse / mass. For a body without child bodies
    // the value given is thus the change in velocity itself: 3 at mass 4 becomes 12, and 12 / 4 is
    // 3 again.
    if (timesMass)
        i *= m_modelMass;
    if (m_body)
        m_body->ApplyLinearImpulseToCenter(i, true);
}

void Box2dBody::applyImpulseAtLocalPosition(V2f impulse, V2f localPoint, bool timesMass)
{
    b2Vec2 i = toBox2d(impulse);
    if (!stable(i)) {
        KRN_REFUSE("instable impulse (%f | %f)", double(i.x), double(i.y));
        return;
    }
    if (!finite(localPoint)) {
        KRN_REFUSE("broken position (%f %f)", double(localPoint.x), double(localPoint.y));
        return;
    }
    if (timesMass)
        i *= m_modelMass;
    if (m_body)
        m_body->ApplyLinearImpulse(i, m_body->GetWorldPoint(toBox2d(localPoint)), true);
}

void Box2dBody::applyTorque(float torque, bool timesInertia)
{
    if (!std::isfinite(torque)) {
        KRN_REFUSE("instable torque (%f)", double(torque));
        return;
    }
    if (!m_body)
        return;
    // Takes the inertia of this body alone, about its local origin, whereas timesMass in the force
    // methods uses the whole model.
    if (timesInertia)
        torque *= m_body->GetInertia();
    m_body->ApplyTorque(torque, true);
}

void Box2dBody::applyAngularImpulse(float impulse, bool timesInertia)
{
    if (!std::isfinite(impulse) || impulse > MaxForce) {
        KRN_REFUSE("instable impulse (%f)", double(impulse));
        return;
    }
    if (!m_body)
        return;
    if (timesInertia)
        impulse *= m_body->GetInertia();
    m_body->ApplyAngularImpulse(impulse, true);
}

// ---- Collision groups and events

void Box2dBody::returnCollisionGroup()
{
    // An id from before the last reset belongs to the pool again already.
    if (m_collisionGroup != 0 && m_collisionGroupEpoch == Box2dManager::collisionGroupEpoch())
        Box2dManager::freeCollisionGroup(m_collisionGroup);
    // Zero stands for no group, here as in Box2D's filters, so a second call returns nothing
    // twice.
    m_collisionGroup = 0;
}

void Box2dBody::assignUniqueCollisionGroup()
{
    // A body without fixtures has nothing to filter, so no id is drawn from the pool for it.
    if (!m_body || !m_body->GetFixtureList() || !owner())
        return;
    // The earlier id goes back first, so repeated calls hold one id at most. The epoch is stored
    // with the new one to tell later whether a reset has already reclaimed it.
    returnCollisionGroup();
    m_collisionGroup = Box2dManager::getCollisionGroup();
    m_collisionGroupEpoch = Box2dManager::collisionGroupEpoch();
    std::vector<Component*> bodies;
    owner()->getComponents(&bodies, _info.type, true, true, true);
    for (Component* c : bodies) {
        auto* body = static_cast<Box2dBody*>(c);
        // Bodies that opt out keep the filters they have.
        if (!body->m_ignoreModelCollision || !body->m_body)
            continue;
        for (b2Fixture* f = body->m_body->GetFixtureList(); f; f = f->GetNext()) {
            // A fixture component keeps the group for its rebuilds and filters.
            if (Box2dFixture* component = fixtureComponent(f)) {
                component->setCollisionGroup(m_collisionGroup);
                continue;
            }
            b2Filter filter = f->GetFilterData();
            // In Box2D a shared non-zero group index decides before the category and mask bits: a
            // negative one keeps fixtures apart, a positive one lets them collide.
            filter.groupIndex = static_cast<int16>(m_collisionGroup);
            f->SetFilterData(filter);
        }
    }
}

u16 Box2dBody::uniqueCollisionGroup() const
{
    const b2Fixture* f = m_body ? m_body->GetFixtureList() : nullptr;
    // Reads the first fixture and takes it to speak for the body. The signed index is returned as
    // unsigned, so -3 would read as 65533.
    return f ? static_cast<u16>(f->GetFilterData().groupIndex) : 0;
}

void Box2dBody::setUsePreSolveEvent(bool on)
{
    // The static count changes only on a real switch, so setting the same value twice does not
    // count this body twice.
    if (on != m_usePreSolveEvent)
        s_preSolveUsers += on ? 1 : -1;
    m_usePreSolveEvent = on;
    // Looked up even when the flag stays the same, so that setting it again once the owner is
    // known fills a pointer that was null before.
    m_preSolveEvent =
        on && owner() ? Singleton<EventManager>::instance()->getEvent(owner(), "onPreSolveCollision") : nullptr;
}

void Box2dBody::setUsePostSolveEvent(bool on)
{
    if (on != m_usePostSolveEvent)
        s_postSolveUsers += on ? 1 : -1;
    m_usePostSolveEvent = on;
    m_postSolveEvent =
        on && owner() ? Singleton<EventManager>::instance()->getEvent(owner(), "onPostSolveCollision") : nullptr;
}

// ---- Settings

float Box2dBody::mass() const { return m_body ? m_body->GetMass() : 0.0f; }

b2BodyType Box2dBody::bodyType() const { return m_body ? m_body->GetType() : b2_staticBody; }

void Box2dBody::setBodyType(b2BodyType type)
{
    if (type != b2_staticBody && type != b2_kinematicBody && type != b2_dynamicBody) {
        KRN_REFUSE("broken body type (%d)", int(type));
        return;
    }
    // Setting the current type again ends here, so velocities declared on a static body survive a
    // repeated static.
    if (!m_body || m_body->GetType() == type || refusedWhileStepping("a type change"))
        return;
    if (type == b2_dynamicBody) {
        // A dynamic body's mass must be centred: shapes it could not centre
        // go first (Box2D would stop the game on them).
        std::vector<Box2dFixture*> owners;
        // The components are gathered first because leaving out shapes can change the fixture list
        // being walked. One component may own several fixtures, so each is entered once.
        for (b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext())
            if (Box2dFixture* owner = fixtureComponent(f))
                if (std::find(owners.begin(), owners.end(), owner) == owners.end())
                    owners.push_back(owner);
        for (Box2dFixture* owner : owners)
            owner->leaveOutUnfitForDynamic();
    }
    // Has to come before the declared velocities are applied, since setVelocity and
    // setAngularVelocity do nothing on a static body.
    m_body->SetType(type);
    if (type == b2_staticBody)
        return;
    // What was declared while it could not move.
    if (m_velocityDeclared)
        setVelocity(m_declaredVelocity);
    if (m_angularVelocityDeclared)
        setAngularVelocity(m_declaredAngularVelocity);
    // Applied once only: a body made static again later has nothing declared until a new value is
    // set.
    m_velocityDeclared = m_angularVelocityDeclared = false;
}

bool Box2dBody::awake() const { return m_body && m_body->IsAwake(); }

void Box2dBody::setAwake(bool on)
{
    if (m_body)
        m_body->SetAwake(on);
}

// Without a body the answer is true, the value that init creates bodies with.
bool Box2dBody::allowSleep() const { return !m_body || m_body->IsSleepingAllowed(); }

void Box2dBody::setAllowSleep(bool allow)
{
    // Box2D also wakes the body when sleeping is forbidden.
    if (m_body)
        m_body->SetSleepingAllowed(allow);
}

bool Box2dBody::fixedRotation() const { return m_body && m_body->IsFixedRotation(); }

void Box2dBody::setFixedRotation(bool fixed)
{
    // A change of this flag makes Box2D clear the angular velocity and compute the mass data anew.
    if (m_body)
        m_body->SetFixedRotation(fixed);
}

bool Box2dBody::bullet() const { return m_body && m_body->IsBullet(); }

void Box2dBody::setBullet(bool on)
{
    // Bullets get continuous collision against other dynamic bodies too, at a higher cost per
    // step.
    if (m_body)
        m_body->SetBullet(on);
}

float Box2dBody::gravityScale() const { return m_body ? m_body->GetGravityScale() : m_savedGravityScale; }

void Box2dBody::setGravityScale(float g)
{
    if (!std::isfinite(g)) {
        KRN_REFUSE("broken gravity scale (%f)", double(g));
        return;
    }
    if (m_body)
        m_body->SetGravityScale(g);
}

void Box2dBody::setSavedGravityScale(float g)
{
    // Tested here as well, because the refusal in setGravityScale would come only after the saved
    // value had been overwritten, and each reset would then bring the broken one back.
    if (!std::isfinite(g)) {
        KRN_REFUSE("broken gravity scale (%f)", double(g));
        return;
    }
    m_savedGravityScale = g;
    setGravityScale(g);
}

// Without a body the saved value answers, so a setting made then can still be read back.
float Box2dBody::linearDamping() const { return m_body ? m_body->GetLinearDamping() : m_savedLinearDamping; }

void Box2dBody::setLinearDamping(float damping)
{
    if (!std::isfinite(damping)) {
        KRN_REFUSE("broken linear damping (%f)", double(damping));
        return;
    }
    if (m_body)
        m_body->SetLinearDamping(damping);
}

void Box2dBody::setSavedLinearDamping(float damping)
{
    if (!std::isfinite(damping)) {
        KRN_REFUSE("broken linear damping (%f)", double(damping));
        return;
    }
    // Saved and live value change together here, whereas setLinearDamping alone is a temporary
    // override.
    m_savedLinearDamping = damping;
    setLinearDamping(damping);
}

void Box2dBody::resetLinearDamping() { setLinearDamping(m_savedLinearDamping); }

float Box2dBody::angularDamping() const { return m_body ? m_body->GetAngularDamping() : m_savedAngularDamping; }

void Box2dBody::setAngularDamping(float damping)
{
    if (!std::isfinite(damping)) {
        KRN_REFUSE("broken angular damping (%f)", double(damping));
        return;
    }
    if (m_body)
        m_body->SetAngularDamping(damping);
}

void Box2dBody::setSavedAngularDamping(float damping)
{
    if (!std::isfinite(damping)) {
        KRN_REFUSE("broken angular damping (%f)", double(damping));
        return;
    }
    m_savedAngularDamping = damping;
    setAngularDamping(damping);
}

// With 0.1 saved and 5 set through overrideAngularDamping, the body returns to 0.1.
void Box2dBody::resetAngularDamping() { setAngularDamping(m_savedAngularDamping); }

} // namespace KRN
