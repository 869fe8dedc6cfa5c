#pragma once

#include "math/Types.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace KRN::Test {

// Force pairs as a force file (.bfg) holds them: little-endian 32-bit
// floats, x then y.
inline std::string forceFileBytes(const std::vector<V2f>& pairs)
{
    std::string bytes;
    for (const V2f& p : pairs) {
        for (float f : {p.x, p.y}) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            for (int i = 0; i < 4; ++i)
                bytes.push_back(char(bits >> (8 * i)));
        }
    }
    return bytes;
}

} // namespace KRN::Test
