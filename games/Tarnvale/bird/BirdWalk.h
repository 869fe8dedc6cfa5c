#pragma once

#include "Tarnvale/bird/BirdCollision.h"
#include "math/Types.h"

namespace KRN {
class Box2dBody;
class Node;
} // namespace KRN

namespace KorrinGames {

// Walking and standing: the forces of one tick on the ground and the
// stance, for a bird in "landed". The forces are given as they are, not
// scaled by the mass; on the ground the pull of its weight along the
// ground is held, so it walks up a slope as fast as over the flat, and
// walk and stand are relative to the ground under it: on a moving body it
// rides along.
namespace BirdWalk {

// The ground movement's tunables of the walk.
struct Gait {
    float walkSpeed = 40.0f;
    float walkAcceleration = 2.0f;
    float downwardForce = 15.0f;
    float takeOffForce = 25.0f;
};

// Where the ground is for a bird in "landed": touched, or for a moment
// only found right below it (off a bump, or left by a platform that drops
// or turns away), or nowhere within the probe's reach.
enum class Contact { None, Below, Touching };

struct Forces {
    KRN::V2f walk{0.0f, 0.0f};
    KRN::V2f takeOff{0.0f, 0.0f};
    KRN::V2f down{0.0f, 0.0f};
    // Standing, its way over the ground is further from the pace back to
    // its place than the ground's own pace is, and a little more.
    bool slipping = false;
};

// Standing slower than this over the ground, it has come to rest there.
constexpr float RestSpeed = 0.2f;

// The forces of one tick for the pilot's direction d, the body's velocity
// v and its weight (the world's pull on it), on the ground it touches or,
// for a moment, off it (ground's normal then level; its velocity that of
// the ground it stood on): along the ground, the take-off push and the
// press. With a side part d walks that way, at full speed when it also
// steers up (Up with the side a steep slope rises to), at its level part
// when it steers down; without one (let go, Down or Up alone) a bird on
// the ground stands. On the ground the pull of its weight and the press
// along the ground is held; standing, its way over the ground (moving or
// not) is braked too, by no more than weight and press together, also a
// moment off a ground found below, so a rider keeps the pace of a
// platform that turns; `back` is the pace over the ground it returns at to
// where it came to rest on a moving body (zero on still ground). Only a
// direction that pushes off pushes along the normal, and only while it
// touches, by as much as `lift` points along it: d, turned along a wall
// near as the flight will turn it, so that Up and the side by a wall hop
// as Up alone does.
Forces forces(const Gait& gait, KRN::V2f d, KRN::V2f v, KRN::V2f weight, Contact contact,
              const BirdCollision::Footing& ground, float back, KRN::V2f lift);

// How the bird holds its posture: a torque towards the target angle of
// `factor` against `velocityFactor` of its spin.
struct Posture {
    float factor = 400.0f;
    float velocityFactor = 0.1f;
};

// Level with the ground of normal n, facing the way d walks: a turn
// mirrors the rig and turns the heading round at once, as a bird turns on
// its feet (rolling over would tip it through the vertical).
void stand(KRN::Node& bird, KRN::Box2dBody& body, const Posture& posture, KRN::V2f d, KRN::V2f n);
// The body angle it holds on ground of normal n: level with it, upright in
// the bird's facing.
float standingAngle(const KRN::Node* bird, KRN::V2f n);
// A torque towards the target angle against the spin.
void keepPosture(KRN::Box2dBody& body, const Posture& posture, float target);

// A level part of the direction shorter than this turns it not round.
constexpr float TurnThreshold = 0.1f;

} // namespace BirdWalk

} // namespace KorrinGames
