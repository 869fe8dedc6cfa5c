#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {
class Box2dBody;
}

namespace KorrinGames {

// Walks a bird along the ground while its state machine is in a state named
// "landed" (the bird's machine has it, below "idleGround", when the bird
// carries this component): drives the body along the ground it touches (the
// normal of its contacts with ground flat enough to stand on; level while it
// touches none) with the left or right part of the pilot's direction, pushes
// it off when the pilot steers up and off it (the probe's "pushesOff") and
// presses it down. The forces are given as they are, not scaled by the
// mass. Off the ground for a moment (over a crest, a bump), the part of its
// velocity that leads away from the ground below it is taken out, so that it
// follows a ground that falls away as steeply as it can stand on and never
// rises off it; off a step it falls. It also keeps the bird level with the
// ground (postureFactor, postureVelocityFactor), facing the way it walks: a
// turn mirrors the rig and turns the heading round.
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

    void update(KRN::UpdateStage::Enum stage);

    // Turns the body upright (towards a quarter turn) against its spin.
    void keepGroundPosture();

    // The forces of one tick in "landed" for direction d, velocity v and
    // ground normal n: along the surface, the take-off push and the weight.
    // Left and right walk (the direction's level part, along the ground);
    // only a direction that pushes off pushes along the normal. With no
    // direction a bird standing on the ground (touching it) is held still
    // along it: its way braked, its weight (with the downward force) held.
    struct Forces {
        KRN::V2f walk{0.0f, 0.0f};
        KRN::V2f takeOff{0.0f, 0.0f};
        KRN::V2f down{0.0f, 0.0f};
    };
    Forces forces(KRN::V2f d, KRN::V2f v, KRN::V2f n, bool standing = true,
                  KRN::V2f weight = KRN::V2f(0.0f, 0.0f)) const;
    // The body angle it holds on ground of normal n: level with it, upright
    // in the bird's facing.
    float standingAngle(KRN::V2f n) const;

private:
    // A level part of the direction shorter than this turns it not round.
    static constexpr float TurnThreshold = 0.1f;
    void standOnGround(KRN::Box2dBody& body, KRN::V2f d, KRN::V2f n);
    // A torque towards the target angle against the spin.
    void keepPosture(KRN::Box2dBody& body, float target);

    float m_walkSpeed = 40.0f;
    float m_walkAcceleration = 2.0f;
    float m_downwardForce = 15.0f;
    float m_takeOffForce = 25.0f;
    float m_postureFactor = 400.0f;
    float m_postureVelocityFactor = 0.1f;
    float m_airPostureTime = 0.4f;
    bool m_reportedCompanions = false;
};

} // namespace KorrinGames
