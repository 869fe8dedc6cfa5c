#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {
class Box2dBody;
}

namespace KorrinGames {

class BirdStateMachine;
class Water;

// The floating side of water, for the player's bird, fish and loose objects.
// While its node is inside at least one water it lifts the node's body with
// a force that grows with depth down to "maxBuoyancyDepth", may turn the
// body towards "rotateTo" (or its mirror angle), splashes the body when it
// first hits the water and eases its damping to the dive damping.
//
// It hears about water only through "onWaterEntered" and "onWaterLeft" on
// its own node (payload: the Water), which the level's data produces, for
// instance by forwarding the water's own "waterEntered" and "waterLeft".
// The first water entered counts for the surface; later ones only stack up.
// Waters are held by handle: one deleted while the node floats in it counts
// as left.
//
// Without a body on its node the component stays inert (unreported).
class Buoyancy : public KRN::Component {
    KRN_COMPONENT(Buoyancy, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        float maxBuoyancyForce = 50.0f;
        bool massIndependentForce = true;
        float maxBuoyancyDepth = 15.0f; // 0: the full force at any depth
        float minBuoyancyFactor = 0.2f; // share of the force at the surface
        float splashImpulse = 50.0f;
        float splashDamping = 1.0f;
        KRN::V2f diveDamping{1.0f, -1.0f}; // linear, angular; negative: keep the body's own
        bool alignRotation = false;
        float rotateTo = 0.0f; // radians
    };

    static constexpr float maxTorqueFactor = 100.0f;
    static constexpr float torqueDampingFactor = 0.5f;
    // Seconds over which the splash damping eases to the dive damping.
    static constexpr float dampingEaseDuration = 0.8f;

    static void declareProperties(KRN::ComponentProperties<Buoyancy>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    // Never active outside water.
    void setActive(bool active) override;
    void update(KRN::UpdateStage::Enum stage);

    // Event handlers; the payloads are a Water, resp. the state left.
    void onWaterEntered(void* water);
    void onWaterLeft(void* water);
    void enterDive(void* previousState);
    void enterWaterflap(void*);

    bool isInsideWater() const { return m_isInsideWater; }
    float currentDepth() const { return m_currentDepth; }
    bool aboveMaxBuoyancyDepth() const { return maxBuoyancyDepth > m_currentDepth; }
    // The depth over the height of the surface water's bounds; 0 outside
    // water and for a water without height.
    float currentDepthPercent() const;
    bool canFlap() const;

    // The force (before the mass) at a depth.
    float forceAtDepth(float depth) const;
    // The splash impulse (before the mass) for a vertical speed and angle.
    float splashAt(float verticalVelocity, float angle) const;
    // The angle error the alignment turns by, for a body angle.
    float alignmentError(float angle) const;
    // The water whose surface counts; null outside water.
    Water* surfaceWater() const;
    size_t waterCount() const { return m_enteredWaters.size(); }
    KRN::PoolHandle dampingAction() const { return m_dampingAction; }

    float maxBuoyancyForce = 50.0f;
    bool massIndependentForce = true;
    float maxBuoyancyDepth = 15.0f;
    float minBuoyancyFactor = 0.2f;
    float splashImpulse = 50.0f;
    float splashDamping = 1.0f;
    KRN::V2f diveDamping{1.0f, -1.0f};
    bool alignRotation = false;
    float rotateTo = 0.0f;

private:
    // Drops the waters that went; the last one gone is a leave.
    void forgetGoneWaters();
    void leaveLastWater();
    bool birdFloats() const;

    std::vector<KRN::ComponentRef<Water>> m_enteredWaters; // the surface water last
    bool m_isInsideWater = false;
    float m_currentDepth = 0.0f;
    KRN::ComponentRef<KRN::Box2dBody> m_body;
    KRN::ComponentRef<BirdStateMachine> m_birdStateMachine;
    bool m_hasBirdStateMachine = false;
    bool m_hasFishMovement = false;
    KRN::PoolHandle m_dampingAction;
    bool m_flapAllowed = true;
};

} // namespace KorrinGames
