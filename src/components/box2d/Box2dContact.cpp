/*
 * Reads a Box2D contact from the receiving side. The record must be filled first, as
 * fillContactData does, because getNormal picks its sign by the stored otherB2Fixture. The getters
 * share worldManifold, which computes the manifold afresh from the live contact on each call; a
 * null contact gives (0, 0).
 */
#include "components/box2d/Box2dContact.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUserData.h"

#include <box2d/box2d.h>

namespace KRN {

namespace {

bool worldManifold(const b2Contact* contact, b2WorldManifold& out)
{
    if (!contact)
        return false;
    // Reset first: Box2D writes nothing into a world manifold when the contact has no points, so
    // callers then read these initial values.
    out = b2WorldManifold{};
    contact->GetWorldManifold(&out);
    return true;
}

} // namespace

V2f Box2dContact::getNormal() const
{
    b2WorldManifold manifold;
    if (!worldManifold(contact, manifold))
        return V2f(0.0f, 0.0f);
    const V2f normal(manifold.normal.x, manifold.normal.y);
    // Decided by the Box2D fixture, so a side without a fixture component
    // (a fixture made outside the engine) is told apart as well.
    return otherB2Fixture == contact->GetFixtureB() ? normal : -normal;
}

V2f Box2dContact::getWorldContactPoint(u32 i) const
{
    b2WorldManifold manifold;
    // The unsigned comparison with pointCount also keeps i inside the manifold's two-element
    // points array.
    if (!worldManifold(contact, manifold) || i >= u32(contact->GetManifold()->pointCount))
        return V2f(0.0f, 0.0f);
    return V2f(manifold.points[i].x, manifold.points[i].y) * Box2dManager::INV_PHYSICS_SCALE;
}

V2f Box2dContact::getLocalContactPoint(Box2dBody* body) const
{
    b2WorldManifold manifold;
    if (!body || !body->body() || !worldManifold(contact, manifold))
        return V2f(0.0f, 0.0f);
    const b2Vec2 local = body->body()->GetLocalPoint(manifold.points[0]);
    return V2f(local.x, local.y) * Box2dManager::INV_PHYSICS_SCALE;
}

void fillContactData(Box2dContact* record, b2Fixture* own, b2Fixture* other)
{
    if (!record)
        return;
    record->ownB2Fixture = own;
    record->otherB2Fixture = other;
    record->ownFixture = fixtureComponent(own);
    record->otherFixture = fixtureComponent(other);
    record->otherBody = other ? bodyComponent(other->GetBody()) : nullptr;
}

} // namespace KRN
