#pragma once

#include "Tarnvale/GameStructs.h"
#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

#include <box2d/b2_world_callbacks.h>

namespace KorrinGames {

// Tells the bird whether there is walkable ground right below it: at most every
// 0.2 s (the type's update delay) it casts a ray straight down from its node,
// keeps the nearest acceptable hit and reports whether it lies within
// "groundCollisionDistance" (below a walking bird: below its feet) and is flat
// enough ("groundInclination"). Below a
// walking bird ("landed") a face too steep to stand on does not stop the ray,
// nor does water: the ground beyond is what the bird lands on off an edge;
// below a bird in the air that face, or the water's surface, is what it meets,
// and no ground. Where the ray from the middle of a walking bird meets no
// ground, rays from either side of the body's solid shape look for it: off an
// edge it is still over ground until all of it has passed. From the ground's
// normal and the pilot's direction it answers whether the pilot pushes into the
// ground ("isHardHeaded") or merely towards it ("isFlyingTowardsGround");
// "isPushingOffGround" says whether it steers up and off the ground it stands
// on (groundNormal), a walker's take-off. "isStandingOnGround" says whether the
// body touches such ground, flat enough, now (not at the last probe).
//
// What never counts as ground, for the probe as for the body's contacts
// (countsAsGround): fixtures neither "environment" nor "dynamic", water (of
// the category, or a fixture of a node with a Water, whatever its category),
// sensors, the bird's own collision group (group 0 is no group), soft
// bodies the bird may not stand on, bodies moving too fast and whatever
// the bird's solid fixtures do not collide with (a grab handle, a loose
// body of the category "dynamic" the bird flies through).
class BirdCollision : public KRN::Component, public b2RayCastCallback {
    KRN_COMPONENT(BirdCollision, KRN::Component, KRN::UpdateStage::TickPostPhysics)
public:
    static constexpr float ProbeDelay = 0.2f; // seconds between probes
    static constexpr uint16_t EnvironmentCategory = GameCategories::environment,
                              DynamicCategory = GameCategories::dynamic, WaterCategory = GameCategories::water;
    // Ground is of these categories, and never water.
    static constexpr uint16_t GroundCategories = EnvironmentCategory | DynamicCategory;

    struct Def : KRN::Component::Def {
        float groundCollisionDistance = 3.0f; // world units below the node
        float groundInclination = 0.6f;       // least upward part of a ground normal
        float hardHeadedAngle = 0.3f;
        float maxGroundVelocity = 9.0f; // squared speed, physics units
    };
    static void declareProperties(KRN::ComponentProperties<BirdCollision>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);
    // One probe now.
    void probe();

    // The probe's ray callback: reports into the cast under way (none
    // outside a probe).
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

    float groundInclination() const { return m_groundInclination; }
    bool hasGroundCollision() const { return m_hasGroundCollision; }
    KRN::V2f groundCollisionNormal() const { return m_groundCollisionNormal; }
    KRN::V2f lastHitNormal() const { return m_lastHitNormal; }
    bool isHardHeaded() const;
    bool isFlyingTowardsGround() const;
    bool isPushingOffGround() const;
    bool isStandingOnGround() const;

    // The fixture is ground the bird may stand on, whatever its slope.
    bool countsAsGround(b2Fixture* fixture) const;
    // Of the category "water", or a fixture of a node with a Water.
    static bool isWater(b2Fixture* fixture);
    // What the body stands on now: ground flat enough that it touches, the
    // mean of those contacts' normals (from the ground out) and the mean
    // velocity of that ground at the contact points (world units a second;
    // zero on still ground).
    struct Footing {
        KRN::V2f normal{0.0f, 1.0f};
        KRN::V2f velocity{0.0f, 0.0f};
        // The body of that ground (the first it touches): read only while it
        // is the ground; kept, it is only compared with the ground found next.
        const b2Body* body = nullptr;
    };
    bool footing(Footing* out) const;
    // The normal of the ground it stands on now, else of the last ground the
    // probe found (zero before any): what the pilot pushes off.
    KRN::V2f groundNormal() const;
    // Ground flat enough to stand on right below the node now, within the
    // probe's reach: its normal, and the velocity of that ground where the
    // probe meets it; the probe's own results stay as they are.
    bool groundBelow(Footing* out) const;

    // The direction d steers up, within 60 degrees of straight up (Up, alone
    // or with Left or Right), and off ground of normal n, more than 10
    // degrees above its surface: a walking bird takes off rather than walks.
    // Left or Right alone walks on any slope; so does Up with the side a
    // slope of 35 degrees or more rises to, less than 10 degrees above it.
    static bool pushesOff(KRN::V2f d, KRN::V2f n);
    // The direction d points into ground of normal n as "isHardHeaded"
    // judges it ("hardHeadedAngle").
    bool pushesInto(KRN::V2f d, KRN::V2f n) const;
    static constexpr float PushOffCosine = 0.5f, PushOffSine = 0.17f;
    // Probes made since the component was allocated.
    unsigned probeCount() const { return m_probeCount; }

private:
    // The pilot's direction, unit length, or zero when disabled or still.
    KRN::V2f steering() const;
    // The nearest hit so far of a cast down from `from`.
    struct Nearest {
        KRN::V2f from{0.0f, 0.0f};
        float reach = 0.0f; // of the cast
        float distance = 3.4028235e38f;
        KRN::V2f normal{0.0f, 0.0f};
        KRN::V2f velocity{0.0f, 0.0f}; // of the ground hit, world units a second
        const b2Body* body = nullptr;
        // Ground to stand on, not a face too steep nor a water's surface.
        bool ground = false;
        bool water = false;
    };
    // A cast down that keeps the nearest ground it meets.
    struct Cast : b2RayCastCallback {
        const BirdCollision& self;
        Nearest nearest;
        // Whether faces too steep to stand on and water let the ray pass
        // (walking).
        bool pastSteep = false;
        explicit Cast(const BirdCollision& s) : self(s) {}
        // The probe's ray callback: reports into the cast under way (none
    // outside a probe).
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;
    };
    // Casts from the node down the probe's reach and, where that meets no
    // ground and the bird walks, from either side of the body (its extent
    // off the middle).
    // The rays report through `through`: the component itself for the
    // probe, the cast for a look below.
    void castDown(Cast& cast, b2RayCastCallback& through) const;
    // The bird walks: its state machine is in "landed".
    bool walking() const;
    // How far the bird's solid shape reaches to either side of its middle
    // and below it.
    struct Extent {
        float side = 0.0f, below = 0.0f;
    };
    Extent extent() const;
    // A fixture of the bird's own that ground holds up: solid, and meeting
    // the ground's categories.
    static bool solid(const b2Fixture* own);
    // One fixture of a cast: its fraction to clip the ray at when it is the
    // nearest ground so far, else -1 to pass it by.
    float report(Nearest& nearest, bool pastSteep, b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                 float fraction) const;

    float m_groundCollisionDistance = 3.0f;
    float m_groundInclination = 0.6f;
    float m_hardHeadedAngle = 0.3f;
    float m_maxGroundVelocity = 9.0f;
    bool m_hasGroundCollision = false;
    KRN::V2f m_groundCollisionNormal{0.0f, 0.0f};
    KRN::V2f m_lastHitNormal{0.0f, 0.0f};
    Nearest m_nearest;         // of the last probe
    Cast* m_casting = nullptr; // the probe's cast while it is under way
    unsigned m_probeCount = 0;
    KRN::PoolHandle m_body, m_pilot;
};

} // namespace KorrinGames
