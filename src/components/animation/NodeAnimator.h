#pragma once

namespace KRN {

// The keyframe player base of the animation components. For now only the
// state its family shares: the animation manager's "torqueDampingFactor"
// reads and writes it.
class NodeAnimator {
public:
    // How strongly the physics part of the animators damps joint torque.
    static inline float torqueDampingFactor = 0.1f;
};

} // namespace KRN
