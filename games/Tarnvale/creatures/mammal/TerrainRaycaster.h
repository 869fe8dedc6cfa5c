#pragma once

#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <box2d/b2_math.h>
#include <box2d/b2_world_callbacks.h>

#include <cfloat>
#include <vector>

class b2Fixture;

namespace KRN {
class Box2dFixture;
}

namespace KorrinGames {

// The ground ray of the walking creatures: the nearest fixture along a
// segment that the creature's own fixture would stand on or bump into. It
// filters as the physics world's contact filter does (without the group
// rule) and skips sensors, water, the excluded groups (own torso, carried
// object), node-filtered pairs, soft platforms the creature passes through
// and dynamic bodies lighter than the minimum mass. Built on the stack for a
// few casts; the results go into the caller's Info.
class TerrainRaycaster : public b2RayCastCallback {
public:
    struct Info {
        bool hit = false;
        bool soft = false;  // the hit node has a SoftCollision (only for "useSemipermeability" creatures)
        bool water = false; // water was crossed after the last accepted hit
        KRN::V2f normal{0.0f, 0.0f};
        KRN::V2f point{0.0f, 0.0f};  // world units
        float distance = FLT_MAX;    // physics units
        b2Fixture* fixture = nullptr;
        // The hit fixture's component. Records outlive the cast by ticks, and
        // the fixture may be destroyed meanwhile: only liveFixture() may be
        // dereferenced later.
        KRN::PoolHandle fixtureComponent;

        // The hit fixture while its component still owns it; null otherwise.
        b2Fixture* liveFixture() const;
        // The component of the hit fixture while it lives; null otherwise.
        KRN::Box2dFixture* liveComponent() const;
        // A hit whose fixture still exists.
        bool liveHit() const { return hit && liveFixture() != nullptr; }
    };

    static constexpr int MaxExcludeGroups = 3;

    // Stores the arguments (the first three groups); the Info is not touched.
    TerrainRaycaster(Info* info, KRN::Box2dFixture* ownFixture, const std::vector<u16>& excludeGroups,
                     float minMass);

    // Physics units. A zero-length segment, or one with an end that is not a
    // finite point, casts nothing: false, the Info unchanged.
    bool cast(b2Vec2 start, b2Vec2 end);
    // World units.
    bool cast(KRN::V2f start, KRN::V2f end);

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

private:
    b2Vec2 m_start{0.0f, 0.0f};
    b2Vec2 m_end{0.0f, 0.0f};
    KRN::Box2dFixture* m_own = nullptr;
    u16 m_excludeGroups[MaxExcludeGroups] = {0, 0, 0};
    int m_numExcludeGroups = 0;
    float m_minMass = 0.0f;
    float m_bestDistanceSquared = FLT_MAX;
    Info* m_info = nullptr;
};

} // namespace KorrinGames
