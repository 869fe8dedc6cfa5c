#pragma once

#include "Tarnvale/bird/BirdCollision.h"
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
// mass; on the ground the pull of its weight along the ground is held, so it
// walks up a slope as fast as over the flat, and both walk and stand are
// relative to the ground under it: on a moving body it rides along. Off the
// ground for a moment (over a crest, a bump), the part of its velocity that
// leads away from the ground below it is taken out, so that it follows a
// ground that falls away as steeply as it can stand on and never rises off
// it; off a step it falls. It also keeps the bird level with the ground
// (postureFactor, postureVelocityFactor), facing the way it walks: a turn
// mirrors the rig and turns the heading round. A disabled pilot reads as
// no direction: the player's input disables it whenever no key steers, so
// the bird stands then as let go.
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

    // The forces of one tick in "landed" for the pilot's direction d, the
    // body's velocity v and its weight (the world's pull on it), on
    // the ground it touches (touching) or, for a moment, over none (ground's
    // normal then level): along the ground, the take-off push and the press.
    // With a side part d walks that way, at full speed when it also steers
    // up (Up with the side a steep slope rises to), at its level part when
    // it steers down; without one (let go, Down or Up alone) a bird on the
    // ground stands. On the ground the pull of its weight and the press
    // along the ground is held; standing, its way over the ground (moving
    // or not) is braked too, by no more than weight and press together.
    // Only a direction that pushes off pushes along the normal, and only
    // while it touches.
    struct Forces {
        KRN::V2f walk{0.0f, 0.0f};
        KRN::V2f takeOff{0.0f, 0.0f};
        KRN::V2f down{0.0f, 0.0f};
    };
    Forces forces(KRN::V2f d, KRN::V2f v, KRN::V2f weight, bool touching,
                  const BirdCollision::Footing& ground) const;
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
