#pragma once

#include <cstdint>

namespace KRN {

// Placement of a block (text, snapped objects) relative to its origin; the
// values are those of the enum "Geometry".
namespace Geometry {
enum Alignment : int32_t {
    Center = 0,
    Left = 1,
    Top = 2,
    Right = 3,
    Bottom = 4,
    TopLeft = 5,
    TopRight = 6,
    BottomLeft = 7,
    BottomRight = 8,
};
} // namespace Geometry

} // namespace KRN
