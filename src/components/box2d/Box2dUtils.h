#pragma once

#include "math/Types.h"

#include <box2d/b2_math.h>

#include <set>
#include <type_traits>
#include <vector>

class b2Body;
class b2Contact;
class b2Fixture;

namespace KRN {

class Box2dBody;
struct Box2dContact;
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
    // The contact acts in this step: the shapes touch and nothing disabled it.
    static bool touchingAndEnabled(const b2Contact* contact);

    // Calls visit(context, record) for each contact of body that acts
    // (touchingAndEnabled) between solid fixtures, neither a sensor, whose
    // other fixture has one of the categories and none of the excluded ones;
    // the record is seen from body's side (its getNormal() points from body
    // to the other fixture, worked out only when asked). Stops at the first
    // visit that returns true and says whether one did.
    using ContactVisitor = bool (*)(void* context, const Box2dContact& record);
    static bool forEachTouchingContact(b2Body* body, u16 categories, u16 excluded, ContactVisitor visit,
                                       void* context);
    // The same with any callable f(record) returning bool (true stops).
    template <class F>
    static bool forEachTouchingContact(b2Body* body, u16 categories, u16 excluded, F&& f)
    {
        using Callable = std::remove_reference_t<F>;
        return forEachTouchingContact(
            body, categories, excluded,
            [](void* context, const Box2dContact& record) -> bool { return (*static_cast<Callable*>(context))(record); },
            const_cast<void*>(static_cast<const void*>(&f)));
    }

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
