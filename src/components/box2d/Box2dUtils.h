#pragma once

#include "math/Types.h"

#include <box2d/b2_math.h>

#include <set>
#include <vector>

class b2Body;
class b2Contact;
class b2Fixture;

namespace KRN {

class Box2dBody;
class Box2dFixture;
class Box2dRevoluteJoint;
class Node;

// Stateless physics helpers shared by the physics components, the joint and
// animation code, the editor and the creatures: unit conversion, the other
// side of a contact, and walks over the joint graph.
class Box2dUtils {
public:
    static V2f physicsToWorld(const b2Vec2& v);
    static b2Vec2 worldToPhysics(V2f v);
    // The velocity at offset v of a body turning at s radians per second.
    static V2f cross2d(float s, V2f v) { return V2f(-s * v.y, s * v.x); }

    // The side of the contact that is not self's (or self's own).
    static Box2dBody* otherBody(Box2dBody* self, b2Contact* contact);
    static Box2dFixture* otherFixture(Box2dBody* self, b2Contact* contact);
    static b2Fixture* otherFixture(b2Body* body, b2Contact* contact);
    static Box2dFixture* myFixture(Box2dBody* self, b2Contact* contact);
    // The two shapes really overlap now, not only their bounding boxes.
    static bool overlap(b2Contact* contact);

    // Appends the live hinges from node towards stop, each joint's body A
    // leading on; the hinge that reaches stop is the last. A chain that
    // comes round to a hinge already appended ends there.
    static void getChainJoints(std::vector<Box2dRevoluteJoint*>* out, const Node* stop, const Node* node);
    // The topmost node of the jointed model node belongs to: up through
    // parents as long as a joint of the node hangs on its parent's body.
    static Node* getConnectedRoot(Node* node);
    // Adds every body reachable from body through joints (with allJoints
    // false, only joints between a parent and a child node count). Bodies
    // already in out are not walked again.
    static void getConnectedBodies(Box2dBody* body, std::set<Box2dBody*>* out, bool allJoints);
    // The body of the parent node; null for a root or a parent without one.
    static Box2dBody* parentBody(Box2dBody* body);
    // The mass-weighted mean of the mass centres of the subtree's bodies;
    // the node's world position when nothing there has mass.
    static V2f modelMassCenter(Node* node);
};

} // namespace KRN
