#pragma once

#include "core/EventManager.h"
#include "math/Types.h"

#include <box2d/b2_world_callbacks.h>

namespace KRN {
class Box2dFixture;
class Box2dJoint;
} // namespace KRN

// The engine's one listener of the physics world, at the same time Box2D's
// contact filter, contact listener and destruction listener: it decides
// which fixture pairs may touch, turns contacts into node events carrying a
// KRN::Box2dContact and passes on the goodbyes of fixtures and joints that
// Box2D destroys with their body. Box2dManager owns and installs it.
//
// Filter of a fixture: category bits, mask bits and group (Box2D's three
// words) and the allowed categories, the complement of the fixture's exclude
// mask, kept here beside them. A pair is refused when
//   1. both have the same group and it is not 0 (whatever its sign),
//   2. or 3. a category bit of one side is not allowed by the other,
//   4. or 5. a side's mask holds none of the other side's categories.
//
// Events: "onPreSolveCollision" and "onPostSolveCollision" on the node of
// each body that switched them on (side A, then side B, each only while the
// contact is touching and enabled, so a receiver of A that disables the
// contact silences B); the fixture components' begin and end contact events
// (side A, then side B).
class Box2dListener : public b2DestructionListener, public b2ContactListener, public b2ContactFilter {
public:
    // What the listener asks of the fixture and joint components, whose
    // classes install these when they register. Until then a fixture sends no
    // begin or end contact event and a goodbye reaches no component.
    struct Receivers {
        // The fixture component's switched-on event, or null.
        KRN::Event* (*beginContactEvent)(KRN::Box2dFixture* component) = nullptr;
        KRN::Event* (*endContactEvent)(KRN::Box2dFixture* component) = nullptr;
        // Box2D destroys the fixture with its body: the component forgets it.
        void (*onFixtureDestroyed)(KRN::Box2dFixture* component, b2Fixture* fixture) = nullptr;
        // Box2D destroys the joint with a body: the component forgets it.
        void (*onJointDestroyed)(KRN::Box2dJoint* component) = nullptr;
        // Box2D destroys a joint of no component (a mouse picker's) with a body.
        void (*onUnownedJointDestroyed)(b2Joint* joint) = nullptr;
    };
    static Receivers& receivers();

    // The fixture's allowed categories; a fixture given none allows every
    // category (0xffff). Setting it makes Box2D filter the fixture's pairs
    // again. Whoever destroys a fixture itself (not through its body) calls
    // forgetFixture first, so a later fixture at the same address starts
    // clean; fixtures destroyed with their body are forgotten here.
    static void setAllowedCategories(b2Fixture* fixture, u16 allowed);
    static u16 allowedCategories(const b2Fixture* fixture);
    static void forgetFixture(const b2Fixture* fixture);
    // The world is gone: every fixture with it.
    static void forgetAllFixtures();

    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture* fixture) override;
};
