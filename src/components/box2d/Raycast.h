#pragma once

#include "base/Symbol.h"
#include "math/Types.h"

#include <box2d/b2_math.h>
#include <box2d/b2_world_callbacks.h>

#include <vector>

namespace KRN {

class Box2dFixture;

// One ray cast: the filter going in, the closest accepted hit coming out.
// Returned by value; a cast allocates nothing.
class RaycastCallback : public b2RayCastCallback {
public:
    // The category bits a fixture must share to be hit.
    u16 categories = 0;
    // Fixtures of this collision group are passed over; 0 passes none.
    u16 ignoredGroup = 0;
    // Only fixtures of static bodies are hit.
    bool staticOnly = false;
    b2Vec2 from{0.0f, 0.0f}; // Box2D units
    b2Vec2 to{0.0f, 0.0f};
    // The hit; null when nothing was.
    Box2dFixture* fixture = nullptr;
    b2Vec2 normal{0.0f, 0.0f};
    V2f point{0.0f, 0.0f}; // world units

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;
};

// One box query: every accepted fixture whose bounding box meets the box.
class QueryCallback : public b2QueryCallback {
public:
    u16 categories = 0;
    // Fixtures of static bodies are passed over (the cast's staticOnly is
    // the opposite).
    bool skipStatic = false;
    AxisAlignedBox2<float> box; // world units
    // In Box2D's report order, once per child proxy.
    std::vector<Box2dFixture*> fixtures;

    bool ReportFixture(b2Fixture* fixture) override;
};

// Casts and queries in the physics world (world units), ballistic
// trajectories and their debug drawing. Sensors are never hit or reported.
class Raycast {
public:
    // The accepted hit closest to from. Coincident ends, or an end that is no
    // finite point, hit nothing without asking the world.
    static RaycastCallback cast(V2f from, V2f to, bool staticOnly, u16 categories, u16 ignoredGroup);
    static RaycastCallback cast(V2f from, V2f to, bool staticOnly, const std::vector<Symbol>& categoryNames,
                                u16 ignoredGroup);
    static RaycastCallback cast(V2f from, V2f to, bool staticOnly, const char* categoryName, u16 ignoredGroup);

    static QueryCallback query(const AxisAlignedBox2<float>& box, bool skipStatic, u16 categories);
    static QueryCallback query(const AxisAlignedBox2<float>& box, bool skipStatic,
                               const std::vector<Symbol>& categoryNames);
    static QueryCallback query(const AxisAlignedBox2<float>& box, bool skipStatic, const char* categoryName);

    // Where a free flight is after n steps of 1/60 s under the world's
    // gravity, integrated as the world does (velocity before position).
    static V2f getTrajectoryPoint(V2f start, V2f velocity, float n);
    // The launch velocity of a parabola displaced by d after t seconds;
    // (0, 0) for t <= 0.
    static V2f getTrajectoryForce(V2f displacement, float t);

    static void draw(const RaycastCallback& cast);
    static void draw(const QueryCallback& query);
    static void drawArc(V2f start, V2f velocity, float steps, const V4f& colour);
};

} // namespace KRN
