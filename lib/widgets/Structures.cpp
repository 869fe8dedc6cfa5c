#include "widgets/Structures.h"

#include <algorithm>

namespace Widgets {

Color Color::operator*(float f) const
{
    // Clamped first: a float out of a byte's range has no defined conversion.
    auto scale = [f](unsigned char c) {
        return static_cast<unsigned char>(std::clamp(static_cast<float>(c) * f, 0.0f, 255.0f));
    };
    return Color(scale(r), scale(g), scale(b), scale(a));
}

} // namespace Widgets
