#include "components/box2d/Box2dManager.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dDebugRenderer.h"
#include "components/box2d/Box2dListener.h"
#include "components/box2d/Box2dUserData.h"
#include "core/ConfigurationManager.h"
#include "core/Enum.h"
#include "core/Node.h"
#include "core/NodeServices.h"
#include "core/NodeUtils.h"
#include "core/PropertyManager.h"
#include "memory/ObjectPool.h"
#include "platform/os/Logger.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace KRN::Box2dManager {

float PHYSICS_SCALE = 1.0f;
float INV_PHYSICS_SCALE = 1.0f;

namespace {

constexpr int32_t CollisionCategoryEnum = 71;
constexpr unsigned int CollisionGroupPoolSize = 10000;

b2World* _world = nullptr;
Box2dDebugRenderer* _debugDraw = nullptr;
Box2dListener* _listener = nullptr;
int _debugDrawFlags = 0;
int _velocityIterations = 6;
int _positionIterations = 6;
IdPool _collisionGroups;
u32 _collisionGroupEpoch = 0;
PoolHandle _worldBody;
u32 _worldSerial = 0;
// Joints and bodies whose destruction was asked for while the world
// stepped; the joints go first, as a body takes its joints along.
std::vector<b2Joint*> _doomedJoints;
std::vector<b2Body*> _doomed;
// The body Box2D is destroying now, whose joints say goodbye.
const b2Body* _dying = nullptr;

void setDrawBit(int bit, bool on)
{
    _debugDrawFlags = on ? (_debugDrawFlags | bit) : (_debugDrawFlags & ~bit);
    if (_debugDraw)
        _debugDraw->SetFlags(static_cast<uint32>(_debugDrawFlags));
}

// Id 0 means "no group" to the contact filter, and rays of the game skip
// group 1 as their own: both are taken once per reset and never handed out.
void reserveNoGroup()
{
    _collisionGroups.reset();
    for (u32 reserved = 0; reserved <= ReservedCollisionGroup; ++reserved)
        _collisionGroups.fetchId();
    ++_collisionGroupEpoch;
}

template <class T>
void addProperty(const char* name, T (*getter)(), void (*setter)(T), const T& defaultValue)
{
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    if (properties->get("Box2dManager", name))
        return; // a second start-up in the same process
    properties->addProperty(
        new NamespaceProperty<T>(typeIdOf<T>(), "Box2dManager", name, "", true, getter, setter, defaultValue));
}

void registerProperties()
{
    addProperty<bool>("drawShapes", &drawShapes, &setDrawShapes, false);
    addProperty<bool>("drawJoints", &drawJoints, &setDrawJoints, false);
    addProperty<bool>("drawCenterOfMass", &drawCenterOfMass, &setDrawCenterOfMass, false);
    addProperty<V2f>("gravity", &gravity, &setGravity, V2f(0.0f, -9.81f));
    addProperty<bool>("continuousPhysics", &continuousPhysics, &setContinuousPhysics, false);
    addProperty<bool>("subStepping", &subStepping, &setSubStepping, false);
    addProperty<int32_t>("positionIterations", &positionIterations, &setPositionIterations, 6);
    addProperty<int32_t>("velocityIterations", &velocityIterations, &setVelocityIterations, 6);
    addProperty<float>("physicsScale", &physicsScale, &setPhysicsScale, 1.0f);
}

// A key that a configuration file set takes its value; any other keeps the
// value init gave the setting (binding a new entry resets the property to
// its registered default, which is not the live value init chose).
template <class T>
void bind(const char* key, const char* group)
{
    const std::string path = std::string("Box2dManager.") + key;
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    PropertyBase* property = Singleton<PropertyManager>::instance()->get(path.c_str());
    if (!property)
        return;
    const bool configured = config->getEntry(key, group) != nullptr;
    T current{};
    property->getValue(nullptr, &current);
    config->addConfigurationProperty(key, path.c_str(), nullptr, group, true, true);
    if (!configured)
        property->setValue(nullptr, &current);
}

void bindConfiguration()
{
    bind<bool>("drawShapes", "debugDraw");
    bind<bool>("drawJoints", "debugDraw");
    bind<bool>("drawCenterOfMass", "debugDraw");
    bind<V2f>("gravity", "physics");
    bind<bool>("continuousPhysics", "physics");
    bind<bool>("subStepping", "physics");
    bind<int32_t>("positionIterations", "physics");
    bind<int32_t>("velocityIterations", "physics");
    bind<float>("physicsScale", "physics");
}

const Enum* categories() { return Enum::get(CollisionCategoryEnum); }

// A setting outside its range: logged, and the caller keeps what it had.
bool outside(const char* key, float value, float lowest, float highest, float kept)
{
    if (value >= lowest && value <= highest) // not a number is outside too
        return false;
    KRN_LOG("Box2dManager: %s %g is outside %g .. %g; keeping %g", key, double(value), double(lowest),
            double(highest), double(kept));
    return true;
}

bool outside(const char* key, int value, int lowest, int highest, int kept)
{
    if (value >= lowest && value <= highest)
        return false;
    KRN_LOG("Box2dManager: %s %d is outside %d .. %d; keeping %d", key, value, lowest, highest, kept);
    return true;
}

template <class T>
void doom(std::vector<T*>& list, T* item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// Components of joints taken away without their knowing, told once the
// destruction is over, so whatever they do then finds the joints gone.
using Notices = std::vector<Box2dJoint*>;

void tell(const Notices& notices)
{
    if (auto receiver = Box2dListener::receivers().onJointDestroyed)
        for (Box2dJoint* component : notices)
            receiver(component);
}

// A gear joint points at its two joints, so it goes before either of them.
void destroyGearsOf(const b2Joint* joint, Notices& notices)
{
    for (b2Joint* gear = _world->GetJointList(); gear;) {
        b2Joint* next = gear->GetNext();
        if (gear->GetType() == e_gearJoint) {
            auto* g = static_cast<b2GearJoint*>(gear);
            if (g->GetJoint1() == joint || g->GetJoint2() == joint) {
                if (Box2dJoint* component = jointComponent(gear))
                    notices.push_back(component);
                gear->GetUserData().pointer = 0;
                _world->DestroyJoint(gear);
            }
        }
        gear = next;
    }
}

// A joint that kept its bodies from colliding took their contact with it,
// and the broad phase finds a pair again only once a proxy has moved out of
// its fattened box: resting bodies would sink into each other first. The
// bodies' proxies are touched so that the contact comes back at the next step.
void touchProxies(b2Body* body)
{
    for (b2Fixture* f = body ? body->GetFixtureList() : nullptr; f; f = f->GetNext())
        f->Refilter();
}

void destroyJointNow(b2Joint* joint)
{
    Notices notices;
    destroyGearsOf(joint, notices);
    joint->GetUserData().pointer = 0;
    b2Body* a = joint->GetCollideConnected() ? nullptr : joint->GetBodyA();
    b2Body* b = joint->GetCollideConnected() ? nullptr : joint->GetBodyB();
    _world->DestroyJoint(joint);
    touchProxies(a);
    touchProxies(b);
    tell(notices);
}

void destroyBodyNow(b2Body* body)
{
    Notices notices;
    std::vector<b2Joint*> attached;
    for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
        attached.push_back(edge->joint);
    // A gear among them may go early; it is no gear's joint itself.
    for (b2Joint* joint : attached)
        destroyGearsOf(joint, notices);
    const b2Body* outer = _dying;
    _dying = body;
    _world->DestroyBody(body);
    _dying = outer;
    tell(notices);
}

} // namespace

void init()
{
    if (_world)
        shutdown();
    registerProperties();
    setPhysicsScale(0.3f);

    _world = new b2World(b2Vec2(0.0f, -9.81f));
    ++_worldSerial;
    _debugDraw = new Box2dDebugRenderer();
    _world->SetDebugDraw(_debugDraw);
    _listener = new Box2dListener();
    _world->SetDestructionListener(_listener);
    _world->SetContactListener(_listener);
    _world->SetContactFilter(_listener);
    _world->SetAllowSleeping(true);

    _debugDrawFlags = 0;
    _debugDraw->SetFlags(0);
    _velocityIterations = 6;
    _positionIterations = 6;

    if (!categories())
        KRN_LOG("Box2dManager: the collision categories (enum %d) are not registered; every category is 0",
                CollisionCategoryEnum);
    // The groups of the last world go with it.
    _collisionGroups.setName("collision group");
    _collisionGroups.reset();
    _collisionGroups.setSize(CollisionGroupPoolSize);
    reserveNoGroup();
    _worldBody = PoolHandle();
    // Nodes settle unflipped rigs with a step of this world.
    NodeServices::physicsWorld().step = &update;

    bindConfiguration();
}

void shutdown()
{
    _doomedJoints.clear();
    _doomed.clear();
    delete _world;
    _world = nullptr;
    Box2dListener::forgetAllFixtures();
    delete _debugDraw;
    _debugDraw = nullptr;
    delete _listener;
    _listener = nullptr;
    _worldBody = PoolHandle();
}

void reset()
{
    _worldBody = PoolHandle();
    if (_collisionGroups.size() > 0)
        reserveNoGroup();
}

void update(float dt)
{
    if (!_world)
        return;
    _world->Step(dt, _velocityIterations, _positionIterations);
    // Destroying may report goodbyes that ask for more destruction.
    while (!_doomedJoints.empty() || !_doomed.empty()) {
        std::vector<b2Joint*> joints;
        joints.swap(_doomedJoints);
        for (b2Joint* joint : joints)
            destroyJointNow(joint);
        std::vector<b2Body*> bodies;
        bodies.swap(_doomed);
        for (b2Body* body : bodies)
            destroyBodyNow(body);
    }
}

void drawDebug()
{
    if (_world)
        _world->DebugDraw();
}

b2World* world() { return _world; }

u32 worldSerial() { return _worldSerial; }

b2Body* worldBody()
{
    if (!_world)
        return nullptr;
    if (Box2dBody* kept = Box2dBody::getComponent(_worldBody))
        if (kept->state() != Component::Free && kept->body())
            return kept->body();
    Node* node = NodeUtils::createEmptyNode("worldBody", FixedSymbolize("level"));
    auto* body = static_cast<Box2dBody*>(node->addComponent(Box2dBody::_info.type));
    if (!body)
        return nullptr;
    body->setBodyType(b2_staticBody);
    node->callInit(nullptr);
    _worldBody = body->handle;
    return body->body();
}

void destroyBody(b2Body* body)
{
    if (!_world || !body)
        return;
    if (!_world->IsLocked()) {
        destroyBodyNow(body);
        return;
    }
    // Until then it belongs to no component: callbacks of the rest of the
    // step find no receiver.
    body->GetUserData().pointer = 0;
    doom(_doomed, body);
}

void destroyJoint(b2Joint* joint)
{
    if (!_world || !joint)
        return;
    if (!_world->IsLocked()) {
        destroyJointNow(joint);
        return;
    }
    // Its gears go first after the step; their components hear of it now.
    Notices notices;
    for (b2Joint* gear = _world->GetJointList(); gear; gear = gear->GetNext()) {
        if (gear->GetType() != e_gearJoint)
            continue;
        auto* g = static_cast<b2GearJoint*>(gear);
        if (g->GetJoint1() != joint && g->GetJoint2() != joint)
            continue;
        if (Box2dJoint* component = jointComponent(gear))
            notices.push_back(component);
        gear->GetUserData().pointer = 0;
        doom(_doomedJoints, gear);
    }
    joint->GetUserData().pointer = 0;
    doom(_doomedJoints, joint);
    tell(notices);
}

bool isBeingDestroyed(const b2Body* body) { return body && body == _dying; }

Box2dListener* listener() { return _listener; }

V2f gravity()
{
    if (!_world)
        return V2f(0.0f, 0.0f);
    const b2Vec2 g = _world->GetGravity();
    return V2f(g.x, g.y) * INV_PHYSICS_SCALE;
}

void setGravity(V2f g)
{
    if (!_world)
        return;
    const V2f kept = gravity();
    if (outside("gravity x", g.x, -MaxGravity, MaxGravity, kept.x) ||
        outside("gravity y", g.y, -MaxGravity, MaxGravity, kept.y))
        return;
    _world->SetGravity(b2Vec2(g.x * PHYSICS_SCALE, g.y * PHYSICS_SCALE));
}

float physicsScale() { return PHYSICS_SCALE; }

void setPhysicsScale(float scale)
{
    if (outside("physicsScale", scale, MinPhysicsScale, MaxPhysicsScale, PHYSICS_SCALE))
        return;
    if (_world)
        _world->SetGravity(INV_PHYSICS_SCALE * scale * _world->GetGravity());
    PHYSICS_SCALE = scale;
    INV_PHYSICS_SCALE = 1.0f / scale;
}

int velocityIterations() { return _velocityIterations; }

void setVelocityIterations(int iterations)
{
    if (!outside("velocityIterations", iterations, MinIterations, MaxIterations, _velocityIterations))
        _velocityIterations = iterations;
}

int positionIterations() { return _positionIterations; }

void setPositionIterations(int iterations)
{
    if (!outside("positionIterations", iterations, MinIterations, MaxIterations, _positionIterations))
        _positionIterations = iterations;
}

bool continuousPhysics() { return _world && _world->GetContinuousPhysics(); }

void setContinuousPhysics(bool on)
{
    if (_world)
        _world->SetContinuousPhysics(on);
}

bool subStepping() { return _world && _world->GetSubStepping(); }

void setSubStepping(bool on)
{
    if (_world)
        _world->SetSubStepping(on);
}

int debugDrawFlags() { return _debugDrawFlags; }
bool drawShapes() { return (_debugDrawFlags & b2Draw::e_shapeBit) != 0; }
void setDrawShapes(bool on) { setDrawBit(b2Draw::e_shapeBit, on); }
bool drawJoints() { return (_debugDrawFlags & b2Draw::e_jointBit) != 0; }
void setDrawJoints(bool on) { setDrawBit(b2Draw::e_jointBit, on); }
bool drawCenterOfMass() { return (_debugDrawFlags & b2Draw::e_centerOfMassBit) != 0; }
void setDrawCenterOfMass(bool on) { setDrawBit(b2Draw::e_centerOfMassBit, on); }

u16 collisionCategory(FixedSymbol name)
{
    const Enum* e = categories();
    return e && !name.empty() ? static_cast<u16>(e->getValue(name)) : 0;
}

u16 collisionCategory(const std::vector<FixedSymbol>& names)
{
    u16 bits = 0;
    for (FixedSymbol name : names)
        bits |= collisionCategory(name);
    return bits;
}

void collisionCategories(std::vector<FixedSymbol>* out, u16 bits)
{
    const Enum* e = categories();
    if (!out || !e)
        return;
    for (const auto& [label, value] : e->labels())
        if ((value & bits) != 0)
            out->push_back(label);
}

u16 getCollisionGroup() { return static_cast<u16>(_collisionGroups.fetchId()); }

void freeCollisionGroup(u16 id)
{
    if (id > ReservedCollisionGroup)
        _collisionGroups.freeId(id);
}

u32 collisionGroupEpoch() { return _collisionGroupEpoch; }

void getJointComponents(std::vector<Box2dJoint*>& out, Box2dBody* body)
{
    if (!_world || !body)
        return;
    for (b2Joint* joint = _world->GetJointList(); joint; joint = joint->GetNext()) {
        if (bodyComponent(joint->GetBodyA()) != body && bodyComponent(joint->GetBodyB()) != body)
            continue;
        if (Box2dJoint* component = jointComponent(joint))
            out.push_back(component);
    }
}

Box2dJoint* getJointComponent(Box2dBody* body)
{
    std::vector<Box2dJoint*> joints;
    getJointComponents(joints, body);
    return joints.empty() ? nullptr : joints.front();
}

} // namespace KRN::Box2dManager
