#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {
class Box2dBody;
struct Box2dContact;
} // namespace KRN

namespace KorrinGames {

class Buoyancy;
class CreatureBrain;
class OrientToVelocity;

// Moves a larger swimmer driven by its CreatureBrain and kept afloat by its
// Buoyancy. In the routine it patrols with fin strokes, turning after a
// random pause or on a bump ("onCollision" from the level's wiring) and
// drifting towards the buoyancy's "maxBuoyancyDepth". With "diveSpeed" > 0
// an alarm ("onFishGrabbed") dives it steeply; touching ground in the dive
// darts it up ("zigZagUp") and then zig-zags it down; "onFishReleased"
// (accomplished) lifts it straight up. Adds the brain states "zigZag",
// "zigZagUp" (with "diveSpeed" > 0) and "inAir".
//
// The facing is the node's x scale, which the component sets. Without its
// body, buoyancy, OrientToVelocity or brain it stays inert, unreported
// (the node layout is the level's to get right).
class Swim : public KRN::Component {
    KRN_COMPONENT(Swim, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        float diveSpeed = 500.0f;
        KRN::V2f turnAroundPause{3.0f, 5.0f};
        float finImpulse = 100.0f;
        KRN::V2f finDuration{0.05f, 0.2f};
        KRN::V2f finPause{0.2f, 0.8f};
        float interpolationFactor = 0.01f;
        KRN::V2f zigZagYRange{0.2f, 0.5f};
        KRN::V2f zigZagTurnAroundPause{1.0f, 3.0f};
        float zigZagFinImpulse = 3000.0f;
        KRN::V2f zigZagFinPause{0.1f, 0.2f};
    };
    // Seconds between two turns caused by collisions.
    static constexpr float CollisionTurnPause = 0.5f;
    static void declareProperties(KRN::ComponentProperties<Swim>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    // Bends the swimming direction towards the target one and pushes.
    void update(KRN::UpdateStage::Enum stage);

    void turnAround();
    void fin();
    void cancelSwimming();

    bool hitGround() const { return m_hitGround; }
    bool inert() const { return m_inert; }
    KRN::V2f swimmingDirection() const { return m_direction; }
    void setSwimmingDirection(KRN::V2f d) { m_direction = d; }
    KRN::V2f targetDirection() const { return m_targetDirection; }
    void setTargetDirection(KRN::V2f d) { m_targetDirection = d; }
    double lastCollisionTurn() const { return m_lastCollisionTurn; }
    KRN::PoolHandle turnTask() const { return m_turnTask; }
    KRN::PoolHandle finTask() const { return m_finTask; }
    KRN::PoolHandle finAction() const { return m_finAction; }
    KRN::PoolHandle zigZagUpTask() const { return m_upTask; }

    // Event handlers.
    void onEnterRoutine(void*);
    void onEnterAlarm(void*);
    void onEnterAccomplished(void*);
    void onEnterZigZag(void*);
    void onEnterZigZagUp(void*);
    void onEnterInAir(void*);
    void onCollision(void* contact);
    void onFin(void*);

    float diveSpeed = 500.0f;
    KRN::V2f turnAroundPause{3.0f, 5.0f};
    float finImpulse = 100.0f;
    KRN::V2f finDuration{0.05f, 0.2f};
    KRN::V2f finPause{0.2f, 0.8f};
    float interpolationFactor = 0.01f;
    KRN::V2f zigZagYRange{0.2f, 0.5f};
    KRN::V2f zigZagTurnAroundPause{1.0f, 3.0f};
    float zigZagFinImpulse = 3000.0f;
    KRN::V2f zigZagFinPause{0.1f, 0.2f};

private:
    void buildStates();
    bool inState(const char* name) const;
    // The posture fixed (upright, no turning by velocity) or freed.
    void orientToVelocity(bool free);
    // The side away from the current swimming direction.
    float newSign() const;
    void setFacing(float sign);
    void sendFin();
    void sendZigZagUpFinished();

    KRN::V2f m_direction{1.0f, 0.0f};
    KRN::V2f m_targetDirection{1.0f, 0.0f};
    double m_lastCollisionTurn = 0.0;
    bool m_hitGround = false;
    bool m_inert = true;
    float m_linearDamping = 0.0f;
    KRN::PoolHandle m_turnTask;
    KRN::PoolHandle m_finTask;
    KRN::PoolHandle m_upTask;
    KRN::PoolHandle m_finAction;
    KRN::ComponentRef<KRN::Box2dBody> m_body;
    KRN::ComponentRef<Buoyancy> m_buoyancy;
    KRN::ComponentRef<OrientToVelocity> m_orient;
    KRN::ComponentRef<CreatureBrain> m_brain;
};

} // namespace KorrinGames
