#pragma once

#include "math/Types.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include <cstdint>

namespace KorrinGames {

// Calls f(contact, normal, other) for every contact of the body that
// touches a solid fixture (neither side a sensor), other, of one of the
// categories and none of the excluded ones; the normal points from that
// fixture to the body.
template <class F>
void forEachTouchingContact(b2Body* body, uint16_t categories, uint16_t excluded, F&& f)
{
    for (b2ContactEdge* edge = body ? body->GetContactList() : nullptr; edge; edge = edge->next) {
        b2Contact* contact = edge->contact;
        if (!contact->IsTouching() || !contact->IsEnabled() || contact->GetFixtureA()->IsSensor() ||
            contact->GetFixtureB()->IsSensor())
            continue;
        const bool mineIsA = contact->GetFixtureA()->GetBody() == body;
        const b2Fixture* other = mineIsA ? contact->GetFixtureB() : contact->GetFixtureA();
        const uint16_t bits = other->GetFilterData().categoryBits;
        if (!(bits & categories) || (bits & excluded))
            continue;
        b2WorldManifold manifold;
        contact->GetWorldManifold(&manifold);
        // The manifold's normal points from A to B.
        const KRN::V2f n(manifold.normal.x, manifold.normal.y);
        f(contact, mineIsA ? -n : n, other);
    }
}

} // namespace KorrinGames
