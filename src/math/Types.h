#pragma once

#include <cstdint>

#include <glm/glm.hpp>

// Fixed-width integer names used across the engine (and in fatal messages
// that print function signatures, so they live at global scope).
typedef std::int8_t i8;
typedef std::int16_t i16;
typedef std::int32_t i32;
typedef std::int64_t i64;
typedef std::uint8_t u8;
typedef std::uint16_t u16;
typedef std::uint32_t u32;
typedef std::uint64_t u64;

namespace KRN {

using V2f = glm::vec2;
using V3f = glm::vec3;
using V4f = glm::vec4;
using Color4f = glm::vec4; // RGBA

using V2i = glm::ivec2;
using V3i = glm::ivec3;
using V2u = glm::uvec2;
using V3u = glm::uvec3;
using V2bool = glm::bvec2;
using V3bool = glm::bvec3;
using V4bool = glm::bvec4;

// Rows x columns: M23f is two rows by three columns, i.e. two axis columns
// and a translation column (GLM names matrices columns x rows).
using M23f = glm::mat3x2;
using M32f = glm::mat2x3;
using M33f = glm::mat3;
using M44f = glm::mat4;

// A 2D axis-aligned box given by its minimum and maximum corner.
template <typename T = float>
struct AxisAlignedBox2 {
    glm::vec<2, T> min{};
    glm::vec<2, T> max{};
};

} // namespace KRN
