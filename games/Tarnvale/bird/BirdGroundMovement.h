#pragma once

#include "Tarnvale/bird/BirdLanding.h"
#include "Tarnvale/bird/BirdRide.h"
#include "Tarnvale/bird/BirdTakeOff.h"
#include "Tarnvale/bird/BirdWalk.h"
#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KorrinGames {

// Walks a bird along the ground while its state machine is in a state named
// "landed" (the bird's machine has it, below "idleGround", when the bird
// carries this component), and in flight tells the machine whether the
// ground should carry it walking. Each concern has its own part: the walk
// and stance (BirdWalk: along the ground it touches with the left or right
// part of the pilot's direction, the take-off push when the pilot steers up
// and off it, the press, level with the ground and facing the way it
// walks), the ride (BirdRide: the pace of the ground it stood on, its place
// on a moving body), the take-off (BirdTakeOff: the push's direction by a
// wall, the last push-off and the return after a take-back) and the
// landing (BirdLanding: the take-back and the stalled flight).
//
// Off the ground for a moment (over a crest, a bump), the part of its
// velocity that leads away from the ground below it is taken out, so that
// it follows a ground that falls away as steeply as it can stand on and
// never rises off it; off a step it falls. A disabled pilot reads as no
// direction: the player's input disables it whenever no key steers, so the
// bird stands then as let go. While a force holds the bird (see ForceHold)
// it does nothing: a bird whirled round does not stand.
//
// Without a state machine, body or collision probe on the node it is
// reported once and does nothing.
class BirdGroundMovement : public KRN::Component {
    KRN_COMPONENT(BirdGroundMovement, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        float walkSpeed = 40.0f;
        float walkAcceleration = 2.0f;
        float downwardForce = 15.0f;
        float takeOffForce = 25.0f;
        float postureFactor = 400.0f;
        float postureVelocityFactor = 0.1f;
        float airPostureTime = 0.4f; // kept only
    };
    static void declareProperties(KRN::ComponentProperties<BirdGroundMovement>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    // Switched off or released, its feet grip again.
    void setActive(bool active) override;
    void deInit() override;

    void update(KRN::UpdateStage::Enum stage);

    // Turns the body upright (towards a quarter turn) against its spin.
    void keepGroundPosture();
    // The body angle it holds on ground of normal n.
    float standingAngle(KRN::V2f n) const { return BirdWalk::standingAngle(owner(), n); }

    // "takesBack" and "landsStalledFlight": which rule lands a flying bird
    // to walk this tick, if one does (see BirdLanding).
    bool takesBack() const { return m_landing == BirdLanding::Rule::TakeBack; }
    bool landsStalledFlight() const { return m_landing == BirdLanding::Rule::StalledFlight; }

private:
    BirdWalk::Gait gait() const { return {m_walkSpeed, m_walkAcceleration, m_downwardForce, m_takeOffForce}; }
    BirdWalk::Posture posture() const { return {m_postureFactor, m_postureVelocityFactor}; }
    // In flight: forgets the place on a moving body and judges the landing.
    void fly(const BirdStateMachine& machine, const BirdCollision& probe, KRN::Box2dBody& body, KRN::V2f d,
             unsigned tick);
    // In "landed": one tick of the walk.
    void walk(const BirdCollision& probe, KRN::Box2dBody& body, KRN::V2f d, unsigned tick, bool entered,
              BirdLanding::Rule landedBy);
    // "heldByForce" and "letGoByForce": the holder (payload) that took the
    // bird or let it go; one that went away holds it no longer.
    void onHeld(void* holder);
    void onLetGo(void* holder);
    KRN::PoolHandle m_holder;

    float m_walkSpeed = 40.0f;
    float m_walkAcceleration = 2.0f;
    float m_downwardForce = 15.0f;
    float m_takeOffForce = 25.0f;
    float m_postureFactor = 400.0f;
    float m_postureVelocityFactor = 0.1f;
    float m_airPostureTime = 0.4f;
    bool m_reportedCompanions = false;
    BirdRide m_ride;
    BirdTakeOff m_takeOff;
    BirdLanding::Rule m_landing = BirdLanding::Rule::None; // judged this tick, read by the machine after
    bool m_wasLanded = false;                              // at the last tick
};

} // namespace KorrinGames
