#pragma once

namespace KRN {
class Node;
}

namespace KorrinGames {

// Which way a bird faces, read in one place from how its rig is mirrored
// now: the flight, the ground movement and the animator all go by it.
// A rig is drawn facing right; mirrored (its node's scale below 0 on
// either axis, as the animation controller flips it) it faces left.
namespace BirdFacing {

bool facesLeft(const KRN::Node& bird);

// The body angle at which the bird stands upright on level ground in its
// facing: a half turn when the rig is mirrored across its heading (scale y
// below 0), so that the head leads; none when it is not mirrored or is
// mirrored across its up axis (scale x below 0).
float uprightAngle(const KRN::Node& bird);

} // namespace BirdFacing

} // namespace KorrinGames
