#include "Tarnvale/bird/BirdFaces.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/BirdCollision.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUtils.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_contact_manager.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>
#include <glm/geometric.hpp>

#include <cmath>

using namespace KRN;

namespace KorrinGames::BirdFaces {

bool guides(const b2Fixture* fixture)
{
    const uint16_t category = fixture->GetFilterData().categoryBits;
    if (!(category & GameCategories::environment) || (category & GameCategories::water))
        return false;
    // A body the level moves (a platform, a lift) guides as a still one
    // does: held by its friction, a bird pushing into it would be carried
    // along. A coin or a crate in flight, a loose thing ("dynamic"), is no
    // wall.
    return fixture->GetBody()->GetType() == b2_staticBody || !(category & GameCategories::dynamic);
}

namespace {

// The fixtures of the level near the body's solid fixtures.
struct Near : b2QueryCallback {
    b2Body* own = nullptr;
    float reach = 0.0f; // physics units
    Face* out = nullptr;
    int count = 0, limit = 0;
    bool ReportFixture(b2Fixture* wall) override
    {
        if (wall->GetBody() == own || wall->IsSensor() || !guides(wall) ||
            BirdCollision::isWater(const_cast<b2Fixture*>(wall)))
            return true;
        const b2ContactFilter* meets = own->GetWorld()->GetContactManager().m_contactFilter;
        for (b2Fixture* mine = own->GetFixtureList(); mine && count < limit; mine = mine->GetNext()) {
            if (mine->IsSensor() || (meets && !const_cast<b2ContactFilter*>(meets)->ShouldCollide(mine, wall)))
                continue;
            for (int32 a = 0; a < mine->GetShape()->GetChildCount(); ++a)
                for (int32 b = 0; b < wall->GetShape()->GetChildCount() && count < limit; ++b) {
                    b2DistanceInput input;
                    input.proxyA.Set(mine->GetShape(), a);
                    input.proxyB.Set(wall->GetShape(), b);
                    input.transformA = own->GetTransform();
                    input.transformB = wall->GetBody()->GetTransform();
                    input.useRadii = true;
                    b2SimplexCache cache;
                    cache.count = 0;
                    b2DistanceOutput output;
                    b2Distance(&output, &cache, &input);
                    const b2Vec2 apart = output.pointA - output.pointB;
                    // Touching (no gap left) is the contacts' to tell.
                    if (output.distance > reach || apart.LengthSquared() <= 0.0f)
                        continue;
                    // Walls only: a ceiling some way above is no reason
                    // to fly level.
                    const V2f n = glm::normalize(V2f(apart.x, apart.y));
                    if (std::fabs(n.y) <= WallNormalMaxY)
                        out[count++] = Face{n, nullptr};
                }
        }
        return count < limit;
    }
};

} // namespace

int collect(b2Body* body, float reach, Face* out)
{
    if (!body)
        return 0;
    int count = 0;
    Box2dUtils::forEachTouchingContact(
        body, GameCategories::environment, GameCategories::water, [&](const Box2dContact& contact) {
            if (!guides(contact.otherB2Fixture) || BirdCollision::isWater(contact.otherB2Fixture))
                return false;
            const V2f n = -contact.getNormal(); // from the face out
            if (n.y <= WallNormalMaxY)
                out[count++] = Face{n, contact.contact};
            return count == MaxFaces;
        });
    b2World* world = body->GetWorld();
    if (!(reach > 0.0f) || count == MaxFaces || !world)
        return count;
    Near near;
    near.own = body;
    near.reach = reach * Box2dManager::PHYSICS_SCALE;
    near.out = out + count;
    near.limit = MaxFaces - count;
    b2AABB box;
    box.lowerBound = box.upperBound = body->GetPosition();
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        if (!f->IsSensor())
            for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child)
                box.Combine(f->GetAABB(child));
    const b2Vec2 margin(near.reach, near.reach);
    box.lowerBound -= margin;
    box.upperBound += margin;
    world->QueryAABB(&near, box);
    return count + near.count;
}

} // namespace KorrinGames::BirdFaces
