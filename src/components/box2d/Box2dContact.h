#pragma once

#include "math/Types.h"

class b2Contact;
class b2Fixture;
struct b2ContactImpulse;

namespace KRN {

class Box2dBody;
class Box2dFixture;

// The record sent with the contact and solve events: the contact seen from
// the receiving side (the side whose event is sent). It lives only during
// the call that sends it; a receiver must not keep the pointer.
struct Box2dContact {
    b2Contact* contact = nullptr;
    // The solver's impulses: post-solve events only, null in all others.
    const b2ContactImpulse* impulse = nullptr;
    Box2dBody* otherBody = nullptr;
    Box2dFixture* otherFixture = nullptr;
    Box2dFixture* ownFixture = nullptr;
    b2Fixture* otherB2Fixture = nullptr;
    b2Fixture* ownB2Fixture = nullptr;

    // The world manifold's unit normal, pointing from the receiving side to
    // the other side (Box2D's own points from fixture A to fixture B).
    V2f getNormal() const;
    // Point i of the world manifold in world units; (0, 0) for an i at or
    // beyond the manifold's point count.
    V2f getWorldContactPoint(u32 i) const;
    // The first world manifold point in the body's frame, in world units.
    V2f getLocalContactPoint(Box2dBody* body) const;
};

// Fills the fixture and body fields as the listener does: the fixtures, their
// components, and the component of the other fixture's body.
void fillContactData(Box2dContact* record, b2Fixture* own, b2Fixture* other);

} // namespace KRN
