#pragma once

#include "base/Symbol.h"
#include "math/Types.h"

#include <vector>

class b2Body;
class b2Joint;
class b2World;
class Box2dListener;

namespace KRN {

class Box2dBody;
class Box2dDebugRenderer;
class Box2dJoint;

// The process-wide physics facade: the one Box2D world, created at start-up
// and stepped once per fixed tick, with the engine's listener (contact
// filter, contact and destruction callbacks), the debug renderer, the
// world-to-physics scale, the named collision categories (the enum with
// property type id 71, which the game registers), the pool of collision-group
// ids and the static world body that joints use as their ground.
//
// Units: positions, lengths, velocities, gravity, forces and impulses are in
// world units outside and scaled by PHYSICS_SCALE on the way into Box2D;
// angles, torques, masses, inertias and damping pass unscaled.
//
// Settings are the class-wide properties "Box2dManager.<name>" and are bound
// to the configuration ("debugDraw": drawShapes, drawJoints,
// drawCenterOfMass; "physics": gravity, continuousPhysics, subStepping,
// positionIterations, velocityIterations, physicsScale). A key no
// configuration sets keeps the value init gives it.
namespace Box2dManager {

// A world length times PHYSICS_SCALE is a Box2D length; INV_PHYSICS_SCALE
// converts back. Both are 1 until init, which sets the scale to 0.3.
extern float PHYSICS_SCALE;
extern float INV_PHYSICS_SCALE;

// Registers the properties, sets the scale 0.3, creates the world (gravity
// (0, -9.81) in Box2D units, sleeping allowed) with the listener and the
// renderer, 6 velocity and 6 position iterations, no debug drawing, a group
// pool of 10000 ids, and binds the configuration.
void init();
// Deletes the world (and every body, fixture and joint still in it), the
// renderer and the listener.
void shutdown();
// At every scene load, before the new scene's components start: the world
// body is forgotten (its node went with the old scene) and every group id is
// free again. The world and its settings stay.
void reset();
// One step of dt seconds of game time; then the bodies whose destruction was
// asked for during the step are destroyed.
void update(float dt);
// Box2D's debug drawing through the renderer (edit mode only).
void drawDebug();
// The world; null before init and after shutdown.
b2World* world();
// Tells worlds apart: it changes with every init, so a body made in an
// earlier world is never destroyed in a later one.
u32 worldSerial();
// The static body of the node "worldBody", made on first use in a scene.
b2Body* worldBody();
// Destroys a body of the current world now, or right after the step when
// asked from inside one (Box2D refuses changes while it steps).
void destroyBody(b2Body* body);
// Destroys a joint of the current world now, or right after the step when
// asked from inside one. The gear joints that point at it go first, and
// their components hear of it as of a joint gone with a body; so do the
// gears of a body's joints when the body goes. Whoever destroys a joint
// itself forgets it before calling this.
void destroyJoint(b2Joint* joint);
// True while Box2D destroys this body and its joints say goodbye.
bool isBeingDestroyed(const b2Body* body);
// The listener installed in the world; null without a world.
Box2dListener* listener();

// The ranges the settings keep to, whoever sets them (the per-user options,
// the editor): a value outside is logged and refused, so the one set before
// (at start-up the default) stands. More iterations freeze the game in a
// single step; a scale this far from 1 puts bodies outside the sizes Box2D
// is tuned for, where contacts stop working; a stronger gravity throws
// bodies beyond any speed the solver keeps finite.
constexpr int MinIterations = 1;
constexpr int MaxIterations = 100;
constexpr float MinPhysicsScale = 0.01f;
constexpr float MaxPhysicsScale = 100.0f;
constexpr float MaxGravity = 10000.0f; // per axis, world units per second squared

V2f gravity();
void setGravity(V2f gravity);
float physicsScale();
// The gravity keeps its value in world units.
void setPhysicsScale(float scale);
int velocityIterations();
void setVelocityIterations(int iterations);
int positionIterations();
void setPositionIterations(int iterations);
bool continuousPhysics();
void setContinuousPhysics(bool on);
bool subStepping();
void setSubStepping(bool on);

// The debug renderer's flag word: shapes 1, joints 2, centres of mass 16.
int debugDrawFlags();
bool drawShapes();
void setDrawShapes(bool on);
bool drawJoints();
void setDrawJoints(bool on);
bool drawCenterOfMass();
void setDrawCenterOfMass(bool on);

// A category's bits (16 of them); 0 for a name that is no category.
u16 collisionCategory(FixedSymbol name);
// The bits of every name of the list together.
u16 collisionCategory(const std::vector<FixedSymbol>& names);
// Appends, in the enum's order, the categories that share a bit with bits.
void collisionCategories(std::vector<FixedSymbol>* out, u16 bits);

// The group a ray passes as the one to ignore when it has none of its own
// (the fish's wall ray): never handed out, so it hides no body.
inline constexpr u16 ReservedCollisionGroup = 1;
// A group id no other model holds: 2 to 9999 after a reset, never 0 (no
// group) nor the reserved 1. More than 9998 live ids stop the program (the
// pool's fatal error).
u16 getCollisionGroup();
// Returns an id; an id given back is the next one handed out (0 and 1 are
// never taken back).
void freeCollisionGroup(u16 id);
// Changes with every reset: an id taken before it is no longer the taker's.
u32 collisionGroupEpoch();

// The joint components of every joint of the world that has the body on
// either side, in the world's order.
void getJointComponents(std::vector<Box2dJoint*>& out, Box2dBody* body);
Box2dJoint* getJointComponent(Box2dBody* body);

} // namespace Box2dManager

} // namespace KRN
