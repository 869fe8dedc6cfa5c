#pragma once

#include "Tarnvale/GameStructs.h"
#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

#include <box2d/b2_math.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class b2Body;
class b2Fixture;

namespace KorrinGames {

// Turns the physics shape of its node into a body of water. Nothing collides
// with it: the pre-solve handler disables every contact with it, in every
// step. Meanwhile it measures, per awake body touching it, the part of the
// body's circles and polygons below the surface line (the top of the node's
// bounds) and, at the next tick's TickControl, pushes the body up with the
// weight of that water at the centre of the measured area.
//
// A Trigger on the node (exactly that class) reports nodes coming and going:
// an entering node hears "waterEntered" (payload: this), is tagged
// "underwater" and its body gets gravity scale 1 and, unless its root is the
// player, the water's damping; leaving sends "waterLeft", removes the tag and
// restores the body's configured values. The events go first, so their
// handlers still see the values from before.
//
// The node needs a Box2dBody with "usePreSolveEvent" on (the water does not
// switch it on) and a non-sensor fixture; the trigger over that fixture must
// not turn it into a sensor.
//
// Everything here runs in physics units (world units x PHYSICS_SCALE).
class Water : public KRN::Component {
    KRN_COMPONENT(Water, KRN::Component, KRN::UpdateStage::TickControl)
public:
    // The game's tag "underwater" (bit 35 of "Tags").
    static constexpr uint64_t UnderwaterTag = GameTags::underwater;
    // The gravity scale of a body inside: normal gravity.
    static constexpr float GravityScale = 1.0f;
    // Gives the node's own body the gravity of where it is: the water's
    // while the node is tagged inside one, its configured one elsewhere. The
    // water sets it so on entry and exit; what changes it for a while (the
    // bird idling in the air, or afloat) gives it back through this alone.
    static void settleGravity(KRN::Node& node);

    struct Def : KRN::Component::Def {
        float density = 1.0f;         // mass per physics area unit
        float angularDamping = 10.0f; // given to entering bodies (not the player's)
        float linearDamping = 10.0f;
        bool debugDraw = false; // marks the points of clipped polygons
    };

    // What one body gathered during a step: the summed mass (density x area)
    // and the mass-weighted sum of the pieces' centroids.
    struct BodyArea {
        float mass = 0.0f;
        b2Vec2 center{0.0f, 0.0f};
    };

    // The polygon's points at or below the surface line, with the points
    // where its edges cross the line, in order.
    struct Clipped {
        static constexpr int Capacity = 16; // 8 points and 2 crossings fit
        b2Vec2 points[Capacity];
        bool crossing[Capacity] = {};
        int count = 0;
    };

    static void declareProperties(KRN::ComponentProperties<Water>& p);

    // Allocated: nothing gathered. SceneLoaded: the trigger's two events, the
    // own node's "onPreSolveCollision", and surfaceLevel.
    void init(void* data, KRN::InitStage::Enum stage) override;
    // Applies and forgets what the last step gathered.
    void update(KRN::UpdateStage::Enum stage);

    // "onPreSolveCollision" of the own body (payload: Box2dContact).
    void onPreSolveCollision(void* contact);
    // The trigger's events (payload: the node).
    void onEnter(void* node);
    void onLeave(void* node);

    // Adds a convex polygon (physics units) to the entry of the body
    // component of that handle.
    void addPolygon(KRN::PoolHandle body, const b2Vec2* points, int count);
    // The entry of that body component, made empty when missing.
    BodyArea& getBodyAreaEntry(KRN::PoolHandle body);

    float density() const { return m_density; }
    // The top of the node's bounds at SceneLoaded, world units.
    float surfaceLevel() const { return m_surfaceLevel; }
    const std::map<KRN::PoolHandle, BodyArea>& bodyAreas() const { return m_bodyAreas; }
    const std::set<const b2Fixture*>& processedFixtures() const { return m_processedFixtures; }

    // ---- Measuring, in physics units

    // The area of a circle of radius r about centreY below the line y = surface.
    static float circleAreaBelow(float centreY, float radius, float surface);
    // Clips a convex polygon to the part at or below y = surface. A crossing
    // closer than 2^-23 of its edge to an end point is left out, and so is
    // one within 2^-23 of the first crossing kept.
    static void clipBelow(const b2Vec2* points, int count, float surface, Clipped* out);
    // Area (shoelace about the points' mean) and centroid of a polygon.
    static float polygonArea(const b2Vec2* points, int count, b2Vec2* centroid);

private:
    void measureCircle(KRN::PoolHandle body, const b2Body* b2body, const b2Fixture* fixture, float surface);
    void measurePolygon(KRN::PoolHandle body, const b2Body* b2body, const b2Fixture* fixture, float surface);
    void drawMarks(const Clipped& clipped) const;
    // Gravity scale and damping of the node's own body.
    void setBodyValues(KRN::Node* node, bool entering);

    float m_density = 1.0f;
    float m_angularDamping = 10.0f;
    float m_linearDamping = 10.0f;
    bool m_debugDraw = false;

    float m_surfaceLevel = 0.0f;
    // Only compared, never followed: emptied before the next step.
    std::set<const b2Fixture*> m_processedFixtures;
    // By the body component's handle: a body gone before the next tick is
    // skipped there.
    std::map<KRN::PoolHandle, BodyArea> m_bodyAreas;
};

} // namespace KorrinGames
