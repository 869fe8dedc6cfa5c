#pragma once

#include "math/Types.h"

#include <cstdint>

namespace KRN {

// One CPU particle: twenty 32-bit words. The system writes a record at birth
// and ages it; affectors rewrite it each frame; renderers read it.
struct Particle {
    static constexpr u32 None = 0xFFFFFFFFu; // no neighbour in the birth-order list

    V2f position;        // emitter-relative, or world when born with the node's world position
    V2f velocity;        // units per second
    float rotation;      // degrees
    float angularVelocity; // degrees per second
    V2f size;            // scale of the renderer's unit shape
    float mass;          // at least 0.1
    float damping;       // 1 at birth
    float lifetime;      // seconds; the largest float for an immortal particle
    float age;           // seconds since birth
    Color4f color;
    float frame;         // sprite-sheet frame, truncated when drawn
    u32 spare;
    u32 prev;            // next older particle
    u32 next;            // next younger particle
};
static_assert(sizeof(Particle) == 20 * 4, "a particle is twenty 32-bit words");

} // namespace KRN
