#pragma once

#include "math/Types.h"

#include <cstdint>

namespace KorrinGames {

// What a hit carries: the payload (by pointer) of the node events "damage",
// "damaged" and "stun". Senders start from defaultDescriptor() and set what
// they need.
struct Damage {
    // The values of the enum "DamageKind".
    enum Type : int32_t { None = 0, Ballistic = 1, Electric = 2, Fire = 3, Kinetic = 4, Scratch = 5, Suffocation = 6, Stun = 7 };

    float amount = 0.0f; // health points to subtract
    Type kind = None;    // the player's damage reaction chooses its response by it
    KRN::V2f impulse{0.0f, 0.0f};
    float angularImpulse = 0.0f;
    // Factors on a stunned body's dampings; a negative one leaves that damping as it is.
    float linearDampingFactor = 1.0f;
    float angularDampingFactor = 1.0f;
    float recoverDuration = 0.0f;    // seconds until a stunned player recovers
    float invincibleDuration = 0.0f; // seconds of invincibility after the hit

    // Every field 0 but the two damping factors, 1.
    static Damage defaultDescriptor();
};

// The bits of the game's tags that its code sets or tests (the enum "Tags"
// holds them all by name).
namespace GameTags {
inline constexpr uint64_t creature = uint64_t(1) << 13;
inline constexpr uint64_t shard = uint64_t(1) << 30;
inline constexpr uint64_t alive = uint64_t(1) << 34;
inline constexpr uint64_t player = uint64_t(1) << 0;
inline constexpr uint64_t buzzard = uint64_t(1) << 2;
inline constexpr uint64_t daw = uint64_t(1) << 3;
inline constexpr uint64_t lynx = uint64_t(1) << 4;
inline constexpr uint64_t stag = uint64_t(1) << 5;
inline constexpr uint64_t rabbit = uint64_t(1) << 6;
inline constexpr uint64_t squirrel = uint64_t(1) << 10;
inline constexpr uint64_t spawned = uint64_t(1) << 19;
inline constexpr uint64_t stunned = uint64_t(1) << 36;
inline constexpr uint64_t weapon = uint64_t(1) << 25;
inline constexpr uint64_t mammal = uint64_t(1) << 14;
inline constexpr uint64_t hasShard = uint64_t(1) << 31;
inline constexpr uint64_t grabbed = uint64_t(1) << 37;
inline constexpr uint64_t grabbedAnchor = uint64_t(1) << 40;
inline constexpr uint64_t statue = uint64_t(1) << 29;
inline constexpr uint64_t magpie = uint64_t(1) << 11;
inline constexpr uint64_t bird = uint64_t(1) << 18;
inline constexpr uint64_t underwater = uint64_t(1) << 35;
} // namespace GameTags

// The bits of the enum "CollisionCategory": the categories fixtures belong
// to and collide with.
namespace GameCategories {
inline constexpr uint16_t player = 1;
inline constexpr uint16_t environment = 2;
inline constexpr uint16_t grabber = 4;
inline constexpr uint16_t creature = 8;
inline constexpr uint16_t shard = 16;
inline constexpr uint16_t dynamic = 32;
inline constexpr uint16_t altar = 64;
inline constexpr uint16_t sliver = 128;
inline constexpr uint16_t canopy = 256;
inline constexpr uint16_t destructor = 512;
inline constexpr uint16_t water = 1024;
} // namespace GameCategories

} // namespace KorrinGames

namespace KorrinGames::Enums {

// Registers the game's enums with the engine: "DamageKind" (property type
// 82), "CollisionCategory" (71), the categories fixtures belong to and
// collide with, one bit each, which the physics world reads by that id, and
// the game's labels of "Tags" (77), the node tag bits, added below the
// engine's own labels in the top bits.
void init();

} // namespace KorrinGames::Enums
