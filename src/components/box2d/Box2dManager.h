#pragma once

class b2World;

namespace KRN {

// The process-wide physics facade: the one Box2D world, created at start-up
// and stepped once per fixed tick. Debug drawing, the contact listener and
// filter, collision categories and groups, the world body and the
// configuration bindings come with the physics subsystem.
namespace Box2dManager {

// A world length times PHYSICS_SCALE is a Box2D length; INV_PHYSICS_SCALE
// converts back. Both are 1 until init.
extern float PHYSICS_SCALE;
extern float INV_PHYSICS_SCALE;

// Creates the world with gravity (0, -9.81) in Box2D units, sleeping allowed,
// 6 velocity and 6 position iterations, and the scale 0.3.
void init();
// Deletes the world (and every body, fixture and joint still in it).
void shutdown();
// One step of dt seconds of game time.
void update(float dt);
// Before a level's pools are sized: forgets the world body and returns the
// collision-group ids. Both come with the physics subsystem; until then a
// level leaves nothing of either behind, so there is nothing to reset.
void reset();
// The world's debug drawing for this frame (edit mode only).
void drawDebug();
// What the debug drawing shows: shapes, joints, centres of mass. The
// switches are kept here; the drawing itself comes with the physics
// subsystem.
bool drawShapes();
void setDrawShapes(bool on);
bool drawJoints();
void setDrawJoints(bool on);
bool drawCenterOfMass();
void setDrawCenterOfMass(bool on);

// The world; null before init and after shutdown.
b2World* world();

float physicsScale();
// Keeps the gravity's value in world units.
void setPhysicsScale(float scale);
int velocityIterations();
void setVelocityIterations(int iterations);
int positionIterations();
void setPositionIterations(int iterations);

} // namespace Box2dManager

} // namespace KRN
