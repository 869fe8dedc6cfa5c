#include "components/box2d/Box2dManager.h"

#include <box2d/box2d.h>

namespace KRN::Box2dManager {

float PHYSICS_SCALE = 1.0f;
float INV_PHYSICS_SCALE = 1.0f;

namespace {
b2World* _world = nullptr;
int _velocityIterations = 6;
int _positionIterations = 6;
bool _drawShapes = false;
bool _drawJoints = false;
bool _drawCenterOfMass = false;
} // namespace

void init()
{
    setPhysicsScale(0.3f);
    delete _world;
    _world = new b2World(b2Vec2(0.0f, -9.81f));
    _world->SetAllowSleeping(true);
    _velocityIterations = 6;
    _positionIterations = 6;
}

void shutdown()
{
    delete _world;
    _world = nullptr;
}

void update(float dt)
{
    if (_world)
        _world->Step(dt, _velocityIterations, _positionIterations);
}

void reset() {}

void drawDebug()
{
    if (_world)
        _world->DebugDraw();
}

bool drawShapes() { return _drawShapes; }
void setDrawShapes(bool on) { _drawShapes = on; }
bool drawJoints() { return _drawJoints; }
void setDrawJoints(bool on) { _drawJoints = on; }
bool drawCenterOfMass() { return _drawCenterOfMass; }
void setDrawCenterOfMass(bool on) { _drawCenterOfMass = on; }

b2World* world() { return _world; }

float physicsScale() { return PHYSICS_SCALE; }

void setPhysicsScale(float scale)
{
    if (_world)
        _world->SetGravity(INV_PHYSICS_SCALE * scale * _world->GetGravity());
    PHYSICS_SCALE = scale;
    INV_PHYSICS_SCALE = 1.0f / scale;
}

int velocityIterations() { return _velocityIterations; }
void setVelocityIterations(int iterations) { _velocityIterations = iterations; }
int positionIterations() { return _positionIterations; }
void setPositionIterations(int iterations) { _positionIterations = iterations; }

} // namespace KRN::Box2dManager
