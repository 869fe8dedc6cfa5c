#pragma once

// The running level's static bodies as the player's bird meets them, for
// the level cases that place the bird: fixtures' world boxes, whether the
// bird fits at a place, where it comes to rest sinking from one.
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dListener.h"
#include "components/box2d/Box2dManager.h"
#include "core/Node.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

namespace KRN::Test {

// The world box of the node's first fixture.
inline bool worldBox(Node* node, V2f* low, V2f* high)
{
    auto* fixture = node ? node->getComponent<Box2dFixture>() : nullptr;
    if (!fixture || fixture->fixtures().empty())
        return false;
    const b2AABB box = fixture->fixtures().front()->GetAABB(0);
    *low = V2f(box.lowerBound.x, box.lowerBound.y) * Box2dManager::INV_PHYSICS_SCALE;
    *high = V2f(box.upperBound.x, box.upperBound.y) * Box2dManager::INV_PHYSICS_SCALE;
    return true;
}

// The bird's own circle, the fixture that meets the level.
inline b2Fixture* birdCircle(Box2dBody* body)
{
    const u16 environment = Box2dManager::collisionCategory({FixedSymbolize("environment")});
    for (b2Fixture* f = body && body->body() ? body->body()->GetFixtureList() : nullptr; f; f = f->GetNext())
        if (!f->IsSensor() && f->GetDensity() > 0.0f && f->GetShape()->GetType() == b2Shape::e_circle &&
            (f->GetFilterData().maskBits & environment))
            return f;
    return nullptr;
}

// Whether the bird's circle, a hair smaller, fits at the place: it overlaps
// no fixture of a static body that it collides with.
inline bool birdFits(b2Fixture* bird, V2f at)
{
    struct Query : b2QueryCallback {
        b2Fixture* bird;
        b2CircleShape circle;
        b2Transform where;
        bool overlaps = false;
        bool ReportFixture(b2Fixture* f) override
        {
            if (f->GetBody()->GetType() != b2_staticBody || f->IsSensor() ||
                !Box2dManager::listener()->ShouldCollide(bird, f))
                return true;
            for (int32 child = 0; child < f->GetShape()->GetChildCount() && !overlaps; ++child)
                overlaps = b2TestOverlap(&circle, 0, f->GetShape(), child, where, f->GetBody()->GetTransform());
            return !overlaps;
        }
    } query;
    query.bird = bird;
    query.circle.m_radius = bird->GetShape()->m_radius * 0.98f;
    query.where.Set(b2Vec2(at.x * Box2dManager::PHYSICS_SCALE, at.y * Box2dManager::PHYSICS_SCALE), 0.0f);
    b2AABB box;
    query.circle.ComputeAABB(&box, query.where, 0);
    Box2dManager::world()->QueryAABB(&query, box);
    return !query.overlaps;
}

// Where the bird, fitting at `from`, comes to rest sinking straight down
// onto the static bodies (no lower than `bottom`).
inline V2f sunkFrom(b2Fixture* bird, V2f from, float bottom)
{
    V2f at = from;
    for (float step : {0.25f, 0.02f})
        while (at.y - step > bottom && birdFits(bird, at - V2f(0.0f, step)))
            at.y -= step;
    return at;
}

} // namespace KRN::Test
